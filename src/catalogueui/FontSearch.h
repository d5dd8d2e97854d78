#pragma once
// TFontSearchDlg ("Schriften suchen") asks where to look for font folders; the walk itself is
// TFontFolderFinder (fontfiles/FontFolderFinder.h).
#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class TPBPathList;

class TFontSearchDlg : public QDialog {
    Q_OBJECT
public:
    // paths: where "FontSearch" "Folder" and "Recursive" are read and written; null: no
    // settings file (defaults: the home folder, recursive).
    explicit TFontSearchDlg(QWidget* parent = nullptr, TPBPathList* paths = nullptr);
    ~TFontSearchDlg() override;

    QString Folder() const;
    bool Recursive() const;

    QLabel* lblInfo = nullptr;
    QLabel* lblSearchIn = nullptr;
    QComboBox* cbFolder = nullptr;
    QPushButton* btnFolderDlg = nullptr;
    QCheckBox* cbRecursive = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // The folder dialog behind "..."; tests replace it.
    std::function<QString(QWidget* parent, const QString& start)> chooseFolder;

    // Shows the dialog modally; on OK folder and recursive hold the choice.
    static bool Ask(QWidget* parent, TPBPathList* paths, QString& folder, bool& recursive);

private:
    void btnOKClick();
    void btnFolderDlgClick();

    TPBPathList* FPaths = nullptr;
};

// Qt's folder dialog started at start; empty when cancelled.
QString chooseExistingFolder(QWidget* parent, const QString& start);
