/*
 * Offers the installed printers plus PDF output, and lets a dialog choose target, paper and
 * orientation for a QPrinter owned by the caller. RunPrinterSetup builds the dialog, which fills
 * its boxes from the printer's current state; the printer is changed only in accept, through
 * PrinterChoice::select and two page setters. PDF output is recognised by its display text, so the
 * name in the list and the one select compares must both come from PdfPrinterName.
 */
#include "output/PrinterSetup.h"

#include "output/PrintReport.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QVBoxLayout>

namespace PrinterChoice {

QStringList choices() {
    QStringList names = QPrinterInfo::availablePrinterNames();
    names << PdfPrinterName();
    return names;
}

// The PDF name is tested first, so it stands for file output even if an installed printer has the
// same name.
bool select(QPrinter& printer, const QString& name) {
    if (name == PdfPrinterName()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        return true;
    }
    // Checked before the first setter, so that an unknown name leaves format and printer name
    // untouched.
    if (!QPrinterInfo::availablePrinterNames().contains(name))
        return false;
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(name);
    return true;
}

} // namespace PrinterChoice

namespace {
const QPageSize::PageSizeId kPapers[] = {QPageSize::A4, QPageSize::A3, QPageSize::A5,
                                         QPageSize::Letter, QPageSize::Legal};
}

TPrinterSetupDlg::TPrinterSetupDlg(QPrinter& printer, QWidget* parent)
    : QDialog(parent), m_printer(printer) {
    setObjectName(QStringLiteral("PrinterSetupDialog1"));
    setWindowTitle(QStringLiteral("Drucker einrichten"));
    auto* form = new QFormLayout;
    cbPrinter = new QComboBox(this);
    cbPrinter->setObjectName(QStringLiteral("cbPrinter"));
    cbPrinter->addItems(PrinterChoice::choices());
    const int current = cbPrinter->findText(PrinterDisplayName(printer));
    // A printer that is no longer installed gives -1 here; the last entry is then taken, which is
    // the PDF entry that choices() appends, so the index is valid even without installed printers.
    cbPrinter->setCurrentIndex(current >= 0 ? current : cbPrinter->count() - 1);
    form->addRow(QStringLiteral("&Drucker:"), cbPrinter);
    cbPaper = new QComboBox(this);
    cbPaper->setObjectName(QStringLiteral("cbPaper"));
    const QPageSize::PageSizeId currentPaper = printer.pageLayout().pageSize().id();
    for (QPageSize::PageSizeId id : kPapers) {
        cbPaper->addItem(QPageSize::name(id), int(id));
        // If the printer's paper is not in kPapers, no row matches and the box stays on its first
        // entry, A4.
        if (id == currentPaper)
            cbPaper->setCurrentIndex(cbPaper->count() - 1);
    }
    form->addRow(QStringLiteral("&Papier:"), cbPaper);
    cbOrientation = new QComboBox(this);
    cbOrientation->setObjectName(QStringLiteral("cbOrientation"));
    cbOrientation->addItem(QStringLiteral("Hochformat"));
    cbOrientation->addItem(QStringLiteral("Querformat"));
    cbOrientation->setCurrentIndex(
        printer.pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0);
    form->addRow(QStringLiteral("&Ausrichtung:"), cbOrientation);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void TPrinterSetupDlg::accept() {
    PrinterChoice::select(m_printer, cbPrinter->currentText());
    // The box carries the page size id as an int in its item data, so the translated paper name is
    // not parsed. Index 1 below is "Querformat" and relies on the order in which the constructor
    // adds the two rows.
    m_printer.setPageSize(QPageSize(QPageSize::PageSizeId(cbPaper->currentData().toInt())));
    m_printer.setPageOrientation(cbOrientation->currentIndex() == 1 ? QPageLayout::Landscape
                                                                    : QPageLayout::Portrait);
    QDialog::accept();
}

bool RunPrinterSetup(QPrinter& printer, QWidget* parent) {
    TPrinterSetupDlg dlg(printer, parent);
    return dlg.exec() == QDialog::Accepted;
}
