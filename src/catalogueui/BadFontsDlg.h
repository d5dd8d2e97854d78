#pragma once
// "Fehler": lists the font files a scan could not read, one full path per line.
#include <QDialog>
#include <QStringList>

#include <functional>

class QPlainTextEdit;
class QPushButton;
class TPBPathList;
class TWndStateSaver;

class TBadFontsDlg : public QDialog {
    Q_OBJECT
public:
    explicit TBadFontsDlg(QWidget* parent = nullptr);
    ~TBadFontsDlg() override;

    void setFiles(const QStringList& files);
    QString text() const;
    // Restores the remembered size and state (section "WndStates", key stem "TBadFontsDlg").
    void restoreState(TPBPathList& paths);
    // Shows the dialog modally, or hands it to the test hook instead.
    void run();

    // Test hook: sees the dialog instead of the user (the dialog is not shown).
    using Hook = std::function<void(TBadFontsDlg& dlg)>;
    static void setHook(Hook hook);

private:
    QPlainTextEdit* m_memo = nullptr;
    QPushButton* m_ok = nullptr;
    TWndStateSaver* m_stateSaver = nullptr;
};
