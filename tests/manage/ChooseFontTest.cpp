/*
 * Tests the choice of font rows from the bare rule up to the finished command. ChooseFontRows gets
 * lists of rows with criteria and is compared by row index, the dialog is checked for its folder
 * list and stored settings, and acSelExtendedExecute runs against a list host. Fixture owns the
 * folders and items that the row pointers refer to, so it has to outlive each call. The dialog
 * test depends on its order, because one ini object carries the settings from one dialog to the
 * next.
 */
#include "manage/ChooseFont.h"

#include "ManageTestSupport.h"
#include "common/TestEnv.h"
#include "settings/ZvMemIni.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace managetest;

namespace {

// Rows of the font list for one case: folder entry index, full name, family.
struct Row {
    // Index into Fixture::dirs: 0 is /x, 1 is /y/, 2 is /x/sub/. The constructor uses it
    // unchecked, so it has to stay within 0 to 2.
    int entry;
    const char* fullName;
    const char* family;
};

// Items keep a pointer to their folder entry. The entries live on the heap, so adding more folders
// to dirs later does not invalidate those pointers.
struct Fixture {
    TFontDirList dirs;
    std::vector<std::unique_ptr<TFontFileItem>> items;
    std::vector<const TFontFileItem*> rows;

    explicit Fixture(const std::vector<Row>& table) {
        for (const char* d : {"/x", "/y/", "/x/sub/"}) {
            auto dir = std::make_unique<TFontDirItem>();
            dir->SetDirectory(d);
            dirs.push_back(std::move(dir));
        }
        // /x covers its sub-folders, yet /x/sub/ is an entry of its own. The folder case can thus
        // show that a row found through entry 2 is not counted for /x.
        dirs[0]->SetSubDirs(true);
        for (const Row& r : table) {
            const TFontDirItem* entry = dirs[std::size_t(r.entry)].get();
            items.push_back(makeItem(entry->Directory(), QString::number(items.size()) + ".ttf",
                                     r.fullName, r.family, entry));
            rows.push_back(items.back().get());
        }
    }
};

TEST(ChooseFont, RowsChosenByTheCriteria) {
    struct Case {
        const char* what;
        std::vector<Row> rows;
        // In order: selection type (0 all, 1 families), one row per name, and the folder, where
        // empty means no restriction.
        TChooseFontOptions options;
        std::vector<int> expected;
    } cases[] = {
        {"Alle, each name any number of times",
         {{0, "A", "A"}, {0, "A", "A"}, {1, "B", "B"}},
         {0, false, ""},
         {0, 1, 2}},
        {"the same font in two folders: only the first row",
         {{0, "Example", "Example"}, {1, "example", "Example"}},
         {0, true, ""},
         {0}},
        {"family: the base face wins",
         {{0, "Example Bold", "Example"},
          {0, "Example", "Example"},
          {0, "Example Italic", "Example"}},
         {1, true, ""},
         {1}},
        {"family without base face: the first row",
         {{0, "Example Bold", "Example"}, {0, "Example Italic", "Example"}},
         {1, true, ""},
         {0}},
        {"families compare ignoring case, one row each",
         {{0, "Foo Bold", "Foo"}, {0, "Bar", "Bar"}, {1, "foo italic", "FOO"}},
         {1, false, ""},
         {0, 1}},
        {"a folder: rows found through that entry, with its sub-folders",
         {{0, "A", "A"}, {1, "B", "B"}, {2, "C", "C"}},
         {0, true, "/x/"},
         {0}},
        {"a folder typed without trailing slash matches alike",
         {{0, "A", "A"}, {1, "B", "B"}},
         {0, true, "/y"},
         {1}},
        {"folders compare case-sensitively", {{0, "A", "A"}, {1, "B", "B"}}, {0, true, "/Y/"}, {}},
        {"a folder with the once rule: an earlier row elsewhere does not count",
         {{1, "A", "A"}, {0, "A", "A"}, {0, "A", "A"}},
         {0, true, "/x"},
         {1}},
    };
    // In the last case row 0 is an A in /y/, outside the chosen folder. It must not use up the
    // name, so row 1 is taken and row 2 dropped as its repeat.
    for (const Case& c : cases) {
        Fixture f(c.rows);
        EXPECT_EQ(ChooseFontRows(f.rows, c.options), c.expected) << c.what;
    }
}

TEST(ChooseFont, DialogFoldersAndSettings) {
    Fixture f({});
    // A second entry for /x must not show twice, and /A, added last, must sort first.
    auto dup = std::make_unique<TFontDirItem>();
    dup->SetDirectory("/x");
    f.dirs.push_back(std::move(dup));
    auto upper = std::make_unique<TFontDirItem>();
    upper->SetDirectory("/A");
    f.dirs.push_back(std::move(upper));
    EXPECT_EQ(ChooseFontFolders(f.dirs), QStringList({"/A", "/x", "/x/sub/", "/y/"}));

    TZvMemIniFile ini("");
    {
        TChooseFontDlg dlg(f.dirs, &ini);
        // Defaults: families, once, "Alle".
        EXPECT_TRUE(dlg.rbFamilies->isChecked());
        EXPECT_TRUE(dlg.cbFontNameOnce->isChecked());
        EXPECT_EQ(dlg.cbFontDir->currentText(), "Alle");
        // Four distinct folders plus the "Alle" entry.
        EXPECT_EQ(dlg.cbFontDir->count(), 5);
        dlg.rbAll->setChecked(true);
        dlg.cbFontNameOnce->setChecked(false);
        dlg.cbFontDir->setCurrentIndex(dlg.cbFontDir->findText("/y/"));
        dlg.btnOK->click();
    }
    EXPECT_EQ(ini.ReadString("ChooseFont", "SelType", ""), "0");
    EXPECT_EQ(ini.ReadString("ChooseFont", "FontDir", ""), "/y/");
    EXPECT_EQ(ini.ReadString("ChooseFont", "FontNameOnce", ""), "0");
    {
        TChooseFontDlg dlg(f.dirs, &ini);
        EXPECT_TRUE(dlg.rbAll->isChecked());
        EXPECT_EQ(dlg.Options().FontDir, "/y/");
    }
    // A saved folder that is no longer listed opens with "Alle".
    ini.WriteString("ChooseFont", "FontDir", "/gone/");
    TChooseFontDlg dlg(f.dirs, &ini);
    // Index 0 is "Alle", which Options() reports as an empty folder.
    EXPECT_EQ(dlg.cbFontDir->currentIndex(), 0);
    EXPECT_TRUE(dlg.Options().FontDir.isEmpty());
}

TEST(ChooseFont, OneNewSelectionAfterTheDialog) {
    TListHost host;
    std::vector<std::unique_ptr<TFontFileItem>> items;
    for (const char* name : {"Example Bold", "Example", "Other"}) {
        items.push_back(
            makeItem("/x", QString(name) + ".ttf", name, QString(name).section(' ', 0, 0)));
        host.rows.push_back(items.back().get());
    }
    host.selected = {0, 2};
    // The answer is prepared before the command runs, because the command returns only after its
    // dialog has closed.
    answerNextDialog([](QWidget* dlg) { dlg->findChild<QPushButton*>("btnCancel")->click(); });
    EXPECT_FALSE(acSelExtendedExecute(host));
    EXPECT_EQ(host.selectRowsCalls, 0);

    answerNextDialog([](QWidget* dlg) { dlg->findChild<QPushButton*>("btnOK")->click(); });
    EXPECT_TRUE(acSelExtendedExecute(host));
    EXPECT_EQ(host.selectRowsCalls, 1);
    // Row 1 is the base face of Example and row 2 the only Other. The old selection {0, 2} is
    // replaced, not extended, otherwise row 0 would still be there.
    EXPECT_EQ(host.selected, (std::vector<int>{1, 2}));
}

} // namespace
