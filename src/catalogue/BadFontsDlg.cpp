/*
 * Shows the given lines in a read-only text box, one file to a line; setFiles replaces the earlier
 * text, and an empty list leaves the box blank.
 */
#include "catalogue/BadFontsDlg.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

TBadFontsDlg::TBadFontsDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TBadFontsDlg"));
    setWindowTitle(QStringLiteral("Fehler"));
    auto* lay = new QVBoxLayout(this);
    m_memo = new QPlainTextEdit(this);
    m_memo->setReadOnly(true);
    lay->addWidget(m_memo);
}

TBadFontsDlg::~TBadFontsDlg() = default;

void TBadFontsDlg::setFiles(const QStringList& files) {
    m_memo->setPlainText(files.join(QLatin1Char('\n')));
}

QString TBadFontsDlg::text() const {
    return m_memo->toPlainText();
}
