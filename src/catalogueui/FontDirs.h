#pragma once
// TFontDirsDlg ("Schriften-Ordner"): edits copies of the configured font folders. Each row of
// lvFontDirs is one TFontDirItem (folder, check box = Active, "Unterordner" = SubDirs); the edit
// area under the list adds and changes rows through TListViewEdit, check boxes take effect at
// once, and "Suchen" looks for folders that contain fonts. The caller takes the rows over after
// a confirmed Execute (FillFontList).
//
// acAddDirExecute is the main window's command "Ordner einlesen..." around the dialog; the main
// window also calls it at start-up instead of the first scan when the folders are to be chosen
// at every start.
#include "catalogue/FontDirItem.h"

#include <QDialog>

#include <map>
#include <memory>

class QAction;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TFontListPanel;
class TListViewEdit;
class TPBPathList;
class TProgressDlg;
class TWndStateSaver;

class TFontDirsDlg : public QDialog {
    Q_OBJECT
public:
    // paths: the main window's settings paths (window state, search settings); null uses no
    // settings file (tests).
    explicit TFontDirsDlg(QWidget* parent = nullptr, TPBPathList* paths = nullptr);
    ~TFontDirsDlg() override;

    // One row per item of the caller's list, each with its own copy of the item (the caller's
    // items are not touched); shows the dialog modally; true when closed with OK.
    bool Execute(const TFontDirList& fontDirList);
    // The rows as for Execute, without showing the dialog (tests and Execute).
    void LoadRows(const TFontDirList& fontDirList);
    // After a confirmed Execute: frees the caller's items and appends every row's item in row
    // order; the caller owns them from then on (the rows are left without items).
    void FillFontList(TFontDirList& fontDirList);
    // Stores the values in the row's item (owned by the dialog) and shows them in the row.
    void ChangeItem(TFontDirItem* item, QTreeWidgetItem* row, bool winFontDir, bool subDirs,
                    bool active, const QString& directory);
    // Index of the first row naming the same folder as eFontDir (trailing "/" ignored, letter
    // case significant), or -1.
    int GetItemPos() const;
    // The row's item, or null.
    TFontDirItem* itemOf(QTreeWidgetItem* row) const;

    // Masks of the folder search, ";"-separated (the scan's masks).
    void setFontExt(const QString& masks) { FFontExt = masks; }
    // Runs the folder search below folder (recursive or the folder alone) with the progress
    // window; what "Suchen" does after its dialog. Returns the number of folders added.
    int SearchFontFolders(const QString& folder, bool recursive);
    // The folder lies inside a listed, active folder whose sub-folders are read.
    bool coveredByListedFolder(const QString& path) const;
    // Files and folders dropped on the dialog (as the file system's bytes): each folder, and
    // the folder of each file, becomes a new active row with its sub-folders unless it is
    // listed already. Names that are not UTF-8 are named in a warning. Returns the rows added.
    int addDroppedFolders(const QList<QByteArray>& names);
    // Milliseconds between two rounds of event handling during the search (0: every folder).
    int SearchPumpInterval = 40;

    // Controls, named like the window's parts.
    QToolBar* tbDirs = nullptr;
    QAction* acSelAll = nullptr;
    QAction* acSelNone = nullptr;
    QAction* acSelInvert = nullptr;
    QAction* acSearch = nullptr;
    QTreeWidget* lvFontDirs = nullptr;
    QLineEdit* eFontDir = nullptr;
    QPushButton* btnFolderDlg = nullptr;
    QCheckBox* cbSubDirs = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnDel = nullptr;
    QPushButton* btnPost = nullptr;
    QPushButton* btnCancelEdit = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    TListViewEdit* ListViewEdit = nullptr;
    TProgressDlg* ProgressDlg1 = nullptr;

    // The folder dialog behind "..."; tests replace it (start folder -> chosen folder, empty when
    // cancelled).
    std::function<QString(QWidget* parent, const QString& start)> chooseFolder;
    // The search dialog behind "Suchen"; tests replace it (true: search folder and recursive
    // flag chosen).
    std::function<bool(QWidget* parent, QString& folder, bool& recursive)> askSearchFolder;

public Q_SLOTS:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void acSelAllExecute();
    void acSelNoneExecute();
    void acSelInvertExecute();
    void acSearchExecute();
    void btnFolderDlgClick();
    void lvFontDirsItemChanged(QTreeWidgetItem* row, int column);
    QTreeWidgetItem* addRow(std::unique_ptr<TFontDirItem> item);
    // Adds folder as a new, ticked row through the edit area (as if typed and posted); false
    // when it is listed already or cannot be posted.
    bool addFolderRow(const QString& folder, bool subDirs);
    void setAllChecks(int mode); // 0 uncheck, 1 check, 2 invert
    void bindListViewEdit();

    TPBPathList* FPaths = nullptr;
    TWndStateSaver* WndStateSaver = nullptr;
    std::map<QTreeWidgetItem*, std::unique_ptr<TFontDirItem>> FRowItems;
    QString FFontExt;
    bool FormShowDone = false;
    bool FSearchAbort = false;
};

// The command "Ordner einlesen...": shows the dialog over owner with the panel's folders. On OK
// the scan is stopped, the temporary fonts are removed, the folder list is replaced, the folder
// sections are written to the settings file and a full scan starts (also when writing failed).
// Returns whether the dialog was confirmed; on false nothing changes and no scan starts.
bool acAddDirExecute(QWidget* owner, TFontListPanel& panel, TPBPathList& paths);
