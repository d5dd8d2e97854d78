// The "Doppelte Schriften" window over real files: groups, the two choosing buttons, the keyboard,
// and "Deinstallieren..." through the uninstall dialog (trash preselected, nothing deleted
// without its "Ja").
#include "ManageTestSupport.h"

#include "catalogue/FontSets.h"
#include "common/TestEnv.h"
#include "manage/CopyFonts.h"
#include "manage/DuplicatesDlg.h"
#include "manage/UnInstallDlg.h"
#include "ui/Messages.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace mtest;

namespace {

QString dupFixture(const char* name) {
    return gmtest::fixturesDir() + "/duplicates/" + QLatin1String(name);
}

// Keeps the event loop running while the window compares, and gives up after 60 seconds. False
// means it is still comparing, so callers assert on the result before they read the tree.
bool waitCompared(const TDuplicatesDlg& dlg) {
    QElapsedTimer t;
    t.start();
    while (dlg.comparing() && t.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return !dlg.comparing();
}

// Records the messages and answers yes to each. The hook points to this object, so it is removed
// in the destructor. Tests create one just before the action whose messages they count.
struct Boxes {
    Boxes() {
        Msg::setHook([this](Msg::Kind, const QString& text) {
            texts << text;
            return true;
        });
    }
    ~Boxes() { Msg::setHook({}); }
    QStringList texts;
};

// Sets up one font in four folders: a and b hold the same bytes, c an old version, d the same
// version as CFF. The tests address the copies by their place in the compared group, so another
// file here shifts the indices they use.
class DuplicatesDlg : public ::testing::Test {
protected:
    void SetUp() override {
        // One file stands for the whole set of fixtures. A skip here keeps the test body from
        // running, but TearDown still runs.
        if (!QFileInfo::exists(dupFixture("dup-base.otf")))
            GTEST_SKIP() << "fixtures missing";
        resetFontState();
        root = gmtest::makeTempDir("dups-dlg");
        for (const char* d : {"a", "b", "c", "d"})
            QDir().mkpath(root + "/" + d);
        // All four copies get different names, so they can be told apart after landing together in
        // one destination or in the trash.
        ASSERT_TRUE(QFile::copy(dupFixture("dup-base.ttf"), root + "/a/Liberation-a.ttf"));
        ASSERT_TRUE(QFile::copy(dupFixture("dup-base.ttf"), root + "/b/Liberation-b.ttf"));
        ASSERT_TRUE(QFile::copy(dupFixture("dup-old.ttf"), root + "/c/Liberation-old.ttf"));
        ASSERT_TRUE(QFile::copy(dupFixture("dup-base.otf"), root + "/d/Liberation.otf"));
        host.addFolder(root + "/a", {"Liberation-a.ttf"});
        host.addFolder(root + "/b", {"Liberation-b.ttf"});
        host.addFolder(root + "/c", {"Liberation-old.ttf"});
        host.addFolder(root + "/d", {"Liberation.otf"});
    }
    // The uninstall dialog stores the action it was confirmed with (in the file of the host's
    // paths, which lies outside the folder resetSettings removes).
    void TearDown() override {
        QFile::remove(host.paths().IniName());
        gmtest::resetSettings();
    }
    QString root;
    TTestHost host;
};

} // namespace

TEST_F(DuplicatesDlg, GroupsCopiesAndChoosingButtons) {
    TDuplicatesDlg dlg(host);
    dlg.show();
    ASSERT_TRUE(waitCompared(dlg));
    EXPECT_EQ(dlg.objectName(), "DuplicatesDlg");
    EXPECT_EQ(dlg.windowTitle(), "Doppelte Schriften");
    ASSERT_EQ(dlg.tvGroups->topLevelItemCount(), 1);
    const QTreeWidgetItem* group = dlg.tvGroups->topLevelItem(0);
    EXPECT_EQ(group->text(TDuplicatesDlg::colName),
              QString::fromUtf8("Liberation Sans – 4 Kopien"));
    ASSERT_EQ(group->childCount(), 4);
    // The expected order within the group: the newest, its identical twin, the same version in
    // another format, then the older version. Index 0 is therefore the copy that "all but the
    // newest" keeps.
    struct Row {
        QString path, version, format, mark;
    } rows[] = {
        {root + "/a/Liberation-a.ttf", "Version 2.1.5", "TrueType", "neueste, gleiche Datei"},
        {root + "/b/Liberation-b.ttf", "Version 2.1.5", "TrueType", "gleiche Datei"},
        {root + "/d/Liberation.otf", "Version 2.1.5", "CFF", "anderes Format"},
        {root + "/c/Liberation-old.ttf", "Version 1.00", "TrueType", "andere Version"},
    };
    for (int i = 0; i < 4; ++i) {
        const QTreeWidgetItem* r = group->child(i);
        EXPECT_EQ(r->text(TDuplicatesDlg::colName), rows[i].path);
        EXPECT_EQ(r->text(TDuplicatesDlg::colVersion), rows[i].version);
        EXPECT_EQ(r->text(TDuplicatesDlg::colFormat), rows[i].format);
        EXPECT_EQ(r->text(TDuplicatesDlg::colInstalled), "Nein");
        EXPECT_EQ(r->text(TDuplicatesDlg::colUsed), "");
        EXPECT_EQ(r->text(TDuplicatesDlg::colMark), rows[i].mark);
    }
    // Nothing is checked yet, so there is nothing to uninstall.
    EXPECT_FALSE(dlg.btnUnInstall->isEnabled());

    dlg.btnAllButNewest->click();
    // Each pair is group index and copy index. Copy 0 is missing because it is the newest.
    EXPECT_EQ(dlg.checkedCopies(), (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {0, 3}}));
    EXPECT_TRUE(dlg.btnUnInstall->isEnabled());
    EXPECT_EQ(group->child(0)->checkState(0), Qt::Unchecked);

    // None of them installed: nothing to keep by, a note instead of a choice.
    Boxes boxes;
    dlg.btnAllButUsed->click();
    EXPECT_EQ(boxes.texts.size(), 1);
    // The three checks from the previous button must survive, as a refused choice changes nothing.
    EXPECT_EQ(dlg.checkedCopies().size(), 3u);

    // Sorting by version puts the old copy first inside its group; the newest stays marked.
    dlg.tvGroups->header()->sectionClicked(TDuplicatesDlg::colVersion);
    EXPECT_EQ(group->child(0)->text(TDuplicatesDlg::colVersion), "Version 1.00");
    dlg.tvGroups->header()->sectionClicked(TDuplicatesDlg::colVersion);
    EXPECT_EQ(group->child(3)->text(TDuplicatesDlg::colVersion), "Version 1.00");

    // Keyboard only: the tree takes the focus, Space checks the current copy.
    dlg.setChecked({});
    dlg.tvGroups->setFocus();
    dlg.tvGroups->setCurrentItem(group->child(0));
    QTest::keyClick(dlg.tvGroups, Qt::Key_Space);
    EXPECT_EQ(group->child(0)->checkState(0), Qt::Checked);
    EXPECT_TRUE(dlg.btnUnInstall->isEnabled());
}

TEST_F(DuplicatesDlg, UnInstallAsksWithTrashPreselectedAndOnlyYesDeletes) {
    TDuplicatesDlg dlg(host);
    dlg.show();
    ASSERT_TRUE(waitCompared(dlg));
    dlg.btnAllButNewest->click();

    // "Nein": nothing happens to any file.
    bool trashPreselected = false;
    // The handler writes to a local by reference. That works because the click below returns only
    // once the dialog is closed.
    managetest::answerNextDialog([&](QWidget* w) {
        auto* u = qobject_cast<TUnInstallDlg*>(w);
        ASSERT_TRUE(u);
        trashPreselected = u->cbDelete->isChecked();
        u->btnCancel->click();
    });
    dlg.btnUnInstall->click();
    // The flag starts as false, so this also fails if no uninstall dialog appeared.
    EXPECT_TRUE(trashPreselected);
    for (const char* f : {"/a/Liberation-a.ttf", "/b/Liberation-b.ttf", "/c/Liberation-old.ttf",
                          "/d/Liberation.otf"})
        EXPECT_TRUE(QFileInfo::exists(root + f)) << f;

    // "Ja": the three checked copies go to the trash, the newest stays; the window compares
    // anew and finds no group left.
    Boxes boxes;
    managetest::answerNextDialog([](QWidget* w) {
        auto* u = qobject_cast<TUnInstallDlg*>(w);
        ASSERT_TRUE(u);
        u->Button1->click();
    });
    // Nothing is checked again after the "Nein", so this click relies on the cancelled attempt
    // having left the three checks in place.
    dlg.btnUnInstall->click();
    // The removal starts a new comparison, and the tree and status text are final only after it.
    ASSERT_TRUE(waitCompared(dlg));
    EXPECT_TRUE(QFileInfo::exists(root + "/a/Liberation-a.ttf"));
    for (const char* f : {"/b/Liberation-b.ttf", "/c/Liberation-old.ttf", "/d/Liberation.otf"})
        EXPECT_FALSE(QFileInfo::exists(root + f)) << f;
    const QString trash = gmtest::dataHome() + "/Trash/files/";
    for (const char* f : {"Liberation-b.ttf", "Liberation-old.ttf", "Liberation.otf"})
        EXPECT_TRUE(QFileInfo::exists(trash + f)) << f;
    EXPECT_EQ(host.removed.size(), 3u);
    ASSERT_FALSE(boxes.texts.isEmpty());
    // Only the last message is examined, since it carries the summary and others may come before
    // it.
    EXPECT_TRUE(boxes.texts.last().contains("3 in den Papierkorb"))
        << boxes.texts.last().toStdString();
    // A single copy is left, and one copy alone makes no group.
    EXPECT_EQ(dlg.tvGroups->topLevelItemCount(), 0);
    EXPECT_EQ(dlg.lStatus->text(), "Keine Schrift ist mehrfach vorhanden.");
}

// "Kopieren..." copies the checked copies' files with the existing copy command.
TEST_F(DuplicatesDlg, CopyTakesTheCheckedCopies) {
    TDuplicatesDlg dlg(host);
    dlg.show();
    ASSERT_TRUE(waitCompared(dlg));
    const QString dest = gmtest::makeTempDir("dups-copy");
    // Takes the same pairs of group and copy index that checkedCopies() returns. Index 2, the CFF
    // file, is left out and so must be missing from the destination.
    dlg.setChecked({{0, 1}, {0, 3}}); // the second identical copy and the old version
    managetest::answerNextDialog([dest](QWidget* w) {
        auto* d = qobject_cast<TCopyFontsDlg*>(w);
        ASSERT_TRUE(d);
        d->cbDest->setEditText(dest);
        d->btnOK->click();
    });
    Boxes boxes;
    dlg.btnCopy->click();
    EXPECT_EQ(QDir(dest).entryList(QDir::Files, QDir::Name),
              QStringList({"Liberation-b.ttf", "Liberation-old.ttf"}));
    // Copying must leave all four originals where they are, the unchecked ones included.
    for (const char* f : {"/a/Liberation-a.ttf", "/b/Liberation-b.ttf", "/c/Liberation-old.ttf",
                          "/d/Liberation.otf"})
        EXPECT_TRUE(QFileInfo::exists(root + f)) << f;
}

// One copy installed: its row says "wird verwendet" when fc-match (its own process) names it,
// and "Alle außer der verwendeten" checks every other copy. A file name with control characters
// shows placeholders, not the characters.
TEST_F(DuplicatesDlg, UsedCopyAndControlCharactersInNames) {
    // The copy lies in the user's font folder so that fontconfig can find it, unlike the copies
    // under the temporary root.
    const QString installed = gmtest::userFontsDir() + "/dups-used";
    QDir().mkpath(installed);
    ASSERT_TRUE(QFile::copy(dupFixture("dup-base.ttf"), installed + "/LiberationSans.ttf"));
    // Removes the folder when the test ends, also when a failed ASSERT returns early. Otherwise
    // the font would stay visible to fontconfig in later tests.
    struct TRemove {
        QString dir;
        ~TRemove() { QDir(dir).removeRecursively(); }
    } remove{installed};
    // The installed state is set by hand here, and it is what the "Ja" column shows further down.
    host.addFolder(installed, {"LiberationSans.ttf"})->Files().front()->SetInstalled(true);
    // An escape character and a newline are legal in a Unix file name. The tree has to show
    // neither of them as they are.
    const QString evilName = QString::fromUtf8("Böse\x1b[2J\nName.ttf");
    ASSERT_TRUE(QFile::copy(dupFixture("dup-base.ttf"), root + "/a/" + evilName));
    host.addFolder(root + "/a", {evilName});

    // Asks fc-match first, as a precondition. If another Liberation Sans on the system wins, the
    // test stops here and does not blame the window for it.
    QProcess fc;
    fc.start("fc-match", {"--format", "%{file}", "Liberation Sans:style=Regular"});
    fc.waitForFinished(60000);
    // Both sides are made canonical, so a symbolic link in the path does not make equal files look
    // different.
    const QString chosen =
        QFileInfo(QString::fromUtf8(fc.readAllStandardOutput())).canonicalFilePath();
    ASSERT_EQ(chosen.toStdString(),
              QFileInfo(installed + "/LiberationSans.ttf").canonicalFilePath().toStdString());

    TDuplicatesDlg dlg(host);
    dlg.show();
    ASSERT_TRUE(waitCompared(dlg));
    ASSERT_EQ(dlg.tvGroups->topLevelItemCount(), 1);
    const QTreeWidgetItem* group = dlg.tvGroups->topLevelItem(0);
    // The four copies of the fixture, the installed one and the one with the odd name.
    ASSERT_EQ(group->childCount(), 6);
    int usedRow = -1;
    for (int i = 0; i < group->childCount(); ++i) {
        const QTreeWidgetItem* r = group->child(i);
        EXPECT_FALSE(r->text(TDuplicatesDlg::colName).contains(QChar(0x1b)));
        EXPECT_FALSE(r->text(TDuplicatesDlg::colName).contains(QChar('\n')));
        if (r->text(TDuplicatesDlg::colUsed) == "wird verwendet") {
            // Still -1 at the first hit, so a second row marked as used makes this fail.
            EXPECT_EQ(usedRow, -1);
            usedRow = i;
        }
    }
    ASSERT_GE(usedRow, 0);
    EXPECT_EQ(group->child(usedRow)->text(TDuplicatesDlg::colName),
              installed + "/LiberationSans.ttf");
    EXPECT_EQ(group->child(usedRow)->text(TDuplicatesDlg::colInstalled), "Ja");
    dlg.btnAllButUsed->click();
    const auto checked = dlg.checkedCopies();
    // Six copies less the used one.
    EXPECT_EQ(checked.size(), 5u);
    for (int i = 0; i < group->childCount(); ++i)
        EXPECT_EQ(group->child(i)->checkState(0) == Qt::Checked, i != usedRow) << i;
}

// "In Sammlung...": the checked copies (file and face) go into the set named in the question; a
// second time nothing is added twice.
TEST_F(DuplicatesDlg, CheckedCopiesGoIntoAFontSet) {
    // Starts without a stored file, since an older set of the same name would change the counts
    // and messages.
    QFile::remove(TFontSetList::defaultFile());
    TDuplicatesDlg dlg(host);
    dlg.show();
    ASSERT_TRUE(waitCompared(dlg));
    dlg.btnAllButNewest->click();
    // Both rounds give the same name with the same copies checked. Round 0 adds three entries,
    // round 1 must find them all present.
    for (int round = 0; round < 2; ++round) {
        managetest::answerNextDialog([](QWidget* w) {
            auto* input = qobject_cast<QInputDialog*>(w);
            ASSERT_TRUE(input);
            input->setTextValue("Alte Kopien");
            input->accept();
        });
        // A fresh recorder for each round, so that exactly one message is expected both times.
        Boxes boxes;
        dlg.btnAddToSet->click();
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_EQ(boxes.texts[0], round == 0
                                      ? "3 Schriften in die Sammlung \"Alte Kopien\" aufgenommen."
                                      : "Die gewählten Schriften sind schon in der Sammlung "
                                        "\"Alte Kopien\".");
    }
    // Reads the sets back from disk, which shows that they were saved and not just changed in
    // memory.
    TFontSetList sets;
    ASSERT_TRUE(sets.load(TFontSetList::defaultFile()));
    const TFontSet* set = sets.find("Alte Kopien");
    ASSERT_TRUE(set);
    // Still three after two rounds. Six would mean that the second round had added them again.
    ASSERT_EQ(set->entries.size(), 3u);
    for (const char* f : {"/b/Liberation-b.ttf", "/d/Liberation.otf", "/c/Liberation-old.ttf"})
        EXPECT_TRUE(set->contains(root + f, 0)) << f;
    QFile::remove(TFontSetList::defaultFile());
}

// Screenshots of the window for looking at it (GM_SCREENSHOT_DIR set): 800x600 and large.
TEST_F(DuplicatesDlg, Screenshots) {
    const QString out = qEnvironmentVariable("GM_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "GM_SCREENSHOT_DIR not set";
    // One copy installed, so fontconfig has one to name.
    const QString installed = gmtest::userFontsDir() + "/dups-shot";
    QDir().mkpath(installed);
    ASSERT_TRUE(QFile::copy(dupFixture("dup-base.ttf"), installed + "/LiberationSans.ttf"));
    host.addFolder(installed, {"LiberationSans.ttf"})->Files().front()->SetInstalled(true);
    TDuplicatesDlg dlg(host);
    dlg.show();
    ASSERT_TRUE(waitCompared(dlg));
    dlg.btnAllButNewest->click();
    dlg.tvGroups->setCurrentItem(dlg.tvGroups->topLevelItem(0)->child(2));
    for (const QSize size : {QSize(800, 600), QSize(1600, 1000)}) {
        dlg.resize(size);
        // Gives the resized window time to lay out and repaint before it is grabbed.
        QTest::qWait(300);
        const QString name =
            QString("%1/duplicates-%2x%3.png").arg(out).arg(size.width()).arg(size.height());
        EXPECT_TRUE(dlg.grab().save(name)) << name.toStdString();
    }
    QDir(installed).removeRecursively();
}

// "Vergleich abbrechen" while two large files are being read: no half-compared groups are shown.
TEST_F(DuplicatesDlg, CancelShowsNoHalfComparedGroups) {
    // The folder and its items are put together by hand, because these files are only zeros and
    // hold no font to read names from. Equal names and sizes make them candidates for the
    // comparison.
    auto folder = std::make_unique<TFontDirItem>();
    folder->SetDirectory(root + "/big");
    QDir().mkpath(root + "/big");
    for (const char* name : {"Big-1.ttf", "Big-2.ttf"}) {
        const QString path = root + "/big/" + name;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 400 << 20 is 419,430,400 bytes for each file, enough to keep the comparison busy until
        // the cancel click.
        ASSERT_TRUE(f.resize(qint64(400) << 20)); // sparse: takes no room on the disk
        f.close();
        auto item = std::make_unique<TFontFileItem>(path);
        item->FPSname = "Big";
        item->FFontName = "Big";
        item->FFileSize = qint64(400) << 20;
        item->SetFolder(folder.get());
        // The plain pointer is taken before the item moves into the folder, since the unique_ptr
        // is empty afterwards. The item itself stays at its address, so the row remains valid
        // while the host keeps the folder.
        host.rows.push_back(item.get());
        folder->Files().push_back(std::move(item));
    }
    host.dirs.push_back(std::move(folder));
    TDuplicatesDlg dlg(host);
    dlg.show();
    // Cancelling proves something only while the work is still going on, so this is checked first.
    ASSERT_TRUE(dlg.comparing());
    dlg.btnCancelCompare->click();
    // The click only asks for the stop. The status text and the tree are read after the comparison
    // has really ended.
    ASSERT_TRUE(waitCompared(dlg));
    EXPECT_EQ(dlg.lStatus->text(), "Der Vergleich wurde abgebrochen.");
    // The host also lists the four small copies from SetUp, which would form a complete group.
    // After a cancel even that one is not shown.
    EXPECT_EQ(dlg.tvGroups->topLevelItemCount(), 0);
    EXPECT_FALSE(dlg.btnAllButNewest->isEnabled());
    EXPECT_FALSE(dlg.btnUnInstall->isEnabled());
}
