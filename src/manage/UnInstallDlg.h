#pragma once
// TUnInstallDlg ("Schriften deinstallieren"): what happens to the files of the fonts being
// uninstalled: left where they are, moved to the trash, or moved to a folder (with the recent
// move folders). Settings: "UnInstall" "Action" and the section "UnInstallMoveDir".
#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TPBPathList;

enum class TUnInstallAction { NoAction = 0, Delete = 1, Move = 2 };

class TUnInstallDlg : public QDialog {
    Q_OBJECT
public:
    // paths: where the settings file is (null: no settings read or written).
    explicit TUnInstallDlg(TPBPathList* paths, QWidget* parent = nullptr);

    void setInfo(const QString& question);
    TUnInstallAction action() const;
    // The move folder as entered (cbMoveDir's text).
    QString moveDir() const;

    QRadioButton* cbNoAction = nullptr;
    QRadioButton* cbDelete = nullptr;
    QRadioButton* cbMove = nullptr;
    QComboBox* cbMoveDir = nullptr;
    QPushButton* btnSetMoveDir = nullptr;
    QLabel* lWinFontDir = nullptr;
    QLabel* lInfo = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* btnCancel = nullptr;

    void Button1Click();
    void cbNoActionClick();
    void btnSetMoveDirClick();
    void lWinFontDirClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();

    TPBPathList* FPaths;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Image1 = nullptr;
};

// The German error when a move folder lies in a folder fontconfig reads (the fonts would stay
// installed); empty when the folder may take the files. fontDirs: folders fontconfig reads
// (with their sub-folders); the user's fonts folder is always one of them.
QString MoveTargetError(const QString& folder, const QStringList& fontDirs);
// The folders fontconfig reads (its configured ones and the user's fonts folder).
QStringList FontconfigReadFolders();
