/*
 * Walks a directory tree with an explicit stack instead of recursion and reports the folders that
 * directly hold a file with one of the wanted extensions. Masks and skip lists are set first and
 * must stay in place for the walk, which works on its own copies of the skip lists. Real
 * sub-folders are checked and marked when they are put on the stack, linked ones only when they
 * are taken off theirs. The callbacks run in the middle of the walk, so the abort flag is tested
 * again after each of them.
 */
#include "fontfiles/FontFolderFinder.h"

#include "fontfiles/MountInfo.h"
#include "fontfiles/SafeText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace {

// Folders a search never enters (unless it starts inside one).
const QStringList kSkippedRoots = {QStringLiteral("/proc"), QStringLiteral("/sys"),
                                   QStringLiteral("/dev"), QStringLiteral("/run")};

bool isBelowOrAt(const QByteArray& path, const QByteArray& root) {
    // The separator test keeps "/dev" from covering "/development" while "/dev/shm" still counts
    // as below it. The size test comes first so that the index stays inside path.
    return path == root || (path.startsWith(root) && path.size() > root.size() &&
                            (root.endsWith('/') || path[root.size()] == '/'));
}

// Recycle-bin folders hold deleted files, not font folders.
bool isTrashName(const char* name) {
    // Lower-casing lets "$RECYCLE.BIN" match, and the prefix form takes names such as
    // ".Trash-1000".
    const QByteArray n = QByteArray(name).toLower();
    return n == ".trash" || n.startsWith(".trash-") || n == "trash" || n == "$recycle.bin" ||
           n == "recycler" || n == "recycled";
}

std::set<dev_t> defaultSkippedDevices() {
    std::set<dev_t> devices;
    for (const MountInfo::Mount& m : MountInfo::read()) {
        bool skip = MountInfo::isPseudoOrNetworkType(m.fsType);
        // A mount at or below one of these roots adds its device whatever its type; as the set
        // holds devices and not paths, that device is then skipped at its other mount points too.
        for (const QString& root : kSkippedRoots)
            skip = skip || isBelowOrAt(m.mountPoint, QFile::encodeName(root));
        if (skip)
            devices.insert(m.device);
    }
    return devices;
}

// Inode numbers are unique only within one device, so both values are needed to identify a folder.
struct FolderId {
    dev_t dev;
    ino_t ino;
    bool operator<(const FolderId& o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
};

} // namespace

TFontFolderFinder::TFontFolderFinder()
    : FSkippedDevices(defaultSkippedDevices()), FSkippedRoots(kSkippedRoots) {
}

void TFontFolderFinder::setMasks(const QString& masks) {
    FExtensions.clear();
    for (const QString& mask : masks.split(';', Qt::SkipEmptyParts)) {
        const QString m = mask.trimmed();
        // mid(1) keeps the dot: "*.TTF; *.otf" gives ".ttf" and ".otf", and "xttf" does not match.
        // A bare "*." is dropped, as it would otherwise accept any name ending in a dot. Masks of
        // other forms are ignored, and with no extension left nothing matches.
        if (m.startsWith(QStringLiteral("*.")) && m.size() > 2)
            FExtensions.push_back(m.mid(1).toLower().toUtf8());
    }
}

bool TFontFolderFinder::matches(const QString& fileName) const {
    const QByteArray lower = fileName.toLower().toUtf8();
    // The name must be longer than the extension, so a file called just ".ttf" is not a match.
    for (const QByteArray& ext : FExtensions) {
        if (lower.endsWith(ext) && lower.size() > ext.size())
            return true;
    }
    return false;
}

void TFontFolderFinder::Execute(const QString& folder, bool recursive) {
    // FAborted is not cleared: a cancel that came before the walk started still counts.
    FFoldersEntered = 0;
    QByteArray start = QFile::encodeName(QDir::cleanPath(folder));
    struct stat st {};
    if (start.isEmpty() || ::stat(start.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return;

    // The folder the user chose is searched even when it lies on a skipped device or in a
    // skipped root; only what lies below it is kept out.
    std::set<dev_t> skippedDevices = FSkippedDevices;
    // Only the local copy changes, so a later search from another folder starts again with the
    // full set.
    skippedDevices.erase(st.st_dev);
    std::vector<QByteArray> skippedRoots;
    for (const QString& root : FSkippedRoots) {
        const QByteArray r = QFile::encodeName(root);
        if (!isBelowOrAt(start, r))
            skippedRoots.push_back(r);
    }

    std::set<FolderId> entered;
    // The start folder never passes through admit, so it is marked here; otherwise a link back to
    // it would have it walked a second time.
    entered.insert({st.st_dev, st.st_ino});
    // Folders reached through a link wait until every real folder has been walked, so that a
    // folder is listed under its own path rather than a link's.
    std::vector<QByteArray> stack{start};
    std::vector<QByteArray> linkStack;
    unsigned entries = 0;
    std::vector<QByteArray> subFolders;

    // Whether a folder may be entered; marks it as entered.
    auto admit = [&](const QByteArray& sub) {
        // This compares path text only. A link can have a harmless path and still lead to a
        // skipped device; stat follows the link, so the device test below sees the target.
        if (std::any_of(skippedRoots.begin(), skippedRoots.end(),
                        [&](const QByteArray& r) { return isBelowOrAt(sub, r); }))
            return false;
        struct stat sst {};
        if (::stat(sub.constData(), &sst) != 0 || !S_ISDIR(sst.st_mode))
            return false;
        if (skippedDevices.count(sst.st_dev))
            return false;
        // The insert is test and mark in one: second is false for a folder already marked. A
        // second call for the same folder therefore returns false.
        return entered.insert({sst.st_dev, sst.st_ino}).second;
    };

    while (!FAborted) {
        QByteArray path;
        if (!stack.empty()) {
            path = std::move(stack.back());
            stack.pop_back();
        } else if (!linkStack.empty()) {
            path = std::move(linkStack.back());
            linkStack.pop_back();
            if (!admit(path))
                continue; // reached before, through its own path or another link
        } else {
            break;
        }
        ++FFoldersEntered;
        if (OnNewFolder)
            OnNewFolder(QFile::decodeName(path));
        if (FAborted)
            break;
        DIR* dir = ::opendir(path.constData());
        if (!dir)
            continue;
        // For the root folder this gives "/bin" rather than "//bin", which keeps the text
        // comparison with the skipped roots working.
        const QByteArray prefix = path.endsWith('/') ? path : path + '/';
        bool hasFont = false;
        subFolders.clear();
        std::vector<QByteArray> linkedFolders;
        while (dirent* e = ::readdir(dir)) {
            // The count runs on across folders, so OnIdle comes at entries 256, 512 and so on,
            // even when each folder is small.
            if ((++entries & 255u) == 0 && OnIdle) {
                OnIdle();
                // This leaves only the reading loop, so the directory is still closed before the
                // check after it ends the walk.
                if (FAborted)
                    break;
            }
            const char* name = e->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            unsigned char type = e->d_type;
            // Some file systems do not fill in the entry type. lstat is used so that a link is
            // still seen as a link and goes to the list for linked folders.
            if (type == DT_UNKNOWN) {
                struct stat lst {};
                if (::lstat((prefix + name).constData(), &lst) == 0)
                    type = S_ISLNK(lst.st_mode)   ? DT_LNK
                           : S_ISDIR(lst.st_mode) ? DT_DIR
                           : S_ISREG(lst.st_mode) ? DT_REG
                                                  : DT_UNKNOWN;
            }
            bool isDir = type == DT_DIR;
            bool isFile = type == DT_REG;
            const bool isLink = type == DT_LNK;
            // A link counts as what it points to, so a linked font file makes its folder a font
            // folder. A dangling link leaves both flags false and is ignored.
            if (isLink) {
                struct stat target {};
                if (::stat((prefix + name).constData(), &target) == 0) {
                    isDir = S_ISDIR(target.st_mode);
                    isFile = S_ISREG(target.st_mode);
                }
            }
            if (isFile) {
                // One match is enough, but reading goes on because later entries may be
                // sub-folders.
                if (!hasFont)
                    hasFont = matches(QFile::decodeName(name));
            } else if (isDir && recursive && !isTrashName(name)) {
                (isLink ? linkedFolders : subFolders).push_back(prefix + name);
            }
        }
        ::closedir(dir);
        if (FAborted)
            break;
        if (hasFont && OnFontFolderNotUtf8 && !IsValidUtf8(path)) {
            OnFontFolderNotUtf8(NameBytesText(path));
            if (FAborted)
                break;
        } else if (hasFont && OnFontFolder) {
            OnFontFolder(QFile::decodeName(path));
            if (FAborted)
                break;
        }
        // Pushed in reverse name order, so that folders are entered (and rows added) in name
        // order.
        std::sort(subFolders.begin(), subFolders.end(), std::greater<>());
        // With sub-folders "a" and "b", "b" is pushed first and "a" popped first, and everything
        // below "a" is walked before "b".
        for (QByteArray& sub : subFolders) {
            if (admit(sub))
                stack.push_back(std::move(sub));
        }
        // Not admitted yet: marking a link's target now would shut out the same folder when the
        // walk reaches it by its own path.
        std::sort(linkedFolders.begin(), linkedFolders.end(), std::greater<>());
        for (QByteArray& sub : linkedFolders)
            linkStack.push_back(std::move(sub));
    }
}
