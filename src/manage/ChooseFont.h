#pragma once
// Extended selection ("Erweitert..."): the dialog TChooseFontDlg ("Schriften auswählen") and the
// run that replaces the font list's selection by the rows meeting its criteria.
#include "catalogue/FontDirItem.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class TCustomIniFile;
class TManageHost;

// The choice of the dialog.
struct TChooseFontOptions {
    int SelType = 1;          // 0 "Alle", 1 "Nur unterschiedliche Familien"
    bool FontNameOnce = true; // "Jede Schrift nur einmal"
    QString FontDir;          // chosen folder entry; empty: "Alle"
};

// The rows to select, in list order. rows are the items of the font list in list order; a row
// passes the folder test when the folder entry that found it (TFontFileItem::Folder) is the
// chosen folder (compared case-sensitively, each with a trailing "/"), so a folder read with its
// sub-folders selects the files below it as well. Names seen and the family map are hash sets
// of case-folded names.
std::vector<int> ChooseFontRows(const std::vector<const TFontFileItem*>& rows,
                                const TChooseFontOptions& options);

// The folder entries of the dialog's list after "Alle": every configured folder once, sorted
// alphabetically ignoring case.
QStringList ChooseFontFolders(const TFontDirList& dirs);

class TChooseFontDlg : public QDialog {
    Q_OBJECT
public:
    // FormCreate: fills the folder list and loads the "ChooseFont" settings.
    TChooseFontDlg(const TFontDirList& dirs, TCustomIniFile* ini, QWidget* parent = nullptr);

    TChooseFontOptions Options() const;

    QGroupBox* rgSelType = nullptr;
    QRadioButton* rbAll = nullptr;
    QRadioButton* rbFamilies = nullptr;
    QCheckBox* cbFontNameOnce = nullptr;
    QComboBox* cbFontDir = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void FormCreate(const TFontDirList& dirs);
    void btnOKClick();

    TCustomIniFile* FIni = nullptr;
    QButtonGroup* FSelTypeGroup = nullptr;
};

// acSelExtendedExecute: the dialog, then one new selection of the font list (one display update).
// Returns false when the dialog was cancelled.
bool acSelExtendedExecute(TManageHost& host);
