/*
 * Computes and shows the progress window in separate steps. The ProgressText functions turn
 * numbers and captions into strings and bar values, measuring text through a callback, and
 * layoutProgress turns the wanted parts into rectangles; neither touches a widget. TProgressForm
 * creates its widgets once, and applyLayout places them or hides those without a rectangle. The
 * cancel button, Escape and the window manager all lead to closeEvent, which asks closeQuery
 * before it lets the window go. release ends the window from the program's side and leaves the
 * deletion to closeQuery while the question is open.
 */
#include "services/Progress.h"

#include "ui/Messages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ProgressText {

namespace {
// The largest value QProgressBar takes, as its range is int; kept in 64 bits so that comparisons
// with larger totals hold.
constexpr qint64 kBarMax = std::numeric_limits<qint32>::max();
const QString kEllipsis = QStringLiteral("...");

// Keeps as much of the end of text as fits behind "...".
QString keepTail(const QString& text, int width, const Measure& measure) {
    // Tries the longest tail first, so the first that fits is the best: "abcd" gives "...bcd",
    // "...cd", "...d" and at last "...", which is returned even when it is too wide.
    for (int cut = 1; cut <= text.size(); ++cut) {
        const QString candidate = kEllipsis + text.mid(cut);
        if (measure(candidate) <= width)
            return candidate;
    }
    return kEllipsis;
}

// Replaces characters in the middle by "..." (a text without folders).
QString elideMiddle(const QString& text, int width, const Measure& measure) {
    for (int drop = 1; drop <= text.size(); ++drop) {
        const int keep = text.size() - drop;
        // The front gets the odd character: "abcdef" with one dropped keeps 5, 3 before and 2
        // behind, and gives "abc...ef".
        const int head = (keep + 1) / 2;
        const QString candidate = text.left(head) + kEllipsis + text.right(keep - head);
        if (measure(candidate) <= width)
            return candidate;
    }
    return kEllipsis;
}
} // namespace

bool needsScaling(qint64 maximum) {
    return maximum > kBarMax;
}

int scaleToBar(qint64 value, qint64 maximum) {
    if (value <= 0)
        return 0;
    // Without scaling the value is limited to the int range only, not to maximum.
    if (!needsScaling(maximum))
        return static_cast<int>(std::min(value, kBarMax));
    if (value >= maximum)
        return static_cast<int>(kBarMax);
    // value × kBarMax overflows 64 bits for large values; round to nearest in 128 bits.
    const __int128 num = static_cast<__int128>(value) * kBarMax * 2 + maximum;
    // Numerator and divisor are doubled so that adding maximum adds exactly one half: a quotient
    // of 1.75 becomes 2.25 and is cut to 2.
    return static_cast<int>(num / (static_cast<__int128>(maximum) * 2));
}

// The position counts from 0, so 0 of 5 reads "1/5", with a space in front when a caption precedes
// it. Without a positive maximum there is no suffix.
QString positionSuffix(bool captionEmpty, qint64 position, qint64 maximum) {
    if (maximum <= 0)
        return {};
    return (captionEmpty ? QString() : QStringLiteral(" ")) + QString::number(position + 1) + "/" +
           QString::number(maximum);
}

QString shortenPath(const QString& text, int width, const Measure& measure) {
    if (measure(text) <= width)
        return text;
    const QStringList parts = text.split('/');
    if (parts.size() < 2)
        return elideMiddle(text, width, measure);
    // Drops whole folders from the front until the rest fits: "/home/user/a.ttf" becomes
    // ".../user/a.ttf" and then ".../a.ttf".
    for (int first = 1; first < parts.size(); ++first) {
        const QString candidate = kEllipsis + "/" + parts.mid(first).join('/');
        if (measure(candidate) <= width)
            return candidate;
    }
    // Even the bare file name is too wide here, so its beginning goes as well: ".../a.ttf" can
    // become "...a.ttf" and then "....ttf".
    return keepTail(kEllipsis + "/" + parts.last(), width, measure);
}

QString displayCaption(const QString& caption, bool withPosition, qint64 position, qint64 maximum,
                       int width, const Measure& measure) {
    // The n/m part contains a "/" itself; it is never shortened, only the caption before it.
    const QString suffix =
        withPosition ? positionSuffix(caption.isEmpty(), position, maximum) : QString();
    if (suffix.isEmpty())
        return shortenPath(caption, width, measure);
    if (caption.isEmpty())
        return suffix;
    // The suffix keeps its full width and the caption gets the rest. When the suffix alone is
    // wider than the line, the rest counts as 0 instead of a negative width.
    return shortenPath(caption, std::max(0, width - measure(suffix)), measure) + suffix;
}

QString hhnnss(qint64 seconds) {
    if (seconds < 0)
        seconds = 0;
    // Hours wrap after a day: 90061 seconds are 25:01:01 and show as "01:01:01".
    seconds %= 24 * 3600;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QChar('0'))
        .arg(seconds / 60 % 60, 2, 10, QChar('0'))
        .arg(seconds % 60, 2, 10, QChar('0'));
}

// The time left assumes the speed so far: after 30 seconds at 25 of 100, 75 steps at 1.2 seconds
// each give 90 seconds, "00:01:30", beside 25%. At position 0 there is no speed yet, and "?"
// stays.
QString timeLine(qint64 seconds, qint64 position, qint64 maximum) {
    // std::nearbyint rounds ties to even in the default rounding mode.
    const qint64 percent =
        maximum > 0
            ? static_cast<qint64>(std::nearbyint(double(position) / double(maximum) * 100.0))
            : 0;
    QString remaining = QStringLiteral("?");
    if (position > 0) {
        double rest =
            std::nearbyint(double(maximum - position) * (double(seconds) / double(position)));
        // A position beyond the maximum gives a negative rest, which counts as 0. The reduction to
        // one day comes before the cast, so a huge estimate still fits the integer.
        rest = std::fmod(std::max(rest, 0.0), 24.0 * 3600.0);
        remaining = hhnnss(static_cast<qint64>(rest));
    }
    const QString gap(6, QChar(' '));
    return QStringLiteral("Verstrichen: ") + hhnnss(seconds) + gap + QString::number(percent) +
           "%" + gap + QStringLiteral("Restzeit: ") + remaining;
}

} // namespace ProgressText

namespace {
// Design geometry of the window's controls.
constexpr int kIconLeft = 10, kIconTop = 10, kIconSize = 32;
constexpr int kTitleLeft = 52, kTitleTop = 11, kTitleLeftNoIcon = 10, kTitleDefaultHeight = 40;
constexpr int kAniDesignLeft = 24;
constexpr int kRightMargin = 11;
constexpr int kBtnWidth = 75, kBtnHeight = 25, kBtnTop = 10, kBtnRight = 10;
} // namespace

// Works from top to bottom with y as the upper edge of the next part. A part that is not wanted
// keeps its rectangle unset, which applyLayout reads as hidden.
ProgressLayout layoutProgress(const ProgressLayoutInput& in) {
    ProgressLayout l;
    const int titleLeft = in.showHeadIcon ? kTitleLeft : kTitleLeftNoIcon;
    l.left = titleLeft;
    // With the icon and a bar of 300 the width is 52 + 300 + 11 = 363; an animation of 400 widens
    // it to 24 + 400 + 11 = 435.
    int clientWidth = l.left + in.barWidth + kRightMargin;
    if (in.showAni)
        clientWidth = std::max(clientWidth, kAniDesignLeft + in.aniWidth + kRightMargin);
    l.clientWidth = clientWidth;
    const bool aniInHead = in.showAni && in.aviInHead;
    // Beside an animation in the head the title ends 8 pixels before it, since the animation
    // starts at its own width plus 11 from the right edge.
    const int titleWidth = aniInHead ? clientWidth - titleLeft - in.aniWidth - 19
                                     : clientWidth - titleLeft - kRightMargin;

    int y = 16;
    if (in.showTitle) {
        // The height of a wrapped title depends on its width, so the width has to be settled
        // first.
        const int titleHeight =
            in.titleHeightForWidth ? in.titleHeightForWidth(titleWidth) : kTitleDefaultHeight;
        l.title = QRect(titleLeft, kTitleTop, titleWidth, titleHeight);
        int panelHeight = kTitleTop + titleHeight;
        if (in.showHeadIcon) {
            l.icon = QRect(kIconLeft, kIconTop, kIconSize, kIconSize);
            // The panel reaches at least to the icon's lower edge: a title 20 high ends at 31, the
            // icon at 42, so the panel is 42 high and the next part starts at 58.
            panelHeight = std::max(panelHeight, kIconTop + kIconSize);
        }
        l.titlePanel = QRect(0, 0, clientWidth, panelHeight);
        y = panelHeight + 16;
    }
    if (in.showAni) {
        // An animation in the head leaves y alone; one below the head pushes the following parts
        // down.
        if (aniInHead) {
            l.animation = QRect(clientWidth - in.aniWidth - kRightMargin, kTitleTop + 5,
                                in.aniWidth, in.aniHeight);
        } else {
            int aniLeft = kAniDesignLeft;
            // Centred over a wider bar: a width of 100 over a bar of 300 that starts at 52 gives
            // 52 + 100 = 152.
            if (in.aniWidth < in.barWidth)
                aniLeft = l.left + (in.barWidth - in.aniWidth) / 2;
            l.animation = QRect(aniLeft, y, in.aniWidth, in.aniHeight);
            y += in.aniHeight + 16;
        }
    }

    // Places a label and its bar and moves y on through the captured reference, so the calls must
    // follow the order on screen.
    auto block = [&](QRect& label, int labelHeight, QRect& bar) {
        label = QRect(l.left, y, in.barWidth, labelHeight);
        y += labelHeight + 3;
        bar = QRect(l.left, y, in.barWidth, in.barHeight);
        y += in.barHeight + 8;
    };
    // Written out instead of using block, because the time line goes between label and bar.
    if (in.showProgress) {
        l.main = QRect(l.left, y, in.barWidth, in.mainLabelHeight);
        y += in.mainLabelHeight + 3;
        if (in.showTime) {
            l.mainTime = QRect(l.left, y, in.barWidth, in.timeLabelHeight);
            y += in.timeLabelHeight + 3;
        }
        l.barMain = QRect(l.left, y, in.barWidth, in.barHeight);
        y += in.barHeight + 8;
    }
    if (in.showSubProgress)
        block(l.sub, in.subLabelHeight, l.barSub);
    if (in.showSub2Progress)
        block(l.sub2, in.sub2LabelHeight, l.barSub2);
    if (in.showOperation) {
        l.operation = QRect(l.left, y, in.barWidth, in.operationLabelHeight);
        y += in.operationLabelHeight + 8;
    }
    y += in.showBtnCancel ? in.btnPanelHeight : 8;
    // With y at 200 after the last part and a button panel of 45, the height is 253 and the panel
    // starts at 208; without the button it is 216.
    l.clientHeight = y + 8;
    if (in.showBtnCancel) {
        l.btnPanel = QRect(0, l.clientHeight - in.btnPanelHeight, clientWidth, in.btnPanelHeight);
        // Relative to the button panel, which is the button's parent, not to the window.
        l.btnAbort = QRect(clientWidth - kBtnRight - kBtnWidth, kBtnTop, kBtnWidth, kBtnHeight);
    }
    return l;
}

namespace {
QProgressBar* makeBar(QWidget* parent, const char* name) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(QLatin1String(name));
    bar->setTextVisible(false);
    bar->setRange(0, 1); // 0..0 would draw a moving bar
    bar->setValue(0);
    return bar;
}

QLabel* makeLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // Captions can hold file names; as plain text a "<" in them is shown and not read as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

void place(QWidget* w, const QRect& r) {
    if (r.isNull()) {
        w->hide();
        return;
    }
    w->setGeometry(r);
    w->show();
}
} // namespace

TProgressForm::TProgressForm(QWidget* parent, bool stayOnTop)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          (stayOnTop ? Qt::WindowStaysOnTopHint : Qt::WindowFlags())) {
    setObjectName(QStringLiteral("TProgressForm"));
    setWindowTitle(QStringLiteral("Fortschritt"));
    setSizeGripEnabled(false);

    pTitle = new QWidget(this);
    pTitle->setObjectName(QStringLiteral("pTitle"));
    iHead = new QLabel(pTitle);
    iHead->setObjectName(QStringLiteral("iHead"));
    iHead->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(kIconSize, kIconSize));
    iHead->setGeometry(kIconLeft, kIconTop, kIconSize, kIconSize);
    lTitle = makeLabel(pTitle, "lTitle");
    lTitle->setText(QStringLiteral("Bitte warten..."));
    lTitle->setWordWrap(true);
    lTitle->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont titleFont = font();
    // Without this family the title stands out by bold type in the form's own font; the pixel size
    // below applies to both.
    if (QFontDatabase::families().contains(QStringLiteral("Segoe UI"))) {
        titleFont.setFamily(QStringLiteral("Segoe UI"));
    } else {
        titleFont.setBold(true);
    }
    titleFont.setPixelSize(15);
    lTitle->setFont(titleFont);
    QPalette titlePalette = lTitle->palette();
    titlePalette.setColor(QPalette::WindowText, QColor(0, 41, 148));
    lTitle->setPalette(titlePalette);

    lMain = makeLabel(this, "lMain");
    lMainTime = makeLabel(this, "lMainTime");
    pBarMain = makeBar(this, "pBarMain");
    lSub = makeLabel(this, "lSub");
    pBarSub = makeBar(this, "pBarSub");
    lSub2 = makeLabel(this, "lSub2");
    pBarSub2 = makeBar(this, "pBarSub2");
    lOperation = makeLabel(this, "lOperation");
    Animate = makeLabel(this, "Animate");
    Animate->setAlignment(Qt::AlignCenter);
    Animate->hide();

    pBtns = new QWidget(this);
    pBtns->setObjectName(QStringLiteral("pBtns"));
    bvlBtns = new QFrame(pBtns);
    bvlBtns->setObjectName(QStringLiteral("bvlBtns"));
    bvlBtns->setFrameShape(QFrame::HLine);
    bvlBtns->setFrameShadow(QFrame::Sunken);
    btnAbort = new QPushButton(QStringLiteral("Abbrechen"), pBtns);
    btnAbort->setObjectName(QStringLiteral("btnAbort"));
    // An auto-default button would react to Enter anywhere in the dialog and so start the
    // cancelling.
    btnAbort->setAutoDefault(false);
    connect(btnAbort, &QPushButton::clicked, this, &TProgressForm::requestCancel);

    TimerMainTime = new QTimer(this);
    TimerMainTime->setObjectName(QStringLiteral("TimerMainTime"));
    TimerMainTime->setInterval(1000);
    connect(TimerMainTime, &QTimer::timeout, this, &TProgressForm::timerTick);
}

TProgressForm::~TProgressForm() = default;

// The title panel starts at 0,0, so the layout's window coordinates also hold for the icon and the
// title inside it.
void TProgressForm::applyLayout(const ProgressLayout& l) {
    place(pTitle, l.titlePanel);
    if (!l.icon.isNull()) {
        iHead->setGeometry(l.icon);
        iHead->show();
    } else {
        iHead->hide();
    }
    if (!l.title.isNull())
        lTitle->setGeometry(l.title);
    place(lMain, l.main);
    place(lMainTime, l.mainTime);
    place(pBarMain, l.barMain);
    place(lSub, l.sub);
    place(pBarSub, l.barSub);
    place(lSub2, l.sub2);
    place(pBarSub2, l.barSub2);
    place(lOperation, l.operation);
    place(Animate, l.animation);
    place(pBtns, l.btnPanel);
    if (!l.btnPanel.isNull()) {
        bvlBtns->setGeometry(0, 0, l.btnPanel.width(), 2);
        // Anchored right: a translation wider than the design width grows to the left.
        QRect b = l.btnAbort;
        const int wanted = std::max(b.width(), btnAbort->sizeHint().width());
        // QRect::right() is left + width - 1, hence the + 1: with left 300, width 75 and 100
        // wanted, the new left is 374 + 1 - 100 = 275 and the right edge stays.
        b.setLeft(b.right() + 1 - wanted);
        btnAbort->setGeometry(b);
    }
    setFixedSize(l.clientWidth, l.clientHeight);
}

int TProgressForm::labelWidth(const QLabel* label) const {
    return label->width() > 0 ? label->width() : 343;
}

// Measures in the form's font, which the caption labels inherit; lTitle has a font of its own.
int TProgressForm::textWidth(const QString& text) const {
    return fontMetrics().horizontalAdvance(text);
}

void TProgressForm::updateTimeLine() {
    // Position and maximum come from the bar itself; while it runs as a marquee its maximum is 0,
    // and the line shows 0%.
    lMainTime->setText(ProgressText::timeLine(MainSeconds, pBarMain->value(), pBarMain->maximum()));
}

// Shows the line at once with zero seconds; the first tick comes only a second later.
void TProgressForm::startTimeLine() {
    MainSeconds = 0;
    updateTimeLine();
    TimerMainTime->start();
}

void TProgressForm::timerTick() {
    ++MainSeconds;
    updateTimeLine();
}

void TProgressForm::release() {
    TimerMainTime->stop();
    hide();
    // closeQuery still uses the form when its question returns, so while the question is open the
    // deletion is only noted.
    if (FInCloseQuery)
        FReleasePending = true;
    else
        deleteLater();
}

void TProgressForm::requestCancel() {
    // Set before close(), because closeEvent reads it to decide whether the cancel handler runs.
    UserCancel = true;
    close();
}

void TProgressForm::reject() {
    // Escape: the cancel button's way, including the question.
    requestCancel();
}

bool TProgressForm::closeQuery() {
    if (!FAskAtClose)
        return true;
    // Another close request while the question is open is refused, so there are never two
    // questions.
    if (FInCloseQuery)
        return false;
    FInCloseQuery = true;
    const bool modeless = !FIsShowModal;
    // A modeless form hides during the question, so the box belongs to the form's parent; a modal
    // form stays visible and is the parent itself.
    QWidget* boxParent = modeless ? parentWidget() : this;
    if (modeless) {
        Animate->hide();
        hide();
    }
    const bool yes = Msg::confirm(QStringLiteral("Wirklich abbrechen?"), boxParent);
    // ThreadDone is read after the answer: if the work ended meanwhile, the window closes even
    // after a "no".
    const bool allowed = yes || ThreadDone;
    FInCloseQuery = false;
    if (FReleasePending) {
        // Close ran while the question was open: the work has ended, let the window go.
        deleteLater();
        return true;
    }
    if (modeless && !allowed) {
        show();
        // The animation was hidden separately above and returns only when its gmActive property
        // says that it is running.
        if (Animate->property("gmActive").toBool())
            Animate->show();
    }
    return allowed;
}

void TProgressForm::closeEvent(QCloseEvent* event) {
    if (!closeQuery()) {
        event->ignore();
        return;
    }
    // A close request of the window manager is a cancel too: without this, "Ja" would hide the
    // window while the work goes on.
    if (event->spontaneous())
        UserCancel = true;
    if (UserCancel && FOnCancel) {
        // The copy keeps the handler alive while it runs, even if it replaces or clears FOnCancel.
        const auto onCancel = FOnCancel;
        onCancel(this);
    }
    event->accept();
    // Calls QDialog::done directly to end the modal loop; the base class's closeEvent would call
    // reject(), which here leads back to close().
    if (FIsShowModal)
        QDialog::done(QDialog::Rejected);
}

void TProgressForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (FirstShow) {
        // Cleared before the signal, so firstShown comes once, even when a slot or a refused
        // cancel shows the window again.
        FirstShow = false;
        Q_EMIT firstShown(FSetEventName);
    }
    // Qt draws a moving ("busy") bar for the range 0..0.
    if (FShowProgressMarquee)
        pBarMain->setRange(0, 0);
    if (FShowSubProgressMarquee)
        pBarSub->setRange(0, 0);
    if (FShowSub2ProgressMarquee)
        pBarSub2->setRange(0, 0);
}
