/*
 * Shows the print options, keeps them in the "Print" section of the settings file and starts the
 * print run. The constructor takes the selection from the host, builds the widgets and calls
 * FormCreate(), which fills them from the settings. OK runs btnDruckClick(): it saves the options,
 * chooses the items, asks for a file name if the printer writes PDF, gathers a TPrintJob and hands
 * it to PrintReport(). The printer comes from the host by reference, so a printer chosen here
 * stays chosen after the dialog is closed.
 */
#include "output/PrintDlg.h"

#include "catalogue/FontDirItem.h"
#include "output/PrintReport.h"
#include "output/PrinterSetup.h"
#include "platform/Locations.h"
#include "preview/FontFace.h"
#include "settings/PBPathList.h"
#include "settings/ZvIni.h"
#include "ui/Messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("Print");
// Shared by all dialogs of the process; it stays set until setPdfFileHook() gets an empty
// function.
std::function<QString(const QString&)> g_pdfFileHook;

// The hourglass for the print run, restored on every way out.
struct TWaitCursor {
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

QString askPdfFile(const QString& proposed, QWidget* parent) {
    if (g_pdfFileHook)
        return g_pdfFileHook(proposed);
    // The save dialog asks before an existing file is replaced.
    return QFileDialog::getSaveFileName(parent, QStringLiteral("PDF-Datei speichern"), proposed,
                                        QStringLiteral("PDF-Dateien (*.pdf)"));
}

} // namespace

void TPrintDlg::setPdfFileHook(std::function<QString(const QString&)> hook) {
    g_pdfFileHook = std::move(hook);
}

TPrintDlg::TPrintDlg(TOutputHost& host, QWidget* parent) : QDialog(parent), m_host(host) {
    setObjectName(QStringLiteral("PrintDlg"));
    setWindowTitle(QStringLiteral("Drucken"));
    // Taken once, so that the range options refer to the selection as it was when the dialog
    // opened. The pointers are not owned; the items must outlive the dialog.
    m_selection = host.takeSelection();

    ePrnName = new QLineEdit(this);
    ePrnName->setObjectName(QStringLiteral("ePrnName"));
    // The user cannot type here; showPrinter() sets the text after the settings were read and
    // after the printer setup.
    ePrnName->setReadOnly(true);
    ePrnName->setFocusPolicy(Qt::NoFocus);
    ePrnName->setBackgroundRole(QPalette::Button);
    btnSetup = new QPushButton(QStringLiteral("&Einrichten..."), this);
    btnSetup->setObjectName(QStringLiteral("btnSetup"));
    eTitel = new QLineEdit(this);
    eTitel->setObjectName(QStringLiteral("eTitel"));
    cbFileName = new QCheckBox(QStringLiteral("Dateiname drucken"), this);
    cbFileName->setObjectName(QStringLiteral("cbFileName"));
    rgBer = new QGroupBox(QStringLiteral("Bereich"), this);
    rgBer->setObjectName(QStringLiteral("rgBer"));
    rbAll = new QRadioButton(QStringLiteral("Alle Schriften"), rgBer);
    rbCurrent = new QRadioButton(QStringLiteral("Aktuelle Schrift"), rgBer);
    rbSelection = new QRadioButton(QStringLiteral("Auswahl"), rgBer);
    rbAll->setObjectName(QStringLiteral("rgBer0"));
    rbCurrent->setObjectName(QStringLiteral("rgBer1"));
    rbSelection->setObjectName(QStringLiteral("rgBer2"));
    auto* berLayout = new QVBoxLayout(rgBer);
    berLayout->addWidget(rbAll);
    berLayout->addWidget(rbCurrent);
    berLayout->addWidget(rbSelection);
    auto* rand = new QGroupBox(QStringLiteral("Rand"), this);
    eRandL = new QSpinBox(rand);
    eRandL->setObjectName(QStringLiteral("eRandL"));
    eRandL->setRange(0, 99);
    eRandL->setSuffix(QStringLiteral(" mm"));
    auto* randLayout = new QFormLayout(rand);
    randLayout->addRow(QStringLiteral("Links"), eRandL);
    btnDruck = new QPushButton(QStringLiteral("OK"), this);
    btnDruck->setObjectName(QStringLiteral("btnDruck"));
    btnDruck->setDefault(true);
    btnAbbr = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnAbbr->setObjectName(QStringLiteral("btnAbbr"));

    auto* form = new QFormLayout;
    auto* prnRow = new QHBoxLayout;
    prnRow->addWidget(ePrnName, 1);
    prnRow->addWidget(btnSetup);
    form->addRow(QStringLiteral("Drucker:"), prnRow);
    form->addRow(QStringLiteral("Titel des Berichts"), eTitel);
    form->addRow(QString(), cbFileName);
    auto* groups = new QHBoxLayout;
    groups->addWidget(rgBer, 1);
    groups->addWidget(rand);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnDruck);
    buttons->addWidget(btnAbbr);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(groups);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnSetup, &QPushButton::clicked, this, [this] { btnSetupClick(); });
    connect(btnDruck, &QPushButton::clicked, this, [this] { btnDruckClick(); });
    connect(btnAbbr, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because FormCreate() writes into the widgets created above.
    FormCreate();
}

void TPrintDlg::FormCreate() {
    TZvIni file(m_host.paths().IniName()), none{QString()};
    const TCustomIniFile& ini = OpenedOr(file, none);
    eTitel->setText(
        ini.ReadString(kSection, QStringLiteral("Title"), QStringLiteral("Font-Report")));
    // A stored value outside the range of the spin box is pulled to its nearer end, so 150 becomes
    // 99.
    eRandL->setValue(qBound(0, ini.ReadInteger(kSection, QStringLiteral("LeftMargin"), 20), 99));
    // The numbers are those mode() returns. Anything but 0 and 1 selects the third button, as does
    // a missing entry.
    const int m = ini.ReadInteger(kSection, QStringLiteral("Mode"), 2);
    (m == 0 ? rbAll : m == 1 ? rbCurrent : rbSelection)->setChecked(true);
    cbFileName->setChecked(ini.ReadBool(kSection, QStringLiteral("FileName"), true));
    const QString prnName = ini.ReadString(kSection, QStringLiteral("PrnName"), QString());
    // Without a stored name the host's current printer is kept.
    if (!prnName.isEmpty())
        PrinterChoice::select(m_host.printer(), prnName);
    // Reads the name back from the printer, so the field shows the printer in use and not merely
    // the stored name.
    showPrinter();
}

void TPrintDlg::showPrinter() {
    ePrnName->setText(PrinterDisplayName(m_host.printer()));
}

int TPrintDlg::mode() const {
    return rbAll->isChecked() ? 0 : rbCurrent->isChecked() ? 1 : 2;
}

void TPrintDlg::btnSetupClick() {
    RunPrinterSetup(m_host.printer(), this);
    // The setup works on the printer object itself, so its name has to be read again afterwards.
    showPrinter();
}

void TPrintDlg::btnDruckClick() {
    // Clears the outcome of an earlier OK, so that a cancelled file question leaves an empty error
    // and printed() false.
    m_lastError.clear();
    m_printed = false;
    {
        // Saved before the checks below, so the options are kept even when the run ends early. The
        // inner block destroys the settings objects before printing starts.
        TZvIni file(m_host.paths().IniName()), none{QString()};
        TCustomIniFile& ini = OpenedOr(file, none);
        ini.WriteString(kSection, QStringLiteral("Title"), eTitel->text());
        ini.WriteString(kSection, QStringLiteral("LeftMargin"), QString::number(eRandL->value()));
        ini.WriteInteger(kSection, QStringLiteral("Mode"), mode());
        ini.WriteBool(kSection, QStringLiteral("FileName"), cbFileName->isChecked());
        ini.WriteString(kSection, QStringLiteral("PrnName"), ePrnName->text());
    }
    // Only the mode for the current font insists on a selection. The message has this dialog as
    // its parent because it is still visible here, unlike at the later one.
    if (mode() == 1 && m_selection.empty()) {
        Msg::error(QStringLiteral("Sie möchten die aktuell ausgewählte Schrift drucken. Es ist "
                                  "jedoch keine Schrift ausgewählt."),
                   this);
        reject();
        return;
    }
    // The current font is the first one of the selection. In mode 2 an empty selection falls
    // through to the last branch and the whole list is printed.
    std::vector<const TFontFileItem*> items;
    if (mode() == 1)
        items = {m_selection.front()};
    else if (mode() == 2 && !m_selection.empty())
        items = m_selection;
    else
        items = m_host.allItems();

    QPrinter& printer = m_host.printer();
    // Parent for the windows that follow, since the dialog itself is hidden from here on.
    QWidget* owner = parentWidget();
    hide();
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        const QString title =
            eTitel->text().isEmpty() ? QStringLiteral("Font-Report") : eTitel->text();
        const QString proposed =
            QDir(Locations::documentsDir()).filePath(title + QStringLiteral(".pdf"));
        const QString file = askPdfFile(proposed, owner);
        // Cancelled: the printer keeps its earlier file name and nothing is printed.
        if (file.isEmpty()) {
            done(QDialog::Rejected);
            return;
        }
        printer.setOutputFileName(file);
    }
    const TSampleValues sample = m_host.sampleValues();
    TPrintJob job;
    // The title as typed. The replacement for an empty title above concerns the proposed file name
    // alone; the sheet then has an empty line in the title's place.
    job.title = eTitel->text();
    job.printFileName = cbFileName->isChecked();
    job.marginMm = eRandL->value();
    job.pointSize = sample.pointSize;
    job.sampleText = sample.text;
    job.defaultStyles = sample.defaultStyles;
    job.faceSettings = sample.faceSettings;
    job.programName = ProgramName();
    job.appTitle = ApplicationTitle();
    job.printerName = PrinterDisplayName(printer);
    job.shownCount = int(items.size());
    job.items = items;
    {
        // Ends with the inner block, so the normal pointer is back before an error message
        // appears.
        TWaitCursor wait;
        // Every face first, then the face list once, then drawing.
        m_host.ensureLoaded(items);
        // Runs whatever ensureLoaded() returned: a font whose face cannot be resolved is marked in
        // its caption and the sheet is printed anyway.
        m_lastError = PrintReport(printer, job);
    }
    if (!m_lastError.isEmpty())
        Msg::error(m_lastError, owner);
    else
        m_printed = true;
    // Accepted also after a failed print; printed() and lastError() tell the cases apart.
    done(QDialog::Accepted);
}

void acPrintExecute(TOutputHost& host) {
    TPrintDlg dlg(host, host.window());
    dlg.exec();
}

void acPrinterSetupExecute(TOutputHost& host) {
    RunPrinterSetup(host.printer(), host.window());
}
