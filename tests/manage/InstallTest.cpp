/*
 * Installs and uninstalls fonts as real files in the user's fonts folder, then compares the files
 * there, fc-list's view of them and what the host recorded. A test copies fixtures to disk, turns
 * them into rows of a TTestHost, and enters the code at one of two levels: acInstallExecute reads
 * host.selection and talks through message boxes, while InstallFonts and UnInstallFonts take the
 * items as an argument and return counts. The fonts folder and the reject file survive a test on
 * disk, so the fixture resets them before the next one. The message and failure hooks are global
 * too, and a Boxes object has to be alive in a test that sets them, since its destructor clears
 * them.
 */
#include "ManageTestSupport.h"

#include "common/TestEnv.h"
#include "fontfiles/FontRegistry.h"
#include "manage/FontInstall.h"
#include "manage/FontUnInstall.h"
#include "ui/FileOps.h"
#include "ui/Messages.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace mtest;

namespace {

QString fontsDir() {
    return gmtest::userFontsDir();
}
QString inFonts(const QString& name) {
    return fontsDir() + "/" + name;
}

// Records every box; confirmations are answered with `yes`.
struct Boxes {
    // The hook writes through `this`, so the object has to stay where it was built while boxes can
    // appear; a copy would not receive them.
    explicit Boxes(bool yes = true) {
        Msg::setHook([this, yes](Msg::Kind kind, const QString& text) {
            texts << text;
            kinds.push_back(kind);
            return yes;
        });
    }
    // Clears the answer and failure hooks as well, although the tests set those themselves. Answer
    // hooks capture locals of the test body by reference and must not be called once that body has
    // ended.
    ~Boxes() {
        Msg::setHook({});
        Msg::setAnswerHook({});
        FileOps::setFailureHook({});
    }
    // Both lists grow together in the hook, so texts[i] and kinds[i] describe the same box, in the
    // order shown.
    QStringList texts;
    std::vector<Msg::Kind> kinds;
};

class Install : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, and coming first it leaves the
        // fonts folder untouched when there is nothing to test with.
        if (!haveFixtures())
            GTEST_SKIP() << "fixture fonts not built";
        // A font file left over from an earlier test would bring up the replace question, and a
        // leftover reject entry would hide a font from fc-list.
        resetFontState();
        src = gmtest::makeTempDir("install-src");
    }
    QString src;
};

} // namespace

TEST_F(Install, TrueTypeOpenTypeAndType1WithCompanionsAreListedByFontconfig) {
    ASSERT_TRUE(copyFixture("GlyphmoorSans-Regular.ttf", src));
    ASSERT_TRUE(copyFixture("GlyphmoorSerif-Regular.otf", src));
    ASSERT_TRUE(copyFixture("GlyphmoorType1-Regular.pfm", src));
    ASSERT_TRUE(copyFixture("GlyphmoorType1-Regular.pfb", src));
    ASSERT_TRUE(writeFile(src + "/GlyphmoorType1-Regular.afm", "StartFontMetrics 2.0\n"));
    ASSERT_TRUE(writeFile(src + "/GlyphmoorSans-Regular.txt", "Lizenz"));
    // Another font of the same base name is no companion.
    ASSERT_TRUE(copyFixture("GlyphmoorSans-Bold.ttf", src, "GlyphmoorSans-Regular.otf"));

    TTestHost host;
    // Only three rows for seven files. The .pfb, .afm and .txt are deliberately not listed, so
    // finding them in the fonts folder later shows that the installation picked them up by base
    // name.
    host.addFolder(src, {"GlyphmoorSans-Regular.ttf", "GlyphmoorSerif-Regular.otf",
                         "GlyphmoorType1-Regular.pfm"});
    host.selection = host.rows;
    Boxes boxes;
    acInstallExecute(host);

    for (const char* name :
         {"GlyphmoorSans-Regular.ttf", "GlyphmoorSans-Regular.txt", "GlyphmoorSerif-Regular.otf",
          "GlyphmoorType1-Regular.pfm", "GlyphmoorType1-Regular.pfb", "GlyphmoorType1-Regular.afm"})
        EXPECT_TRUE(QFileInfo::exists(inFonts(name))) << name;
    EXPECT_FALSE(QFileInfo::exists(inFonts("GlyphmoorSans-Regular.otf")));

    const QStringList listed = fcListFiles();
    // The Type 1 font is looked up under its .pfb, the outline file, and not under the .pfm that
    // served as its row.
    EXPECT_TRUE(listed.contains(inFonts("GlyphmoorSans-Regular.ttf")));
    EXPECT_TRUE(listed.contains(inFonts("GlyphmoorSerif-Regular.otf")));
    EXPECT_TRUE(listed.contains(inFonts("GlyphmoorType1-Regular.pfb")));

    // Has to be an ASSERT, because the checks below index both entries.
    ASSERT_EQ(boxes.texts.size(), 2); // question, summary
    EXPECT_TRUE(boxes.texts[0].startsWith("3 Schriften installieren?\n\nHinweis: "));
    // On Linux a font that is not installed is seen by this program only.
    EXPECT_FALSE(boxes.texts[0].contains("in anderen Programmen genutzt werden"));
    EXPECT_TRUE(boxes.texts[0].endsWith(
        "kann nur Glyphmoor selbst anzeigen, drucken und exportieren, und das nur, "
        "solange es läuft. Damit andere Programme eine Schrift nutzen können, muss sie "
        "installiert sein."))
        << boxes.texts[0].toStdString();
    EXPECT_EQ(boxes.texts[1], "Von 3 ausgewählten Schriften wurden 3 installiert. Die "
                              "installierten Schriften werden nun eingelesen.");
    // New items for the copies, in the fonts folder item created for the run; an update scan.
    TFontDirItem* fontsItem = host.dirs.back().get();
    // The host started with the source folder alone, so the last entry being a fonts folder proves
    // that the run appended one. Its 3 items match the 3 fonts, not the 6 files copied: companions
    // get no item.
    EXPECT_TRUE(fontsItem->WinFontDir());
    EXPECT_EQ(fontsItem->Files().size(), 3u);
    EXPECT_EQ(host.fills, std::vector<bool>{true});
    // The copies draw at once (Type 1 as its pair).
    EXPECT_TRUE(host.loaded.contains(inFonts("GlyphmoorType1-Regular.pfm") + "|" +
                                     inFonts("GlyphmoorType1-Regular.pfb")));
    // The source rows keep their state.
    for (TFontFileItem* r : host.rows)
        EXPECT_FALSE(r->Installed());
}

TEST_F(Install, SpecialCharactersRoundTripThroughUninstallAndReinstall) {
    // Holds the five characters with a special meaning in XML. The reject file stores the path as
    // XML, so it has to be escaped on writing and restored on reading to match the real file name
    // again.
    const QString name = "A & B <c> \"d\" 'e'.ttf";
    ASSERT_TRUE(copyFixture("GlyphmoorSans-Bold.ttf", src, name));
    TTestHost host;
    host.addFolder(src, {name});
    TInstallResult r = InstallFonts(host, host.rows, {});
    ASSERT_EQ(r.installed, 1);
    EXPECT_TRUE(fcListFiles().contains(inFonts(name)));

    // Uninstall the copy with the default action: the file stays, fontconfig ignores it.
    TTestHost host2;
    // A new host with the copy as its row carries nothing over from the first; only the files on
    // disk link the three stages of this test.
    host2.addFolder(fontsDir(), {name});
    // addFolder loads the font but does not set this mark, so the test states it by hand.
    host2.rows[0]->SetInstalled(true);
    TUnInstallResult u = UnInstallFonts(host2, host2.rows, {});
    EXPECT_EQ(u.uninstalled, 1);
    EXPECT_TRUE(QFileInfo::exists(inFonts(name)));
    EXPECT_FALSE(fcListFiles().contains(inFonts(name)));
    QFile conf(FontRegistry::rejectConfFile());
    ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(conf.readAll());
    // The reader notices malformed XML only when it gets there, so the whole file has to be read
    // before hasError says anything. An error also makes atEnd true, which ends the loop.
    while (!xml.atEnd())
        xml.readNext();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_TRUE(FontRegistry::rejectedFonts().contains(inFonts(name)));

    // Installed again: accepted again.
    TTestHost host3;
    host3.addFolder(src, {name});
    // The file is still in the fonts folder from the first installation. It counts as installed
    // once more, and what changes is that its reject entry goes away.
    r = InstallFonts(host3, host3.rows, {});
    EXPECT_EQ(r.installed, 1);
    EXPECT_TRUE(fcListFiles().contains(inFonts(name)));
    EXPECT_FALSE(FontRegistry::rejectedFonts().contains(inFonts(name)));
}

TEST_F(Install, NoKeepsTheOldBytesAndStillRegisters) {
    // Bold's bytes under Regular's name: with identical contents the hash could not tell a kept
    // file from a replaced one.
    ASSERT_TRUE(copyFixture("GlyphmoorSans-Bold.ttf", fontsDir(), "GlyphmoorSans-Regular.ttf"));
    const QByteArray old = fileHash(inFonts("GlyphmoorSans-Regular.ttf"));
    ASSERT_TRUE(copyFixture("GlyphmoorSans-Regular.ttf", src));
    TTestHost host;
    host.addFolder(src, {"GlyphmoorSans-Regular.ttf"});
    host.selection = host.rows;
    Boxes boxes;
    QStringList asked;
    Msg::setAnswerHook([&](const QString& text, bool several) {
        asked << text;
        // One font with one file leaves nothing further for a blanket answer to cover, so the
        // question must not offer one.
        EXPECT_FALSE(several);
        return Msg::Answer::No;
    });
    acInstallExecute(host);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], "Installation von \"Glyphmoor Sans Regular\".\nEine Datei mit dem Namen "
                        "\"GlyphmoorSans-Regular.ttf\" befindet sich bereits im Schriftenordner. "
                        "Überschreiben?");
    EXPECT_EQ(fileHash(inFonts("GlyphmoorSans-Regular.ttf")), old);
    EXPECT_TRUE(fcListFiles().contains(inFonts("GlyphmoorSans-Regular.ttf")));
    // "No" refuses the overwriting, not the installation: the font already there is registered and
    // the row counts, giving 1 of 1.
    EXPECT_TRUE(boxes.texts.last().startsWith("Von 1 ausgewählten Schrift wurde 1 install"));
}

TEST_F(Install, YesToAllAnswersTheRest) {
    const QStringList names = {"GlyphmoorSans-Regular.ttf", "GlyphmoorSans-Bold.ttf",
                               "GlyphmoorSans-Italic.ttf"};
    for (const QString& n : names) {
        ASSERT_TRUE(copyFixture(n, src));
        // Three bytes that are no font stand in the way of every copy, so there are three
        // conflicts, and any file left unreplaced shows up in the hash comparison.
        ASSERT_TRUE(writeFile(inFonts(n), "alt"));
    }
    TTestHost host;
    host.addFolder(src, names);
    host.selection = host.rows;
    Boxes boxes;
    int asked = 0;
    Msg::setAnswerHook([&](const QString&, bool several) {
        ++asked;
        // True at the first question already, because further rows are still to come.
        EXPECT_TRUE(several);
        return Msg::Answer::YesToAll;
    });
    acInstallExecute(host);
    // Three conflicts and one question: the answer has to be remembered for the rest of the run.
    EXPECT_EQ(asked, 1);
    for (const QString& n : names)
        EXPECT_EQ(fileHash(inFonts(n)), fileHash(src + "/" + n)) << n.toStdString();
    EXPECT_TRUE(boxes.texts.last().startsWith("Von 3 ausgewählten Schriften wurden 3 install"));
}

// One Type 1 font is several files: the question offers "Ja, alle", and that one answer covers
// its .pfb and .afm too.
TEST_F(Install, YesToAllCoversTheCompanionsOfOneType1Font) {
    const QStringList names = {"GlyphmoorType1-Regular.pfm", "GlyphmoorType1-Regular.pfb"};
    for (const QString& n : names) {
        ASSERT_TRUE(copyFixture(n, src));
        ASSERT_TRUE(writeFile(inFonts(n), "alt"));
    }
    ASSERT_TRUE(writeFile(src + "/GlyphmoorType1-Regular.afm", "StartFontMetrics 2.0\n"));
    // Third conflict of the same font: .pfm, .pfb and .afm all exist in the fonts folder before
    // the run.
    ASSERT_TRUE(writeFile(inFonts("GlyphmoorType1-Regular.afm"), "alt"));
    TTestHost host;
    host.addFolder(src, {"GlyphmoorType1-Regular.pfm"});
    host.selection = host.rows;
    // With a single row, `several` can only be true on account of the companion files, which is
    // the point of this test.
    ASSERT_EQ(host.rows.size(), 1u);
    Boxes boxes;
    QStringList asked;
    Msg::setAnswerHook([&](const QString& text, bool several) {
        asked << text;
        EXPECT_TRUE(several) << "no \"Ja, alle\" for the companions";
        return Msg::Answer::YesToAll;
    });
    acInstallExecute(host);
    EXPECT_EQ(asked.size(), 1) << asked.join('|').toStdString();
    for (const QString& n : names + QStringList{"GlyphmoorType1-Regular.afm"})
        EXPECT_EQ(fileHash(inFonts(n)), fileHash(src + "/" + n)) << n.toStdString();
}

TEST_F(Install, InjectedCopyFailureCountsNothingAndAddsNoItem) {
    ASSERT_TRUE(copyFixture("GlyphmoorSans-Regular.ttf", src));
    TTestHost host;
    host.addFolder(src, {"GlyphmoorSans-Regular.ttf"});
    host.selection = host.rows;
    Boxes boxes;
    // Returning true makes the transfer fail, which exercises the error path without depending on
    // permissions or a full disk.
    FileOps::setFailureHook([](const FileOps::Transfer&) { return true; });
    acInstallExecute(host);
    EXPECT_FALSE(QFileInfo::exists(inFonts("GlyphmoorSans-Regular.ttf")));
    EXPECT_EQ(boxes.texts.last(),
              "Von 1 ausgewählten Schrift wurden 0 installiert.\nNicht installiert: Glyphmoor "
              "Sans Regular "
              "(\"GlyphmoorSans-Regular.ttf\" konnte nicht kopiert werden)");
    // The source folder holds one item, so an empty last folder is the fonts folder item made for
    // the run: it is added even if no copy succeeds, but receives no item for a failed one.
    EXPECT_TRUE(host.dirs.back()->Files().empty());
    // With nothing installed there is no update scan and no font to load for drawing.
    EXPECT_TRUE(host.fills.empty());
    EXPECT_TRUE(host.loaded.isEmpty());
}

TEST_F(Install, UnwritableFontsFolderGivesTheRightsMessage) {
    // Permission bits do not stop root from writing, so the copy would succeed and the expected
    // message would never come.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write every folder (checked as an ordinary user by the "
                        "command-line test)";
    ASSERT_TRUE(copyFixture("GlyphmoorSans-Regular.ttf", src));
    // Read and execute without write: the folder can be listed and entered, but no file can be
    // created in it.
    QFile::setPermissions(fontsDir(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    TTestHost host;
    host.addFolder(src, {"GlyphmoorSans-Regular.ttf"});
    host.selection = host.rows;
    Boxes boxes;
    acInstallExecute(host);
    // Restored before the first check, because a failing ASSERT leaves the test at once and would
    // hand a read-only folder to the tests that follow.
    QFile::setPermissions(fontsDir(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The rights message is the only box, so neither the confirmation nor a summary accompanies
    // it.
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.texts[0], FontsFolderRightsText(fontsDir()));
    EXPECT_TRUE(QDir(fontsDir()).isEmpty());
}

TEST_F(Install, EmptyAndAllInstalledSelectionsOnlyTell) {
    ASSERT_TRUE(copyFixture("GlyphmoorSans-Regular.ttf", src));
    TTestHost host;
    host.addFolder(src, {"GlyphmoorSans-Regular.ttf"});
    Boxes boxes;
    // host.selection is still empty here, which gives the Error box; the second call finds one row
    // that is already installed and gives the Information box.
    acInstallExecute(host);
    host.rows[0]->SetInstalled(true);
    host.selection = host.rows;
    acInstallExecute(host);
    EXPECT_EQ(boxes.texts,
              QStringList({"Bitte wählen Sie in der Liste \"Schriften\" mindestens eine Schrift, "
                           "die installiert werden soll.",
                           "Alle ausgewählten Schriften sind bereits installiert."}));
    EXPECT_EQ(boxes.kinds, (std::vector<Msg::Kind>{Msg::Kind::Error, Msg::Kind::Information}));
    EXPECT_TRUE(QDir(fontsDir()).isEmpty());
}

TEST_F(Install, FontInTheFontsFolderIsRegisteredInPlace) {
    ASSERT_TRUE(copyFixture("GlyphmoorSans-Regular.ttf", fontsDir()));
    TTestHost host;
    host.addFolder(fontsDir(), {"GlyphmoorSans-Regular.ttf"});
    // Without this the fc-list check at the end would pass even if InstallFonts did nothing, as
    // fontconfig finds a file in this folder by itself.
    ASSERT_TRUE(FontRegistry::deregisterFont(inFonts("GlyphmoorSans-Regular.ttf")));
    const TInstallResult r = InstallFonts(host, host.rows, {});
    EXPECT_EQ(r.installed, 1);
    EXPECT_TRUE(host.rows[0]->Installed());
    // The row that was passed in is updated itself, unlike an installation from elsewhere, where
    // the source row keeps its state and a new item stands for the copy.
    EXPECT_EQ(host.changed.size(), 1u);
    EXPECT_EQ(host.dirs[0]->Files().size(), 1u); // no second item
    EXPECT_TRUE(fcListFiles().contains(inFonts("GlyphmoorSans-Regular.ttf")));
}

TEST_F(Install, FontInASubFolderOfTheFontsFolderIsRegisteredWhereItLies) {
    const QString sub = fontsDir() + "/Sammlung";
    ASSERT_TRUE(copyFixture("GlyphmoorSans-Bold.ttf", sub));
    ASSERT_TRUE(FontRegistry::deregisterFont(sub + "/GlyphmoorSans-Bold.ttf"));
    // Confirms the starting point, so that the listing at the end can only come from InstallFonts.
    ASSERT_FALSE(fcListFiles().contains(sub + "/GlyphmoorSans-Bold.ttf"));
    TTestHost host;
    host.addFolder(sub, {"GlyphmoorSans-Bold.ttf"});
    const TInstallResult r = InstallFonts(host, host.rows, {});
    EXPECT_EQ(r.installed, 1);
    EXPECT_TRUE(host.rows[0]->Installed());
    EXPECT_FALSE(QFileInfo::exists(inFonts("GlyphmoorSans-Bold.ttf"))); // no copy beside it
    EXPECT_TRUE(fcListFiles().contains(sub + "/GlyphmoorSans-Bold.ttf"));
}

TEST_F(Install, SameFileNameTwiceGivesOneItem) {
    const QString src2 = gmtest::makeTempDir("install-src2");
    ASSERT_TRUE(copyFixture("GlyphmoorSans-Regular.ttf", src));
    // Another font under the same file name, so both rows aim at one path in the fonts folder.
    ASSERT_TRUE(copyFixture("GlyphmoorSans-Bold.ttf", src2, "GlyphmoorSans-Regular.ttf"));
    TTestHost host;
    host.addFolder(src, {"GlyphmoorSans-Regular.ttf"});
    host.addFolder(src2, {"GlyphmoorSans-Regular.ttf"});
    TInstallRun run; // no question: the existing file is kept
    const TInstallResult r = InstallFonts(host, host.rows, run);
    // One row copies its file; the other finds the name taken, keeps what is there and registers
    // it. Both count, but they share one path and therefore one item.
    EXPECT_EQ(r.installed, 2);
    TFontDirItem* fontsItem = host.dirs.back().get();
    ASSERT_TRUE(fontsItem->WinFontDir());
    EXPECT_EQ(fontsItem->Files().size(), 1u);
}

TEST_F(Install, ProgressCountsEveryRowFromTheLast) {
    QStringList names;
    for (int i = 0; i < 10; ++i) {
        names << QString("F%1.ttf").arg(i);
        // Ten rows make each step exactly 10 percent.
        ASSERT_TRUE(copyFixture("GlyphmoorSans-Regular.ttf", src, names.last()));
    }
    TTestHost host;
    host.addFolder(src, names);
    // The walk runs from row 9 down to row 0, so this row is reached at 30%. Progress is measured
    // over the whole list: counted over the selection alone, there would be a single report of
    // 100%.
    host.selection = {host.rows[7]}; // the third from the bottom
    InstallFonts(host, host.selection, {});
    EXPECT_EQ(host.progress,
              QStringList({" Fortschritt: 10%", " Fortschritt: 20%", " Fortschritt: 30%",
                           " Fortschritt: 40%", " Fortschritt: 50%", " Fortschritt: 60%",
                           " Fortschritt: 70%", " Fortschritt: 80%", " Fortschritt: 90%",
                           " Fortschritt: 100%"}));
    EXPECT_TRUE(QFileInfo::exists(inFonts("F7.ttf")));
    // The neighbouring row must stay out, which would reveal an index that is off by one in the
    // backward walk.
    EXPECT_FALSE(QFileInfo::exists(inFonts("F6.ttf")));
}

TEST_F(Install, CancelInTheReplaceQuestionEndsTheWalk) {
    const QStringList names = {"GlyphmoorSans-Regular.ttf", "GlyphmoorSans-Bold.ttf"};
    for (const QString& n : names) {
        ASSERT_TRUE(copyFixture(n, src));
        ASSERT_TRUE(writeFile(inFonts(n), "alt"));
    }
    TTestHost host;
    host.addFolder(src, names);
    host.selection = host.rows;
    Boxes boxes;
    int asked = 0;
    Msg::setAnswerHook([&](const QString&, bool) {
        // Both files are in conflict, so a walk that went on after Cancel would raise this to 2.
        ++asked;
        return Msg::Answer::Cancel;
    });
    acInstallExecute(host);
    EXPECT_EQ(asked, 1);
    // Nothing was replaced.
    for (const QString& n : names)
        EXPECT_EQ(fileHash(inFonts(n)),
                  QCryptographicHash::hash("alt", QCryptographicHash::Sha256));
    EXPECT_TRUE(boxes.texts.last().startsWith("Von 2 ausgewählten Schriften wurden 0 install"))
        << boxes.texts.last().toStdString();
    // Nothing was installed before the cancellation, so no update scan follows.
    EXPECT_TRUE(host.fills.empty());
}

TEST_F(Install, FacesOfOneCollectionInstallTheFileOnce) {
    ASSERT_TRUE(copyFixture("GlyphmoorDuo.ttc", src));
    TTestHost host;
    TFontDirItem* folder = host.addFolder(src, {"GlyphmoorDuo.ttc"});
    // The collection's second face, a row of its own with the same file.
    auto bold = std::make_unique<TFontFileItem>(QDir(src).filePath("GlyphmoorDuo.ttc"));
    // Has to be set before LoadFromFile, which reads the face this index selects; the name checked
    // below shows that it was the second one.
    bold->FFaceIndex = 1;
    ASSERT_EQ(bold->LoadFromFile(), 0);
    ASSERT_EQ(bold->FNiceName, QStringLiteral("Glyphmoor Duo Bold"));
    bold->SetFolder(folder);
    bold->SetListed(true);
    // The row list takes a plain pointer before the item moves into the folder, which owns it from
    // then on. Moving the unique_ptr leaves the item at its address, so the pointer stays valid.
    host.rows.push_back(bold.get());
    folder->Files().push_back(std::move(bold));
    Boxes boxes; // a question about replacing the file would be a second copy
    TInstallRun run;
    const TInstallResult r = InstallFonts(host, host.rows, run);
    EXPECT_EQ(r.selected, 2);
    // Two faces selected and two installed, but one file: the first face handled copies it, and
    // the second is recorded in otherFaces instead of copying again.
    EXPECT_EQ(r.installed, 2);
    EXPECT_TRUE(r.failed.empty());
    ASSERT_EQ(r.otherFaces.size(), 1u);
    EXPECT_EQ(r.installedFiles, QStringList{inFonts("GlyphmoorDuo.ttc")});
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("|").toStdString();
    EXPECT_TRUE(fcListFiles().contains(inFonts("GlyphmoorDuo.ttc")));
    const QString summary = InstallSummary(r);
    EXPECT_TRUE(summary.contains(QStringLiteral("1 der ausgewählten Schriften ist eine Schrift "
                                                "derselben Sammlungsdatei wie eine andere; jede "
                                                "Datei wurde einmal installiert.")))
        << summary.toStdString();
}

// A collection in the fonts folder, uninstalled with the default action (the file stays) and
// installed again in place, each time through one selected face: the face that was not
// selected follows at once (its mark and its row's icon), not only after the next scan.
TEST_F(Install, TheUnselectedFaceOfAFileFollowsUninstallAndInstallInPlace) {
    ASSERT_TRUE(copyFixture("GlyphmoorDuo.ttc", fontsDir()));
    TTestHost host;
    TFontDirItem* folder = host.addFolder(fontsDir(), {"GlyphmoorDuo.ttc"});
    TFontFileItem* regular = host.rows.at(0);
    TFontFileItem* bold = host.addFace(folder, "GlyphmoorDuo.ttc", 1);
    ASSERT_TRUE(bold);
    ASSERT_EQ(bold->FNiceName, QStringLiteral("Glyphmoor Duo Bold"));
    regular->SetInstalled(true);
    bold->SetInstalled(true);
    Boxes boxes;

    // Only the regular face is passed, but fontconfig rejects whole files, so the bold face in the
    // same .ttc goes with it.
    const TUnInstallResult u = UnInstallFonts(host, {regular}, {});
    EXPECT_EQ(u.uninstalled, 1);
    EXPECT_FALSE(fcListFiles().contains(inFonts("GlyphmoorDuo.ttc")));
    EXPECT_FALSE(regular->Installed());
    EXPECT_FALSE(bold->Installed());
    EXPECT_NE(std::find(host.changed.begin(), host.changed.end(), bold), host.changed.end());
    // The file stays in its folder, so both rows remain and merely change their state.
    EXPECT_TRUE(host.removed.empty());
    // Counted apart from `uninstalled`, which covers the selected face only: 1 and 1 for the two
    // faces of the file.
    EXPECT_EQ(u.uninstalledUnselected, 1);
    EXPECT_TRUE(UnInstallSummary(u, TUnInstallAction::NoAction, QString())
                    .endsWith("\nAuch 1 nicht ausgewählte Schrift der betroffenen Sammlungsdatei "
                              "wurde deinstalliert."))
        << UnInstallSummary(u, TUnInstallAction::NoAction, QString());

    // The uninstallation has already put the bold face in this list; without clearing it, the
    // check after the installation would find that old entry.
    host.changed.clear();
    const TInstallResult r = InstallFonts(host, {regular}, {});
    EXPECT_EQ(r.installed, 1);
    EXPECT_TRUE(r.failed.empty());
    EXPECT_TRUE(fcListFiles().contains(inFonts("GlyphmoorDuo.ttc")));
    EXPECT_TRUE(regular->Installed());
    EXPECT_TRUE(bold->Installed());
    EXPECT_NE(std::find(host.changed.begin(), host.changed.end(), bold), host.changed.end());
    EXPECT_TRUE(InstallSummary(r).endsWith("\nAuch 1 nicht ausgewählte Schrift der betroffenen "
                                           "Sammlungsdatei wurde installiert."))
        << InstallSummary(r);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("|").toStdString();
}
