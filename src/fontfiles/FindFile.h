#pragma once
// TFindFile: a synchronous folder walker with masks, depth, ignore lists and filters. Its events
// run on the thread that calls Execute, in the middle of the walk. Abort (and an optional
// external stop flag) may be set from any thread; the walk notices it after the entry in
// progress.
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>

// Raised by TFindFile::setLocation for a path that is not an existing folder.
class EFindFileError : public std::runtime_error {
public:
    explicit EFindFileError(const QString& message)
        : std::runtime_error(message.toStdString()), FMessage(message) {}
    const QString& message() const { return FMessage; }

private:
    QString FMessage;
};

// Tri-state attribute filter.
enum class TBoolean3 { blUnknown, blTrue, blFalse };
// Folder reporting.
enum class TListFolders { lfNone, lfAll, lfSearched };
// Time stamp of the date filter.
enum class TFileDateType { ftUnknown, ftCreated, ftModified, ftLastAccess };

// Attribute flags of a directory entry (the values follow the classic file attribute bits).
namespace FindAttr {
constexpr std::uint32_t ReadOnly = 0x0001;
constexpr std::uint32_t Hidden = 0x0002; // name starts with "."
constexpr std::uint32_t System = 0x0004; // never set on this platform
constexpr std::uint32_t Directory = 0x0010;
constexpr std::uint32_t Archive = 0x0020; // never set on this platform
constexpr std::uint32_t Temporary = 0x0100;
constexpr std::uint32_t SparseFile = 0x0200;
constexpr std::uint32_t ReparsePoint = 0x0400; // the entry is a symbolic link
constexpr std::uint32_t Compressed = 0x0800;
constexpr std::uint32_t Offline = 0x1000;
constexpr std::uint32_t Encrypted = 0x4000;
} // namespace FindAttr

// One directory entry as the events see it. Times are milliseconds since the epoch (UTC).
struct TFindEntry {
    QString Name;                 // without folder
    std::uint32_t Attributes = 0; // FindAttr flags
    qint64 Size = 0;              // of the target for a symbolic link
    qint64 CreationTime = 0;      // birth time where the file system keeps one, else last write
    qint64 LastWriteTime = 0;
    qint64 LastAccessTime = 0;
    bool isDirectory() const { return (Attributes & FindAttr::Directory) != 0; }
};

class TFindFile {
public:
    // sender, folder (no trailing "/", "/" for the root), size, entry
    using TFoundEvent = std::function<void(TFindFile&, const QString&, qint64, const TFindEntry&)>;
    // sender, folder, ignore flag the handler may change
    using TNewFolderEvent = std::function<void(TFindFile&, const QString&, bool&)>;
    // sender, folder, whether it was ignored
    using TNewFolderUpEvent = std::function<void(TFindFile&, const QString&, bool)>;
    using TFilesListedEvent = std::function<void(TFindFile&, const QString&)>;
    // sender, abort flag the handler may set
    using TQueryAbortEvent = std::function<void(TFindFile&, bool&)>;
    // sender, the entry's full path as text (invalid UTF-8 bytes as "\xHH"), German reason
    using TUnreadableEvent = std::function<void(TFindFile&, const QString&, const QString&)>;

    TFindFile() = default;
    TFindFile(const TFindFile&) = delete;
    TFindFile& operator=(const TFindFile&) = delete;

    // Runs the search; returns when it is complete or aborted. Exceptions of event handlers pass
    // out of Execute.
    void Execute();
    // Ends the location being searched at the next check. Any thread. Execute clears this flag
    // at the start of each location, so a thread that must stop a walk that may not have begun
    // yet uses setExternalAbortFlag instead.
    void Abort() { FAborted.store(true, std::memory_order_relaxed); }
    bool Aborted() const { return FAborted.load(std::memory_order_relaxed); }
    // A stop flag owned by the caller (for example a thread's termination flag), checked with the
    // abort flag after every entry and never cleared here. nullptr: none.
    void setExternalAbortFlag(const std::atomic<bool>* flag) { FExternalAbort = flag; }
    // The answer of OnQueryAbort (if set) or'ed with the abort flags.
    bool QueryAbort();

    // Location: empty, or an existing folder; stored without trailing "/" (the root stays "/").
    // Throws EFindFileError "<path>\n\rdirectory does not exists" otherwise.
    void setLocation(const QString& path);
    // setLocation for the areas above: false with a German text in *error (no exception) when
    // path is not an existing folder; the location then stays as it was.
    bool setLocation(const QString& path, QString* error);
    const QString& Location() const { return FLocation; }
    void setLocations(const QStringList& list) { FLocations = list; }
    const QStringList& Locations() const { return FLocations; }
    QStringList& Locations() { return FLocations; }

    void setFileMask(const QString& mask) { FFileMask = mask; }
    const QString& FileMask() const { return FFileMask; }
    void setFileMaskExclude(const QString& mask) { FFileMaskExclude = mask; }
    const QString& FileMaskExclude() const { return FFileMaskExclude; }

    // -1 unlimited, 0 only the location, n levels of sub-folders.
    void setFolderDepth(int depth) { FFolderDepth = depth; }
    int FolderDepth() const { return FFolderDepth; }
    bool SubDirs() const { return FFolderDepth == -1; }
    void setSubDirs(bool on) { FFolderDepth = on ? -1 : 0; }
    int ActDeep() const { return FActDeep; }

    // Ignore lists. Names and paths compare case-sensitively on this platform; the fixed
    // recycle-bin names compare without regard to case.
    QStringList& IgnoreFile() { return FIgnoreFile; }
    QStringList& IgnoreFolder() { return FIgnoreFolder; }
    QStringList& IgnoreFilePath() { return FIgnoreFilePath; } // takes no part in the search
    QStringList& IgnoreFolderPath() { return FIgnoreFolderPath; }
    QStringList& FileBeginsWith() { return FFileBeginsWith; } // takes no part in the search
    QStringList& FileEndsWith() { return FFileEndsWith; }     // takes no part in the search
    void ClearIgnore();
    void setIgnoreRecycler(bool on) { FIgnoreRecycler = on; }
    bool IgnoreRecycler() const { return FIgnoreRecycler; }
    // True for "$Recycle.Bin", "RECYCLER", "RECYCLED", ".Trash", ".Trash-<uid>", "Trash".
    static bool isRecyclerName(const QString& name);

    void setNewFolderAtLocation(bool on) { FNewFolderAtLocation = on; }
    bool NewFolderAtLocation() const { return FNewFolderAtLocation; }
    void setNewFolderAtIgnore(bool on) { FNewFolderAtIgnore = on; }
    bool NewFolderAtIgnore() const { return FNewFolderAtIgnore; }
    void setListFolders(TListFolders mode) { FListFolders = mode; }
    TListFolders ListFolders() const { return FListFolders; }
    void setListFolderFirst(bool on) { FListFolderFirst = on; }
    // On (default): every reported entry carries its size, times and attributes. Off, and with
    // no size, date or attribute filter set: a regular file is reported without asking the file
    // system (Size -1, times 0, only the hidden attribute), which halves the cost of a walk.
    void setStatFiles(bool on) { FStatFiles = on; }
    bool StatFiles() const { return FStatFiles; }
    bool ListFolderFirst() const { return FListFolderFirst; }

    // Attribute filters.
    TBoolean3 AttrArchive = TBoolean3::blUnknown;
    TBoolean3 AttrReadOnly = TBoolean3::blUnknown;
    TBoolean3 AttrSystem = TBoolean3::blUnknown;
    TBoolean3 AttrHidden = TBoolean3::blUnknown;
    TBoolean3 AttrSparseFile = TBoolean3::blUnknown;
    TBoolean3 AttrTemporary = TBoolean3::blUnknown;
    TBoolean3 AttrEncrypted = TBoolean3::blUnknown;
    TBoolean3 AttrCompressed = TBoolean3::blUnknown;
    TBoolean3 AttrReparsePoint = TBoolean3::blUnknown;
    TBoolean3 AttrOffline = TBoolean3::blUnknown;

    // Size bounds (exclusive) and date bounds (inclusive, local time).
    bool FileSizeMinUse = false;
    bool FileSizeMaxUse = false;
    qint64 FileSizeMin = 0;
    qint64 FileSizeMax = 0;
    TFileDateType FileDateType = TFileDateType::ftUnknown;
    bool FileDateMinUse = false;
    bool FileDateMaxUse = false;
    QDateTime FileDateMax;
    QDateTime FileDateMin;

    // Events.
    TFoundEvent OnFound;
    TNewFolderEvent OnNewFolder;
    TNewFolderUpEvent OnNewFolderUp;
    TFilesListedEvent OnFilesListed;
    TQueryAbortEvent OnQueryAbort;
    // When set: a file matching the masks that cannot be reached (its name is not valid UTF-8,
    // so Qt's file functions would not find it; a symbolic link that loops or leads nowhere)
    // and a sub-folder whose name is not valid UTF-8 (not entered) are reported here instead of
    // being passed over without a word.
    TUnreadableEvent OnUnreadable;

    // Free slot for the caller; cleared when the object is destroyed.
    void setTagObj(QObject* obj) { FTagObj = obj; }
    QObject* TagObj() const { return FTagObj.data(); }

    // Wildcard match of one file name against ";"-split masks ("*", "?"), without regard to
    // case; a name without "." is compared with a "." appended. Masks must be upper-cased.
    static bool matchesMask(const QString& upperName, const QString& upperMask);

private:
    struct Walk;
    void searchFolder(Walk& walk, const QString& folderWithSlash);
    bool passesFilters(const TFindEntry& entry) const;
    bool needsStat() const;
    bool nameMatches(const QString& name) const;
    bool asciiNameMatches(const char* name, std::size_t length) const;
    bool abortPending() const;

    QString FLocation;
    std::atomic<bool> FAborted{false};
    const std::atomic<bool>* FExternalAbort = nullptr;
    QStringList FFileBeginsWith, FFileEndsWith;
    QStringList FIgnoreFile, FIgnoreFolder, FIgnoreFilePath, FIgnoreFolderPath;
    QPointer<QObject> FTagObj;
    int FFolderDepth = 0;
    bool FNewFolderAtLocation = false;
    bool FNewFolderAtIgnore = false;
    TListFolders FListFolders = TListFolders::lfNone;
    bool FIgnoreRecycler = true;
    bool FListFolderFirst = false;
    bool FStatFiles = true;
    QStringList FLocations;
    QString FFileMask;
    QString FFileMaskExclude;
    int FActDeep = 0;
    QStringList FileMaskList, FileMaskListExclude;
};

// The companion files of a font file: every file in its folder (no sub-folders) with exactly the
// same base name and one further extension, the font file itself included (for X.pfm: X.pfm,
// X.pfb, X.afm; not XY.pfb, x.pfb or X.pfb.bak). Names without folder, in directory order.
QStringList SearchLinkedFiles(const QString& folder, const QString& fileName);
