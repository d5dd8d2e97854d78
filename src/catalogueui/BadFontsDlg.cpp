/*
 * Builds and shows an error dialog with a read-only list of files. The caller fills it with
 * setFiles(), may let restoreState() replace the default size, and then calls run(), which either
 * blocks in a modal loop or passes the dialog to a hook shared by all instances.
 */
#include "catalogueui/BadFontsDlg.h"

#include "settings/PBPathList.h"
#include "ui/WndStateSaver.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSizeGrip>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// A function-local static is constructed at first use, so setting a hook does not depend on the
// initialisation order of other static objects. Returning a reference lets setHook() replace it.
TBadFontsDlg::Hook& hook() {
    static TBadFontsDlg::Hook h;
    return h;
}
} // namespace

TBadFontsDlg::TBadFontsDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("BadFontsDlg"));
    setWindowTitle(QStringLiteral("Fehler"));
    setMinimumSize(380, 280);
    setSizeGripEnabled(true);

    auto* lay = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("Image1"));
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    auto* text = new QLabel(QStringLiteral("Die folgenden Schriftdateien konnten nicht gelesen "
                                           "werden. Möglicherweise sind diese Dateien beschädigt."),
                            this);
    text->setObjectName(QStringLiteral("Label1"));
    text->setWordWrap(true);
    top->addWidget(icon);
    top->addWidget(text, 1);
    lay->addLayout(top);

    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setReadOnly(true);
    // Long paths scroll sideways instead of wrapping, so one line on screen stays one file.
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Stretch 1 gives the list the extra height when the dialog grows.
    lay->addWidget(m_memo, 1);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setDefault(true);
    lay->addWidget(m_ok, 0, Qt::AlignHCenter);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    resize(480, 320);
}

TBadFontsDlg::~TBadFontsDlg() = default;

// Replaces the earlier contents; an empty list clears the field.
void TBadFontsDlg::setFiles(const QStringList& files) {
    m_memo->setPlainText(files.join(QLatin1Char('\n')));
}

QString TBadFontsDlg::text() const {
    return m_memo->toPlainText();
}

void TBadFontsDlg::restoreState(TPBPathList& paths) {
    // The saver is created on the first call and reused afterwards, so repeated calls do not
    // attach a second one to the dialog.
    if (!m_stateSaver)
        m_stateSaver = new TWndStateSaver(this);
    // Without readable settings the dialog keeps its default size.
    m_stateSaver->LoadWndState(paths);
}

void TBadFontsDlg::run() {
    // An empty hook converts to false, so setting an empty function brings back the modal display.
    if (hook()) {
        hook()(*this);
        return;
    }
    exec();
}

void TBadFontsDlg::setHook(Hook h) {
    hook() = std::move(h);
}
