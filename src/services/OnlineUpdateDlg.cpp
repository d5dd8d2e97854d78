/*
 * Builds the update dialog and takes it through one run. FormShow fills the texts and the interval
 * list, and FormClose reads the chosen interval back, whether the dialog runs through exec() or a
 * hook answers it. The search button starts an asynchronous check; its callback stores the message
 * number, shows the answer and emits checkFinished, while FChecking holds off a second check.
 * Messages and hints reach the label through showInfo, and its links go to openLink.
 */
#include "services/OnlineUpdateDlg.h"

#include "platform/Shell.h"
#include "services/ZVOnlineUpdate.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// One hook serves all dialogs of the program. As a local static it is built at first use, so it
// can be set at any point of the start.
TOnlineUpdateDlg::ExecHook& execHook() {
    static TOnlineUpdateDlg::ExecHook hook;
    return hook;
}

// The parent of the news label's document: a document asks its parent for every resource
// before it reads a file itself.
class TNoResources : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // QTextDocument finds this method by name and signature through the meta-object, so it must
    // stay invokable with exactly (int, QUrl); after a rename the document would no longer ask
    // here.
    Q_INVOKABLE QVariant loadResource(int type, const QUrl& name) {
        Q_UNUSED(name);
        if (type == QTextDocument::ImageResource) {
            QImage empty(1, 1, QImage::Format_ARGB32);
            empty.fill(Qt::transparent);
            return empty;
        }
        return QString(QLatin1String(""));
    }
};

// The settings link: underlined, dark blue, blue under the mouse.
class TLinkLabel : public QLabel {
public:
    TLinkLabel(const QString& text, std::function<void()> onClick, QWidget* parent)
        : QLabel(text, parent), FOnClick(std::move(onClick)) {
        setCursor(Qt::PointingHandCursor);
        setColour(false);
    }

protected:
    void enterEvent(QEnterEvent* event) override {
        setColour(true);
        QLabel::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        setColour(false);
        QLabel::leaveEvent(event);
    }
    // A press dragged off the label before the release does nothing. The callback may hide the
    // label, as lSettingsClick does, but must not delete it, because the base handler still runs
    // on it afterwards.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            FOnClick)
            FOnClick();
        QLabel::mouseReleaseEvent(event);
    }

private:
    void setColour(bool hot) {
        setStyleSheet(hot ? QStringLiteral("color: #0000ff; text-decoration: underline;")
                          : QStringLiteral("color: #000080; text-decoration: underline;"));
    }
    std::function<void()> FOnClick;
};

struct TIntervalEntry {
    const char* caption;
    TAutoUpdateInterval interval;
};
// The list box takes its entries in this order, and FormShow and FormClose use the same index for
// both. An entry added to the box alone would shift the interval that is stored.
const TIntervalEntry kIntervals[] = {
    {"Alle 4 Wochen", TAutoUpdateInterval::aai4Weeks},
    {"Alle 8 Wochen", TAutoUpdateInterval::aai8Weeks},
    {"Einmal im Jahr", TAutoUpdateInterval::aai1Year},
    // The automatic check off: the assistant then opens only from the menu.
    {"Nie", TAutoUpdateInterval::aaiDisabled},
};

} // namespace

// The update object is held by reference and must outlive the dialog.
TOnlineUpdateDlg::TOnlineUpdateDlg(TZVOnlineUpdate& onlineUpdate, QWidget* parent)
    : QDialog(parent), FOnlineUpdate(onlineUpdate) {
    FormCreate();
}

TOnlineUpdateDlg::~TOnlineUpdateDlg() = default;

void TOnlineUpdateDlg::setExecHook(ExecHook hook) {
    execHook() = std::move(hook);
}

bool TOnlineUpdateDlg::hasExecHook() {
    return bool(execHook());
}

void TOnlineUpdateDlg::FormCreate() {
    setObjectName(QStringLiteral("OnlineUpdateDlg"));
    setWindowTitle(QStringLiteral("Update-Assistent"));
    setFont(QApplication::font("QMessageBox"));

    iPicture = new QLabel(this);
    iPicture->setObjectName(QStringLiteral("iPicture"));
    // Three sources in turn: the theme's icon, the application's window icon and, when both are
    // missing, the style's information icon.
    QIcon icon =
        QIcon::fromTheme(QStringLiteral("system-software-update"), QApplication::windowIcon());
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_MessageBoxInformation);
    iPicture->setPixmap(icon.pixmap(64, 64));
    iPicture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    lDesc = new QLabel(this);
    lDesc->setObjectName(QStringLiteral("lDesc"));
    lDesc->setWordWrap(true);

    lInfo = new QLabel(this);
    lInfo->setObjectName(QStringLiteral("lInfo"));
    lInfo->setWordWrap(true);
    lInfo->setTextFormat(Qt::RichText);
    lInfo->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // The label then emits linkActivated instead of opening an address itself, so openLink decides
    // about every link.
    lInfo->setOpenExternalLinks(false);
    lInfo->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // The text comes from the update server: its document loads no resource at all (no file,
    // no device such as /dev/zero, no address). A document asks its parent first; its parent
    // becomes a loader that answers every request with an empty image (one that failed to load
    // would be read from its file by Qt's image handler). Setting a text creates the document;
    // the label deletes its text control (the document's user) before its children.
    lInfo->setText(QStringLiteral("<p></p>"));
    // The loader is a child of the label and the document a child of the loader, so both go with
    // the label.
    if (auto* doc = lInfo->findChild<QTextDocument*>())
        doc->setParent(new TNoResources(lInfo));
    connect(lInfo, &QLabel::linkActivated, this,
            [this](const QString& link) { openLink(QUrl(link)); });
    sbInfo = new QScrollArea(this);
    sbInfo->setObjectName(QStringLiteral("sbInfo"));
    sbInfo->setWidget(lInfo);
    // The label takes the width of the visible area, so its text wraps there and scrolls only
    // vertically.
    sbInfo->setWidgetResizable(true);
    sbInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sbInfo->setMinimumHeight(140);

    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setRange(0, 100);
    pbProgress->setTextVisible(false);
    pbProgress->hide();

    lSettings = new TLinkLabel(
        QStringLiteral("Einstellungen..."), [this] { lSettingsClick(); }, this);
    lSettings->setObjectName(QStringLiteral("lSettings"));
    lAutoUpdate = new QLabel(QStringLiteral("Automatisch nach neuen Versionen suchen"), this);
    lAutoUpdate->setObjectName(QStringLiteral("lAutoUpdate"));
    // The caption and the list box stay hidden until lSettingsClick puts them in the link's place.
    // FormShow and FormClose use the box even while it is hidden.
    lAutoUpdate->hide();
    cbAutoUpdate = new QComboBox(this);
    cbAutoUpdate->setObjectName(QStringLiteral("cbAutoUpdate"));
    cbAutoUpdate->hide();
    lAutoUpdate->setBuddy(cbAutoUpdate);

    btnUpdate = new QPushButton(QStringLiteral("Neue Version suchen"), this);
    btnUpdate->setObjectName(QStringLiteral("btnUpdate"));
    btnUpdate->setDefault(true);
    connect(btnUpdate, &QPushButton::clicked, this, [this] { btnUpdateClick(); });
    btnClose = new QPushButton(QStringLiteral("Schließen"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Otherwise this button would become the default one when it gets the focus, and Enter would
    // close the dialog instead of starting the search.
    btnClose->setAutoDefault(false);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject); // also Escape

    auto* right = new QVBoxLayout;
    right->addWidget(lDesc);
    right->addWidget(sbInfo, 1);
    right->addWidget(pbProgress);
    auto* settingsRow = new QHBoxLayout;
    settingsRow->addWidget(lSettings);
    settingsRow->addWidget(lAutoUpdate);
    settingsRow->addWidget(cbAutoUpdate);
    settingsRow->addStretch(1);
    right->addLayout(settingsRow);

    auto* top = new QHBoxLayout;
    top->addWidget(iPicture);
    top->addLayout(right, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnUpdate);
    bottom->addWidget(btnClose);

    auto* all = new QVBoxLayout(this);
    all->addLayout(top, 1);
    all->addSpacing(16);
    all->addLayout(bottom);
    resize(520, 320);
}

int TOnlineUpdateDlg::run() {
    if (execHook()) {
        // The hook path does not depend on a show event, so the controls are filled here. FShown
        // is then set, and a hook that shows the dialog does not fill them again.
        FormShow();
        const int result = execHook()(*this);
        FormClose();
        return result;
    }
    return exec();
}

void TOnlineUpdateDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog hidden and shown again gets another show event; filling the list again would
    // discard the user's choice.
    if (!FShown)
        FormShow();
}

void TOnlineUpdateDlg::FormShow() {
    FShown = true;
    const TUpdateIdentity& id = FOnlineUpdate.identity();
    // The two-argument arg() replaces both places in one pass, so a "%2" inside the name would
    // stay as text.
    lDesc->setText(QStringLiteral("Dieser Assistent prüft mit einer Internet-Anfrage, ob es eine "
                                  "neue Version von %1 gibt. Sie verwenden Version %2")
                       .arg(id.name, id.version));
    if (FUpdMessage.isEmpty())
        showInfo(QStringLiteral("Bitte klicken Sie auf \"%1\".").arg(btnUpdate->text()));
    else
        showInfo(FUpdMessage);
    cbAutoUpdate->clear();
    // An interval that is not in the table selects the first entry, and closing then stores that
    // one.
    int selected = 0;
    for (int i = 0; i < int(std::size(kIntervals)); ++i) {
        cbAutoUpdate->addItem(QString::fromUtf8(kIntervals[i].caption));
        if (kIntervals[i].interval == FInterval)
            selected = i;
    }
    cbAutoUpdate->setCurrentIndex(selected);
}

void TOnlineUpdateDlg::done(int result) {
    // The interval is stored before QDialog::done emits finished, so a slot of that signal already
    // reads the new value.
    FormClose();
    QDialog::done(result);
}

void TOnlineUpdateDlg::FormClose() {
    // With a hook both done() and run() may come here; the second call changes nothing.
    if (FClosed)
        return;
    FClosed = true;
    const int i = cbAutoUpdate->currentIndex();
    // The index is -1 while the list is empty, as when the dialog closes without having been
    // filled; the interval then stays as it was.
    if (i >= 0 && i < int(std::size(kIntervals)))
        FInterval = kIntervals[i].interval;
}

void TOnlineUpdateDlg::lSettingsClick() {
    lSettings->hide();
    lAutoUpdate->show();
    cbAutoUpdate->show();
    // The row is taller now; the width the user gave the window stays.
    resize(width(), std::max(height(), sizeHint().height()));
}

void TOnlineUpdateDlg::showInfo(const QString& html) {
    lInfo->setText(TranslateMakerMarkup(WithoutResources(html)));
}

QString TOnlineUpdateDlg::infoHtml() const {
    return lInfo->text();
}

void TOnlineUpdateDlg::btnUpdateClick() {
    // The disabled button stops clicks, but this method is public and can also be called directly.
    if (FChecking)
        return;
    FChecking = true;
    showInfo(QStringLiteral("Suche neue Version. Bitte warten..."));
    pbProgress->setValue(40);
    pbProgress->show();
    btnUpdate->setEnabled(false);
    // The callback works on the dialog through this, so it may run only while the dialog exists.
    FOnlineUpdate.CheckForUpdatesAsync(true, this, [this](const TZVOnlineUpdate::TCheckAnswer& a) {
        FNewLastMsgID = a.newLastMsgID;
        pbProgress->hide();
        btnUpdate->setEnabled(true);
        showInfo(a.message);
        // Cleared after the controls are set and before the signal, so a slot of checkFinished
        // sees the finished state and may start the next check.
        FChecking = false;
        Q_EMIT checkFinished();
    });
    // If the callback has already run inside the call, the check is over and the hidden bar stays
    // as it is.
    if (FChecking)
        pbProgress->setValue(60);
}

bool TOnlineUpdateDlg::openLink(const QUrl& url) {
    return Shell::openWebLink(url);
}

#include "OnlineUpdateDlg.moc"
