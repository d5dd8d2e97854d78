#pragma once
// The catalogue tree: the sources of the list (TFontSource: today the configured font folders,
// TFontDirItem), each owning the font files found in it by the last scan (TFontFileItem), plus
// the folder list's persistence in the settings file and the rules that keep the user's fonts
// folder in the list.
#include "fontfiles/ZVFontInfo.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TCustomIniFile;
class TFontDirItem;
class TFontSource;

// One face of a font file (a single font has one, a collection one per face; the faces of a
// collection are items of their own with the same path): the information read from it plus its
// full path and two flags.
class TFontFileItem : public TZVFontInfo {
public:
    TFontFileItem() = default;
    explicit TFontFileItem(const QString& fullFileName) : FFullFileName(fullFileName) {}

    const QString& FullFileName() const { return FFullFileName; }
    void SetFullFileName(const QString& name) { FFullFileName = name; }
    bool Installed() const { return FInstalled; }
    void SetInstalled(bool v) { FInstalled = v; }
    bool Listed() const { return FListed; }
    void SetListed(bool v) { FListed = v; }
    TFontType FontType() const { return FFontType; }

    // Reads the font information of FFullFileName, of its face FFaceIndex (the reader's result
    // code; throws EFontReadError for a damaged file).
    int LoadFromFile();
    // The same for the areas above the catalogue: never throws, the result with a German text.
    TFontReadResult Read();
    // At least one of full name, family and identifier is known: the item gets a row.
    bool HasName() const;

    // The source whose file list holds this item (set by the scan; not owned), and that
    // source as a folder item (null for a source of another kind).
    const TFontSource* Source() const { return FFolder; }
    const TFontDirItem* Folder() const;
    void SetFolder(const TFontSource* source) { FFolder = source; }

    QString FFullFileName; // full path; for a Type 1 pair the ".pfm" file
    bool FInstalled = false;
    bool FListed = false;
    // Set by the scan when the folder walk showed that the file itself is no symbolic link
    // (spares a look at the file when its canonical path is needed).
    bool FNoLink = false;
    // The source (named for the folders, the first kind of source).
    const TFontSource* FFolder = nullptr;
};

using TFontFileList = std::vector<std::unique_ptr<TFontFileItem>>;

// Where the rows of the list come from: a configured folder, and next the files opened from the
// command line, a font set or the installed fonts. A source owns the items the scan made of its
// files and says what a scan looks through; the scan, the scan cache, the temporary loading and
// the list treat every source alike.
class TFontSource {
public:
    TFontSource() = default;
    virtual ~TFontSource();
    TFontSource(const TFontSource&) = delete;
    TFontSource& operator=(const TFontSource&) = delete;

    // What a full scan looks through. Called on the scan's walk thread while the source is not
    // changed (the scan is stopped before any change of the sources).
    struct TScanPlan {
        QString folder; // a folder to walk with the scan's file masks (empty: none)
        bool subFolders = false;
        QStringList files; // files given one by one, read as they are (no file mask)
    };
    virtual TScanPlan scanPlan() const = 0;
    // The fonts loaded for this process for its items stay loaded for the program's run (Qt's
    // font database does not see what fontconfig gains meanwhile: the user's fonts folder).
    virtual bool keepsTemporaryFonts() const { return false; }
    // This source as a folder item, null for a source of another kind.
    virtual const TFontDirItem* asFolder() const { return nullptr; }

    TFontFileList& Files() { return FFiles; }
    const TFontFileList& Files() const { return FFiles; }
    // Frees all file items.
    void ClearFiles() { FFiles.clear(); }

    TFontFileList FFiles;
};

// One configured folder.
class TFontDirItem : public TFontSource {
public:
    TFontDirItem() = default;
    ~TFontDirItem() override = default;

    bool SubDirs() const { return FSubDirs; }
    void SetSubDirs(bool v) { FSubDirs = v; }
    const QString& Directory() const { return FDirectory; }
    void SetDirectory(const QString& d) { FDirectory = d; }
    TFontFileList& Files() { return FFiles; }
    const TFontFileList& Files() const { return FFiles; }
    bool WinFontDir() const { return FWinFontDir; }
    void SetWinFontDir(bool v) { FWinFontDir = v; }
    bool Active() const { return FActive; }
    void SetActive(bool v) { FActive = v; }

    // A copy of the folder settings (path and flags), without files: the folder dialog edits
    // such copies.
    std::unique_ptr<TFontDirItem> CloneSettings() const;

    // An active folder that exists: walked, with its sub-folders when SubDirs is on.
    TScanPlan scanPlan() const override;
    bool keepsTemporaryFonts() const override { return FWinFontDir; }
    const TFontDirItem* asFolder() const override { return this; }

    // Section values "Directory", "SubDirs", "Active" (defaults: empty, false, false).
    void LoadFromIni(const TCustomIniFile& ini, const QString& section);
    void SaveToIni(TCustomIniFile& ini, const QString& section) const;

    bool FSubDirs = false;
    QString FDirectory;
    bool FWinFontDir = false; // derived, never stored
    bool FActive = false;
};

using TFontDirList = std::vector<std::unique_ptr<TFontDirItem>>;

// The user's fonts folder ("%FONTS%"), without trailing "/".
QString WinFontDirPath();
// The path names the user's fonts folder (both with a trailing "/", compared case-sensitively).
bool IsWinFontDir(const QString& path);
bool IsWinFontDir(const QString& path, const QString& fontsDir);
// Appends an item for the user's fonts folder: WinFontDir and Active, with sub-folders (fontconfig
// reads that folder with its sub-folders). Returns the new item (owned by the list).
TFontDirItem* AddWinFontDir(TFontDirList& list);

// Settings of the folder list.
struct TFontDirLoadOptions {
    QString fontsDir;        // "%FONTS%"; empty: WinFontDirPath()
    QString programFontsDir; // the program's "Schriften" folder; empty: from AppPaths
    // First start only: the system's font folders. With askFontconfig the configured folders of
    // fontconfig are used, else systemFontDirs as given.
    bool askFontconfig = true;
    QStringList systemFontDirs;
};
// Start-up load: the stored sections, then the user's fonts folder when missing, then
// "Schriften" when the list holds at most one item, then (first start, no "FontDirs" section)
// the system's font folders that fontconfig names.
void LoadFontDirList(TFontDirList& list, const TCustomIniFile& ini,
                     const TFontDirLoadOptions& options = {});
// Erases "FontDirs", writes one section per item and "Count". Sections beyond the new count are
// left as they are.
void SaveFontDirList(const TFontDirList& list, TCustomIniFile& ini);
// The system font folders of a first start, filtered: not the fonts folder, not inside another
// listed folder, existing.
QStringList FilterSystemFontDirs(const QStringList& candidates, const TFontDirList& list,
                                 const QString& fontsDir);
