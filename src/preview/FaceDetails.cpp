/*
 * Answers questions for a face's details from a short list in memory and calls ReadFontDetails
 * when no entry fits. A question stamps the file, looks for its path and face index, and takes the
 * entry only if the stamps agree. Otherwise the file is read, stamped again and the answer put in
 * front. Failed reads are kept too, with their error text. The list is one static object used
 * without a lock, so calls must not overlap.
 */
#include "preview/FaceDetails.h"

#include "fontfiles/ZVFontInfo.h"

#include <QFile>

#include <sys/stat.h>

#include <deque>

namespace {

// What tells that a file is still the one read.
struct TFileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{}, changed{};
    bool operator==(const TFileStamp& o) const {
        return device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

bool stampOf(const QString& path, TFileStamp& stamp) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    stamp = {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    return true;
}

struct TKept {
    QString path;
    int faceIndex = 0;
    TFileStamp stamp;
    bool read = false;
    TFontDetails details;
    QString error;
};

constexpr std::size_t kKeptFaces = 16;

std::deque<TKept>& kept() {
    static std::deque<TKept> faces; // most recently asked first
    return faces;
}

} // namespace

bool FaceDetails(const QString& fullPath, int faceIndex, TFontDetails* details, QString* error) {
    TFileStamp stamp;
    if (!stampOf(fullPath, stamp)) // missing or unreadable: nothing to keep
        return ReadFontDetails(fullPath, faceIndex, details, error);
    std::deque<TKept>& faces = kept();
    for (auto it = faces.begin(); it != faces.end(); ++it) {
        if (it->faceIndex != faceIndex || it->path != fullPath)
            continue;
        // The search skips entries of other faces, so this stale one is dropped and the face read
        // anew below. erase invalidates the iterator, hence the break.
        if (!(it->stamp == stamp)) {
            faces.erase(it);
            break;
        }
        // The hit is moved out before erase and push_front, which invalidate deque iterators.
        // Afterwards it is in front, wherever it was found.
        if (it != faces.begin()) {
            TKept hit = std::move(*it);
            faces.erase(it);
            faces.push_front(std::move(hit));
        }
        const TKept& k = faces.front();
        if (details)
            *details = k.details;
        if (error && !k.read)
            *error = k.error;
        return k.read;
    }
    TKept k{fullPath, faceIndex, stamp, false, {}, {}};
    k.read = ReadFontDetails(fullPath, faceIndex, &k.details, &k.error);
    // Changed while it was read: answer, but do not keep what may be half old.
    TFileStamp after;
    const bool steady = stampOf(fullPath, after) && after == stamp;
    if (details)
        *details = k.details;
    if (error && !k.read)
        *error = k.error;
    const bool read = k.read;
    if (steady) {
        faces.push_front(std::move(k));
        if (faces.size() > kKeptFaces)
            faces.pop_back();
    }
    return read;
}
