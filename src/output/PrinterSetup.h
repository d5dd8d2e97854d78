#pragma once
// The printer set-up: a dialog that chooses the printer (the installed printers and
// "PDF-Datei") and its paper, and the selection of a printer by its stored name.
#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QPrinter;

namespace PrinterChoice {
// The installed printers, then "PDF-Datei".
QStringList choices();
// Makes the printer named so (a printer of exactly that name, or "PDF-Datei") the printer's
// target; false when there is none of that name (the printer is left as it was).
bool select(QPrinter& printer, const QString& name);
} // namespace PrinterChoice

class TPrinterSetupDlg : public QDialog {
    Q_OBJECT
public:
    TPrinterSetupDlg(QPrinter& printer, QWidget* parent = nullptr);
    // OK: applies the choice to the printer.
    void accept() override;

    QComboBox* cbPrinter = nullptr;
    QComboBox* cbPaper = nullptr;
    QComboBox* cbOrientation = nullptr;

private:
    QPrinter& m_printer;
};

// Runs the set-up dialog for the printer; true when confirmed.
bool RunPrinterSetup(QPrinter& printer, QWidget* parent);
