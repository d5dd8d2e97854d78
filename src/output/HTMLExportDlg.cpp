/*
 * Exports the selected fonts as an HTML page with sample images and, if wanted, ZIP archives,
 * after asking for folder, file name, size and sample text. acHTMLExportExecute takes the
 * selection once and hands it to the dialog, which works on that list until it closes. btnOKClick
 * gathers the controls into THtmlExportOptions, lets CheckHtmlExport judge them and runs
 * THtmlExport, whose callbacks drive the progress window and carry the cancel request back.
 * Settings are read at the end of the constructor and written by the destructor, so the entries
 * are kept however the dialog is closed. The two hooks are shared by all dialogs of the process.
 */
#include "output/HTMLExportDlg.h"

#include "catalogue/FontDirItem.h"
#include "output/HtmlExport.h"
#include "output/HtmlPage.h"
#include "platform/Locations.h"
#include "services/ProgressDlg.h"
#include "settings/PBPathList.h"
#include "settings/ZvIni.h"
#include "ui/DialogHelpers.h"
#include "ui/Messages.h"
#include "util/ZVUtil.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("HTMLExport");
const QString kDirSection = QStringLiteral("HTMLExportOutDir");
const QString kFileSection = QStringLiteral("HTMLExportOutFile");
// While set, it receives the path of the finished page in place of RunFile, so no outside program
// is started.
std::function<void(const QString&)> g_openHook;
// Called after each font with the progress window, before the cancel flag is read, so a hook can
// cancel the run at a chosen font.
std::function<void(TProgressDlg&)> g_stepHook;

// Characters refused while typing into the folder box; the name box also refuses "\" and ":".
bool refusedInFolder(QChar c) {
    return c == QLatin1Char('/') || c == QLatin1Char('*') || c == QLatin1Char('?') ||
           c == QLatin1Char('"') || c == QLatin1Char('<') || c == QLatin1Char('>') ||
           c == QLatin1Char('|') || (c.unicode() >= 1 && c.unicode() <= 31);
}

// Files of img/ and zip/ that a run over count fonts would replace.
bool replacesFiles(const QString& folder, int count, bool zip) {
    const QDir img(QDir(folder).filePath(QStringLiteral("img")));
    const QDir zipDir(QDir(folder).filePath(QStringLiteral("zip")));
    // The files are numbered from 1 in the order of the fonts. For 3 fonts without ZIP, only the
    // images 1 to 3 are looked for, and leftovers with higher numbers do not count because the run
    // would not touch them. The first hit ends the search.
    for (int n = 1; n <= count; ++n) {
        if (QFileInfo::exists(img.filePath(HtmlPage::imageFileName(n))))
            return true;
        if (zip && QFileInfo::exists(zipDir.filePath(HtmlPage::zipFileName(n))))
            return true;
    }
    return false;
}

} // namespace

void THTMLExportDlg::setOpenHook(std::function<void(const QString&)> hook) {
    g_openHook = std::move(hook);
}

void THTMLExportDlg::setStepHook(std::function<void(TProgressDlg&)> hook) {
    g_stepHook = std::move(hook);
}

// The host is kept as a reference and used again in the destructor, so it must outlive the dialog.
// The items are plain pointers and have to stay valid until the export is done.
THTMLExportDlg::THTMLExportDlg(TOutputHost& host, std::vector<const TFontFileItem*> items,
                               QWidget* parent)
    : QDialog(parent), m_host(host), m_items(std::move(items)) {
    setObjectName(QStringLiteral("HTMLExportDlg"));
    setWindowTitle(QStringLiteral("Als HTML-Seite speichern"));

    auto* header = new QLabel(
        QStringLiteral("Erstellt eine HTML-Seite. Auf dieser Seite werden alle Schriften, die im "
                       "Hauptfenster ausgewählt sind, mit Namen und einer Schriftprobe "
                       "aufgelistet."),
        this);
    header->setWordWrap(true);
    lSelCount = new QLabel(this);
    lSelCount->setObjectName(QStringLiteral("lSelCount"));
    cbOutDir = new QComboBox(this);
    cbOutDir->setObjectName(QStringLiteral("cbOutDir"));
    cbOutDir->setEditable(true);
    cbOutDir->lineEdit()->setMaxLength(255);
    Button1 = new QPushButton(QStringLiteral("..."), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setFixedWidth(Button1->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
    lOutFile = new QLabel(QStringLiteral("Dateiname der HTML-Seite"), this);
    lOutFile->setObjectName(QStringLiteral("lOutFile"));
    cbOutFile = new QComboBox(this);
    cbOutFile->setObjectName(QStringLiteral("cbOutFile"));
    cbOutFile->setEditable(true);
    cbOutFile->lineEdit()->setMaxLength(255);
    eFontSize = new QSpinBox(this);
    eFontSize->setObjectName(QStringLiteral("eFontSize"));
    eFontSize->setRange(1, 999);
    auto* rgExampleText = new QGroupBox(QStringLiteral("Beispieltext"), this);
    rgExampleText->setObjectName(QStringLiteral("rgExampleText"));
    rbText = new QRadioButton(QStringLiteral("Text"), rgExampleText);
    rbText->setObjectName(QStringLiteral("rgExampleText0"));
    rbName = new QRadioButton(QStringLiteral("Name der Schriftart"), rgExampleText);
    rbName->setObjectName(QStringLiteral("rgExampleText1"));
    eExampleText = new QLineEdit(rgExampleText);
    eExampleText->setObjectName(QStringLiteral("eExampleText"));
    eExampleText->setMaxLength(255);
    auto* exGrid = new QVBoxLayout(rgExampleText);
    auto* textRow = new QHBoxLayout;
    textRow->addWidget(rbText);
    textRow->addWidget(eExampleText, 1);
    exGrid->addLayout(textRow);
    exGrid->addWidget(rbName);
    cbCreateZIP = new QCheckBox(
        QStringLiteral("Schriftarten in ZIP-Dateien verpacken und als Download verlinken"), this);
    cbCreateZIP->setObjectName(QStringLiteral("cbCreateZIP"));
    auto* note = new QLabel(QStringLiteral("ACHTUNG: Nur wenn Sie die nötigen Rechte besitzen, "
                                           "dürfen Sie Schriften im Internet zum Download "
                                           "anbieten."),
                            this);
    note->setWordWrap(true);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(lSelCount);
    layout->addWidget(new QLabel(QStringLiteral("Speichern im Ordner"), this));
    auto* dirRow = new QHBoxLayout;
    dirRow->addWidget(cbOutDir, 1);
    dirRow->addWidget(Button1);
    layout->addLayout(dirRow);
    layout->addWidget(lOutFile);
    layout->addWidget(cbOutFile);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new QLabel(QStringLiteral("Schriftgröße"), this));
    sizeRow->addWidget(eFontSize);
    sizeRow->addWidget(new QLabel(QStringLiteral("Punkt"), this));
    sizeRow->addStretch(1);
    layout->addLayout(sizeRow);
    layout->addWidget(rgExampleText);
    layout->addWidget(cbCreateZIP);
    layout->addWidget(note);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    setMinimumWidth(460);

    ProgressDlg1 = new TProgressDlg(this);
    ProgressDlg1->setObjectName(QStringLiteral("ProgressDlg1"));
    ProgressDlg1->ShowTitle = true;
    ProgressDlg1->ShowTime = false;
    ProgressDlg1->ShowSubProgress = false;
    ProgressDlg1->ShowOperation = false;
    // Only raises the flag. The run ends when afterFont next reads it, so the font in work is not
    // torn off in the middle.
    ProgressDlg1->OnCancel = [this](QObject*) { ProgressDlg1->SetCancel(true); };

    // In an editable combo box the keys go to the inner line edit, so the filter has to sit there
    // and not on the box.
    cbOutDir->lineEdit()->installEventFilter(this);
    cbOutFile->lineEdit()->installEventFilter(this);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    // One connection covers both buttons: they exclude each other, so checking rbName switches
    // rbText off and that emits toggled too.
    connect(rbText, &QRadioButton::toggled, this, [this] { rgExampleTextClick(); });
    // Comes after all controls and connections exist, since it fills the controls from the
    // settings.
    FormCreate();
}

// The child widgets are deleted later, by the QWidget base class, so FormDestroy can still read
// their contents here.
THTMLExportDlg::~THTMLExportDlg() {
    FormDestroy();
}

void THTMLExportDlg::FormCreate() {
    lSelCount->setText(
        QStringLiteral("Ausgewählte Schriften im Hauptfenster: %1").arg(m_items.size()));
    // ini below is a reference obtained from these two locals, so both have to live until the last
    // read.
    TZvIni file(m_host.paths().IniName()), none{QString()};
    TCustomIniFile& ini = OpenedOr(file, none);
    CB_MRULoad(cbOutDir, ini, kDirSection,
               QDir(Locations::documentsDir()).filePath(QStringLiteral("FontListe")), true);
    CB_MRULoad(cbOutFile, ini, kFileSection, QStringLiteral("fonts.htm"), true);
    // The value may have been edited by hand, so it is held to the range of the spin box: 0
    // becomes 1 and 5000 becomes 999. Without an entry it is 35.
    eFontSize->setValue(qBound(1, ini.ReadInteger(kSection, QStringLiteral("FontSize"), 35), 999));
    eExampleText->setText(
        ini.ReadString(kSection, QStringLiteral("ExampleText"), QStringLiteral("Beispiel")));
    (ini.ReadInteger(kSection, QStringLiteral("ExampleTextIdx"), 0) == 1 ? rbName : rbText)
        ->setChecked(true);
    cbCreateZIP->setChecked(ini.ReadBool(kSection, QStringLiteral("CreateZIP"), true));
    // Needed although toggled is connected. If the settings choose rbName, rbText was never
    // checked and emits nothing, and the text field would stay enabled.
    rgExampleTextClick();
}

// Also runs after Abbrechen: size, sample text and check boxes are remembered even if nothing was
// exported. The two recent lists gain an entry only in btnOKClick.
void THTMLExportDlg::FormDestroy() {
    TZvIni file(m_host.paths().IniName()), none{QString()};
    TCustomIniFile& ini = OpenedOr(file, none);
    CB_MRUSave(cbOutDir, ini, kDirSection);
    CB_MRUSave(cbOutFile, ini, kFileSection);
    ini.WriteInteger(kSection, QStringLiteral("FontSize"), eFontSize->value());
    ini.WriteString(kSection, QStringLiteral("ExampleText"), eExampleText->text());
    // Written as 1 for the font name and 0 for the text. FormCreate treats every number other than
    // 1 as the text.
    ini.WriteInteger(kSection, QStringLiteral("ExampleTextIdx"), rbName->isChecked() ? 1 : 0);
    ini.WriteBool(kSection, QStringLiteral("CreateZIP"), cbCreateZIP->isChecked());
}

// The sample text is needed only when rbText is checked. The background role changes along with
// the enabled state to make the field look inactive.
void THTMLExportDlg::rgExampleTextClick() {
    const bool on = rbText->isChecked();
    eExampleText->setEnabled(on);
    eExampleText->setBackgroundRole(on ? QPalette::Base : QPalette::Button);
}

void THTMLExportDlg::Button1Click() {
    const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Zielordner"),
                                                          cbOutDir->currentText());
    // An empty result means the folder dialog was cancelled, and the entry stays as it was.
    if (!dir.isEmpty())
        cbOutDir->setCurrentText(dir);
}

// Screens typed characters only. Pasted text does not come by here character by character, which
// is why btnOKClick tests the file name again as a whole.
bool THTMLExportDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        (watched == cbOutDir->lineEdit() || watched == cbOutFile->lineEdit())) {
        auto* key = static_cast<QKeyEvent*>(event);
        // These have to pass before the characters are looked at: Backspace and the Ctrl shortcuts
        // can carry control characters as their text (Backspace is 8, Ctrl+C is 3), which
        // refusedInFolder would reject. Returning false leaves the key to the line edit.
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Paste) ||
            key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Undo) ||
            key->key() == Qt::Key_Backspace)
            return false;
        // Keys such as the arrows have no text, so the loop does not run and they reach the line
        // edit untouched.
        const QString text = key->text();
        for (QChar c : text) {
            const bool refused =
                refusedInFolder(c) || (watched == cbOutFile->lineEdit() &&
                                       (c == QLatin1Char('\\') || c == QLatin1Char(':')));
            if (refused) {
                QApplication::beep();
                // Returning true swallows the key press, so none of its text is entered.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Checks first, then asks, then exports. Each failed check or declined question returns with the
// dialog still open, so the entries can be corrected and OK pressed again.
void THTMLExportDlg::btnOKClick() {
    const QString folder = cbOutDir->currentText();
    if (!ForceDirectoriesMsgX(folder, QStringLiteral("Zielordner"), QString(), true, this))
        return;
    QString msg;
    // The label's text is passed along so that the message can name the field as the user sees it.
    if (!IsValidFileName(cbOutFile->currentText(), msg, lOutFile->text())) {
        Msg::error(msg, this);
        return;
    }
    THtmlExportOptions options;
    options.folder = folder;
    options.pagePath = HtmlPage::pagePath(folder, cbOutFile->currentText());
    options.pointSize = eFontSize->value();
    options.useFontName = rbName->isChecked();
    options.text = eExampleText->text();
    options.createZip = cbCreateZIP->isChecked();
    options.threads = m_threads;
    options.faceSettings = m_host.sampleValues().faceSettings;
    // Runs before any question about existing files, so the user is not asked to overwrite
    // something for an export that cannot start.
    if (const QString refused = CheckHtmlExport(m_items, options); !refused.isEmpty()) {
        Msg::error(refused, this);
        return;
    }
    // Both entries passed the checks and are remembered from here on, even if the user declines a
    // question below or the export fails. FormDestroy writes them to the settings.
    CB_MRUAdd(cbOutDir, 8);
    CB_MRUAdd(cbOutFile, 8);
    // At most one question is asked. An existing page covers its images and archives as well. A
    // page with a new name can still hit numbered files of an earlier page in the same folder, and
    // the second branch asks about those.
    if (QFileInfo::exists(options.pagePath)) {
        if (!Msg::confirm(QStringLiteral("Die Datei \"%1\" existiert bereits. Überschreiben?")
                              .arg(options.pagePath),
                          this))
            return;
    } else if (replacesFiles(folder, int(m_items.size()), options.createZip)) {
        if (!Msg::confirm(QStringLiteral("In den Ordnern \"img\" und \"zip\" von \"%1\" liegen "
                                         "bereits Bilder oder Archive, die ersetzt würden. "
                                         "Ersetzen?")
                              .arg(folder),
                          this))
            return;
    }

    // Comes before the run, because the samples are drawn with these fonts.
    m_host.ensureLoaded(m_items);
    // The progress window is reused when OK is pressed again after an error, so a cancel request
    // left from the previous run must be cleared or the new run would stop after its first font.
    ProgressDlg1->SetCancel(false);
    // One step for each font, matched by the MainNext in afterFont.
    ProgressDlg1->MainMax(qint64(m_items.size()));
    ProgressDlg1->MainPosition(0);
    ProgressDlg1->Show(this, true);
    // The callbacks capture this and are held by the local exporter, so they cannot outlive the
    // dialog.
    THtmlExport exporter;
    exporter.onFontStart = [this](const QString& caption) { ProgressDlg1->MainCaption(caption); };
    exporter.afterFont = [this] {
        ProgressDlg1->MainNext();
        // The export keeps this function busy, so waiting events are handled here. Without this,
        // the progress window would not be repainted and a click on its cancel button would not
        // arrive.
        QCoreApplication::processEvents();
        if (g_stepHook)
            g_stepHook(*ProgressDlg1);
        // The return value tells the exporter whether to stop. It is read after the events and the
        // hook, so a request made in either takes effect at once.
        return ProgressDlg1->Cancel();
    };
    const THtmlExportResult result = exporter.run(m_items, options);
    // Closed before the result is looked at, so no error message appears behind a progress window
    // that is still open.
    ProgressDlg1->Close();
    // An error leaves the dialog open for another try. A cancelled run with ok set is no error: it
    // gets its status message and closes the dialog like a finished one.
    if (!result.ok) {
        Msg::error(result.error, this);
        return;
    }
    m_host.showStatusMessage(HtmlExportStatusText(result, options.pagePath));
    // The page is opened only after a complete run and only if the file is really there.
    if (!result.cancelled && QFileInfo::exists(options.pagePath)) {
        if (g_openHook)
            g_openHook(options.pagePath);
        else
            RunFile(options.pagePath, this);
    }
    accept();
}

// Cancelling is tested first, so the number of fonts exported up to then is not mentioned.
QString HtmlExportStatusText(const THtmlExportResult& result, const QString& pagePath) {
    if (result.cancelled)
        return QStringLiteral("Speichern der HTML-Seite %1 abgebrochen").arg(pagePath);
    QString text =
        (result.exported == 1 ? QStringLiteral("1 Schrift als HTML-Seite gespeichert: %2")
                              : QStringLiteral("%1 Schriften als HTML-Seite gespeichert: %2"))
            .arg(result.exported)
            .arg(pagePath);
    const QString shared =
        SharedFileNote(result.sharedArchives, QStringLiteral("in ein ZIP-Archiv gepackt"));
    // The note on fonts sharing an archive is added after a semicolon only if there is one, so the
    // line never ends in a dangling separator.
    if (!shared.isEmpty())
        text += QStringLiteral("; ") + shared;
    return text;
}

void acHTMLExportExecute(TOutputHost& host) {
    std::vector<const TFontFileItem*> items = host.takeSelection();
    // Without a selection no dialog is created, so the settings are not read or written either.
    if (items.empty()) {
        Msg::error(QStringLiteral("Bitte wählen Sie in der Liste \"Schriften\" mindestens eine "
                                  "Schrift aus."),
                   host.window());
        return;
    }
    // The selection is moved into the dialog, so items is not to be used after this. The dialog is
    // destroyed on return, and that is when its settings are saved.
    THTMLExportDlg dlg(host, std::move(items), host.window());
    dlg.exec();
}
