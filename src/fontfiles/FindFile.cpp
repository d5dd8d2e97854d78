/*
 * Walks folders depth first and hands the entries that pass masks, ignore lists and filters to
 * event handlers, all on the calling thread. Execute prepares the masks for one location after
 * another and starts searchFolder, which calls itself for sub-folders. A folder is read once into
 * a TListing, whose open stream then serves the stat calls on its entries. Names are tested before
 * any stat, because the system call is the expensive step. FActDeep and the abort flags are shared
 * by all levels of the recursion, so a stop request unwinds the whole walk of a location.
 * SearchLinkedFiles is a small client that finds files sharing a base name.
 */
#include "fontfiles/FindFile.h"

#include "fontfiles/SafeText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVarLengthArray>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

// Closes a directory stream whatever way the walk leaves a folder (handlers may throw).
struct DirCloser {
    void operator()(DIR* d) const {
        if (d)
            ::closedir(d);
    }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// The handle is null when opendir fails, and errno then holds the reason. Closing the stream also
// closes the descriptor that dirfd returns, so the handle must outlive the stat calls made
// relative to it.
DirHandle openDir(const QString& folderWithSlash) {
    return DirHandle(::opendir(QFile::encodeName(folderWithSlash).constData()));
}

// Whole milliseconds: 5 s and 250000000 ns give 5 * 1000 + 250 = 5250. The fraction is cut off,
// not rounded.
qint64 msecs(const struct statx_timestamp& t) {
    return static_cast<qint64>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Fills an entry from the directory stream's folder; follows symbolic links (a dangling link
// gives false and is passed over). dType is the directory entry's type.
bool statEntry(DIR* dir, const char* name, unsigned char dType, TFindEntry& entry) {
    struct statx sx {};
    const int fd = ::dirfd(dir);
    // Without AT_SYMLINK_NOFOLLOW the values are those of a link's target. On failure entry is
    // left untouched, so callers can still use what they had put into it.
    if (::statx(fd, name, AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return false;
    std::uint32_t attr = 0;
    if (S_ISDIR(sx.stx_mode))
        attr |= FindAttr::Directory;
    // This looks at the owner's write bit alone; it does not tell whether the current user may
    // write the file.
    if ((sx.stx_mode & S_IWUSR) == 0)
        attr |= FindAttr::ReadOnly;
    if (name[0] == '.')
        attr |= FindAttr::Hidden;
    // The mask says which attributes the file system reports at all; a clear bit in stx_attributes
    // means "no" only where the mask bit is set.
    if (sx.stx_attributes_mask & STATX_ATTR_COMPRESSED && sx.stx_attributes & STATX_ATTR_COMPRESSED)
        attr |= FindAttr::Compressed;
    if (sx.stx_attributes_mask & STATX_ATTR_ENCRYPTED && sx.stx_attributes & STATX_ATTR_ENCRYPTED)
        attr |= FindAttr::Encrypted;
    // The statx above followed the link, so its mode no longer shows that there was one. The type
    // from the directory entry tells it; for a link to a folder both Directory and ReparsePoint
    // are set.
    if (dType == DT_LNK) {
        attr |= FindAttr::ReparsePoint;
    } else if (dType == DT_UNKNOWN) {
        // Some file systems give no type in the directory entry; a second look that does not
        // follow links settles it.
        struct stat ls {};
        if (::fstatat(fd, name, &ls, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(ls.st_mode))
            attr |= FindAttr::ReparsePoint;
    }
    entry.Attributes = attr;
    entry.Size = S_ISDIR(sx.stx_mode) ? 0 : static_cast<qint64>(sx.stx_size);
    entry.LastWriteTime = msecs(sx.stx_mtime);
    entry.LastAccessTime = msecs(sx.stx_atime);
    // The birth time is valid only when the kernel sets its bit in the answer's mask.
    entry.CreationTime = (sx.stx_mask & STATX_BTIME) ? msecs(sx.stx_btime) : entry.LastWriteTime;
    return true;
}

bool isDotOrDotDot(const char* n) {
    return n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0));
}

// Whether an entry without stat is a folder; DT_UNKNOWN and links need a stat.
bool entryIsDir(DIR* dir, const char* name, unsigned char type) {
    // Known types are answered without a system call. A link counts as a folder when its target is
    // one; a dangling link fails the stat and gives false.
    if (type == DT_DIR)
        return true;
    if (type != DT_UNKNOWN && type != DT_LNK)
        return false;
    struct stat st {};
    return ::fstatat(::dirfd(dir), name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

// For an ASCII name, bytes and characters are the same, so such a name is valid UTF-8 and needs
// neither decoding nor the UTF-8 check.
bool isAscii(const char* name) {
    for (; *name; ++name)
        if (static_cast<unsigned char>(*name) >= 0x80)
            return false;
    return true;
}

// One reading of a folder: the names (one buffer, each ending in a zero) and types of its
// entries in the order the system gives them. The folder stays open for the looks at single
// entries (stat relative to it).
struct TListing {
    // Positions are kept as offsets, not pointers, because the buffer may move while it grows. For
    // ".", ".." and "a.ttf" the offsets are 0, 2 and 5, the closing zeros counted.
    struct Entry {
        std::size_t offset;
        std::size_t length;
        unsigned char type;
    };
    // Set by load even when opening fails, so a folder that cannot be opened is not tried a second
    // time.
    bool read = false;
    DirHandle dir;
    int error = 0; // errno when the folder could not be opened
    std::vector<char> names;
    std::vector<Entry> entries;

    void load(const QString& folderWithSlash) {
        read = true;
        errno = 0;
        dir = openDir(folderWithSlash);
        if (!dir) {
            // Kept at once, since later calls overwrite errno before the failure is reported.
            error = errno;
            return;
        }
        while (const dirent* e = ::readdir(dir.get())) {
            const std::size_t length = std::strlen(e->d_name);
            entries.push_back({names.size(), length, e->d_type});
            // The next readdir may overwrite d_name, so the name is copied; the + 1 takes its
            // closing zero along.
            names.insert(names.end(), e->d_name, e->d_name + length + 1);
        }
    }
    const char* name(std::size_t i) const { return names.data() + entries[i].offset; }
};

// Turns " *.ttf; ;*.otf" into "*.TTF" and "*.OTF". The blank part survives SkipEmptyParts and is
// dropped after trimming. Upper case here is what lets the matching ignore case.
QStringList splitMasks(const QString& masks) {
    QStringList out;
    for (const QString& m : masks.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString t = m.trimmed();
        if (!t.isEmpty())
            out << t.toUpper();
    }
    return out;
}

bool filterAllows(TBoolean3 filter, bool set) {
    switch (filter) {
    case TBoolean3::blTrue:
        return set;
    case TBoolean3::blFalse:
        return !set;
    case TBoolean3::blUnknown:
        break;
    }
    // blUnknown means the attribute is not asked about, so both states pass.
    return true;
}

// "/usr/share/" becomes "/usr/share", while the root "/" stays, as it would otherwise become an
// empty path.
QString withoutSlash(const QString& folderWithSlash) {
    if (folderWithSlash.size() > 1 && folderWithSlash.endsWith(QLatin1Char('/')))
        return folderWithSlash.left(folderWithSlash.size() - 1);
    return folderWithSlash;
}

// Wildcard match over UTF-16 code units with backtracking on the last "*".
bool wildMatch(const QChar* s, qsizetype sn, const QChar* p, qsizetype pn) {
    // starP is the place of the last "*" in the mask, -1 before the first one; starS is where in
    // the name the text after that "*" is currently tried.
    qsizetype si = 0, pi = 0, starP = -1, starS = 0;
    while (si < sn) {
        if (pi < pn &&
            (p[pi] == QLatin1Char('?') || (p[pi] != QLatin1Char('*') && p[pi] == s[si]))) {
            ++si;
            ++pi;
        } else if (pi < pn && p[pi] == QLatin1Char('*')) {
            starP = pi++;
            starS = si;
        } else if (starP >= 0) {
            // On a mismatch the last "*" swallows one more character and the rest of the mask is
            // tried again. For "ARIAL.TTF" and "*.TTF", starS moves from 0 to 5, where ".TTF"
            // fits. Earlier stars need no second try, since the last one can take up any
            // difference.
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    // The name is used up; stars left in the mask match nothing, any other remainder means no
    // match.
    while (pi < pn && p[pi] == QLatin1Char('*'))
        ++pi;
    return pi == pn;
}

} // namespace

// The state of one running Execute: the folders entered in this location's walk, by device and
// inode, so that symbolic links cannot lead the walk in a circle.
struct TFindFile::Walk {
    QString location; // with trailing "/"
    std::set<std::pair<dev_t, ino_t>> entered;
};

void TFindFile::setLocation(const QString& path) {
    if (path.isEmpty()) {
        FLocation.clear();
        return;
    }
    // A relative path is fixed to the current folder of this moment; a later change of that folder
    // does not move the location.
    const QString full = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!QFileInfo(full).isDir())
        throw EFindFileError(full + QStringLiteral("\n\rdirectory does not exists"));
    // Assigned after the check, so a throw leaves the earlier location in place.
    FLocation = full;
}

bool TFindFile::setLocation(const QString& path, QString* error) {
    // Turns the exception into a return value; error may be nullptr when the text is not wanted.
    // The text shows the path as the caller gave it, tidied but not made absolute.
    try {
        setLocation(path);
        return true;
    } catch (const EFindFileError&) {
        if (error)
            *error = QStringLiteral("Der Ordner \"%1\" existiert nicht.")
                         .arg(QDir::toNativeSeparators(QDir::cleanPath(path)));
        return false;
    }
}

// Empties the four ignore lists; the recycler switch is a setting of its own and keeps its value.
void TFindFile::ClearIgnore() {
    FIgnoreFile.clear();
    FIgnoreFolder.clear();
    FIgnoreFilePath.clear();
    FIgnoreFolderPath.clear();
}

bool TFindFile::isRecyclerName(const QString& name) {
    static const QStringList fixed = {QStringLiteral("$Recycle.Bin"), QStringLiteral("RECYCLER"),
                                      QStringLiteral("RECYCLED"), QStringLiteral(".Trash"),
                                      QStringLiteral("Trash")};
    for (const QString& f : fixed)
        if (name.compare(f, Qt::CaseInsensitive) == 0)
            return true;
    // freedesktop trash of a mount: ".Trash-<uid>"
    static const QString prefix = QStringLiteral(".Trash-");
    // At least one digit must follow the prefix: ".Trash-1000" is accepted, ".Trash-" and
    // ".Trash-10a" are not.
    if (name.size() > prefix.size() && name.startsWith(prefix, Qt::CaseInsensitive)) {
        for (qsizetype i = prefix.size(); i < name.size(); ++i)
            if (!name.at(i).isDigit())
                return false;
        return true;
    }
    return false;
}

bool TFindFile::matchesMask(const QString& upperName, const QString& upperMask) {
    if (upperName.contains(QLatin1Char('.')))
        return wildMatch(upperName.constData(), upperName.size(), upperMask.constData(),
                         upperMask.size());
    // The added dot lets "*.*" match a name such as "README", which is compared as "README.".
    const QString withDot = upperName + QLatin1Char('.');
    return wildMatch(withDot.constData(), withDot.size(), upperMask.constData(), upperMask.size());
}

bool TFindFile::abortPending() const {
    // Relaxed order is enough because the flags carry no other data with them; the walk just has
    // to see them at some later check.
    return FAborted.load(std::memory_order_relaxed) ||
           (FExternalAbort && FExternalAbort->load(std::memory_order_relaxed));
}

// Asks the handler, unlike abortPending, which merely reads the flags. A yes is stored through
// Abort, so the outer levels of the recursion see it too.
bool TFindFile::QueryAbort() {
    // The handler's answer does not hide an Abort from another thread.
    if (OnQueryAbort) {
        bool abort = false;
        OnQueryAbort(*this, abort);
        if (abort)
            Abort();
    }
    return abortPending();
}

void TFindFile::Execute() {
    // Needed at the start as well as at the end: an exception from a handler can leave the depth
    // of an earlier run raised.
    FActDeep = 0;
    // A filled FLocations replaces FLocation. The loop runs over its own copy, so a handler may
    // change Locations() during the walk.
    const QStringList locations =
        FLocations.isEmpty() ? QStringList{FLocation} : QStringList(FLocations);
    for (const QString& loc : locations) {
        // An empty location is missing, never the current folder.
        if (loc.isEmpty())
            continue;
        // The external flag ends the whole run, whereas Abort ends just the current location,
        // because FAborted is cleared again below.
        if (FExternalAbort && FExternalAbort->load(std::memory_order_relaxed))
            return;
        const QString full = QDir::cleanPath(QFileInfo(loc).absoluteFilePath());
        // A fresh Walk for each location: a folder that lies under two locations is searched in
        // both.
        Walk walk;
        walk.location = full.endsWith(QLatin1Char('/')) ? full : full + QLatin1Char('/');
        FileMaskList = splitMasks(FFileMask);
        if (FileMaskList.isEmpty())
            FileMaskList << QStringLiteral("*.*");
        FileMaskListExclude = splitMasks(FFileMaskExclude);
        // An exclude mask of "*" or "*.*" would reject whatever the file masks accept, so these
        // two are dropped and exclude nothing.
        FileMaskListExclude.removeAll(QStringLiteral("*"));
        FileMaskListExclude.removeAll(QStringLiteral("*.*"));
        FAborted.store(false, std::memory_order_relaxed);
        FActDeep = 0;
        searchFolder(walk, walk.location);
    }
    FActDeep = 0;
}

// Tells whether any filter depends on data that a stat supplies. A chosen FileDateType counts even
// when neither date bound is in use.
bool TFindFile::needsStat() const {
    const TBoolean3 attrs[] = {AttrArchive,      AttrReadOnly,  AttrSystem,    AttrHidden,
                               AttrSparseFile,   AttrTemporary, AttrEncrypted, AttrCompressed,
                               AttrReparsePoint, AttrOffline};
    for (TBoolean3 a : attrs)
        if (a != TBoolean3::blUnknown)
            return true;
    return FileSizeMinUse || FileSizeMaxUse || FileDateType != TFileDateType::ftUnknown;
}

bool TFindFile::nameMatches(const QString& name) const {
    // Both mask lists are upper-cased already. One matching file mask is enough, and one matching
    // exclude mask overrules it.
    const QString upper = name.toUpper();
    bool match = false;
    for (const QString& m : FileMaskList)
        if (matchesMask(upper, m)) {
            match = true;
            break;
        }
    if (match)
        for (const QString& m : FileMaskListExclude)
            if (matchesMask(upper, m))
                return false;
    return match;
}

bool TFindFile::asciiNameMatches(const char* name, std::size_t length) const {
    // The same test as nameMatches for a name of ASCII characters, without a string of its own:
    // upper case of ASCII is ASCII, so the name keeps its length.
    QVarLengthArray<QChar, 256> upper(qsizetype(length) + 1);
    // The array has one place more than the name for the possible dot. Linux names have at most
    // 255 bytes, so its 256 places normally need no heap memory.
    bool dot = false;
    for (std::size_t i = 0; i < length; ++i) {
        char c = name[i];
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        dot = dot || c == '.';
        upper[qsizetype(i)] = QLatin1Char(c);
    }
    // A name without a dot is matched as if it ended in one.
    upper[qsizetype(length)] = QLatin1Char('.');
    // "README" has no dot and is compared with length 7, as "README."; "A.TTF" keeps length 5 and
    // the dot stored behind it is not looked at.
    const qsizetype n = qsizetype(length) + (dot ? 0 : 1);
    auto matches = [&](const QString& mask) {
        return wildMatch(upper.constData(), n, mask.constData(), mask.size());
    };
    bool match = false;
    for (const QString& m : FileMaskList)
        if (matches(m)) {
            match = true;
            break;
        }
    if (match)
        for (const QString& m : FileMaskListExclude)
            if (matches(m))
                return false;
    return match;
}

bool TFindFile::passesFilters(const TFindEntry& e) const {
    // Both bounds are exclusive: with a minimum of 100, size 100 is rejected and 101 passes.
    // Folders carry size 0, so a minimum in use rejects them unless it is negative.
    if (FileSizeMinUse && !(e.Size > FileSizeMin))
        return false;
    if (FileSizeMaxUse && !(e.Size < FileSizeMax))
        return false;
    if (FileDateType != TFileDateType::ftUnknown) {
        qint64 t = e.LastWriteTime;
        if (FileDateType == TFileDateType::ftCreated)
            t = e.CreationTime;
        else if (FileDateType == TFileDateType::ftLastAccess)
            t = e.LastAccessTime;
        // An entry exactly on a date bound passes. The entry's times and toMSecsSinceEpoch both
        // count from the epoch in UTC, so they compare directly.
        if (FileDateMinUse && t < FileDateMin.toMSecsSinceEpoch())
            return false;
        if (FileDateMaxUse && t > FileDateMax.toMSecsSinceEpoch())
            return false;
    }
    const std::uint32_t a = e.Attributes;
    // All the filters must agree. Since Archive and System are not set on this platform, blTrue
    // for either lets nothing through.
    return filterAllows(AttrArchive, a & FindAttr::Archive) &&
           filterAllows(AttrReadOnly, a & FindAttr::ReadOnly) &&
           filterAllows(AttrHidden, a & FindAttr::Hidden) &&
           filterAllows(AttrSystem, a & FindAttr::System) &&
           filterAllows(AttrCompressed, a & FindAttr::Compressed) &&
           filterAllows(AttrEncrypted, a & FindAttr::Encrypted) &&
           filterAllows(AttrOffline, a & FindAttr::Offline) &&
           filterAllows(AttrTemporary, a & FindAttr::Temporary) &&
           filterAllows(AttrSparseFile, a & FindAttr::SparseFile) &&
           filterAllows(AttrReparsePoint, a & FindAttr::ReparsePoint);
}

void TFindFile::searchFolder(Walk& walk, const QString& folderWithSlash) {
    const QString folder = withoutSlash(folderWithSlash);
    const bool atLocation = FActDeep == 0;
    const QString lastName = folder.mid(folder.lastIndexOf(QLatin1Char('/')) + 1);

    // The location itself is tested too: a search started in a folder named "Trash" yields nothing
    // while FIgnoreRecycler is on.
    bool ignored = FIgnoreFolderPath.contains(folder) || FIgnoreFolder.contains(lastName) ||
                   (FIgnoreRecycler && isRecyclerName(lastName));

    // Enter each folder once per walk (link loops, two links to one folder); a folder passed over
    // this way gets no events.
    if (!ignored) {
        struct stat st {};
        if (::stat(QFile::encodeName(folderWithSlash).constData(), &st) != 0 ||
            !S_ISDIR(st.st_mode))
            return;
        // An inode number is unique only within its device, hence the pair. A link back to a
        // parent folder finds its pair already entered and ends here.
        if (!walk.entered.insert({st.st_dev, st.st_ino}).second)
            return;
    }

    const bool folderEvents = FNewFolderAtLocation || !atLocation;
    // ignored is passed by reference and the handler may change it, so the decision below must
    // come after this call.
    if (OnNewFolder && folderEvents && (!ignored || FNewFolderAtIgnore))
        OnNewFolder(*this, folder, ignored);
    if (ignored) {
        if (OnNewFolderUp && FNewFolderAtIgnore && folderEvents)
            OnNewFolderUp(*this, folder, true);
        return;
    }

    // The folder is read once; its files and its sub-folders are taken from that one listing.
    TListing listing;
    // Reads at the first need, because either the sub-folder part or the file part may come first.
    auto readListing = [&]() -> TListing& {
        if (!listing.read)
            listing.load(folderWithSlash);
        return listing;
    };

    auto walkSubFolders = [&]() {
        if (abortPending())
            return;
        // With FFolderDepth 1 the location (FActDeep 0) lets its sub-folders be entered, and they
        // (1 < 1 is false) do not go further.
        const bool depthAllows = FFolderDepth < 0 || FActDeep < FFolderDepth;
        // With lfAll the loop is needed even at the deepest level, where sub-folders are reported
        // but not entered.
        if (FListFolders != TListFolders::lfAll && !depthAllows)
            return;
        TListing& list = readListing();
        // Nothing is reported here; the file part below reports a folder that could not be opened,
        // once.
        if (!list.dir)
            return;
        for (std::size_t i = 0; i < list.entries.size(); ++i) {
            const char* dName = list.name(i);
            const unsigned char dType = list.entries[i].type;
            if (!isDotOrDotDot(dName) && entryIsDir(list.dir.get(), dName, dType)) {
                const QString name = QFile::decodeName(dName);
                if (OnUnreadable && !isAscii(dName) && !IsValidUtf8(QByteArray(dName))) {
                    // Reported only where the folder would have been entered; below the depth
                    // limit nothing in it would have been read anyway.
                    if (depthAllows)
                        OnUnreadable(*this, folderWithSlash + NameBytesText(QByteArray(dName)),
                                     QStringLiteral("Der Ordnername ist kein gültiges UTF-8; die "
                                                    "Schriften darin werden nicht gelesen."));
                    // The continue skips the check at the end of the loop, so it is made here.
                    if (QueryAbort())
                        break;
                    continue;
                }
                // lfAll reports folders whatever the masks and filters say; lfSearched sends them
                // through the file part instead.
                if (FListFolders == TListFolders::lfAll && OnFound) {
                    TFindEntry entry;
                    entry.Name = name;
                    // The entry is already known to be a folder, so it is still reported when the
                    // stat fails, with times of 0.
                    if (!statEntry(list.dir.get(), dName, dType, entry))
                        entry.Attributes = FindAttr::Directory;
                    entry.Size = 0;
                    OnFound(*this, folder, 0, entry);
                }
                if (depthAllows) {
                    // The depth must be back at its old value after the call, since atLocation and
                    // the depth test of the following entries rely on it.
                    ++FActDeep;
                    searchFolder(walk, folderWithSlash + name + QLatin1Char('/'));
                    --FActDeep;
                }
            }
            if (QueryAbort())
                break;
        }
    };

    if (FListFolderFirst)
        walkSubFolders();

    if (!abortPending()) {
        TListing& list = readListing();
        if (list.dir) {
            // With lfSearched, folders pass through the same masks and filters as files.
            const bool withFolders = FListFolders == TListFolders::lfSearched;
            // A stat costs more than everything else per entry: names are checked first, and
            // without filters a plain file of a known type needs none when FStatFiles is off.
            const bool filters = needsStat();
            for (std::size_t i = 0; i < list.entries.size(); ++i) {
                const char* dName = list.name(i);
                const unsigned char dType = list.entries[i].type;
                // Folders of known type drop out here at no cost. A link to a folder, or an entry
                // of unknown type, is recognised after the stat below.
                if (!isDotOrDotDot(dName) && OnFound && (withFolders || dType != DT_DIR)) {
                    // An ASCII name is checked against the masks before it becomes a string.
                    const bool ascii = isAscii(dName);
                    TFindEntry entry;
                    bool matched = false;
                    // The ignore list holds strings, so the shortcut is open only while it is
                    // empty; otherwise the name must be decoded first.
                    if (ascii && FIgnoreFile.isEmpty()) {
                        const std::size_t length = list.entries[i].length;
                        matched = asciiNameMatches(dName, length);
                        if (matched)
                            entry.Name = QString::fromLatin1(dName, qsizetype(length));
                    } else {
                        entry.Name = QFile::decodeName(dName);
                        // The ignore list is compared with the name as it is on disk, letter case
                        // included; the masks are compared in upper case.
                        matched = !FIgnoreFile.contains(entry.Name) && nameMatches(entry.Name);
                    }
                    if (matched) {
                        bool ok = true;
                        if (OnUnreadable && !ascii && !IsValidUtf8(QByteArray(dName))) {
                            OnUnreadable(*this, folderWithSlash + NameBytesText(QByteArray(dName)),
                                         QStringLiteral("Der Dateiname ist kein gültiges UTF-8."));
                            ok = false;
                        } else if (filters || FStatFiles || dType != DT_REG) {
                            errno = 0;
                            const bool reached = statEntry(list.dir.get(), dName, dType, entry);
                            // Copied before any handler runs, because the handler's own calls may
                            // change errno.
                            const int err = errno;
                            // For a plain file ENOENT just means that it vanished after the folder
                            // was read, so it is passed over quietly; for a link it means a
                            // missing target.
                            if (!reached && OnUnreadable &&
                                (dType == DT_LNK || dType == DT_UNKNOWN) &&
                                (err == ELOOP || err == ENOENT))
                                OnUnreadable(*this, folderWithSlash + entry.Name,
                                             err == ELOOP
                                                 ? QStringLiteral("Die symbolische Verknüpfung "
                                                                  "führt im Kreis.")
                                                 : QStringLiteral("Die symbolische Verknüpfung "
                                                                  "führt ins Leere."));
                            // reached must come first: after a failed stat the entry's fields hold
                            // no values to filter by.
                            ok = reached && (withFolders || !entry.isDirectory()) &&
                                 passesFilters(entry);
                        } else {
                            // -1 marks a size that was not asked for and so differs from an empty
                            // file's 0.
                            entry.Size = -1;
                            if (dName[0] == '.')
                                entry.Attributes |= FindAttr::Hidden;
                        }
                        if (ok)
                            OnFound(*this, folder, entry.Size, entry);
                    }
                }
                // Asked after each entry, matching or not, so a stop request need not wait for the
                // next match.
                if (QueryAbort())
                    break;
            }
        } else if (OnUnreadable) {
            // The value saved by load; errno itself may have changed since, for example in a
            // handler.
            const int err = list.error;
            OnUnreadable(*this, folder,
                         err == EACCES || err == EPERM
                             ? QStringLiteral("Der Ordner kann nicht gelesen werden: Zugriff "
                                              "verweigert.")
                             : QStringLiteral("Der Ordner kann nicht gelesen werden (Systemfehler "
                                              "%1).")
                                   .arg(err));
        }
    }

    // Also sent after an abort or for an unreadable folder, so it marks the end of the file part,
    // not its success.
    if (OnFilesListed)
        OnFilesListed(*this, folder);

    if (!FListFolderFirst)
        walkSubFolders();

    // Comes after the sub-folders in both orders, and also after an abort, so a handler that keeps
    // a stack of folders can take this one off.
    if (OnNewFolderUp && folderEvents)
        OnNewFolderUp(*this, folder, false);
}

QStringList SearchLinkedFiles(const QString& folder, const QString& fileName) {
    QStringList found;
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // dot > 0 keeps a name such as ".fonts" whole instead of giving an empty base.
    const QString base = dot > 0 ? name.left(dot) : name;
    TFindFile finder;
    if (!finder.setLocation(folder, nullptr))
        return found;
    // An empty folder name is accepted by setLocation, but there is nothing to search then.
    if (finder.Location().isEmpty())
        return found;
    finder.setFolderDepth(0);
    // Otherwise a font folder that happens to be called "Trash" would be skipped as a whole.
    finder.setIgnoreRecycler(false);
    // The mask lets all names through, because masks ignore letter case and the handler needs an
    // exact comparison.
    finder.setFileMask(QStringLiteral("*"));
    // With base "Arial", "Arial.ttf" passes. "Arial." is too short (6 > 6 is false) and
    // "Arial.ttf.bak" has a second dot after the base. The captured references stay valid because
    // Execute returns before the function does.
    finder.OnFound = [&](TFindFile&, const QString&, qint64, const TFindEntry& e) {
        // Exactly the base name (letter case included) and one further extension.
        if (e.Name.size() > base.size() + 1 && e.Name.startsWith(base) &&
            e.Name.at(base.size()) == QLatin1Char('.') &&
            e.Name.indexOf(QLatin1Char('.'), base.size() + 1) < 0)
            found << e.Name;
    };
    finder.Execute();
    return found;
}
