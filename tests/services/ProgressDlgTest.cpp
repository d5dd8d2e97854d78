// The progress window: layout arithmetic, captions, time line, scaling, and the window itself
// driven offscreen (parented mode, cancel question through the message hook, Close).
#include "services/ProgressDlg.h"
#include "services/Progress.h"
#include "ui/Messages.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <limits>

namespace {

// Held as qint64 although it is the 32-bit limit, so that kMax32 + 1 in the scaling test is
// computed in 64 bits and does not overflow.
constexpr qint64 kMax32 = std::numeric_limits<qint32>::max();

// One pixel per character: widths in tests are character counts.
int charWidth(const QString& s) {
    return int(s.size());
}

// Installs a message hook for one scope. The destructor sets an empty hook rather than restoring
// an earlier one, and it also runs when a failed ASSERT leaves the test early, so no later test
// calls a lambda whose captured locals are gone.
struct HookGuard {
    explicit HookGuard(Msg::Hook h) { Msg::setHook(std::move(h)); }
    ~HookGuard() { Msg::setHook({}); }
};

} // namespace

// With neither icon nor buttons the left margin is 10 instead of 52. The label takes 16..31, a gap
// of 3 puts the bar at 34, and the width is 10 + 343 + 11 = 364. Parts that are switched off keep
// null rectangles.
TEST(ProgressLayout, BareWindowStartsAt16AndEnds24BelowTheBar) {
    ProgressLayoutInput in;
    in.showBtnCancel = false;
    in.showHeadIcon = false;
    const ProgressLayout l = layoutProgress(in);
    EXPECT_EQ(l.main.top(), 16);
    EXPECT_EQ(l.left, 10);
    EXPECT_EQ(l.barMain.top(), 16 + 15 + 3);
    EXPECT_EQ(l.clientHeight, l.barMain.top() + l.barMain.height() + 24);
    EXPECT_EQ(l.clientWidth, 10 + 343 + 11);
    EXPECT_TRUE(l.titlePanel.isNull());
    EXPECT_TRUE(l.btnPanel.isNull());
    EXPECT_TRUE(l.mainTime.isNull());
}

// Walks down the full window with a running y, so changing one height or gap shifts every
// expectation after it. The tops come out as 58, 76, 94, 118, 136, 160, 178 and 202, and the
// client height as 276.
TEST(ProgressLayout, TitleIconTimeSubBarsOperationAndButtons) {
    ProgressLayoutInput in;
    in.showTitle = true;
    in.showTime = true;
    in.showSubProgress = true;
    in.showSub2Progress = true;
    in.showOperation = true;
    int askedWidth = 0;
    // The title height depends on the width it may wrap in, so the layout asks for it through this
    // callback. Recording the argument proves that the width is settled first: 406 - 52 - 11 =
    // 343.
    in.titleHeightForWidth = [&](int w) {
        askedWidth = w;
        return 20;
    };
    const ProgressLayout l = layoutProgress(in);
    // With the icon everything starts at the title's left edge.
    EXPECT_EQ(l.left, 52);
    EXPECT_EQ(l.clientWidth, 52 + 343 + 11);
    EXPECT_EQ(askedWidth, l.clientWidth - 52 - 11);
    // Title 11..31 is lower than the icon's bottom (42): the panel takes the icon's.
    EXPECT_EQ(l.titlePanel.height(), 42);
    int y = 42 + 16;
    EXPECT_EQ(l.main.top(), y);
    y += 15 + 3;
    EXPECT_EQ(l.mainTime.top(), y);
    y += 15 + 3;
    EXPECT_EQ(l.barMain.top(), y);
    y += 16 + 8;
    EXPECT_EQ(l.sub.top(), y);
    y += 15 + 3;
    EXPECT_EQ(l.barSub.top(), y);
    y += 16 + 8;
    EXPECT_EQ(l.sub2.top(), y);
    y += 15 + 3;
    EXPECT_EQ(l.barSub2.top(), y);
    y += 16 + 8;
    EXPECT_EQ(l.operation.top(), y);
    y += 15 + 8;
    // y is 225 here, 8 below the operation line. The button panel takes 43 and another 8 lies
    // between, so the panel starts at 233 and ends flush with the client area.
    EXPECT_EQ(l.clientHeight, y + 43 + 8);
    EXPECT_EQ(l.btnPanel, QRect(0, l.clientHeight - 43, l.clientWidth, 43));
    EXPECT_EQ(l.btnAbort, QRect(l.clientWidth - 10 - 75, 10, 75, 25));
}

TEST(ProgressLayout, TallTitleAndAnimationPlacement) {
    ProgressLayoutInput in;
    in.showTitle = true;
    in.titleHeightForWidth = [](int) { return 60; };
    in.showAni = true;
    in.aniWidth = 100;
    in.aniHeight = 40;
    ProgressLayout body = layoutProgress(in);
    // The title ends at 71, below the icon's bottom at 42, so this time the title decides the
    // panel height.
    EXPECT_EQ(body.titlePanel.height(), 11 + 60);
    EXPECT_EQ(body.animation.top(), 71 + 16);
    // Narrower than the bar: centred under it.
    EXPECT_EQ(body.animation.left(), 52 + (343 - 100) / 2);
    // In the body the animation is a row of its own and pushes the main label down by its height
    // plus a second gap of 16, to 143.
    EXPECT_EQ(body.main.top(), 71 + 16 + 40 + 16);

    // In the head the animation costs width instead of height: the title shrinks to 406 - 52 - 100
    // - 19 = 235 and ends at 287, 8 before the animation at 295. The main label moves up to 87.
    in.aviInHead = true;
    ProgressLayout head = layoutProgress(in);
    EXPECT_EQ(head.animation.top(), 11 + 5);
    EXPECT_EQ(head.animation.left(), head.clientWidth - 100 - 11);
    EXPECT_EQ(head.title.width(), head.clientWidth - 52 - 100 - 19);
    EXPECT_EQ(head.main.top(), 71 + 16);
}

TEST(ProgressText, CaptionWithPosition) {
    struct Case {
        QString caption;
        qint64 position, maximum;
        QString expected;
    } cases[] = {
        {"Arial", 3, 10, "Arial 4/10"},
        {"Arial", 3, 0, "Arial"},
        {"", 0, 5, "1/5"},
        {"Arial", 0, -1, "Arial"},
    };
    // Positions count from zero and are shown from one, so 3 of 10 reads 4/10. A maximum of zero
    // or less drops the counter, and an empty caption leaves no leading space.
    for (const Case& c : cases)
        EXPECT_EQ(
            ProgressText::displayCaption(c.caption, true, c.position, c.maximum, 100, charWidth),
            c.expected)
            << c.caption.toStdString() << " " << c.position << "/" << c.maximum;
    EXPECT_EQ(ProgressText::displayCaption("Arial", false, 3, 10, 100, charWidth), "Arial");
}

TEST(ProgressText, ShortensLikeAPath) {
    const QString path = "/usr/share/fonts/truetype/x.ttf";
    struct Case {
        int width;
        QString expected;
    } cases[] = {
        {31, path},
        {30, ".../share/fonts/truetype/x.ttf"},
        {20, ".../truetype/x.ttf"},
        {9, ".../x.ttf"},
        {7, "....ttf"},
        {2, "..."},
    };
    // Whole folders go first, from the left, and the longest tail that fits stays: at width 20 the
    // tail from fonts would need 24, so only truetype remains with 18. At 7 the file name itself
    // is cut, and "..." is the least returned, even for width 2.
    for (const Case& c : cases)
        EXPECT_EQ(ProgressText::shortenPath(path, c.width, charWidth), c.expected) << c.width;
    // Without folders the middle gives way.
    EXPECT_EQ(ProgressText::shortenPath("Schriftname", 8, charWidth), "Sch...me");
    // The n/m part stays whole; only the caption before it is shortened.
    EXPECT_EQ(ProgressText::displayCaption(path, true, 9, 10, 15, charWidth), ".../x.ttf 10/10");
}

TEST(ProgressText, TimeLine) {
    const QString gap(6, ' ');
    struct Case {
        qint64 seconds, position, maximum;
        QString expected;
    } cases[] = {
        {0, 0, 10, "Verstrichen: 00:00:00" + gap + "0%" + gap + "Restzeit: ?"},
        {65, 25, 100, "Verstrichen: 00:01:05" + gap + "25%" + gap + "Restzeit: 00:03:15"},
        {5, 3, 0, "Verstrichen: 00:00:05" + gap + "0%" + gap + "Restzeit: 00:00:00"},
        // 12.5 % and 37.5 %: ties to even
        {8, 1, 8, "Verstrichen: 00:00:08" + gap + "12%" + gap + "Restzeit: 00:00:56"},
        {9, 3, 8, "Verstrichen: 00:00:09" + gap + "38%" + gap + "Restzeit: 00:00:15"},
        // the hours wrap after 24
        {90000, 100, 100, "Verstrichen: 01:00:00" + gap + "100%" + gap + "Restzeit: 00:00:00"},
    };
    // The remaining time is elapsed * (maximum - position) / position: 65 s at 25 of 100 gives 65
    // * 75 / 25 = 195 s, or 00:03:15. Position 0 would divide by zero and shows "?", while a
    // maximum of 0 gives 0% and no time left.
    for (const Case& c : cases)
        EXPECT_EQ(ProgressText::timeLine(c.seconds, c.position, c.maximum), c.expected)
            << c.seconds << " " << c.position << "/" << c.maximum;
}

TEST(ProgressText, ScalesLargeMaxima) {
    // The limit itself still fits the bar's int range; scaling starts one above it.
    EXPECT_FALSE(ProgressText::needsScaling(kMax32));
    EXPECT_TRUE(ProgressText::needsScaling(kMax32 + 1));
    EXPECT_EQ(ProgressText::scaleToBar(5, 10), 5);
    // Positions outside the range are clamped: below zero to 0, and beyond the maximum to the end
    // of the bar.
    EXPECT_EQ(ProgressText::scaleToBar(-3, 10), 0);
    const qint64 big = qint64(1) << 40;
    EXPECT_EQ(ProgressText::scaleToBar(big / 2, big), 1073741824); // 2147483647 / 2, rounded
    EXPECT_EQ(ProgressText::scaleToBar(big, big), kMax32);
    EXPECT_EQ(ProgressText::scaleToBar(big * 2, big), kMax32);
    const qint64 huge = std::numeric_limits<qint64>::max();
    // A plain position * kMax32 would overflow 64 bits here. The exact quotient is 536870911.75,
    // which rounds up.
    EXPECT_EQ(ProgressText::scaleToBar(huge / 4, huge), 536870912);
}

// The owner is a fixture member and each dialog is a local of the test body, so the dialog is
// always destroyed before the owner.
class ProgressWindow : public ::testing::Test {
protected:
    void SetUp() override {
        owner.setObjectName("owner");
        owner.resize(300, 200);
        owner.show();
    }
    QWidget owner;
};

TEST_F(ProgressWindow, ParentedShowDisplaysStoredValuesAndCloses) {
    TProgressDlg dlg;
    dlg.ShowTitle = true;
    dlg.Title = "Ordner werden gesucht. Bitte warten...";
    dlg.PosInCaptionMain = true;
    dlg.MainMax(10);
    dlg.MainPosition(3);
    dlg.MainCaption("Arial");
    // With an owner Show returns at once, so the test can go on driving the window. The false
    // keeps the position stored earlier; true sets it back to 0, as the next test checks.
    dlg.Show(&owner, false);
    TProgressForm* form = dlg.prForm();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(dlg.Visible());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->parentWidget(), &owner);
    EXPECT_EQ(form->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(owner.isEnabled()); // blocked by modality, not disabled
    EXPECT_EQ(form->windowTitle(), "Fortschritt");
    EXPECT_EQ(form->lTitle->text(), "Ordner werden gesucht. Bitte warten...");
    EXPECT_EQ(form->lMain->text(), "Arial 4/10");
    EXPECT_EQ(form->pBarMain->value(), 3);
    EXPECT_EQ(form->pBarMain->maximum(), 10);
    EXPECT_FALSE(form->lMainTime->isVisible());
    EXPECT_FALSE(form->pBarSub->isVisible());

    dlg.MainPosition(9);
    EXPECT_EQ(form->lMain->text(), "Arial 10/10");
    dlg.MainNext(); // steps the bar, leaves the caption
    EXPECT_EQ(dlg.MainPosition(), 10);
    EXPECT_EQ(form->lMain->text(), "Arial 10/10");

    QPointer<TProgressForm> watch(form);
    dlg.Close();
    EXPECT_FALSE(dlg.Visible());
    EXPECT_EQ(dlg.prForm(), nullptr);
    dlg.Close(); // a second Close does nothing
    // Destruction may be deferred, and no event loop runs here to carry it out. Delivering the
    // deferred deletes by hand lets the QPointer show that the form is really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
}

TEST_F(ProgressWindow, ResetPosAndCaptionAndTimeLine) {
    TProgressDlg dlg;
    dlg.Caption = "Export";
    dlg.ShowTime = true;
    dlg.MainMax(4);
    dlg.MainPosition(2);
    dlg.Show(&owner, true);
    TProgressForm* form = dlg.prForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "Export");
    EXPECT_EQ(dlg.MainPosition(), 0);
    EXPECT_TRUE(form->lMainTime->isVisible());
    const QString gap(6, ' ');
    EXPECT_EQ(form->lMainTime->text(), "Verstrichen: 00:00:00" + gap + "0%" + gap + "Restzeit: ?");
    EXPECT_TRUE(form->TimerMainTime->isActive());
    dlg.MainPosition(1);
    // Setting the counter directly avoids waiting 65 real seconds. With 1 of 4 done the rest is 65
    // * 3 / 1 = 195 s.
    form->MainSeconds = 65;
    form->updateTimeLine();
    EXPECT_EQ(form->lMainTime->text(),
              "Verstrichen: 00:01:05" + gap + "25%" + gap + "Restzeit: 00:03:15");
    dlg.Close();
}

TEST_F(ProgressWindow, MarqueeAndScaledBars) {
    TProgressDlg dlg;
    dlg.ShowProgressMarquee = true;
    dlg.ShowSubProgress = true;
    dlg.Show(&owner, true);
    TProgressForm* form = dlg.prForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->pBarMain->minimum(), 0);
    EXPECT_EQ(form->pBarMain->maximum(), 0); // Qt's moving bar
    EXPECT_TRUE(form->pBarSub->isVisible());

    const qint64 big = qint64(1) << 40;
    dlg.SubMax(big);
    EXPECT_TRUE(dlg.ProgressSubIsInt64());
    dlg.SubPosition(big / 2);
    EXPECT_EQ(form->pBarSub->maximum(), kMax32);
    EXPECT_EQ(form->pBarSub->value(), 1073741824);
    // The n/m text shows the real numbers, not the scaled ones.
    dlg.PosInCaptionSub = true;
    // The position flag was switched on after Show, so this also checks that it is read on each
    // update and not only when the window is built.
    dlg.SubCaption("Bytes");
    dlg.SubPosition(5);
    EXPECT_EQ(form->lSub->text(), "Bytes 6/1099511627776");
    dlg.SubMax(100);
    EXPECT_FALSE(dlg.ProgressSubIsInt64());
    EXPECT_EQ(form->pBarSub->maximum(), 100);
    // Position 5 of 2^40 had scaled to 0, and the bar still reads 0, not 5, after returning to an
    // unscaled range.
    EXPECT_EQ(form->pBarSub->value(), 0);
    // An empty bar stays empty (not a moving bar).
    dlg.SubMax(0);
    // QProgressBar treats the range 0..0 as a busy indicator, so an empty bar needs some other
    // maximum.
    EXPECT_NE(form->pBarSub->maximum(), 0);
    dlg.Close();
}

TEST_F(ProgressWindow, CancelAsksAndReportsOnlyOnYes) {
    TProgressDlg dlg;
    int cancels = 0;
    QObject* sender = nullptr;
    dlg.OnCancel = [&](QObject* s) {
        ++cancels;
        sender = s;
    };
    dlg.Show(&owner, true);
    TProgressForm* form = dlg.prForm();
    ASSERT_NE(form, nullptr);

    QStringList asked;
    bool answer = false;
    // Declared after asked and answer, which it captures by reference, so the hook is removed
    // before they are destroyed.
    HookGuard hook([&](Msg::Kind kind, const QString& text) {
        EXPECT_EQ(kind, Msg::Kind::Confirmation);
        asked << text;
        return answer;
    });
    form->btnAbort->click();
    EXPECT_EQ(asked, QStringList{"Wirklich abbrechen?"});
    EXPECT_EQ(cancels, 0);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(dlg.Visible());

    answer = true;
    // Takes the same path as the button: the question is asked again, and only this yes reaches
    // OnCancel.
    form->reject(); // Escape
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(sender, form);
    EXPECT_FALSE(form->isVisible()); // hidden, not destroyed
    EXPECT_EQ(dlg.prForm(), form);
    // Cancelling only hides the form; Close is what releases it, and it does not report a second
    // cancel.
    dlg.Close();
    EXPECT_EQ(dlg.prForm(), nullptr);
    EXPECT_EQ(cancels, 1);
}

TEST_F(ProgressWindow, NoAnswerStillClosesWhenTheWorkHasEnded) {
    TProgressDlg dlg;
    int cancels = 0;
    dlg.OnCancel = [&](QObject*) { ++cancels; };
    dlg.Show(&owner, true);
    TProgressForm* form = dlg.prForm();
    ASSERT_NE(form, nullptr);
    // The work ends while the question is open.
    HookGuard hook([&](Msg::Kind, const QString&) {
        // Close runs while the form's own click handler is still on the stack, so the form must
        // survive until that handler returns. It is checked for destruction only afterwards.
        dlg.Close();
        return false;
    });
    QPointer<TProgressForm> watch(form);
    form->btnAbort->click();
    EXPECT_EQ(dlg.prForm(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
}

TEST_F(ProgressWindow, ModalModeReturnsWhenClosed) {
    TProgressDlg dlg;
    bool shown = false;
    dlg.SetEventName = "gm-progress";
    QObject::connect(&dlg, &TProgressDlg::windowShown, [&](const QString& name) {
        shown = name == "gm-progress";
        // Show without an owner blocks, so Close has to come from inside it. The zero timer posts
        // it to the event loop instead of closing the window in the middle of the signal.
        QTimer::singleShot(0, [&] { dlg.Close(); });
    });
    dlg.Show(nullptr, true); // returns once Close ran
    EXPECT_TRUE(shown);
    EXPECT_FALSE(dlg.Visible());
    EXPECT_EQ(dlg.prForm(), nullptr);
}

TEST_F(ProgressWindow, UpdatesWithoutWindowAreStored) {
    TProgressDlg dlg;
    dlg.Close(); // no window: nothing
    dlg.MainCaption("a");
    dlg.SubCaption("b");
    dlg.OpCaption("c");
    // The first number is the main bar's maximum. Values set without a window are kept and applied
    // when Show builds one.
    dlg.InitBars(5, 6, 7);
    EXPECT_EQ(dlg.MainCaption(), "a");
    EXPECT_EQ(dlg.MainMax(), 5);
    dlg.ShowOperation = true;
    dlg.Show(&owner, false);
    ASSERT_NE(dlg.prForm(), nullptr);
    EXPECT_EQ(dlg.prForm()->lMain->text(), "a");
    EXPECT_EQ(dlg.prForm()->lOperation->text(), "c");
    EXPECT_EQ(dlg.prForm()->pBarMain->maximum(), 5);
    dlg.Close();
}

TEST_F(ProgressWindow, RealWindowFollowsTheLayout) {
    TProgressDlg dlg;
    dlg.ShowBtnCancel = false;
    dlg.ShowHeadIcon = false;
    dlg.Show(&owner, true);
    TProgressForm* form = dlg.prForm();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->pTitle->isVisible());
    EXPECT_FALSE(form->pBtns->isVisible());
    EXPECT_EQ(form->lMain->geometry().top(), 16);
    EXPECT_EQ(form->lMain->geometry().left(), 10);
    // QRect::bottom() is top + height - 1, hence the + 1 before each gap.
    EXPECT_EQ(form->pBarMain->geometry().top(), form->lMain->geometry().bottom() + 1 + 3);
    EXPECT_EQ(form->height(), form->pBarMain->geometry().bottom() + 1 + 24);
    EXPECT_EQ(form->width(), 10 + 343 + 11);

    dlg.HideTempBegin();
    EXPECT_FALSE(form->isVisible());
    // HideTemp reports the temporary hiding; the form stays alive and HideTempEnd shows the same
    // one again.
    EXPECT_TRUE(dlg.HideTemp());
    dlg.HideTempEnd();
    EXPECT_TRUE(form->isVisible());
    dlg.Close();
}
