#pragma once
// The progress window (TProgressForm) and the pure arithmetic behind it: layout, captions with
// "n/m", path-like shortening, 64-bit scaling of bar values and the elapsed/remaining time line.
// TProgressDlg (ProgressDlg.h) creates, lays out and drives this window.
#include <QDialog>
#include <QRect>
#include <QString>

#include <functional>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace ProgressText {

// Width of a text in pixels; QFontMetrics::horizontalAdvance in the window, a fixed-width
// measure in tests.
using Measure = std::function<int(const QString&)>;

// Maps a 64-bit bar value into the bar's 32-bit range. A maximum up to 2147483647 is used
// unchanged; a larger one maps value × 2147483647 / maximum, rounded to nearest. The result is
// clamped to 0..2147483647.
int scaleToBar(qint64 value, qint64 maximum);
// True when a maximum needs the scaled mode.
bool needsScaling(qint64 maximum);

// The " n/m" part of a caption: position + 1 (the item being worked on) over the maximum;
// empty when the maximum is 0 or less. The leading blank only when the caption is not empty.
QString positionSuffix(bool captionEmpty, qint64 position, qint64 maximum);

// Shortens a text to width pixels the way a file path is shortened: leading folder names give
// way to "..." ("/usr/share/fonts/x" -> ".../fonts/x"); when the last name alone does not fit,
// its start gives way too. A text that fits is returned unchanged.
QString shortenPath(const QString& text, int width, const Measure& measure);

// Caption as displayed: the stored caption shortened like a path so that caption and the
// unshortened n/m suffix together fit width.
QString displayCaption(const QString& caption, bool withPosition, qint64 position, qint64 maximum,
                       int width, const Measure& measure);

// Seconds as "HH:NN:SS"; the hours wrap after 24 (a time of day).
QString hhnnss(qint64 seconds);

// "Verstrichen: HH:NN:SS      P%      Restzeit: HH:NN:SS" from the whole seconds elapsed and the
// main bar's position and maximum; remaining time "?" while the position is 0 or less.
QString timeLine(qint64 seconds, qint64 position, qint64 maximum);

} // namespace ProgressText

// What the layout of the progress window depends on.
struct ProgressLayoutInput {
    bool showHeadIcon = true;
    bool showTitle = false;
    bool showAni = false;
    bool aviInHead = false;
    bool showProgress = true;
    bool showTime = false;
    bool showSubProgress = false;
    bool showSub2Progress = false;
    bool showOperation = false;
    bool showBtnCancel = true;
    // Height the title text needs at a given label width (word wrap); null means 40.
    std::function<int(int width)> titleHeightForWidth;
    int mainLabelHeight = 15;
    int timeLabelHeight = 15;
    int subLabelHeight = 15;
    int sub2LabelHeight = 15;
    int operationLabelHeight = 15;
    int barWidth = 343;
    int barHeight = 16;
    int aniWidth = 272;
    int aniHeight = 60;
    int btnPanelHeight = 43;
};

// Client size and the geometry of every control; a null rectangle means hidden.
struct ProgressLayout {
    int clientWidth = 0;
    int clientHeight = 0;
    int left = 0; // left edge of the title, labels and bars
    QRect titlePanel, icon, title;
    QRect main, mainTime, barMain;
    QRect sub, barSub, sub2, barSub2;
    QRect operation, animation, btnPanel, btnAbort;
};

ProgressLayout layoutProgress(const ProgressLayoutInput& in);

class TProgressForm : public QDialog {
    Q_OBJECT
public:
    // parented: owned by and window-modal over parent, stays on top; else a normal window.
    TProgressForm(QWidget* parent, bool stayOnTop);
    ~TProgressForm() override;

    void applyLayout(const ProgressLayout& layout);
    // Rebuilds the time line from MainSeconds and the main bar's own position and maximum.
    void updateTimeLine();
    void startTimeLine();
    // Runs the close question and, when closing is allowed, the cancel handling; what the
    // cancel button, Escape and a close request of the window manager all lead to.
    void requestCancel();
    // Hides the window and destroys it once the current event has been handled.
    void release();
    // Width that labels of the body have, for shortening their texts.
    int labelWidth(const QLabel* label) const;
    int textWidth(const QString& text) const;

    QWidget* pTitle = nullptr;
    QLabel* iHead = nullptr;
    QLabel* lTitle = nullptr;
    QLabel* lMain = nullptr;
    QLabel* lMainTime = nullptr;
    QProgressBar* pBarMain = nullptr;
    QLabel* lSub = nullptr;
    QProgressBar* pBarSub = nullptr;
    QLabel* lSub2 = nullptr;
    QProgressBar* pBarSub2 = nullptr;
    QLabel* lOperation = nullptr;
    QLabel* Animate = nullptr;
    QWidget* pBtns = nullptr;
    QFrame* bvlBtns = nullptr;
    QPushButton* btnAbort = nullptr;
    QTimer* TimerMainTime = nullptr;

    std::function<void(QObject* sender)> FOnCancel;
    bool FIsShowModal = false;
    bool FAskAtClose = true;
    QString FSetEventName;
    bool FShowSub2ProgressMarquee = false;
    bool FShowProgressMarquee = false;
    bool FShowSubProgressMarquee = false;
    int MainSeconds = 0;
    bool FirstShow = true;
    bool UserCancel = false;
    bool HideTemp = false;
    bool ThreadDone = false;

Q_SIGNALS:
    // First time the window is on screen; carries the event name the owner configured.
    void firstShown(const QString& eventName);

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool closeQuery();
    void timerTick();
    bool FInCloseQuery = false;
    bool FReleasePending = false;
};
