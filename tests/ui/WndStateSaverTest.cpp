// Window geometry: the arithmetic of loading (table), the stored state, and a round trip through
// the settings file with real (offscreen) windows.
#include "ui/WndStateSaver.h"

#include "common/TestEnv.h"
#include "settings/PBPathList.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Q_OBJECT gives the class its own name in Qt's meta-object system, and the tests expect that
// name, TTestDlg, in front of the stored keys. Because the class is defined in a .cpp file, the
// .moc include at the end is needed.
class TTestDlg : public QMainWindow {
    Q_OBJECT
public:
    // 400 x 300 is the designed size; a window that still has it took nothing from the settings.
    TTestDlg() { resize(400, 300); }
};

// Asked from the running platform, so the expected positions hold whatever size the offscreen
// screen has.
QRect workArea() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

TEST(WndGeometry, Arithmetic) {
    // The inputs are in this order: work area, designed size, stored height, width, top and left,
    // the flags for size and position, default width and height. Height precedes width and top
    // precedes left, while QRect takes x, y, width, height: stored 501, 701 gives a window 701
    // wide and 501 high.
    struct Case {
        const char* what;
        TWndGeometryInput in;
        QRect expected;
    };
    const QRect wa1280(0, 0, 1280, 1024), wa800(0, 0, 800, 600), wa1024(0, 0, 1024, 768);
    // Centring counts from the area's own origin: y = 30 + (994 - 750) / 2 = 152.
    const QRect panel(0, 30, 1280, 994);    // a panel along the top edge
    const QRect right(1920, 0, 1280, 1024); // primary screen right of another one
    // Centred means half of the space left over, rounded down: (1280 - 1000) / 2 = 140 and (1024 -
    // 750) / 2 = 137, while (1280 - 701) / 2 gives 289. A position past the edge moves back until
    // the window fits: 1280 - 500 = 780 and 1024 - 400 = 624. Stored and default sizes are cut to
    // the work area; the designed size is not, and its corner then stays at 0, 0 and doesn't turn
    // negative.
    Case cases[] = {
        {"first start, large",
         {wa1280, {640, 480}, {}, {}, {}, {}, true, false, 1000, 750},
         {140, 137, 1000, 750}},
        {"first start, small",
         {wa800, {640, 480}, {}, {}, {}, {}, true, false, 1000, 750},
         {0, 0, 800, 600}},
        {"stored, cut to the work area",
         {wa1024, {640, 480}, 900, 1200, {}, {}, true, false, 1000, 750},
         {0, 0, 1024, 768}},
        {"stored, centred",
         {wa1280, {640, 480}, 501, 701, {}, {}, true, false, 1000, 750},
         {289, 261, 701, 501}},
        {"no default: designed size",
         {wa1280, {640, 480}, {}, {}, {}, {}, true, false, 0, 0},
         {320, 272, 640, 480}},
        {"size not saved",
         {wa1280, {640, 480}, 900, 1200, {}, {}, false, false, 1000, 750},
         {320, 272, 640, 480}},
        {"position: negative becomes 0",
         {wa1280, {640, 480}, 400, 500, -20, -5, true, true, 0, 0},
         {0, 0, 500, 400}},
        {"position: past the edge moves back",
         {wa1280, {640, 480}, 400, 500, 900, 1000, true, true, 0, 0},
         {780, 624, 500, 400}},
        {"position: kept",
         {wa1280, {640, 480}, 400, 500, 100, 200, true, true, 0, 0},
         {200, 100, 500, 400}},
        {"position: absent top centres",
         {wa1280, {640, 480}, 400, 500, {}, 200, true, true, 0, 0},
         {200, 312, 500, 400}},
        {"panel at the top",
         {panel, {640, 480}, {}, {}, {}, {}, true, false, 1000, 750},
         {140, 152, 1000, 750}},
        {"primary screen on the right",
         {right, {640, 480}, {}, {}, {}, {}, true, false, 1000, 750},
         {2060, 137, 1000, 750}},
        {"designed larger than the screen",
         {wa800, {1000, 900}, {}, {}, {}, {}, false, false, 0, 0},
         {0, 0, 1000, 900}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(computeWndGeometry(c.in), c.expected) << c.what;
}

// Numbers without a meaning, such as 7 or -3, load as a normal window. In the other direction a
// minimized window is stored as 0 unless the second argument allows it, and the minimized flag
// outweighs the maximized one: both together give 0, not 2.
TEST(WndGeometry, StoredState) {
    EXPECT_EQ(wndStateFromStored(0), Qt::WindowNoState);
    EXPECT_EQ(wndStateFromStored(1), Qt::WindowMinimized);
    EXPECT_EQ(wndStateFromStored(2), Qt::WindowMaximized);
    EXPECT_EQ(wndStateFromStored(7), Qt::WindowNoState);
    EXPECT_EQ(wndStateFromStored(-3), Qt::WindowNoState);
    EXPECT_EQ(wndStateToStored(Qt::WindowNoState, false), 0);
    EXPECT_EQ(wndStateToStored(Qt::WindowMaximized, false), 2);
    EXPECT_EQ(wndStateToStored(Qt::WindowMinimized, false), 0);
    EXPECT_EQ(wndStateToStored(Qt::WindowMinimized, true), 1);
    EXPECT_EQ(wndStateToStored(Qt::WindowMinimized | Qt::WindowMaximized, false), 0);
}

class WndStateSaverTest : public ::testing::Test {
protected:
    void SetUp() override { ini = gmtest::makeTempDir("wndstate") + "/Settings.ini"; }
    // Makes a window with its own saver on the shared settings file. The member saver then points
    // to the newest one, so finish with one window before asking for the next. The pointer must
    // not be used once its window is gone.
    std::unique_ptr<TTestDlg> window() {
        auto w = std::make_unique<TTestDlg>();
        saver = new TWndStateSaver(w.get());
        saver->SetIniName(ini);
        return w;
    }
    // Opens the file anew for each key and so sees what was really written. "(none)" marks an
    // absent key.
    QString stored(const char* key) {
        TZvIni file(ini);
        return file.ReadString("WndStates", key, "(none)");
    }
    QString ini;
    TWndStateSaver* saver = nullptr;
};

TEST_F(WndStateSaverTest, SizeAndStateRoundTrip) {
    {
        auto w = window();
        EXPECT_EQ(saver->KeyPrefix(), "TTestDlg");
        saver->LoadWndState();
        w->resize(350, 250);
        ASSERT_TRUE(saver->SaveWndState());
        // Otherwise destroying the window would save once more, and the checks below could not
        // tell which save wrote the values.
        saver->SetAutoSave(false);
    }
    EXPECT_EQ(stored("TTestDlgWidth"), "350");
    EXPECT_EQ(stored("TTestDlgHeight"), "250");
    EXPECT_EQ(stored("TTestDlgState"), "0");
    // The position is not stored unless asked for.
    EXPECT_EQ(stored("TTestDlgTop"), "(none)");

    // The new window begins at 400 x 300, so 350 x 250 can come from the file alone.
    auto w = window();
    saver->LoadWndState();
    EXPECT_EQ(w->size(), QSize(350, 250));
    // Height before width again: 250, 350. With no stored position the window is centred in the
    // work area.
    const QRect expected =
        computeWndGeometry({workArea(), {350, 250}, 250, 350, {}, {}, true, false, 0, 0});
    EXPECT_EQ(w->pos(), expected.topLeft());
    EXPECT_TRUE(saver->WindowStateValid());
    EXPECT_EQ(saver->WindowState(), Qt::WindowNoState);
    saver->SetAutoSave(false);
}

TEST_F(WndStateSaverTest, MaximizedKeepsTheNormalSize) {
    {
        auto w = window();
        saver->SetAutoLoad(false); // the show below must not load the stored state
        w->resize(320, 240);
        // Puts 320 x 240 into the file while the window is normal; the save after maximizing must
        // change the state and leave the size.
        saver->SaveWndState();
        w->setWindowState(Qt::WindowMaximized);
        w->show(); // takes the work area's size, which must not be stored
        saver->SaveWndState();
        saver->SetAutoSave(false);
    }
    EXPECT_EQ(stored("TTestDlgState"), "2");
    EXPECT_EQ(stored("TTestDlgWidth"), "320");

    auto w = window();
    saver->LoadWndState();
    EXPECT_TRUE(saver->WindowStateValid());
    EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);
    // Leaving the maximized state shows that the normal size was loaded along with it.
    w->setWindowState(Qt::WindowNoState);
    EXPECT_EQ(w->size(), QSize(320, 240));
    saver->SetAutoSave(false);
}

TEST_F(WndStateSaverTest, MinimizedAndDefaultState) {
    {
        auto w = window();
        w->setWindowState(Qt::WindowMinimized);
        saver->SaveWndState();
        EXPECT_EQ(stored("TTestDlgState"), "0"); // stored as normal
        // The window is still minimized; just the option changes between the two saves.
        saver->SetStoreMinimized(true);
        saver->SaveWndState();
        EXPECT_EQ(stored("TTestDlgState"), "1");
        saver->SetAutoSave(false);
    }
    {
        auto w = window();
        saver->LoadWndState();
        EXPECT_TRUE(w->windowState() & Qt::WindowMinimized);
        saver->SetAutoSave(false);
    }
    // Without a stored state, a default state other than normal applies; with
    // AutoLoadStateProp off it waits for SetWindowStateProperty.
    TZvIni(ini).DeleteKey("WndStates", "TTestDlgState");
    auto w = window();
    saver->SetDefState(Qt::WindowMaximized);
    saver->SetAutoLoadStateProp(false);
    saver->LoadWndState();
    // The state is already known to the saver although the window has not taken it on yet.
    EXPECT_TRUE(saver->WindowStateValid());
    EXPECT_FALSE(w->windowState() & Qt::WindowMaximized);
    saver->SetWindowStateProperty();
    EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);
    saver->SetAutoSave(false);
}

TEST_F(WndStateSaverTest, AutomaticLoadAtShowAndSaveAtDestruction) {
    {
        // The inner scope ends the file object before the window reads the same file.
        TZvIni file(ini);
        file.WriteInteger("WndStates", "TTestDlgWidth", 333);
        file.WriteInteger("WndStates", "TTestDlgHeight", 222);
    }
    {
        auto w = window();
        EXPECT_EQ(w->size(), QSize(400, 300));
        // Nothing calls LoadWndState here: the first show does the loading, as the sizes before
        // and after it prove.
        w->show();
        EXPECT_EQ(w->size(), QSize(333, 222));
        w->resize(310, 210);
        // destroying the window writes its geometry under its own class name
    }
    EXPECT_EQ(stored("TTestDlgWidth"), "310");
    EXPECT_EQ(stored("TTestDlgHeight"), "210");
    // Inside QWidget's destructor the object already reports the class name QWidget, so a prefix
    // worked out that late would write to this key.
    EXPECT_EQ(stored("QWidgetWidth"), "(none)");
}

TEST_F(WndStateSaverTest, BadStoredValuesAndOptions) {
    {
        TZvIni file(ini);
        file.WriteString("WndStates", "TTestDlgWidth", "0");
        // Text that is not a number counts as absent too. No default height is set, so the
        // designed 300 remains, while the width takes the default 380.
        file.WriteString("WndStates", "TTestDlgHeight", "abc");
        file.WriteString("WndStates", "OtherNameWidth", "301");
        file.WriteString("WndStates", "OtherNameHeight", "201");
    }
    auto w = window();
    saver->SetDefWidth(380);
    saver->LoadWndState();
    EXPECT_EQ(w->size(), QSize(380, 300)); // a stored 0 counts as absent

    w->setObjectName("OtherName");
    // With this option the object name replaces the class name as key prefix, which lets two
    // windows of one class keep separate entries.
    saver->SetSaveInstance(true);
    saver->LoadWndState();
    EXPECT_EQ(w->size(), QSize(301, 201));

    // While disabled, even an explicit save writes nothing: the stored width stays 301 although
    // the window is now 390 wide.
    saver->SetEnabled(false);
    w->resize(390, 290);
    saver->SaveWndState();
    EXPECT_EQ(stored("OtherNameWidth"), "301");
    saver->SetAutoSave(false);
}

TEST_F(WndStateSaverTest, IniNameFromThePathList) {
    // Clears the settings first, so that the path list starts from its defaults.
    gmtest::resetSettings();
    TPBPathList paths;
    paths.SetSubDirDocSettings("Tavelin/Glyphmoor");
    paths.LoadFromReg("Software/Tavelin/Glyphmoor");
    auto w = window();
    // The file name comes from the path list and replaces the one window() had set.
    saver->LoadWndState(paths);
    EXPECT_EQ(saver->IniName(), gmtest::configHome() + "/Tavelin/Glyphmoor/Settings.ini");
    EXPECT_EQ(saver->IniFormat(), sifUnicode);
    saver->SetAutoSave(false);
}

#include "WndStateSaverTest.moc"
