/*
 * Copies the files of the selected fonts into a folder and puts a table of their names on the
 * clipboard. For a copy, acCopyFontsExecute takes the selection before a dialog opens, asks for
 * the folder, lets copyWithProgress turn the items into file transfers and then counts the
 * outcomes for the status line. Transfers and outcomes are parallel vectors: entry i of one
 * belongs to entry i of the other. The names command runs the same way, with field bits from its
 * dialog that CopyFontNames turns into columns. Both dialogs stay open until their input passes
 * their own check.
 */
#include "manage/CopyFonts.h"

#include "catalogue/FontDirItem.h"
#include "catalogue/LinkedFiles.h"
#include "manage/ManageHost.h"
#include "manage/ManageSteps.h"
#include "platform/AppPaths.h"
#include "settings/PBPathList.h"
#include "settings/ZvIni.h"
#include "ui/DialogHelpers.h"
#include "ui/FileOps.h"
#include "ui/Messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <unordered_set>

namespace {

const QString kMruSection = QStringLiteral("MRUCopyDest");
constexpr int kMruMax = 8;

// Restores the cursor and clears the status panel however the copy ends.
class TBusyStatus {
public:
    explicit TBusyStatus(TManageHost& host) : m_host(host) {
        // Qt keeps override cursors on a stack, so this push needs exactly one restore, the one in
        // the destructor. copyWithProgress takes the cursor off in between and puts one back to
        // keep that balance.
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TBusyStatus() {
        m_host.setStatusProgress(QString());
        QApplication::restoreOverrideCursor();
    }
    TBusyStatus(const TBusyStatus&) = delete;
    TBusyStatus& operator=(const TBusyStatus&) = delete;

private:
    TManageHost& m_host;
};

// A tab or line break inside a field would split it into further columns or lines when the table
// is pasted. Characters are replaced one for one, so CR LF becomes two blanks.
QString oneLine(QString field) {
    for (QChar& c : field)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    return field;
}

// Only Cancel is connected here. OK is returned unconnected, so that each dialog can put its own
// check before accept().
QPushButton* addButtons(QDialog* dlg, QVBoxLayout* layout, QPushButton*& cancel) {
    auto* buttons = new QDialogButtonBox(dlg);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    cancel = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    QObject::connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
    layout->addWidget(buttons);
    return ok;
}

// Changes one role in a copy of the widget's palette; its other colours stay as they are.
void whiteBackground(QWidget* w) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, Qt::white);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

} // namespace

// --- TCopyFontsDlg ----------------------------------------------------------------------------

TCopyFontsDlg::TCopyFontsDlg(TCustomIniFile* ini, QWidget* parent) : QDialog(parent), FIni(ini) {
    setObjectName(QStringLiteral("CopyFontsDlg"));
    setWindowTitle(QStringLiteral("Kopieren"));
    whiteBackground(this);
    auto* text = new QLabel(
        QStringLiteral("Kopiert alle ausgewählten Schriftarten in den Zielordner"), this);
    lDest = new QLabel(QStringLiteral("Zielordner"), this);
    lDest->setObjectName(QStringLiteral("lDest"));
    cbDest = new QComboBox(this);
    cbDest->setObjectName(QStringLiteral("cbDest"));
    cbDest->setEditable(true);
    // Enter in the field does not add the typed text to the list. Button1Click does that once the
    // folder has passed its check.
    cbDest->setInsertPolicy(QComboBox::NoInsert);
    cbDest->setMinimumWidth(360);
    lDest->setBuddy(cbDest);
    btnSetDest = new QPushButton(QStringLiteral("..."), this);
    btnSetDest->setObjectName(QStringLiteral("btnSetDest"));
    btnSetDest->setFixedWidth(btnSetDest->fontMetrics().horizontalAdvance(QStringLiteral("...")) +
                              24);

    auto* row = new QHBoxLayout;
    row->addWidget(cbDest, 1);
    row->addWidget(btnSetDest);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(lDest);
    layout->addLayout(row);
    btnOK = addButtons(this, layout, btnCancel);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnOK, &QPushButton::clicked, this, &TCopyFontsDlg::Button1Click);
    connect(btnSetDest, &QPushButton::clicked, this, &TCopyFontsDlg::btnSetDestClick);
    // The default for the "..." button. It returns an empty string when the folder dialog is
    // cancelled, which btnSetDestClick takes as "keep the text".
    chooseFolder = [](QWidget* p, const QString& start) {
        return QFileDialog::getExistingDirectory(p, QStringLiteral("Zielordner"), start);
    };

    // FormCreate
    if (FIni)
        CB_MRULoad(cbDest, *FIni, kMruSection, QString(), true);
}

// Runs after Cancel as well. Only Button1Click adds a folder to the list, so a cancelled dialog
// has added none. The ini object is still written to here and must outlive the dialog.
TCopyFontsDlg::~TCopyFontsDlg() {
    // FormDestroy
    if (FIni)
        CB_MRUSave(cbDest, *FIni, kMruSection);
}

QString TCopyFontsDlg::Destination() const {
    // Blanks around a typed or pasted folder are dropped here, so that the check, the recent list
    // and the copy work with the same string.
    return cbDest->currentText().trimmed();
}

void TCopyFontsDlg::Button1Click() {
    const QString dest = Destination();
    if (!ForceDirectoriesMsgX(dest, QStringLiteral("Zielordner"), QString(), true, this))
        return; // the check showed its message; the dialog stays open
    // Reached only by a folder that passed the check, so a mistyped one does not enter the recent
    // list.
    CB_MRUAdd(cbDest, kMruMax, dest);
    accept();
}

void TCopyFontsDlg::btnSetDestClick() {
    // The folder dialog opens at the current text. What it returns is only put into the field; the
    // check waits for OK.
    const QString folder = chooseFolder ? chooseFolder(this, Destination()) : QString();
    if (!folder.isEmpty())
        cbDest->setEditText(folder);
}

// --- copying ------------------------------------------------------------------------------------

QStringList CollectCopySources(const std::vector<TFontFileItem*>& items,
                               const std::function<void(int index)>& progress) {
    QStringList sources;
    std::unordered_set<QString> seen; // canonical paths
    TLinkedFilesIndex index;
    for (int i = 0; i < int(items.size()); ++i) {
        const TFontFileItem* item = items[std::size_t(i)];
        if (item) {
            for (const QString& name : index.linkedFiles(*item)) {
                const QString path = AppPaths::joinPath(item->FFilePath, name);
                // Resolves links and "..", so a file reached by two paths, or shared by several
                // faces, is taken once. The path added to the result is the one met first, as it
                // was spelled, not the canonical one.
                QString canonical = QFileInfo(path).canonicalFilePath();
                if (canonical.isEmpty())
                    canonical = path;
                if (seen.insert(canonical).second)
                    sources << path;
            }
        }
        // Outside the null test, so progress also moves on past an empty entry.
        if (progress)
            progress(i);
    }
    return sources;
}

namespace {
// The copy itself, with the progress in the status bar; fills transfers with what it copies.
std::vector<FileOps::Outcome> copyWithProgress(TManageHost& host,
                                               const std::vector<TFontFileItem*>& items,
                                               const QString& dest,
                                               std::vector<FileOps::Transfer>& transfers);
} // namespace

bool acCopyFontsExecute(TManageHost& host) {
    const std::vector<TFontFileItem*> items = host.takeSelection();
    if (items.empty()) {
        Msg::error(QStringLiteral("Bitte wählen Sie in der Liste \"Schriften\" mindestens eine "
                                  "Schrift, die kopiert werden soll."),
                   host.window());
        return false;
    }
    QString dest;
    {
        // The dialog writes its recent folders in its destructor. It is declared after the ini
        // objects and therefore destroyed before them, and the block ends before the copy starts.
        TZvIni file(host.paths().IniName()), none{QString()};
        TCopyFontsDlg dlg(&OpenedOr(file, none), host.window());
        if (dlg.exec() != QDialog::Accepted)
            return false;
        dest = dlg.Destination();
    }

    std::vector<FileOps::Outcome> outcomes;
    std::vector<FileOps::Transfer> transfers;
    {
        // The block ends here so that the progress text is cleared and the cursor restored before
        // the closing status message is shown.
        TBusyStatus busy(host);
        outcomes = copyWithProgress(host, items, dest, transfers);
    }
    // One line that confirms what was done: the fonts whose own file arrived.
    int copied = 0;
    // Counts fonts, not files: three fonts with one companion file each make six transfers but at
    // most 3 here. The own path is built with joinPath just as in CollectCopySources, so plain
    // string comparison finds it.
    for (const TFontFileItem* item : items) {
        const QString own = AppPaths::joinPath(item->FFilePath, item->FFileName);
        // Bounded by both sizes: a transfer without an outcome counts as not copied.
        for (std::size_t i = 0; i < transfers.size() && i < outcomes.size(); ++i)
            if (transfers[i].source == own && outcomes[i] == FileOps::Outcome::Done) {
                ++copied;
                break;
            }
    }
    // A collection's file went once, however many of its faces were selected.
    std::vector<std::pair<TFontFileItem*, TFontFileItem*>> otherFaces;
    // Called for its second output alone; the number of faces found there feeds the note in the
    // status line.
    OneItemPerFile(items, &otherFaces);
    host.showStatusMessage(CopyStatusText(copied, dest, int(otherFaces.size())));
    // A companion file that arrived is enough for true, even when copied is 0.
    return copied > 0 ||
           std::find(outcomes.begin(), outcomes.end(), FileOps::Outcome::Done) != outcomes.end();
}

QString CopyStatusText(int copied, const QString& dest, int otherFaces) {
    // With nothing copied, the folder and the note on shared files are both left out.
    if (copied == 0)
        return QStringLiteral("Keine Schrift kopiert");
    QString text = (copied == 1 ? QStringLiteral("1 Schrift kopiert nach %2")
                                : QStringLiteral("%1 Schriften kopiert nach %2"))
                       .arg(copied)
                       .arg(QDir::toNativeSeparators(dest));
    const QString shared = SharedFileNote(otherFaces, QStringLiteral("kopiert"));
    if (!shared.isEmpty())
        text += QStringLiteral("; ") + shared;
    return text;
}

namespace {
std::vector<FileOps::Outcome> copyWithProgress(TManageHost& host,
                                               const std::vector<TFontFileItem*>& items,
                                               const QString& dest,
                                               std::vector<FileOps::Transfer>& transfers) {
    // At least 1, as the percentage below divides by it.
    const int rows = std::max(1, host.rowCount());
    QString lastText;
    const QStringList sources = CollectCopySources(items, [&](int index) {
        // The share follows the place in the list, not in the selection: in a list of 200 rows, an
        // item in row 10 gives 11 * 100 / 200 = 5% and one in row 190 gives 95%. The product is 64
        // bits wide so it cannot overflow. An item no longer in the list has a negative row and
        // shows nothing.
        const int row = host.rowOf(items[std::size_t(index)]);
        // Share of the list's rows passed so far; painted only when the text changes.
        const QString text = QString::number(qint64(row + 1) * 100 / rows) + QLatin1Char('%');
        if (row >= 0 && text != lastText) {
            lastText = text;
            host.setStatusProgress(text);
        }
    });
    // Filled before the copy starts, so the caller can match each outcome to its source. Each
    // target is the bare file name in dest; the folders of the sources are not rebuilt there.
    transfers.reserve(std::size_t(sources.size()));
    for (const QString& source : sources)
        transfers.push_back({source, AppPaths::joinPath(dest, QFileInfo(source).fileName())});
    QApplication::restoreOverrideCursor(); // the copy shows its own questions and progress
    std::vector<FileOps::Outcome> outcomes =
        FileOps::transferFiles(transfers, false, host.window());
    // Puts back the cursor taken off above, which the destructor of TBusyStatus will remove.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    return outcomes;
}
} // namespace

// --- Namen kopieren ---------------------------------------------------------------------------

QString CopyFontNames(const std::vector<TFontFileItem*>& items, unsigned fields) {
    QString text;
    for (const TFontFileItem* item : items) {
        if (!item)
            continue;
        // The column order comes from the order of these tests, not from the order of checking.
        // Fields 5 (1 + 4) gives name, TAB, folder. An empty field keeps its column, so the lines
        // stay aligned.
        QStringList row;
        if (fields & cnFontName)
            row << oneLine(item->FNiceName);
        if (fields & cnFileName)
            row << oneLine(item->FFileName);
        if (fields & cnDirName)
            row << oneLine(item->FFilePath);
        if (fields & cnFileNameWithDir)
            row << oneLine(AppPaths::joinPath(item->FFilePath, item->FFileName));
        text += row.join(QLatin1Char('\t'));
        text += QLatin1Char('\n');
    }
    return text;
}

TCopyFontListDlg::TCopyFontListDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CopyFontListDlg"));
    setWindowTitle(QStringLiteral("Namen kopieren"));
    whiteBackground(this);
    auto* layout = new QVBoxLayout(this);
    // Writes the new box through the reference into the member pointer, so the calls below decide
    // both which member is set and the order on screen.
    auto box = [&](QCheckBox*& field, const char* name, const QString& caption) {
        field = new QCheckBox(caption, this);
        field->setObjectName(QLatin1String(name));
        field->setChecked(false);
        layout->addWidget(field);
    };
    box(cbFontName, "cbFontName", QStringLiteral("Schriftname"));
    box(cbFileName, "cbFileName", QStringLiteral("Dateiname"));
    box(cbDirName, "cbDirName", QStringLiteral("Ordnername"));
    box(cbFileNameWithDir, "cbFileNameWithDir", QStringLiteral("Datei- mit Ordnername"));
    btnOK = addButtons(this, layout, btnCancel);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(btnOK, &QPushButton::clicked, this, &TCopyFontListDlg::Button1Click);
}

// One bit per checked box, so name and folder together give 1 | 4 = 5, and 0 means nothing is
// checked.
unsigned TCopyFontListDlg::Fields() const {
    return (cbFontName->isChecked() ? cnFontName : 0u) |
           (cbFileName->isChecked() ? cnFileName : 0u) | (cbDirName->isChecked() ? cnDirName : 0u) |
           (cbFileNameWithDir->isChecked() ? cnFileNameWithDir : 0u);
}

void TCopyFontListDlg::Button1Click() {
    // The boxes start unchecked, so OK can come with no field. CopyFontNames would then make one
    // empty line per item.
    if (Fields() == 0) {
        Msg::error(QStringLiteral("Bitte wählen Sie mindestens eine Option aus."), this);
        return;
    }
    accept();
}

bool acCopyFontListExecute(TManageHost& host) {
    const std::vector<TFontFileItem*> items = host.takeSelection();
    if (items.empty()) {
        Msg::error(QStringLiteral("Bitte wählen Sie in der Liste \"Schriften\" mindestens eine "
                                  "Schrift aus."),
                   host.window());
        return false;
    }
    unsigned fields = 0;
    {
        // The fields are read before the block ends, as the boxes go with the dialog.
        TCopyFontListDlg dlg(host.window());
        if (dlg.exec() != QDialog::Accepted)
            return false;
        fields = dlg.Fields();
    }
    // Clipboard mode is the one used by Ctrl+V; the X11 selection pasted with the middle button
    // stays untouched.
    QGuiApplication::clipboard()->setText(CopyFontNames(items, fields), QClipboard::Clipboard);
    return true;
}
