#pragma once
// TPrintDlg ("Drucken"): the options of the sample sheet; OK prints it on the program's
// current printer (into a PDF file when that is the printer).
#include "output/OutputHost.h"

#include <QDialog>

#include <functional>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QGroupBox;

class TPrintDlg : public QDialog {
    Q_OBJECT
public:
    TPrintDlg(TOutputHost& host, QWidget* parent = nullptr);

    // Tests answer the PDF file question: the proposed path in, the chosen one out (empty:
    // cancelled). Without a hook a save dialog asks.
    static void setPdfFileHook(std::function<QString(const QString& proposed)> hook);

    // The outcome of the last OK: empty when printed (or nothing to print), else the error shown.
    QString lastError() const { return m_lastError; }
    bool printed() const { return m_printed; }

    QLineEdit* ePrnName = nullptr;
    QPushButton* btnSetup = nullptr;
    QLineEdit* eTitel = nullptr;
    QCheckBox* cbFileName = nullptr;
    QGroupBox* rgBer = nullptr;
    QRadioButton* rbAll = nullptr;
    QRadioButton* rbCurrent = nullptr;
    QRadioButton* rbSelection = nullptr;
    QSpinBox* eRandL = nullptr; // with its up-down buttons (udBorderLeft)
    QPushButton* btnDruck = nullptr;
    QPushButton* btnAbbr = nullptr;

    void btnSetupClick();
    void btnDruckClick();

private:
    void FormCreate();
    int mode() const;
    void showPrinter();

    TOutputHost& m_host;
    std::vector<const TFontFileItem*> m_selection;
    QString m_lastError;
    bool m_printed = false;
};

// "Drucken...": creates the dialog, shows it modally.
void acPrintExecute(TOutputHost& host);
// "Drucker einrichten...".
void acPrinterSetupExecute(TOutputHost& host);
