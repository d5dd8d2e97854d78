#pragma once
// THTMLExportDlg ("Als HTML-Seite speichern"): the options of the HTML sample page; OK checks
// them and runs the export (THtmlExport) with the progress window.
#include "output/HtmlExport.h"
#include "output/OutputHost.h"

#include <QDialog>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TProgressDlg;

class THTMLExportDlg : public QDialog {
    Q_OBJECT
public:
    // items: the selection taken at the command's start.
    THTMLExportDlg(TOutputHost& host, std::vector<const TFontFileItem*> items,
                   QWidget* parent = nullptr);
    // FormDestroy: the recent-entries lists and the options are saved.
    ~THTMLExportDlg() override;

    // Opens the finished page (tests: record instead of starting a browser).
    static void setOpenHook(std::function<void(const QString& page)> hook);
    // Called after every font while the export runs (tests cancel from here).
    static void setStepHook(std::function<void(TProgressDlg& progress)> hook);
    // Threads for PNG and ZIP (-1: the machine's count); benchmarks compare.
    void setThreads(int threads) { m_threads = threads; }

    QLabel* lSelCount = nullptr;
    QComboBox* cbOutDir = nullptr;
    QPushButton* Button1 = nullptr;
    QLabel* lOutFile = nullptr;
    QComboBox* cbOutFile = nullptr;
    QSpinBox* eFontSize = nullptr; // with its up-down buttons (udFontSize)
    QRadioButton* rbText = nullptr;
    QRadioButton* rbName = nullptr;
    QLineEdit* eExampleText = nullptr;
    QCheckBox* cbCreateZIP = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    TProgressDlg* ProgressDlg1 = nullptr;

    void btnOKClick();
    void Button1Click();
    void rgExampleTextClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();

    TOutputHost& m_host;
    std::vector<const TFontFileItem*> m_items;
    int m_threads = -1;
};

// The status line after an export: "3 Schriften als HTML-Seite gespeichert: /pfad/seite.html".
QString HtmlExportStatusText(const THtmlExportResult& result, const QString& pagePath);

// "Als HTML-Seite speichern...": refuses an empty selection, else shows the dialog.
void acHTMLExportExecute(TOutputHost& host);
