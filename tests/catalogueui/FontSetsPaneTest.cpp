// The "Sammlungen" pane over a real panel: a set shows only its faces (and the selection
// commands act on them), Entf in a set removes from the set and never asks to uninstall, a gone
// file is named, a bad query leaves the list as it is with its message under the field.
#include "catalogueui/FontSetsPane.h"
#include "catalogue/FontListModel.h"
#include "catalogueui/FilterRow.h"
#include "catalogueui/FontListPanel.h"

#include "common/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The order matters: tests address these files by index. Entries 0 and 1 are the two files of
// "Kunde X", and entry 1 is the one the "mono" queries must find.
const char* const kDejaVu[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf",
};

// Four DejaVu files and one Latin-only fixture are read straight from disk and handed to the panel
// as rows, so no folder scan takes part. The fixture keeps the items and lends plain pointers to
// the panel's model.
class SetsPane : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* file : kDejaVu) {
            auto item = std::make_unique<TFontFileItem>(QString::fromLatin1(file));
            // Skipping leaves SetUp at once and the test body does not run, so a machine without
            // these system fonts reports a skip, not a failure. TearDown still runs and then finds
            // a panel without rows.
            if (!item->Read().ok())
                GTEST_SKIP() << "fonts-dejavu missing";
            item->FListed = true;
            // The plain pointer has to be taken before the move, which leaves `item` null. It
            // stays valid when the vector grows, because just the owning pointers move and the
            // item stays where it is.
            rows.push_back(item.get());
            items.push_back(std::move(item));
        }
        // Goes in last, so it is rows[4]. It comes from the test's own fixtures, so failing to
        // read it is an error and no reason to skip.
        auto latin =
            std::make_unique<TFontFileItem>(gmtest::fixturesDir() + "/GlyphmoorSans-Regular.ttf");
        ASSERT_TRUE(latin->Read().ok());
        latin->FListed = true;
        rows.push_back(latin.get());
        items.push_back(std::move(latin));

        // Two kinds of set: "Kunde X" lists files by path, the third of which does not exist, and
        // "Griechisch" holds a query in place of files.
        setsFile = gmtest::makeTempDir("sets-pane") + "/Sammlungen.json";
        QFile f(setsFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("{\"Sammlungen\":[{\"Name\":\"Kunde X\",\"Schriften\":["
                           "{\"Datei\":\"") +
                kDejaVu[0] + "\"},{\"Datei\":\"" + kDejaVu[1] +
                "\"},{\"Datei\":\"/weg/Verschwunden.ttf\"}]},"
                "{\"Name\":\"Griechisch\",\"Suche\":\"sprache:el\"}]}");
        // Closing flushes the text to disk; loadFontSets() opens the same path right after and
        // would otherwise find it short or empty.
        f.close();
        QString problem;
        ASSERT_TRUE(panel.loadFontSets(setsFile, &problem)) << problem.toStdString();
        panel.model()->appendItems(rows);
        // Comes last, when both the sets and the five rows are there, because the tests read the
        // counts in the pane's texts without another refresh.
        panel.setsPane()->refresh();
    }
    // The model holds plain pointers, so it is emptied while the items still exist.
    void TearDown() override { panel.model()->clear(); }

    // Model row numbers in ascending order, hidden rows left out. Expected lists therefore have to
    // be written in ascending order too.
    std::vector<int> visibleRows() const {
        std::vector<int> out;
        for (int r = 0; r < panel.rowCount(); ++r)
            if (panel.isRowVisible(r))
                out.push_back(r);
        return out;
    }
    // Looks a row up by its full path, so that expectations need no fixed row numbers. An unlisted
    // file gives -1, which visibleRows() cannot contain, so a comparison with it fails.
    int rowOfFile(const char* file) const {
        for (int r = 0; r < panel.rowCount(); ++r)
            if (panel.itemAt(r)->FFullFileName == QLatin1String(file))
                return r;
        return -1;
    }

    std::vector<std::unique_ptr<TFontFileItem>> items;
    // Same order as `items`, without owning them; rows[4] is the Latin-only fixture.
    std::vector<TFontFileItem*> rows;
    QString setsFile;
    // Declared last and so destroyed first, while the items its model was given are still alive.
    TFontListPanel panel;
};

TEST_F(SetsPane, RowsShowTheSetsWithCountsAndMissingFiles) {
    QListWidget* lv = panel.setsPane()->lvSets();
    // "Alle Schriften" comes before the two sets from the file. The assert stops the test here,
    // since item() returns null for a row that does not exist.
    ASSERT_EQ(lv->count(), 3);
    EXPECT_EQ(lv->item(0)->text(), "Alle Schriften (5)");
    // The count is that of the set's file entries, the missing one included: three entries, two of
    // them listed, one gone.
    EXPECT_EQ(lv->item(1)->text(), QString::fromUtf8("Kunde X (3) – 1 Datei fehlt"));
    EXPECT_TRUE(lv->item(1)->toolTip().contains("Datei fehlt: /weg/Verschwunden.ttf"));
    EXPECT_EQ(lv->item(2)->text(), "Griechisch (4)"); // DejaVu has Greek, the fixture not
}

TEST_F(SetsPane, ASetShowsOnlyItsFacesAndEntfRemovesFromTheSet) {
    QListWidget* lv = panel.setsPane()->lvSets();
    // Changing the current row is all it takes: the pane passes the choice on and the panel
    // switches its view.
    lv->setCurrentRow(1);
    EXPECT_EQ(panel.view(), TFontListPanel::TView::Set);
    const std::vector<int> shown = visibleRows();
    EXPECT_EQ(shown, (std::vector<int>{rowOfFile(kDejaVu[0]), rowOfFile(kDejaVu[1])}));
    // The first number stays the total of listed faces; just the number in brackets follows the
    // set.
    EXPECT_EQ(panel.fontCountText(), "5 Schriftarten (gefiltert: 2)");
    // The selection commands act on the set.
    panel.acSelAllExecute();
    EXPECT_EQ(panel.selectedCount(), 2);
    // With a query as well: both hold.
    panel.setFilterText("mono");
    // The set leaves files 0 and 1 and "mono" keeps file 1 of those. Clearing the text afterwards
    // brings back the set's two rows, not the whole list.
    EXPECT_EQ(visibleRows(), (std::vector<int>{rowOfFile(kDejaVu[1])}));
    panel.setFilterText("");

    int uninstallRequests = 0;
    // One counter serves both halves of the test: it must still be 0 after Entf in the set and
    // exactly 1 after Entf in "Alle Schriften".
    QObject::connect(&panel, &TFontListPanel::unInstallRequested, [&] { ++uninstallRequests; });
    panel.selectRows({rowOfFile(kDejaVu[0])});
    QTest::keyClick(panel.lvFonts(), Qt::Key_Delete);
    EXPECT_EQ(uninstallRequests, 0);
    // The removed face leaves the view at once, without the set being chosen again.
    EXPECT_EQ(visibleRows(), (std::vector<int>{rowOfFile(kDejaVu[1])}));
    EXPECT_TRUE(panel.lvFonts()->toolTip().contains("nicht deinstalliert"));
    // Saved at once; the file is untouched.
    TFontSetList back;
    ASSERT_TRUE(back.load(setsFile));
    EXPECT_FALSE(back.find("Kunde X")->contains(kDejaVu[0], 0));
    EXPECT_TRUE(QFile::exists(kDejaVu[0]));

    // "Alle Schriften": every row again; there Entf asks to uninstall.
    lv->setCurrentRow(0);
    EXPECT_EQ(panel.view(), TFontListPanel::TView::All);
    EXPECT_EQ(visibleRows().size(), 5u);
    panel.selectRows({0});
    QTest::keyClick(panel.lvFonts(), Qt::Key_Delete);
    EXPECT_EQ(uninstallRequests, 1);
}

TEST_F(SetsPane, SearchSetAndBadQueries) {
    QListWidget* lv = panel.setsPane()->lvSets();
    lv->setCurrentRow(2); // "Griechisch": sprache:el
    EXPECT_EQ(visibleRows().size(), 4u);
    // rowOf() finds the row from the item, so the check does not depend on where the fixture
    // stands in the list.
    EXPECT_FALSE(panel.isRowVisible(panel.rowOf(rows[4]))); // the Latin-only fixture
    // A chosen set and the typed query apply together, so the set has to be left first; otherwise
    // the five rows expected at the end could not come back.
    lv->setCurrentRow(0);

    panel.setFilterText("sprache:el mono");
    EXPECT_EQ(visibleRows(), (std::vector<int>{rowOfFile(kDejaVu[1])}));
    // An unclosed quote, an unknown key and a set that does not exist. They run one after the
    // other without a good query between them, so the one row found by "sprache:el mono" has to
    // survive all three.
    for (const char* bad : {"sprache:\"el", "farbton:rot", "sammlung:Niemand"}) {
        panel.setFilterText(QString::fromUtf8(bad));
        EXPECT_EQ(visibleRows(), (std::vector<int>{rowOfFile(kDejaVu[1])})) << bad;
        EXPECT_FALSE(panel.filterError()->isHidden()) << bad;
        EXPECT_FALSE(panel.filterError()->text().isEmpty()) << bad;
    }
    panel.setFilterText("");
    // Empty text counts as a good query: it takes the message away and shows the five rows again.
    EXPECT_TRUE(panel.filterError()->isHidden());
    EXPECT_EQ(visibleRows().size(), 5u);
}

TEST_F(SetsPane, FilterRowAddsTermsAndChipsRemoveThem) {
    TFilterRow* row = panel.filterRow();
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->chips().isEmpty());
    panel.setFilterText("dejavu");
    // Terms are appended to the text already in the field, with a space between: "dejavu" becomes
    // "dejavu sprache:el" and then "dejavu sprache:el mono".
    row->addTerm("sprache:el");
    row->addTerm("mono");
    EXPECT_EQ(panel.filterText(), "dejavu sprache:el mono");
    EXPECT_EQ(visibleRows(), (std::vector<int>{rowOfFile(kDejaVu[1])}));
    QList<QToolButton*> chips = row->chips();
    ASSERT_EQ(chips.size(), 2); // the name word has no chip
    EXPECT_TRUE(chips[0]->text().startsWith("Sprache: Griechisch"));
    EXPECT_TRUE(chips[1]->text().startsWith("Festbreite"));
    // A chip takes just its own term out of the text. Without "mono" the four DejaVu files match
    // again, while the Latin-only fixture stays hidden.
    chips[1]->click();
    EXPECT_EQ(panel.filterText(), "dejavu sprache:el");
    EXPECT_EQ(visibleRows().size(), 4u);
    EXPECT_EQ(row->chips().size(), 1);
    // The menu offers every kind of choice.
    QStringList captions;
    // Emitted by hand so that whatever prepares the menu on this signal runs without a popup being
    // opened. The captions are then compared in order as well.
    Q_EMIT row->addButton()->menu()->aboutToShow();
    for (QAction* a : row->addButton()->menu()->actions())
        captions << a->text();
    EXPECT_EQ(
        captions,
        QStringList({"Installiert", "Typ", "Stil", "Breite", "Festbreite", "Variabel", "Farbe",
                     "Sprache", QString::fromUtf8("enthält Zeichen..."), "Ordner", "Sammlung"}));
}

// A set's files outside the listed folders are read and listed like the folders' own, each
// once; a file put into a set later is listed by the update scan that follows.
TEST(SetsSource, FilesOutsideTheFoldersAreListed) {
    const QString root = gmtest::makeTempDir("sets-source");
    QDir().mkpath(root + "/liste");
    // Never added to the panel's folders, so a file in here can reach the list just through a set.
    QDir().mkpath(root + "/draussen");
    for (const char* name : {"GlyphmoorSans-Regular.ttf", "GlyphmoorSans-Bold.ttf"})
        ASSERT_TRUE(QFile::copy(gmtest::fixturesDir() + "/" + name,
                                root + "/liste/" + QLatin1String(name)));
    for (const char* name : {"GlyphmoorSerif-Bold.otf", "GlyphmoorSerif-Regular.otf"})
        ASSERT_TRUE(QFile::copy(gmtest::fixturesDir() + "/" + name,
                                root + "/draussen/" + QLatin1String(name)));
    TFontSetList sets;
    // Nothing has written this file yet, so loading a set file that does not exist has to succeed,
    // as a start with no sets.
    ASSERT_TRUE(sets.load(root + "/Sammlungen.json"));
    ASSERT_TRUE(sets.create("Kunde X", {}, nullptr));
    // One file is also in the listed folder, the other is outside it. The first must not appear
    // twice, the second must appear at all.
    sets.addFaces("Kunde X", {{root + "/liste/GlyphmoorSans-Bold.ttf", 0},
                              {root + "/draussen/GlyphmoorSerif-Bold.otf", 0}});
    ASSERT_TRUE(sets.save());

    TFontListPanel panel;
    panel.setBackgroundLoading(false);
    panel.setScanCacheFile({});
    TFontDirList dirs;
    auto dir = std::make_unique<TFontDirItem>();
    dir->SetDirectory(root + "/liste");
    dir->SetActive(true);
    dirs.push_back(std::move(dir));
    panel.replaceFontDirs(std::move(dirs));
    // Done before the first scan, which already has to include the files of the sets.
    ASSERT_TRUE(panel.loadFontSets(root + "/Sammlungen.json", nullptr));
    // The scan goes on while events are processed, so the wait has to keep the event loop running.
    // After 30 seconds it gives up, and the checks that follow fail instead of the test hanging.
    auto scanAndWait = [&panel](bool update) {
        panel.FillFontList(update);
        QElapsedTimer t;
        t.start();
        while (panel.isScanning() && t.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    // Sorted, because the order of rows is not the point here. A file listed twice would show as a
    // repeated name.
    auto listedFiles = [&panel] {
        QStringList files;
        for (int r = 0; r < panel.rowCount(); ++r)
            files << QFileInfo(panel.itemAt(r)->FFullFileName).fileName();
        files.sort();
        return files;
    };
    scanAndWait(false);
    // Two files come from the folder and one through the set. GlyphmoorSerif-Regular.otf lies in
    // the outside folder too but belongs to no set yet, so it is absent.
    EXPECT_EQ(listedFiles(), QStringList({"GlyphmoorSans-Bold.ttf", "GlyphmoorSans-Regular.ttf",
                                          "GlyphmoorSerif-Bold.otf"}));
    panel.showSet("Kunde X");
    EXPECT_EQ(panel.visibleRowCount(), 2);

    panel.fontSets().addFaces("Kunde X", {{root + "/draussen/GlyphmoorSerif-Regular.otf", 0}});
    // Changing the list alone is not enough: this call makes the panel take up the edit, and the
    // update scan follows without FillFontList() being called here.
    ASSERT_TRUE(panel.fontSetsEdited(nullptr));
    QElapsedTimer t;
    t.start();
    while (panel.isScanning() && t.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(listedFiles().size(), 4);
    // The view is still on "Kunde X", so the new face shows there at once: two before, three now.
    EXPECT_EQ(panel.visibleRowCount(), 3);
    panel.RemoveFonts();
}

TEST_F(SetsPane, OpenedFilesAreARowOfTheirOwn) {
    const QString dir = gmtest::makeTempDir("sets-opened");
    ASSERT_TRUE(QFile::copy(gmtest::fixturesDir() + "/GlyphmoorSerif-Bold.otf",
                            dir + "/GlyphmoorSerif-Bold.otf"));
    // Names are passed as bytes in the file system's encoding, hence encodeName().
    panel.addOpenedNames({QFile::encodeName(dir + "/GlyphmoorSerif-Bold.otf")});
    QListWidget* lv = panel.setsPane()->lvSets();
    // The three usual entries plus one for the opened files, which goes in at index 1 and moves
    // the sets down by one.
    ASSERT_EQ(lv->count(), 4);
    EXPECT_EQ(lv->item(1)->text(), QString::fromUtf8("Geöffnete Dateien"));
    lv->setCurrentRow(1);
    EXPECT_EQ(panel.view(), TFontListPanel::TView::Opened);
    EXPECT_EQ(panel.visibleRowCount(), 0); // not scanned yet: no row of its own
    lv->setCurrentRow(0);
}

TEST_F(SetsPane, Screenshots) {
    QWidget window;
    window.resize(800, 600);
    panel.setParent(&window);
    panel.setGeometry(0, 0, 330, 600);
    panel.setsPane()->lvSets()->setCurrentRow(1);
    panel.setFilterText("sprache:el mono");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
    window.grab().save(QStringLiteral(GM_BINARY_DIR "/sets-pane-800x600.png"));
    // A bad query on top of a good one, so the second picture shows the message together with the
    // row found before.
    panel.setFilterText("farbton:rot");
    window.resize(1600, 1200);
    panel.setGeometry(0, 0, 600, 1200);
    QApplication::processEvents();
    window.grab().save(QStringLiteral(GM_BINARY_DIR "/sets-pane-1600x1200.png"));
    // A QWidget deletes its children, and the panel is a member of the fixture, not a heap object.
    // It has to leave the window before the window goes out of scope.
    panel.setParent(nullptr);
}

} // namespace
