/*
 * Asks what should happen to the files of fonts being uninstalled and checks a move folder before
 * the dialog may close with Ja. The constructor builds the controls and then calls FormCreate,
 * which restores the last choice and the recent folders from the settings. Button1Click validates,
 * stores and accepts, in that order, and a refused folder leaves the dialog open with nothing
 * stored. The dialog touches no font file: the caller reads action() and moveDir() after it was
 * accepted. MoveTargetError and FontconfigReadFolders are free functions, so the folder check can
 * be used without the dialog.
 */
#include "manage/UnInstallDlg.h"

#include "fontfiles/FontRegistry.h"
#include "fontfiles/SystemFontDirs.h"
#include "manage/ManageSteps.h"
#include "settings/PBPathList.h"
#include "settings/ZvIni.h"
#include "ui/DialogHelpers.h"
#include "ui/Messages.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
const char kSection[] = "UnInstall";
const char kMoveDirSection[] = "UnInstallMoveDir";
constexpr int kMaxMoveDirs = 8;

// Brings a folder into a form that can be compared as text. The canonical path resolves symbolic
// links but is empty for a folder that does not exist, in which case the absolute path is used.
QString cleanFolder(const QString& f) {
    const QFileInfo fi(f);
    const QString canonical = fi.canonicalFilePath();
    return WithSlash(QDir::cleanPath(canonical.isEmpty() ? fi.absoluteFilePath() : canonical));
}
} // namespace

QStringList FontconfigReadFolders() {
    QStringList dirs = SystemFontDirs::configuredFontDirs();
    dirs << FontRegistry::fontsDir();
    return dirs;
}

// The first matching font folder ends the search and is named in the message. The folder itself
// counts as inside, since both sides are cleaned the same way and then equal.
QString MoveTargetError(const QString& folder, const QStringList& fontDirs) {
    const QString target = cleanFolder(folder);
    for (const QString& dir : fontDirs) {
        // An empty entry names no folder and must not take part in the comparison.
        if (dir.isEmpty())
            continue;
        // Both paths end in a slash, so only whole folder names match: "/home/u/fonts/alt/" starts
        // with "/home/u/fonts/", but "/home/u/fonts-alt/" does not.
        if (target.startsWith(cleanFolder(dir)))
            return QStringLiteral("Der Zielordner \"%1\" liegt im Schriftenordner \"%2\", den das "
                                  "System nach Schriften durchsucht: Die Schriften blieben dort "
                                  "installiert. Bitte wählen Sie einen anderen Zielordner.")
                .arg(QDir::toNativeSeparators(folder), dir);
    }
    return QString();
}

TUnInstallDlg::TUnInstallDlg(TPBPathList* paths, QWidget* parent) : QDialog(parent), FPaths(paths) {
    setObjectName(QStringLiteral("TUnInstallDlg"));
    setWindowTitle(QStringLiteral("Schriften deinstallieren"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto* top = new QVBoxLayout(this);
    auto* question = new QHBoxLayout;
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    lInfo = new QLabel(this);
    lInfo->setObjectName(QStringLiteral("lInfo"));
    question->addWidget(Image1);
    question->addWidget(lInfo, 1);
    top->addLayout(question);

    GroupBox1 = new QGroupBox(QStringLiteral("Deinstallierte Schriftdateien"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* box = new QVBoxLayout(GroupBox1);
    cbNoAction = new QRadioButton(QStringLiteral("Dort belassen, wo sie sich befinden"), GroupBox1);
    cbNoAction->setObjectName(QStringLiteral("cbNoAction"));
    lWinFontDir = new QLabel(GroupBox1);
    lWinFontDir->setObjectName(QStringLiteral("lWinFontDir"));
    lWinFontDir->setWordWrap(true);
    // A QLabel has no clicked signal, so the dialog watches the label's mouse events itself. A
    // click on the hint then acts like a click on cbNoAction above it.
    lWinFontDir->installEventFilter(this);
    cbDelete = new QRadioButton(QStringLiteral("In den Papierkorb verschieben"), GroupBox1);
    cbDelete->setObjectName(QStringLiteral("cbDelete"));
    cbMove = new QRadioButton(QStringLiteral("Verschieben nach"), GroupBox1);
    cbMove->setObjectName(QStringLiteral("cbMove"));
    cbMoveDir = new QComboBox(GroupBox1);
    cbMoveDir->setObjectName(QStringLiteral("cbMoveDir"));
    cbMoveDir->setEditable(true);
    cbMoveDir->setMinimumWidth(300);
    btnSetMoveDir = new QPushButton(QStringLiteral("..."), GroupBox1);
    btnSetMoveDir->setObjectName(QStringLiteral("btnSetMoveDir"));
    btnSetMoveDir->setFixedWidth(
        btnSetMoveDir->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 20);
    box->addWidget(cbNoAction);
    box->addWidget(lWinFontDir);
    box->addWidget(cbDelete);
    box->addWidget(cbMove);
    auto* moveRow = new QHBoxLayout;
    moveRow->addWidget(cbMoveDir, 1);
    moveRow->addWidget(btnSetMoveDir);
    box->addLayout(moveRow);
    top->addWidget(GroupBox1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("&Ja"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Nein"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(Button1);
    buttons->addWidget(btnCancel);
    top->addLayout(buttons);

    // clicked is emitted for the user's clicks but not for setChecked, so code that checks a
    // button itself has to call cbNoActionClick afterwards, as FormCreate and lWinFontDirClick do.
    for (QRadioButton* b : {cbNoAction, cbDelete, cbMove})
        connect(b, &QRadioButton::clicked, this, [this] { cbNoActionClick(); });
    connect(btnSetMoveDir, &QPushButton::clicked, this, [this] { btnSetMoveDirClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Must come last, because it fills and switches the controls created above.
    FormCreate();
}

void TUnInstallDlg::FormCreate() {
    setFont(QApplication::font("QMessageBox"));
    lWinFontDir->setText(QStringLiteral("Schriften aus \"%1\" sind erst nach einem Neustart "
                                        "vollständig deinstalliert.")
                             .arg(FontRegistry::fontsDir()));
    // 0 is the choice without settings and also when the file cannot be opened: the files stay
    // where they are.
    int action = 0;
    if (FPaths) {
        TZvIni ini(FPaths->IniName());
        QString error;
        if (!ini.Open(&error)) {
            Msg::error(error, this);
        } else {
            CB_MRULoad(cbMoveDir, ini, QLatin1String(kMoveDirSection), QString(), true);
            // The number is the TUnInstallAction value that Button1Click stored. 1 checks cbDelete
            // and 2 checks cbMove, while 0 or any other number in the file falls back to
            // cbNoAction.
            action = ini.ReadInteger(QLatin1String(kSection), QStringLiteral("Action"), 0);
        }
    }
    (action == 1 ? cbDelete : action == 2 ? cbMove : cbNoAction)->setChecked(true);
    // Brings the folder box and its button in line with the restored choice, since setChecked did
    // not trigger the handler.
    cbNoActionClick();
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    Image1->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(size, size));
}

void TUnInstallDlg::setInfo(const QString& question) {
    lInfo->setText(question);
}

// The three buttons share one parent and exclude each other, so two tests are enough and
// cbNoAction is what remains.
TUnInstallAction TUnInstallDlg::action() const {
    if (cbDelete->isChecked())
        return TUnInstallAction::Delete;
    if (cbMove->isChecked())
        return TUnInstallAction::Move;
    return TUnInstallAction::NoAction;
}

QString TUnInstallDlg::moveDir() const {
    return cbMoveDir->currentText();
}

// Serves all three buttons and looks only at the resulting state of cbMove, so it may be called at
// any time.
void TUnInstallDlg::cbNoActionClick() {
    const bool on = cbMove->isChecked();
    cbMoveDir->setEnabled(on);
    btnSetMoveDir->setEnabled(on);
    // The colours come from the application's palette and not from the box, whose own palette was
    // changed by the previous call. Otherwise the normal background could not be restored.
    QPalette pal = cbMoveDir->palette();
    pal.setColor(QPalette::Base, on ? QApplication::palette().color(QPalette::Base)
                                    : QApplication::palette().color(QPalette::Button));
    cbMoveDir->setPalette(pal);
}

void TUnInstallDlg::btnSetMoveDirClick() {
    const QString dir =
        QFileDialog::getExistingDirectory(this, QString(), cbMoveDir->currentText());
    // Cancelling the folder dialog returns an empty string, and the folder entered before is kept.
    if (!dir.isEmpty())
        cbMoveDir->setEditText(dir);
}

void TUnInstallDlg::lWinFontDirClick() {
    cbNoAction->setChecked(true);
    cbNoActionClick();
}

bool TUnInstallDlg::eventFilter(QObject* watched, QEvent* event) {
    // The event is only observed: it goes on to the base class, so the label still receives it.
    if (watched == lWinFontDir && event->type() == QEvent::MouseButtonRelease)
        lWinFontDirClick();
    return QDialog::eventFilter(watched, event);
}

void TUnInstallDlg::Button1Click() {
    // The folder matters only for moving. With another choice, an empty or unsuitable text in the
    // box does not hold up the dialog.
    if (cbMove->isChecked()) {
        const QString folder = cbMoveDir->currentText().trimmed();
        const QString decline = QStringLiteral(
            "Bitte geben Sie einen gültigen Zielordner an oder wählen eine andere Aktion.");
        bool ok = false;
        if (folder.isEmpty()) {
            Msg::error(decline, this);
        } else if (const QString refused = MoveTargetError(folder, FontconfigReadFolders());
                   !refused.isEmpty()) {
            // Checked first, so no folder is created inside a fonts folder.
            Msg::error(refused, this);
        } else {
            ok = ForceDirectoriesMsgX(folder, QStringLiteral("Zielpfad"), decline, true, this);
        }
        // Every refusal has shown its message by now. The dialog stays open with the cursor in the
        // folder box, and neither the recent folders nor the settings have changed.
        if (!ok) {
            cbMoveDir->setFocus();
            return;
        }
    }
    // Must precede CB_MRUSave below, so that the folder just entered is among those written.
    CB_MRUAdd(cbMoveDir, kMaxMoveDirs);
    if (FPaths) {
        TZvIni ini(FPaths->IniName());
        QString error;
        if (ini.Open(&error)) {
            ini.WriteInteger(QLatin1String(kSection), QStringLiteral("Action"), int(action()));
            CB_MRUSave(cbMoveDir, ini, QLatin1String(kMoveDirSection));
            ini.Save(&error);
        }
        // Reports a failed Open as well as a failed Save. Neither keeps the dialog open: the
        // user's choice still holds for this run and is just not remembered.
        if (!error.isEmpty())
            Msg::error(error, this);
    }
    accept();
}
