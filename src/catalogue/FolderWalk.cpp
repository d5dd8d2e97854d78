#include "catalogue/FolderWalk.h"

#include "fontfiles/FindFile.h"
#include "fontfiles/SafeText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QVarLengthArray>

#include <algorithm>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// One folder of the walk: listed by any thread (once), handed on by the walking thread.
struct TFolderWalk::TNode {
    QString folderWithSlash;
    bool subFolders = false;
    // Listing state: 0 waiting, 1 being listed, 2 listed. Guarded by mutex.
    std::mutex mutex;
    std::condition_variable listed;
    int state = 0;
    // The listing's result.
    bool skip = false; // not a folder (any more)
    dev_t device = 0;
    ino_t inode = 0;
    // The folder's entries in directory order, as the two passes of TFindFile see them: the
    // matching files (or why one cannot be read), then the sub-folders (or why one is not
    // entered).
    struct TEntry {
        QString path;   // file; sub-folder with a trailing "/"; unreadable entry as text
        QString reason; // not empty: unreadable
        bool noLink = false;
    };
    std::vector<TEntry> files;
    QString openError; // the folder cannot be read
    std::vector<TEntry> subs;
};

namespace {

bool isDotOrDotDot(const char* n) {
    return n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0));
}

QString withoutSlash(const QString& folderWithSlash) {
    if (folderWithSlash.size() > 1 && folderWithSlash.endsWith(QLatin1Char('/')))
        return folderWithSlash.left(folderWithSlash.size() - 1);
    return folderWithSlash;
}

struct DirCloser {
    void operator()(DIR* d) const {
        if (d)
            ::closedir(d);
    }
};

} // namespace

TFolderWalk::TFolderWalk(const QString& masks, QThreadPool& pool, const std::atomic<bool>& stop,
                         int listingPriority)
    : m_pool(pool), m_stop(stop), m_priority(listingPriority) {
    for (const QString& m : masks.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString t = m.trimmed();
        if (!t.isEmpty())
            m_masks << t.toUpper();
    }
    if (m_masks.isEmpty())
        m_masks << QStringLiteral("*.*");
}

bool TFolderWalk::asciiNameMatches(const char* name, std::size_t length) const {
    // The same test as nameMatches without a string of its own: the upper case of an ASCII
    // name is ASCII of the same length.
    QVarLengthArray<QChar, 256> upper(static_cast<qsizetype>(length));
    for (std::size_t i = 0; i < length; ++i) {
        const char c = name[i];
        upper[qsizetype(i)] = QLatin1Char(c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c);
    }
    const QString view = QString::fromRawData(upper.constData(), qsizetype(length));
    for (const QString& m : m_masks)
        if (TFindFile::matchesMask(view, m))
            return true;
    return false;
}

bool TFolderWalk::nameMatches(const QString& name) const {
    const QString upper = name.toUpper();
    for (const QString& m : m_masks)
        if (TFindFile::matchesMask(upper, m))
            return true;
    return false;
}

void TFolderWalk::list(TNode& node) const {
    const QByteArray encoded = QFile::encodeName(node.folderWithSlash);
    struct stat st {};
    if (::stat(encoded.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        node.skip = true;
        return;
    }
    node.device = st.st_dev;
    node.inode = st.st_ino;
    std::unique_ptr<DIR, DirCloser> dir(::opendir(encoded.constData()));
    if (!dir) {
        const int err = errno;
        node.openError =
            err == EACCES || err == EPERM
                ? QStringLiteral("Der Ordner kann nicht gelesen werden: Zugriff verweigert.")
                : QStringLiteral("Der Ordner kann nicht gelesen werden (Systemfehler %1).")
                      .arg(err);
        return;
    }
    const int fd = ::dirfd(dir.get());
    while (const dirent* e = ::readdir(dir.get())) {
        if (m_stop.load(std::memory_order_relaxed))
            break;
        if (isDotOrDotDot(e->d_name))
            continue;
        const unsigned char type = e->d_type;
        const std::size_t length = std::strlen(e->d_name);
        const bool ascii = std::all_of(e->d_name, e->d_name + length,
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        QString name;
        bool nameValid = true;
        bool nameChecked = false;
        auto checkName = [&] {
            if (!nameChecked) {
                // An ASCII name is valid UTF-8 and its own text.
                name = ascii ? QString::fromLatin1(e->d_name, qsizetype(length))
                             : QFile::decodeName(e->d_name);
                nameValid = ascii || IsValidUtf8(QByteArray(e->d_name));
                nameChecked = true;
            }
        };
        // The files: every entry that is no folder by its directory entry.
        if (type != DT_DIR) {
            if (!ascii)
                checkName();
            if (ascii ? asciiNameMatches(e->d_name, length) : nameMatches(name)) {
                checkName();
                if (!nameValid) {
                    node.files.push_back(
                        {node.folderWithSlash + NameBytesText(QByteArray(e->d_name)),
                         QStringLiteral("Der Dateiname ist kein gültiges UTF-8."), false});
                } else if (type != DT_REG) {
                    // A link or an entry of unknown type: looked at (through the link).
                    struct statx sx {};
                    errno = 0;
                    const bool reached = ::statx(fd, e->d_name, AT_STATX_SYNC_AS_STAT,
                                                 STATX_BASIC_STATS | STATX_BTIME, &sx) == 0;
                    const int err = errno;
                    bool isLink = type == DT_LNK;
                    if (reached && type == DT_UNKNOWN) {
                        struct stat ls {};
                        isLink = ::fstatat(fd, e->d_name, &ls, AT_SYMLINK_NOFOLLOW) == 0 &&
                                 S_ISLNK(ls.st_mode);
                    }
                    if (!reached && (type == DT_LNK || type == DT_UNKNOWN) &&
                        (err == ELOOP || err == ENOENT))
                        node.files.push_back(
                            {node.folderWithSlash + name,
                             err == ELOOP
                                 ? QStringLiteral("Die symbolische Verknüpfung führt im Kreis.")
                                 : QStringLiteral("Die symbolische Verknüpfung führt ins Leere."),
                             false});
                    else if (reached && !S_ISDIR(sx.stx_mode))
                        node.files.push_back({node.folderWithSlash + name, {}, !isLink});
                } else {
                    node.files.push_back({node.folderWithSlash + name, {}, true});
                }
            }
        }
        // The sub-folders: a folder entry, or a link (or an entry of unknown type) to one.
        if (!node.subFolders)
            continue;
        bool isDir = type == DT_DIR;
        if (type == DT_UNKNOWN || type == DT_LNK) {
            struct stat ds {};
            isDir = ::fstatat(fd, e->d_name, &ds, 0) == 0 && S_ISDIR(ds.st_mode);
        }
        if (!isDir)
            continue;
        checkName();
        if (!nameValid)
            node.subs.push_back({node.folderWithSlash + NameBytesText(QByteArray(e->d_name)),
                                 QStringLiteral("Der Ordnername ist kein gültiges UTF-8; die "
                                                "Schriften darin werden nicht gelesen."),
                                 false});
        else
            node.subs.push_back({node.folderWithSlash + name + QLatin1Char('/'), {}, false});
    }
}

bool TFolderWalk::claim(TNode& node) {
    std::lock_guard<std::mutex> lock(node.mutex);
    if (node.state != 0)
        return false;
    node.state = 1;
    return true;
}

void TFolderWalk::listNow(TNode& node) const {
    if (!claim(node)) {
        // Another thread lists it (or has): wait for the result.
        std::unique_lock<std::mutex> lock(node.mutex);
        node.listed.wait(lock, [&node] { return node.state == 2; });
        return;
    }
    listClaimed(node);
}

void TFolderWalk::listClaimed(TNode& node) const {
    try {
        if (m_stop.load(std::memory_order_relaxed))
            node.skip = true;
        else
            list(node);
    } catch (...) {
        node.skip = true; // out of memory: the folder is passed over
    }
    {
        std::lock_guard<std::mutex> lock(node.mutex);
        node.state = 2;
    }
    node.listed.notify_all();
}

void TFolderWalk::listLater(const std::shared_ptr<TNode>& node) {
    // The walk waits for every node it started before it returns, listing those no pool
    // thread has taken up yet itself: a task that comes later finds its node taken and never
    // looks at the walk.
    m_pool.start(
        [this, node] {
            if (claim(*node))
                listClaimed(*node);
        },
        m_priority);
}

bool TFolderWalk::walk(const QString& folder, bool subFolders, const TEvents& events) {
    const QString full = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (!QFileInfo(full).isDir())
        return false;
    std::set<std::pair<dev_t, ino_t>> entered;
    std::vector<TWalkedFile> found;
    // Every node listed on the pool holds this walk (its masks, its stop flag) until its
    // listing has ended: the walk waits for them before it returns.
    std::vector<std::shared_ptr<TNode>> started;
    auto makeNode = [&](const QString& folderWithSlash) -> std::shared_ptr<TNode> {
        // The trash folders are passed over without a look.
        const QString name = withoutSlash(folderWithSlash).section(QLatin1Char('/'), -1);
        if (TFindFile::isRecyclerName(name))
            return nullptr;
        auto node = std::make_shared<TNode>();
        node->folderWithSlash = folderWithSlash;
        node->subFolders = subFolders;
        return node;
    };
    // Pre-order, as TFindFile walks: a folder's files, then each sub-folder in directory order.
    std::function<void(const std::shared_ptr<TNode>&)> handOn =
        [&](const std::shared_ptr<TNode>& node) {
            listNow(*node);
            if (m_stop.load(std::memory_order_relaxed) || node->skip ||
                !entered.insert({node->device, node->inode}).second)
                return;
            for (TNode::TEntry& e : node->files) {
                if (!e.reason.isEmpty()) {
                    if (events.unreadable)
                        events.unreadable(e.path, e.reason);
                } else {
                    found.push_back({std::move(e.path), e.noLink});
                }
            }
            node->files = {};
            if (!node->openError.isEmpty() && events.unreadable)
                events.unreadable(withoutSlash(node->folderWithSlash), node->openError);
            if (events.filesListed)
                events.filesListed(found);
            found.clear();
            // The sub-folders are listed side by side on the pool while they are handed on
            // one after the other here.
            std::vector<std::shared_ptr<TNode>> children(node->subs.size());
            for (std::size_t i = 0; i < node->subs.size(); ++i)
                if (node->subs[i].reason.isEmpty() &&
                    (children[i] = makeNode(node->subs[i].path))) {
                    listLater(children[i]);
                    started.push_back(children[i]);
                }
            for (std::size_t i = 0; i < node->subs.size(); ++i) {
                if (m_stop.load(std::memory_order_relaxed))
                    break;
                if (!node->subs[i].reason.isEmpty()) {
                    if (events.unreadable)
                        events.unreadable(node->subs[i].path, node->subs[i].reason);
                } else if (children[i]) {
                    handOn(children[i]);
                    // Its results are handed on; only the listing state stays for the end.
                    children[i]->subs = {};
                }
            }
        };
    const QString location = full.endsWith(QLatin1Char('/')) ? full : full + QLatin1Char('/');
    try {
        if (std::shared_ptr<TNode> root = makeNode(location))
            handOn(root);
    } catch (...) {
        for (const auto& node : started)
            listNow(*node);
        throw;
    }
    // No listing may outlive the walk: those not started yet are done here (after a stop they
    // end at once).
    for (const auto& node : started)
        listNow(*node);
    return true;
}
