#pragma once
// "Kopieren...": copies the selected fonts' files with their companion files (same base name,
// for a Type 1 font its .pfm, .pfb, .afm, .inf) into a folder the user picks (TCopyFontsDlg),
// asking before an existing file is replaced ("Ja, alle"/"Nein, alle" when several are copied).
// "Namen kopieren...": a table of names, file names and folders on the clipboard
// (TCopyFontListDlg).
#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class TCustomIniFile;
class TFontFileItem;
class TManageHost;

class TCopyFontsDlg : public QDialog {
    Q_OBJECT
public:
    // FormCreate: the recent destinations of "MRUCopyDest" (the first shown). ini may be null.
    explicit TCopyFontsDlg(TCustomIniFile* ini, QWidget* parent = nullptr);
    // FormDestroy: saves the recent destinations.
    ~TCopyFontsDlg() override;

    QString Destination() const;

    QLabel* lDest = nullptr;
    QComboBox* cbDest = nullptr;
    QPushButton* btnSetDest = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // The folder dialog behind "..."; tests replace it.
    std::function<QString(QWidget* parent, const QString& start)> chooseFolder;

    void Button1Click(); // OK
    void btnSetDestClick();

private:
    TCustomIniFile* FIni = nullptr;
};

// The files a copy of these items takes, in row order: each item's companion files (each
// folder listed once for the whole operation), every file once (by canonical path). progress
// is called after each item with its position (0-based) in items.
QStringList CollectCopySources(const std::vector<TFontFileItem*>& items,
                               const std::function<void(int index)>& progress = {});

// acCopyFontsExecute: the selection taken at the start, the dialog, then one copy with the
// replace question. Returns false when nothing was copied (no selection, cancelled).
bool acCopyFontsExecute(TManageHost& host);
// The status line after copying: "3 Schriften kopiert nach /ziel" (singular for one), then the
// note when faces of one collection file were copied as one file (otherFaces: faces beyond the
// first of their file).
QString CopyStatusText(int copied, const QString& dest, int otherFaces = 0);

// --- Namen kopieren ---------------------------------------------------------------------------

// The fields of the names table, in their fixed order.
enum TCopyNameField : unsigned {
    cnFontName = 1,        // "Schriftname": the display name
    cnFileName = 2,        // "Dateiname"
    cnDirName = 4,         // "Ordnername": the folder as stored
    cnFileNameWithDir = 8, // "Datei- mit Ordnername"
};

// CopyFontNames: one line per item with the checked fields separated by TAB, each line ending
// in LF. TAB, CR and LF inside a field become a blank.
QString CopyFontNames(const std::vector<TFontFileItem*>& items, unsigned fields);

class TCopyFontListDlg : public QDialog {
    Q_OBJECT
public:
    explicit TCopyFontListDlg(QWidget* parent = nullptr);

    unsigned Fields() const;

    QCheckBox* cbFontName = nullptr;
    QCheckBox* cbFileName = nullptr;
    QCheckBox* cbDirName = nullptr;
    QCheckBox* cbFileNameWithDir = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    void Button1Click(); // OK
};

// acCopyFontListExecute: the selection taken at the start, the dialog, then the table on the
// clipboard. Returns false when nothing was copied.
bool acCopyFontListExecute(TManageHost& host);
