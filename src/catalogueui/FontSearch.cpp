/*
 * Builds and runs the modal dialog that asks for a start folder and whether its subfolders count
 * too. The constructor lays out the widgets and fills them from the settings file when a path list
 * was given, else from defaults. OK checks that the folder exists, writes the choice back under
 * the same section and keys, and only then accepts. Ask() wraps the whole round trip and hands the
 * two values to its caller.
 */
#include "catalogueui/FontSearch.h"

#include "fontfiles/FontFolderFinder.h"
#include "settings/PBPathList.h"
#include "settings/ZvIni.h"
#include "ui/Messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace {

// Shared by the constructor, which reads the last choice, and btnOKClick(), which writes it, so
// both must keep using the same section.
const QString kSection = QStringLiteral("FontSearch");

} // namespace

QString chooseExistingFolder(QWidget* parent, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, QStringLiteral("Ordner auswählen"), start,
                                             QFileDialog::ShowDirsOnly);
}

TFontSearchDlg::TFontSearchDlg(QWidget* parent, TPBPathList* paths)
    : QDialog(parent), FPaths(paths) {
    setObjectName(QStringLiteral("TFontSearchDlg"));
    setWindowTitle(QStringLiteral("Schriften suchen"));
    chooseFolder = chooseExistingFolder;

    lblInfo = new QLabel(
        QStringLiteral("Der angegebene Ordner und optional Unterordner werden nach Schriften "
                       "durchsucht. Alle Ordner, die Schriften enthalten, werden in die "
                       "Schriften-Ordnerliste aufgenommen."),
        this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    lblSearchIn = new QLabel(QStringLiteral("Suchen in"), this);
    lblSearchIn->setObjectName(QStringLiteral("lblSearchIn"));
    cbFolder = new QComboBox(this);
    cbFolder->setObjectName(QStringLiteral("cbFolder"));
    cbFolder->setEditable(true);
    // Pressing Enter in the field must not add the typed path to the drop-down list.
    cbFolder->setInsertPolicy(QComboBox::NoInsert);
    cbFolder->lineEdit()->setMaxLength(4096);
    cbFolder->setMinimumContentsLength(40);
    cbFolder->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Completion offers folders only, hidden ones such as "~/.fonts" included, since the filter
    // leaves files out.
    auto* model = new QFileSystemModel(this);
    model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
    model->setRootPath(QString());
    auto* completer = new QCompleter(model, this);
    cbFolder->setCompleter(completer);
    lblSearchIn->setBuddy(cbFolder);
    btnFolderDlg = new QPushButton(QStringLiteral("..."), this);
    btnFolderDlg->setObjectName(QStringLiteral("btnFolderDlg"));
    btnFolderDlg->setFixedWidth(btnFolderDlg->fontMetrics().horizontalAdvance("...") + 24);
    cbRecursive = new QCheckBox(QStringLiteral("Untergeordnete Ordner durchsuchen"), this);
    cbRecursive->setObjectName(QStringLiteral("cbRecursive"));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(cbFolder, 1);
    folderRow->addWidget(btnFolderDlg);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(lblInfo);
    main->addSpacing(8);
    main->addWidget(lblSearchIn);
    main->addLayout(folderRow);
    main->addWidget(cbRecursive);
    main->addSpacing(8);
    main->addStretch(1);
    main->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &TFontSearchDlg::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnFolderDlg, &QPushButton::clicked, this, &TFontSearchDlg::btnFolderDlgClick);

    // The home folder rather than the root: a search of "/" walks the whole system.
    QString folder = QDir::homePath();
    bool recursive = true;
    if (FPaths) {
        // ini is only a reference, so file and none are named locals that live through both reads.
        // A missing key leaves the default: the home folder, or true for recursive.
        TZvIni file(FPaths->IniName()), none{QString()};
        const TCustomIniFile& ini = OpenedOr(file, none);
        folder = ini.ReadString(kSection, QStringLiteral("Folder"), folder);
        recursive = ini.ReadBool(kSection, QStringLiteral("Recursive"), true);
    }
    // The stored folder is shown unchecked. If it has been removed since, btnOKClick() refuses it.
    cbFolder->setEditText(folder);
    cbRecursive->setChecked(recursive);
    resize(std::max(sizeHint().width(), 460), sizeHint().height());
}

TFontSearchDlg::~TFontSearchDlg() = default;

QString TFontSearchDlg::Folder() const {
    return cbFolder->currentText();
}
bool TFontSearchDlg::Recursive() const {
    return cbRecursive->isChecked();
}

// An empty result, from a cancelled folder dialog or an unset chooseFolder, leaves the typed text
// as it was.
void TFontSearchDlg::btnFolderDlgClick() {
    const QString chosen = chooseFolder ? chooseFolder(this, Folder()) : QString();
    if (!chosen.isEmpty())
        cbFolder->setEditText(QDir::toNativeSeparators(chosen));
}

void TFontSearchDlg::btnOKClick() {
    const QString folder = Folder();
    // A refused folder keeps the dialog open with its text, so the user can correct it.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        Msg::error(
            QStringLiteral("Der angegebene Ordner \"%1\" ist ungültig. Bitte geben Sie einen "
                           "gültigen Ordner an.")
                .arg(folder),
            this);
        return;
    }
    if (FPaths) {
        TZvIni ini(FPaths->IniName());
        // Open() and Save() both report through this one string. A failure is shown but does not
        // stop accept(): the choice still holds for this search, it is just not remembered.
        QString error;
        if (ini.Open(&error)) {
            ini.WriteString(kSection, QStringLiteral("Folder"), folder);
            ini.WriteBool(kSection, QStringLiteral("Recursive"), Recursive());
            ini.Save(&error);
        }
        if (!error.isEmpty())
            Msg::error(error, this);
    }
    accept();
}

// The arguments are written only after OK, so on cancel the caller's values stay untouched. Their
// incoming values are not used to fill the dialog, which starts from the settings.
bool TFontSearchDlg::Ask(QWidget* parent, TPBPathList* paths, QString& folder, bool& recursive) {
    TFontSearchDlg dlg(parent, paths);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    folder = dlg.Folder();
    recursive = dlg.Recursive();
    return true;
}
