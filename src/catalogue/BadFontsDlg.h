#pragma once
// "Fehler": lists the font files a scan could not read.
#include <QDialog>
#include <QStringList>

class QPlainTextEdit;

class TBadFontsDlg : public QDialog {
    Q_OBJECT
public:
    explicit TBadFontsDlg(QWidget* parent = nullptr);
    ~TBadFontsDlg() override;
    void setFiles(const QStringList& files);
    QString text() const;

private:
    QPlainTextEdit* m_memo = nullptr;
};
