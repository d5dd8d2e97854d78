/*
 * These tests run the uninstall on real font files and check the three places where it shows: the
 * files on disk, the rows and flags of the host, and the fonts that a separate fontconfig process
 * lists. Most call UnInstallFonts directly with a TUnInstallRun; two go through acUnInstallExecute
 * and operate its modal dialog from a timer. Questions are answered by message hooks, which are
 * global and have to be cleared after each test. The fixture starts every test from an emptied
 * font state, so tests must not rely on fonts left by one another.
 */
#include "ManageTestSupport.h"

#include "common/TestEnv.h"
#include "fontfiles/DefaultFaceFiles.h"
#include "fontfiles/FontRegistry.h"
#include "manage/FontInstall.h"
#include "manage/FontUnInstall.h"
#include "manage/UnInstallDlg.h"
#include "ui/FileOps.h"
#include "ui/Messages.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

using namespace mtest;

namespace {

// A font of the system, used only where it is installed; the test that needs it skips itself
// otherwise.
const QString kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

QString inFonts(const QString& name) {
    return gmtest::userFontsDir() + "/" + name;
}

// Records message texts and gives the same answer, yes or no, to all of them. The destructor also
// clears the answer hook, which tests set separately after creating this object. Those hooks
// capture local variables of the test, so they must not stay behind.
struct Boxes {
    explicit Boxes(bool yes = true) {
        Msg::setHook([this, yes](Msg::Kind, const QString& text) {
            texts << text;
            return yes;
        });
    }
    ~Boxes() {
        Msg::setHook({});
        Msg::setAnswerHook({});
    }
    QStringList texts;
};

// Gives each test its own source and target folder. A skip in SetUp also keeps the test body from
// running, so the tests can take the fixture fonts for granted.
class UnInstall : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveFixtures())
            GTEST_SKIP() << "fixture fonts not built";
        resetFontState();
        src = gmtest::makeTempDir("uninstall-src");
        target = gmtest::makeTempDir("uninstall-target");
    }
    QString src;
    QString target;
};

} // namespace

TEST_F(UnInstall, DefaultActionLeavesTheFileAndFontconfigIgnoresIt) {
    ASSERT_TRUE(copyFixture("GlyphmoorSans-Regular.ttf", gmtest::userFontsDir()));
    ASSERT_TRUE(copyFixture("GlyphmoorType1-Regular.pfm", gmtest::userFontsDir()));
    ASSERT_TRUE(copyFixture("GlyphmoorType1-Regular.pfb", gmtest::userFontsDir()));
    // The files were just copied, so the cache is refreshed before a separate process is asked.
    // The check after it matters: without it, the missing entry at the end would prove nothing.
    FontRegistry::refreshFontCache();
    ASSERT_TRUE(fcListFiles().contains(inFonts("GlyphmoorType1-Regular.pfb")));
    TTestHost host;
    // Only the .pfm becomes a row for the Type 1 font. Its .pfb is not named here, yet it must
    // disappear from the fontconfig list as well.
    host.addFolder(gmtest::userFontsDir(),
                   {"GlyphmoorSans-Regular.ttf", "GlyphmoorType1-Regular.pfm"});
    // The flag is set by hand, since the host reads the files without asking whether they are
    // installed; the test then sees it change to false.
    for (TFontFileItem* r : host.rows)
        r->SetInstalled(true);
    const TUnInstallResult r = UnInstallFonts(host, host.rows, {});
    EXPECT_EQ(r.uninstalled, 2);
    EXPECT_EQ(r.removed, 0);
    EXPECT_TRUE(QFileInfo::exists(inFonts("GlyphmoorSans-Regular.ttf")));
    const QStringList listed = fcListFiles();
    EXPECT_FALSE(listed.contains(inFonts("GlyphmoorSans-Regular.ttf")));
    EXPECT_FALSE(listed.contains(inFonts("GlyphmoorType1-Regular.pfb")));
    for (TFontFileItem* item : host.rows)
        EXPECT_FALSE(item->Installed());
    // With this action both rows stay in the list and are only reported as changed.
    EXPECT_EQ(host.changed.size(), 2u);
    EXPECT_TRUE(host.removed.empty());
    // Progress follows each finished font: 1 of 2 is 50%, 2 of 2 is 100%.
    EXPECT_EQ(host.progress, QStringList({"50%", "100%"}));
    EXPECT_EQ(UnInstallSummary(r, TUnInstallAction::NoAction, QString()),
              "Von 2 ausgewählten Schriften:\n\n2 deinstalliert\n");
}

TEST_F(UnInstall, TrashKeepsOtherFontsOfTheSameBaseNameAndEncodesThePath) {
    // Space, percent sign and umlaut all need encoding in the trash info file, while the trashed
    // file keeps its plain name.
    const QString name = "Probe 100% ü.ttf";
    ASSERT_TRUE(copyFixture("GlyphmoorSans-Regular.ttf", src, name));
    ASSERT_TRUE(writeFile(src + "/Probe 100% ü.afm", "StartFontMetrics 2.0\n"));
    // The .afm only accompanies the font and goes with it. The .otf shares the base name but is a
    // font in its own right, so it has to stay.
    ASSERT_TRUE(copyFixture("GlyphmoorSans-Bold.ttf", src, "Probe 100% ü.otf"));
    TTestHost host;
    host.addFolder(src, {name});
    TUnInstallRun run;
    run.action = TUnInstallAction::Delete;
    Boxes boxes;
    const TUnInstallResult r = UnInstallFonts(host, host.rows, run);
    EXPECT_EQ(r.removed, 1);
    // The item was never marked as installed, so it counts as removed but not as uninstalled.
    EXPECT_EQ(r.uninstalled, 0);
    EXPECT_EQ(host.removed.size(), 1u);
    EXPECT_TRUE(host.rows.empty());
    EXPECT_FALSE(QFileInfo::exists(src + "/" + name));
    EXPECT_FALSE(QFileInfo::exists(src + "/Probe 100% ü.afm"));
    EXPECT_TRUE(QFileInfo::exists(src + "/Probe 100% ü.otf"));
    const QString trash = gmtest::dataHome() + "/Trash";
    EXPECT_TRUE(QFileInfo::exists(trash + "/files/" + name));
    EXPECT_TRUE(QFileInfo::exists(trash + "/files/Probe 100% ü.afm"));
    QFile info(trash + "/info/" + name + ".trashinfo");
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(info.readAll());
    // Slashes are left out of the encoding, so the path keeps its structure; a space becomes %20
    // and the percent sign %25.
    const QString encoded = QString::fromUtf8(QUrl::toPercentEncoding(src + "/" + name, "/"));
    EXPECT_TRUE(text.contains("Path=" + encoded + "\n")) << text.toStdString();
    EXPECT_EQ(UnInstallSummary(r, run.action, QString()),
              "Von 1 ausgewählten Schrift:\n\n0 deinstalliert\n1 in den Papierkorb "
              "verschoben");
}

TEST_F(UnInstall, MoveOntoAnExistingNameAsksAndNoLeavesBothFiles) {
    ASSERT_TRUE(copyFixture("GlyphmoorSans-Regular.ttf", src));
    ASSERT_TRUE(writeFile(target + "/GlyphmoorSans-Regular.ttf", "alt"));
    // The hash is taken before the run, to show later that the refused move left the target file
    // untouched.
    const QByteArray old = fileHash(target + "/GlyphmoorSans-Regular.ttf");
    TTestHost host;
    host.addFolder(src, {"GlyphmoorSans-Regular.ttf"});
    TUnInstallRun run;
    run.action = TUnInstallAction::Move;
    run.moveDir = target;
    Boxes boxes;
    int asked = 0;
    Msg::setAnswerHook([&](const QString&, bool) {
        ++asked;
        return Msg::Answer::No;
    });
    const TUnInstallResult r = UnInstallFonts(host, host.rows, run);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(r.removed, 0);
    EXPECT_TRUE(QFileInfo::exists(src + "/GlyphmoorSans-Regular.ttf"));
    EXPECT_EQ(fileHash(target + "/GlyphmoorSans-Regular.ttf"), old);
    EXPECT_EQ(host.rows.size(), 1u);
    // A No is not dropped silently: the font is listed among the failed ones and its row stays.
    ASSERT_EQ(r.failed.size(), 1u);
}

TEST_F(UnInstall, MovedType1TakesItsFilesAlongAndLeavesTheList) {
    for (const char* f : {"GlyphmoorType1-Regular.pfm", "GlyphmoorType1-Regular.pfb"})
        ASSERT_TRUE(copyFixture(f, src));
    // One letter is no valid metrics data, so the file can only come along because of its name.
    ASSERT_TRUE(writeFile(src + "/GlyphmoorType1-Regular.afm", "x"));
    TTestHost host;
    host.addFolder(src, {"GlyphmoorType1-Regular.pfm"});
    TUnInstallRun run;
    run.action = TUnInstallAction::Move;
    run.moveDir = target; // without trailing "/"
    const TUnInstallResult r = UnInstallFonts(host, host.rows, run);
    EXPECT_EQ(r.removed, 1);
    for (const char* f : {"GlyphmoorType1-Regular.pfm", "GlyphmoorType1-Regular.pfb",
                          "GlyphmoorType1-Regular.afm"}) {
        EXPECT_TRUE(QFileInfo::exists(target + "/" + f)) << f;
        EXPECT_FALSE(QFileInfo::exists(src + "/" + f)) << f;
    }
    EXPECT_TRUE(host.rows.empty());
    // The target was given without a trailing slash, and the summary adds one.
    EXPECT_TRUE(
        UnInstallSummary(r, run.action, target).endsWith("1 verschoben nach " + target + "/"));
}

TEST_F(UnInstall, NoToTheSystemFontWarningLeavesThatFontAlone) {
    if (!QFileInfo::exists(kDejaVuSans))
        GTEST_SKIP() << "fonts-dejavu not installed";
    // fontconfig's "sans-serif" is DejaVu Sans here.
    const QString alias = gmtest::configHome() + "/fontconfig/conf.d/50-test-sans.conf";
    // The strong binding puts DejaVu Sans first for sans-serif, so the outcome does not depend on
    // how the machine is configured.
    ASSERT_TRUE(writeFile(alias,
                          "<?xml version=\"1.0\"?>\n<fontconfig><alias binding=\"strong\"><family>"
                          "sans-serif</family><prefer><family>DejaVu Sans</family>"
                          "</prefer></alias></fontconfig>\n"));
    // Deletes the alias when the test ends, including when a later assertion returns early;
    // otherwise the following tests would run with this preference too.
    struct Remove {
        QString file;
        ~Remove() { QFile::remove(file); }
    } removeAlias{alias};
    ASSERT_TRUE(copyFixture("GlyphmoorSans-Regular.ttf", gmtest::userFontsDir()));
    TTestHost host;
    host.addFolder("/usr/share/fonts/truetype/dejavu", {"DejaVuSans.ttf"});
    host.addFolder(gmtest::userFontsDir(), {"GlyphmoorSans-Regular.ttf"});
    for (TFontFileItem* r : host.rows)
        r->SetInstalled(true);
    QStringList asked;
    TUnInstallRun run;
    // Returning false means No for this one font; the text is kept so that the test can check its
    // wording.
    run.confirmSystemFont = [&](const TFontFileItem& item) {
        asked << SystemFontWarningText(item);
        return false;
    };
    const TUnInstallResult r = UnInstallFonts(host, host.rows, run);
    // Two fonts were passed but only one question is expected. On failure the files found for the
    // generic families are printed, which shows whether the alias took effect.
    ASSERT_EQ(asked.size(), 1) << DefaultFaceFiles::genericFamilyFiles().join(",").toStdString();
    EXPECT_TRUE(asked[0].startsWith("Die ausgewählte Schriftart \"DejaVu Sans"));
    // The No skips DejaVu Sans only; the run carries on with the second font.
    EXPECT_EQ(r.uninstalled, 1);
    EXPECT_TRUE(host.item("DejaVuSans.ttf")->Installed());
    EXPECT_FALSE(host.item("GlyphmoorSans-Regular.ttf")->Installed());
    EXPECT_TRUE(fcListFiles().contains(kDejaVuSans));
    EXPECT_FALSE(FontRegistry::rejectedFonts().contains(kDejaVuSans));
}

// A font in the user's own fonts folder is his copy: even under the name of a core system font
// it is no "Systemschriftart". The same name elsewhere is still asked about.
TEST_F(UnInstall, AFontOfTheUsersOwnFolderIsNoSystemFont) {
    ASSERT_TRUE(copyFixture("GlyphmoorSans-Regular.ttf", gmtest::userFontsDir()));
    ASSERT_TRUE(copyFixture("GlyphmoorSerif-Regular.otf", src));
    TTestHost host;
    host.addFolder(gmtest::userFontsDir(), {"GlyphmoorSans-Regular.ttf"});
    host.addFolder(src, {"GlyphmoorSerif-Regular.otf"});
    for (TFontFileItem* r : host.rows) {
        // Both rows get the same core font name, so the different treatment has to come from the
        // folders they lie in.
        r->FFontName = "Verdana";
        r->SystemFontDone = false;
        r->SetInstalled(true);
    }
    QStringList asked;
    TUnInstallRun run;
    run.confirmSystemFont = [&](const TFontFileItem& item) {
        asked << item.FFileName;
        return false;
    };
    UnInstallFonts(host, host.rows, run);
    // Only the copy outside the user's folder is asked about. The order of the rows plays no part,
    // as the user's own font comes first and is passed over.
    EXPECT_EQ(asked, QStringList{"GlyphmoorSerif-Regular.otf"});
    const TFontFileItem* own = host.item("GlyphmoorSans-Regular.ttf");
    EXPECT_TRUE(InUserFontsFolder(*own));
    EXPECT_FALSE(SystemFontWarningText(*own).contains("Systemschriftart"));
    EXPECT_TRUE(SystemFontWarningText(*host.item("GlyphmoorSerif-Regular.otf"))
                    .contains("Systemschriftart"));
}

TEST(UnInstallMoveTarget, FoldersThatFontconfigReadsAreRefused) {
    const QString fonts = gmtest::userFontsDir();
    const QString other = gmtest::makeTempDir("elsewhere");
    struct Case {
        QString folder;
        bool refused;
    };
    // An empty error text means the folder is accepted. The list covers the folder itself, a
    // trailing slash and subfolders of both roots. The last case has the fonts folder as a plain
    // text prefix but is a sibling, so comparing path strings without the separator would refuse
    // it wrongly.
    const Case cases[] = {{fonts, true},
                          {fonts + "/", true},
                          {fonts + "/Unterordner", true},
                          {"/usr/share/fonts/truetype", true},
                          {other, false},
                          {fonts + "-alt", false}};
    for (const Case& c : cases)
        EXPECT_EQ(!MoveTargetError(c.folder, {fonts, "/usr/share/fonts"}).isEmpty(), c.refused)
            << c.folder.toStdString();
}

// Moving one Type 1 font onto older copies of its files: the question offers "Ja, alle", and
// that one answer covers the companions too.
TEST_F(UnInstall, MovingOneType1FontAsksOnceForAllItsFiles) {
    const QStringList names = {"GlyphmoorType1-Regular.pfm", "GlyphmoorType1-Regular.pfb"};
    for (const QString& n : names) {
        ASSERT_TRUE(copyFixture(n, src));
        // Both names are taken in the target, so one font leads to two conflicts.
        ASSERT_TRUE(writeFile(target + "/" + n, "alt"));
    }
    TTestHost host;
    host.addFolder(src, {"GlyphmoorType1-Regular.pfm"});
    // acUnInstallExecute takes its fonts from the host's selection, not from an argument.
    host.selection = host.rows;
    // Hashed before the move, because the source file is gone when the comparison is made.
    const QByteArray pfb = fileHash(src + "/GlyphmoorType1-Regular.pfb");
    Boxes boxes;
    QStringList asked;
    Msg::setAnswerHook([&](const QString& text, bool several) {
        asked << text;
        // Only one font is selected, yet several must be true because its companion file may raise
        // a further conflict.
        EXPECT_TRUE(several);
        return Msg::Answer::YesToAll;
    });
    // Has to be queued before the call below, which does not return while the dialog is open. The
    // timer fires inside the dialog's own event loop, finds the visible dialog among the top-level
    // windows and presses its buttons.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TUnInstallDlg*>(w); d && d->isVisible()) {
                d->cbMove->click();
                d->cbMoveDir->setEditText(target);
                d->Button1->click();
            }
    });
    acUnInstallExecute(host);
    EXPECT_EQ(asked.size(), 1) << asked.join('|').toStdString();
    EXPECT_EQ(fileHash(target + "/GlyphmoorType1-Regular.pfb"), pfb);
    EXPECT_FALSE(QFileInfo::exists(src + "/GlyphmoorType1-Regular.pfm"));
}

TEST_F(UnInstall, CancelledDialogChangesNothing) {
    ASSERT_TRUE(copyFixture("GlyphmoorSans-Regular.ttf", src));
    TTestHost host;
    host.addFolder(src, {"GlyphmoorSans-Regular.ttf"});
    host.rows[0]->SetInstalled(true);
    host.selection = host.rows;
    Boxes boxes;
    QString question;
    // Queued ahead of the call for the same reason as above: the modal dialog blocks until Cancel
    // is pressed from its event loop.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TUnInstallDlg*>(w); d && d->isVisible()) {
                question = d->lInfo->text();
                d->btnCancel->click();
            }
    });
    acUnInstallExecute(host);
    EXPECT_EQ(question, "1 Schrift deinstallieren?");
    EXPECT_TRUE(boxes.texts.isEmpty());
    EXPECT_TRUE(host.rows[0]->Installed());
    // The font state was emptied in SetUp, so the file would exist only if the cancelled run had
    // written it.
    EXPECT_FALSE(QFileInfo::exists(FontRegistry::rejectConfFile()));
}

TEST_F(UnInstall, ProgressOverTenRowsWhileRowsLeave) {
    QStringList names;
    for (int i = 0; i < 10; ++i) {
        names << QString("R%1.ttf").arg(i);
        ASSERT_TRUE(copyFixture("GlyphmoorSans-Regular.ttf", src, names.last()));
    }
    TTestHost host;
    host.addFolder(src, names);
    host.selection = host.rows;
    TUnInstallRun run;
    run.action = TUnInstallAction::Delete;
    const TUnInstallResult r = UnInstallFonts(host, host.selection, run);
    EXPECT_EQ(r.removed, 10);
    // The percentage refers to the ten fonts at the start, not to the rows still present: after
    // three fonts it is 30%, although only seven rows are left.
    EXPECT_EQ(host.progress,
              QStringList({"10%", "20%", "30%", "40%", "50%", "60%", "70%", "80%", "90%", "100%"}));
    EXPECT_TRUE(host.rows.empty());
    EXPECT_TRUE(QDir(src).entryList(QDir::Files).isEmpty());
}

// The file of a collection goes to the trash or is moved through one of its faces: the rows of
// its faces that were not selected leave the list with it, selected or not, and the summary
// counts what was selected.
TEST_F(UnInstall, TheRowsOfAllFacesLeaveWithTheirFile) {
    for (const TUnInstallAction action : {TUnInstallAction::Delete, TUnInstallAction::Move}) {
        SCOPED_TRACE(int(action));
        const QString dir = gmtest::makeTempDir("uninstall-duo");
        ASSERT_TRUE(copyFixture("GlyphmoorDuo.ttc", dir));
        ASSERT_TRUE(copyFixture("GlyphmoorSans-Regular.ttf", dir));
        TTestHost host;
        TFontDirItem* folder =
            host.addFolder(dir, {"GlyphmoorDuo.ttc", "GlyphmoorSans-Regular.ttf"});
        TFontFileItem* regular = host.rows.at(0);
        TFontFileItem* other = host.rows.at(1);
        // The second row for the same file. Only this face is handed to the run, while the row
        // from addFolder stands for a face that was not selected.
        TFontFileItem* bold = host.addFace(folder, "GlyphmoorDuo.ttc", 1);
        ASSERT_TRUE(bold);
        TUnInstallRun run;
        run.action = action;
        run.moveDir = gmtest::makeTempDir("uninstall-duo-target");
        Boxes boxes;
        const TUnInstallResult r = UnInstallFonts(host, {bold}, run);
        // Two rows leave the list, but the count covers only what was selected.
        EXPECT_EQ(r.removed, 1);
        EXPECT_FALSE(QFileInfo::exists(dir + "/GlyphmoorDuo.ttc"));
        // The unrelated font in the same folder must survive, so the rows to drop are found by
        // file and not by folder.
        EXPECT_EQ(host.rows, std::vector<TFontFileItem*>{other});
        EXPECT_NE(std::find(host.removed.begin(), host.removed.end(), regular), host.removed.end());
        // The item is read after its row has gone, so the test depends on removal from the rows
        // not destroying it.
        EXPECT_FALSE(regular->Installed());
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("|").toStdString();
        const QString summary = UnInstallSummary(r, action, run.moveDir);
        // The expected text stops after the second count, because the wording that follows differs
        // between trash and move.
        EXPECT_TRUE(summary.startsWith("Von 1 ausgewählten Schrift:\n\n0 deinstalliert\n1 "))
            << summary;
        EXPECT_TRUE(summary.endsWith("\nAuch 1 nicht ausgewählte Schrift der betroffenen "
                                     "Sammlungsdatei wurde mit ihrer Datei aus der Liste "
                                     "entfernt."))
            << summary;
    }
}
