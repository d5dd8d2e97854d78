// The program's own FcFontMatch (platform/FontMatch.h) draws exactly what fontconfig's would:
// the selection benchmark's pass (bench/selection.cpp: the main window with its temporary fonts
// loaded, random rows selected on every tab) runs in two processes, once as the program runs
// and once with GLYPHMOOR_FONTMATCH=0, and every drawn window must be the same to the pixel.
#include "app/MainDlg.h"
#include "catalogue/FontListModel.h"
#include "catalogueui/FontListPanel.h"
#include "common/TestEnv.h"
#include "platform/FontMatch.h"
#include "settings/ZvIni.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QItemSelectionModel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTabWidget>
#include <QTreeView>

#include <gtest/gtest.h>

#include <random>

namespace {

// The test binary starts itself twice as a child that runs only FontMatchPixelsChild, and the
// parent compares what the two children leave behind. These two environment variables carry the
// output folder and the font folder to the child. The child saves one picture per selection and a
// counts.txt into the output folder, and the parent reads them after the child has ended. The
// comparison holds only while both children see the same fonts, settings, window size and random
// picks.
constexpr char kOutVar[] = "GM_FONTMATCH_PIXELS_OUT";
constexpr char kFontsVar[] = "GM_FONTMATCH_PIXELS_FONTS";
// Shared by both sides: the child draws this many pictures per tab, and the parent expects 7 * 4 =
// 28 files. A further tab in the window needs the 7 changed as well.
constexpr int kChangesPerTab = 4;

// Fixture fonts and fonts of Debian's font packages: TrueType, OpenType CFF, a collection (its
// second face is fontconfig's to answer), Type 1 and a variable font.
QString makeFontFolder() {
    const QString dir = gmtest::makeTempDir(QStringLiteral("fontmatch-pixels"));
    const QString fixtures = gmtest::fixturesDir() + QLatin1Char('/');
    const QStringList files = {
        fixtures + "GlyphmoorSans-Regular.ttf",
        fixtures + "GlyphmoorSans-Bold.ttf",
        fixtures + "GlyphmoorSans-Italic.ttf",
        fixtures + "GlyphmoorSerif-Regular.otf",
        fixtures + "GlyphmoorDuo.ttc",
        fixtures + "GlyphmoorType1-Regular.pfb",
        fixtures + "GlyphmoorType1-Regular.pfm",
        "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
        "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
        "/usr/share/fonts/opentype/ebgaramond/EBGaramond12-Regular.otf",
        "/usr/share/fonts/truetype/firacode/FiraCode-Regular.ttf",
        "/usr/share/fonts/truetype/inter-vf/Inter-italic.var.ttf",
    };
    // Fonts missing on this machine are left out silently. Both runs get the same folder, so they
    // still match, and the child insists on more than five rows.
    for (const QString& f : files)
        if (QFileInfo::exists(f))
            QFile::copy(f, dir + QLatin1Char('/') + QFileInfo(f).fileName());
    return dir;
}

void processEventsFor(int ms) {
    QElapsedTimer t;
    t.start();
    // Keeps events flowing for at least ms milliseconds; the 5 limits a single round, so that the
    // clock is looked at often.
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// An exit code of -1 stands for a run that crashed or did not finish.
struct TChildRun {
    int exitCode = -1;
    QString output;
};

TChildRun runPass(const QString& fonts, const QString& out, bool fontMatchOn) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kOutVar), out);
    env.insert(QLatin1String(kFontsVar), fonts);
    // The child inherits this process's environment, so a value set by the caller has to be
    // removed or it would reach the run that is meant to be without it.
    if (fontMatchOn)
        env.remove(QStringLiteral("GLYPHMOOR_FONTMATCH"));
    else
        env.insert(QStringLiteral("GLYPHMOOR_FONTMATCH"), QStringLiteral("0"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The filter names only the child's test, so the child does not start the parent test again.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=FontMatchPixelsChild.*")});
    TChildRun run;
    // A child that could not be started also ends up here. After kill() the second wait lets the
    // process end before the QProcess object is destroyed.
    if (!child.waitForFinished(300000)) {
        child.kill();
        child.waitForFinished();
        run.output = QStringLiteral("time-out");
        return run;
    }
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    run.output = QString::fromLocal8Bit(child.readAll());
    return run;
}

// "indexed forwarded", written by the child after its pass.
std::pair<quint64, quint64> readCounts(const QString& out) {
    // A missing file or one without exactly two parts counts as 0 and 0, which then fails the
    // parent's check that the index answered something. "12 34" gives 12 indexed and 34 forwarded.
    QFile f(out + QStringLiteral("/counts.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return {0, 0};
    const QList<QByteArray> parts = f.readAll().trimmed().split(' ');
    return parts.size() == 2 ? std::pair{parts[0].toULongLong(), parts[1].toULongLong()}
                             : std::pair<quint64, quint64>{0, 0};
}

TEST(FontMatchPixels, SelectionPassDrawsTheSameWithAndWithoutTheIndex) {
    if (!QFileInfo::exists(gmtest::fixturesDir() + "/GlyphmoorSans-Regular.ttf"))
        GTEST_SKIP() << "fixture fonts not built";
    const QString fonts = makeFontFolder();
    const QString on = gmtest::makeTempDir(QStringLiteral("fontmatch-on"));
    const QString off = gmtest::makeTempDir(QStringLiteral("fontmatch-off"));
    const TChildRun runOn = runPass(fonts, on, true);
    ASSERT_EQ(runOn.exitCode, 0) << qPrintable(runOn.output);
    const TChildRun runOff = runPass(fonts, off, false);
    ASSERT_EQ(runOff.exitCode, 0) << qPrintable(runOff.output);

    const auto [onIndexed, onForwarded] = readCounts(on);
    const auto [offIndexed, offForwarded] = readCounts(off);
    // Equal pictures prove nothing if both runs took the same way, so the counts must first show
    // that they differed.
    EXPECT_GT(onIndexed, 0u) << "the index answered Qt's engine set-ups";
    EXPECT_EQ(offIndexed, 0u) << "GLYPHMOOR_FONTMATCH=0 leaves every call to fontconfig";
    EXPECT_GT(offForwarded, onForwarded);

    const QStringList shots =
        QDir(on).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    EXPECT_EQ(shots.size(), 7 * kChangesPerTab) << "every tab of the window drawn";
    // The same names in the same order are needed because the loop below pairs the pictures by
    // file name.
    EXPECT_EQ(QDir(off).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name), shots);
    for (const QString& shot : shots) {
        const QImage a(on + QLatin1Char('/') + shot);
        const QImage b(off + QLatin1Char('/') + shot);
        // Two images that failed to load would compare as equal, so an unreadable one has to stop
        // the test here.
        ASSERT_FALSE(a.isNull()) << qPrintable(shot);
        EXPECT_EQ(a.size(), b.size()) << qPrintable(shot);
        EXPECT_TRUE(a == b) << qPrintable(shot) << " differs";
    }
}

// The pass itself, in the child process the test above starts.
TEST(FontMatchPixelsChild, DrawSelectionPass) {
    const QString out = qEnvironmentVariable(kOutVar);
    const QString fonts = qEnvironmentVariable(kFontsVar);
    // In a normal run of all tests the variables are not set, and this test skips itself.
    if (out.isEmpty() || fonts.isEmpty())
        GTEST_SKIP() << "runs inside FontMatchPixels";
    // Runs in both children, so it must hold with GLYPHMOOR_FONTMATCH=0 too.
    ASSERT_TRUE(FontMatch::active());
    QApplication::setCursorFlashTime(0); // a text cursor that does not blink draws the same

    gmtest::resetSettings();
    const QString ini = gmtest::configHome() + "/Tavelin/Glyphmoor/Settings.ini";
    QDir().mkpath(QFileInfo(ini).path());
    {
        // The block ends the settings object before the main window is created, so the file is
        // complete when the window starts.
        TZvIni s(ini);
        s.WriteInteger("FontDirs", "Count", 1);
        s.WriteString("FontDirs0", "Directory", fonts);
        s.WriteBool("FontDirs0", "Active", true);
        s.WriteBool("FontDirs0", "SubDirs", false);
        ASSERT_TRUE(s.Save());
    }
    TMainDlg win;
    win.SetTitle();
    win.resize(1000, 700);
    win.show();
    TFontListPanel& panel = win.fontList();
    panel.FillFontList(false);
    QElapsedTimer t;
    t.start();
    // Waits for the pending loads as well as the scan: a picture taken before a font is loaded
    // would depend on timing. The limit of 60 seconds shows up in the two checks below.
    while ((panel.isScanning() || panel.pendingLoads() > 0) && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_FALSE(panel.isScanning());
    ASSERT_EQ(panel.pendingLoads(), 0);
    // Also protects the distribution below, whose range 0 to rowCount() - 1 would be invalid for
    // an empty list.
    ASSERT_GT(panel.rowCount(), 5);

    QTabWidget* tabs = win.pages();
    QTreeView* list = panel.lvFonts();
    // The fixed seed gives the same rows only if both runs list the same number of rows in the
    // same order.
    std::mt19937 rng(20261218u); // the same picks in both processes
    std::uniform_int_distribution<int> pick(0, panel.rowCount() - 1);
    for (int page = 0; page < tabs->count(); ++page) {
        tabs->setCurrentIndex(page);
        processEventsFor(30);
        for (int i = 0; i < kChangesPerTab; ++i) {
            const QModelIndex idx = panel.model()->index(pick(rng), 0);
            list->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
            // A new selection can post further events while it is handled, so they are delivered
            // in several rounds before the window is grabbed.
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            // The second change on the third tab becomes tab2-change1.png, as both numbers start
            // at 0.
            const QString name = QStringLiteral("%1/tab%2-change%3.png").arg(out).arg(page).arg(i);
            ASSERT_TRUE(win.grab().toImage().save(name)) << qPrintable(name);
        }
    }
    // Read after the last picture, so that the counts cover the whole pass.
    const FontMatch::TCounts c = FontMatch::counts();
    QFile counts(out + QStringLiteral("/counts.txt"));
    ASSERT_TRUE(counts.open(QIODevice::WriteOnly));
    counts.write(QByteArray::number(c.indexed) + ' ' + QByteArray::number(c.forwarded) + '\n');
    win.close();
}

} // namespace
