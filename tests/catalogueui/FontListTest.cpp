// The font list without a scan: rows from hand-made items, the selection commands, keys, the
// count label, the file column, type texts and icons, copying a grid's selection, the cancel
// question.
#include "catalogue/FontListModel.h"
#include "catalogueui/BadFontsDlg.h"
#include "catalogueui/FontListPanel.h"
#include "ui/Messages.h"

#include "common/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <ostream>

// Drives TFontListPanel and its model with hand-made items, and at the end TBadFontsDlg, through
// public commands, synthetic input and the selection model, then reads back rows, labels and
// signals. Tests hold the items in unique_ptrs or on the stack and give the model raw pointers, so
// where items die before the panel the rows are taken out first. Column widths are measured in the
// background: fitColumns starts this, and a test waits for columnsFitted or calls
// finishColumnFitting before it reads them. PrintTo lets googletest show a QString as quoted text
// in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Five listed items in a panel that is not shown. Since items is declared before panel, the panel
// and its model are destroyed first and the raw pointers in the model stay valid until then.
class FontList : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 5; ++i) {
            auto it = std::make_unique<TFontFileItem>(QString("/fonts/f%1.ttf").arg(i));
            // Names run against the row order, so sorting by name reverses the list exactly: item
            // i moves from row i to row 4 - i. Later tests rely on this.
            it->FNiceName = QString("Font %1").arg(QChar('E' - i)); // E, D, C, B, A
            // Item 1 is OpenType, item 2 is Type 1 and the others are TrueType; item 3 is the
            // single installed one. Tests address rows by these properties.
            it->FFontType = i == 1 ? ftOpenType : (i == 2 ? ftType1 : ftTrueType);
            it->FInstalled = i == 3;
            it->FListed = true;
            items.push_back(std::move(it));
        }
        std::vector<TFontFileItem*> rows;
        for (auto& it : items)
            rows.push_back(it.get());
        panel.model()->appendItems(rows);
        // The two signals are recorded separately because the commands are expected to ask for one
        // display, whereas a change by the user raises fontSelected. The tests check that a change
        // takes the right one of the two ways.
        QObject::connect(&panel, &TFontListPanel::selectionDisplayRequested,
                         [this](const TFontFileItem* it, bool sel) {
                             displayed.push_back({it, sel});
                         });
        QObject::connect(&panel, &TFontListPanel::fontSelected,
                         [this](const TFontFileItem*, bool) { ++perRowEvents; });
    }

    // Translates the selected items back to their present rows, so after a sort the result shows
    // where the selection has moved.
    std::vector<int> selectedRows() const {
        std::vector<int> r;
        for (const TFontFileItem* it : panel.selectedItems())
            r.push_back(panel.model()->rowOf(it));
        return r;
    }
    // Sets a starting selection and forgets the display request it may have caused, so a test can
    // count from zero. perRowEvents is left as it is.
    void select(const std::vector<int>& rows) {
        panel.selectRows(rows);
        displayed.clear();
    }
    // Delivers the event to the view synchronously, so its effect can be checked on the next line.
    // It needs neither focus nor a visible window.
    void sendKey(QEvent::Type type, int key, Qt::KeyboardModifiers mods, bool autoRepeat = false) {
        QKeyEvent ev(type, key, mods, QString(), autoRepeat);
        QApplication::sendEvent(panel.lvFonts(), &ev);
    }

    std::vector<std::unique_ptr<TFontFileItem>> items;
    TFontListPanel panel;
    // Arguments of the display requests in the order they came; a null item with false means that
    // nothing is to be shown.
    std::vector<std::pair<const TFontFileItem*, bool>> displayed;
    int perRowEvents = 0;
};

} // namespace

TEST_F(FontList, ColumnsTypeTextsAndIcons) {
    TFontListModel* m = panel.model();
    EXPECT_EQ(m->columnCount(), 2);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Name");
    EXPECT_EQ(m->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Typ");
    EXPECT_EQ(m->data(m->index(0, 0), Qt::DisplayRole).toString(), "Font E");
    EXPECT_EQ(m->data(m->index(1, 1), Qt::DisplayRole).toString(), "OpenType");
    EXPECT_EQ(m->data(m->index(2, 1), Qt::DisplayRole).toString(), "Type 1");
    EXPECT_EQ(m->data(m->index(3, 1), Qt::DisplayRole).toString(), "TrueType");
    // The sorter always sees the path as the third text, shown or not.
    EXPECT_EQ(m->cellText(4, 2), "/fonts/f4.ttf");

    struct Case {
        TFontType type;
        bool installed;
        int icon;
        const char* text;
    } cases[] = {
        {ftTrueType, true, 15, "TrueType"}, {ftTrueType, false, 22, "TrueType"},
        {ftOpenType, true, 16, "OpenType"}, {ftOpenType, false, 31, "OpenType"},
        {ftType1, true, 29, "Type 1"},      {ftType1, false, 32, "Type 1"},
        {ftBitmap, false, 22, "?"},         {ftPrinter, true, 15, "?"},
    };
    for (const Case& c : cases) {
        TFontFileItem it;
        it.FFontType = c.type;
        it.FInstalled = c.installed;
        EXPECT_EQ(TFontListModel::imageIndex(it), c.icon);
        EXPECT_EQ(TFontListModel::typeText(it), c.text);
        EXPECT_FALSE(m->icon(c.icon).isNull());
    }
    // A variable font is one row, marked in its type.
    TFontFileItem variable;
    variable.FFontType = ftTrueType;
    variable.FFacts.variable = true;
    EXPECT_EQ(TFontListModel::typeText(variable), QStringLiteral("TrueType, Variabel"));

    // Installing changes the icon in place.
    items[0]->FInstalled = true;
    panel.SetImageIndex(items[0].get());
    EXPECT_EQ(TFontListModel::imageIndex(*panel.itemAt(0)), 15);
}

// The original and its installed copy have the same name: each row's tooltip says in words
// whether it is installed, and the name column's header explains the two kinds of icon.
TEST_F(FontList, RowTooltipsSayWhetherTheFontIsInstalled) {
    TFontListModel* m = panel.model();
    for (int row = 0; row < m->rowCount(); ++row) {
        const TFontFileItem* it = m->item(row);
        // The tooltip belongs to the row, so both columns must give the same kind of text: name,
        // state and file, on separate lines.
        for (int col = 0; col < m->columnCount(); ++col) {
            const QString tip = m->data(m->index(row, col), Qt::ToolTipRole).toString();
            EXPECT_TRUE(tip.startsWith(it->FNiceName + "\n")) << tip.toStdString();
            // The leading line break ties the phrase to the start of a line, so a font or file
            // name that happens to contain the word cannot satisfy the check. Row 3 takes the
            // first branch, the other rows the second.
            EXPECT_TRUE(tip.contains(it->Installed() ? "\nInstalliert: " : "\nNicht installiert: "))
                << tip.toStdString();
            EXPECT_TRUE(tip.endsWith("\nDatei: " + it->FullFileName())) << tip.toStdString();
        }
    }
    const QString legend =
        m->headerData(TFontListModel::colName, Qt::Horizontal, Qt::ToolTipRole).toString();
    EXPECT_TRUE(legend.contains("installiert") && legend.contains("nicht installiert"));
}

TEST_F(FontList, FileColumnComesAndGoes) {
    panel.acShowFontInfoExecute(true);
    TFontListModel* m = panel.model();
    ASSERT_EQ(m->columnCount(), 3);
    EXPECT_EQ(m->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Datei");
    EXPECT_EQ(m->data(m->index(2, 2), Qt::DisplayRole).toString(), "/fonts/f2.ttf");
    EXPECT_TRUE(panel.fileColumnShown());
    // Asking for a column that is already shown must not add it a second time.
    panel.acShowFontInfoExecute(true);
    EXPECT_EQ(m->columnCount(), 3);
    panel.acShowFontInfoExecute(false);
    EXPECT_EQ(m->columnCount(), 2);
    EXPECT_FALSE(panel.fileColumnShown());
}

TEST_F(FontList, SelectAllNoneInvert) {
    EXPECT_EQ(panel.fontCountText(), "5 Schriftarten");

    panel.acSelAllExecute();
    EXPECT_EQ(selectedRows(), std::vector<int>({0, 1, 2, 3, 4}));
    EXPECT_EQ(panel.currentItem(), items[0].get());
    // One command gives one display request, however many rows it selects. The first selected item
    // stands for the whole selection.
    ASSERT_EQ(displayed.size(), 1u);
    EXPECT_EQ(displayed[0].first, items[0].get());
    EXPECT_TRUE(displayed[0].second);
    EXPECT_EQ(perRowEvents, 0); // the per-row event is detached meanwhile
    EXPECT_EQ(panel.fontCountText(), "5/5 Schriftarten");

    panel.acSelNoneExecute();
    EXPECT_TRUE(selectedRows().empty());
    // The list of requests still holds the one from selecting all, so this command adds the
    // second.
    ASSERT_EQ(displayed.size(), 2u);
    EXPECT_EQ(displayed[1].first, nullptr);
    EXPECT_FALSE(displayed[1].second);
    EXPECT_EQ(panel.fontCountText(), "5 Schriftarten");

    // Clears the recorded requests, which is why the count after inverting is 1 again. Inverting
    // {1, 3} of five rows gives {0, 2, 4}, and the item of row 0 is the one displayed.
    select({1, 3});
    panel.acSelInvertExecute();
    EXPECT_EQ(selectedRows(), std::vector<int>({0, 2, 4}));
    ASSERT_EQ(displayed.size(), 1u);
    EXPECT_EQ(displayed[0].first, items[0].get());
    EXPECT_EQ(panel.fontCountText(), "3/5 Schriftarten");
    panel.acSelInvertExecute();
    EXPECT_EQ(selectedRows(), std::vector<int>({1, 3}));

    // "Alle" with a selection keeps the current row.
    panel.lvFonts()->selectionModel()->setCurrentIndex(panel.model()->index(3, 0),
                                                       QItemSelectionModel::NoUpdate);
    panel.acSelAllExecute();
    EXPECT_EQ(selectedRows().size(), 5u);
    EXPECT_EQ(panel.currentItem(), items[3].get());
    // The counter has not been reset since the start, so this zero covers all commands so far and
    // the selectRows call in select().
    EXPECT_EQ(perRowEvents, 0);

    // Commands on an empty list do nothing harmful.
    panel.model()->clear();
    panel.acSelAllExecute();
    panel.acSelInvertExecute();
    panel.acSelNoneExecute();
    EXPECT_EQ(panel.fontCountText(), "0 Schriftarten");
    // Even without rows a command ends with a request to show nothing, so a display cannot keep a
    // font that has left the list.
    EXPECT_EQ(displayed.back().first, nullptr);
}

TEST_F(FontList, UserSelectionRaisesOneEventWithTheItem) {
    const TFontFileItem* got = nullptr;
    bool gotSel = false;
    QObject::connect(&panel, &TFontListPanel::fontSelected, [&](const TFontFileItem* it, bool sel) {
        got = it;
        gotSel = sel;
    });
    // Goes through the selection model as a click would. The flag Rows selects both cells of the
    // row, which must still count as one event.
    panel.lvFonts()->selectionModel()->setCurrentIndex(panel.model()->index(2, 0),
                                                       QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
    EXPECT_EQ(got, items[2].get());
    EXPECT_TRUE(gotSel);
    EXPECT_EQ(perRowEvents, 1);
    EXPECT_TRUE(panel.FontWasSelected());
    panel.lvFonts()->selectionModel()->select(
        panel.model()->index(2, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    // Deselecting reports the same item again, now with false, so a receiver learns which font was
    // taken out.
    EXPECT_EQ(got, items[2].get());
    EXPECT_FALSE(gotSel);
}

TEST_F(FontList, EverySelectionChangeShowsTheFontOfTheSelection) {
    panel.resize(400, 300);
    panel.show();
    // The clicks below need real cell rectangles and a window that accepts input, so the test
    // waits until the panel is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const TFontFileItem* shown = nullptr;
    // Ignores deselections, as they name a font that is no longer selected. What counts is the
    // last font reported as selected, from either signal, so after a deselection the panel must
    // report a remaining one.
    auto show = [&](const TFontFileItem* it, bool sel) {
        if (sel)
            shown = it;
    };
    QObject::connect(&panel, &TFontListPanel::fontSelected, show);
    QObject::connect(&panel, &TFontListPanel::selectionDisplayRequested, show);
    QTreeView* view = panel.lvFonts();
    // visualRect is in viewport coordinates, so the click has to go to the viewport and not to the
    // view itself.
    auto click = [&](int row, Qt::KeyboardModifiers mods) {
        const QRect r = view->visualRect(panel.model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, mods, r.center());
    };
    enum Step { ClickPlain, ClickCtrl, ClickShift, KeyDown, KeyUp, SelAll, SelInvert };
    // The steps are pairs of action and row; the row has no effect for keys and commands. shownRow
    // is the row whose font must be on display after the last step.
    struct Case {
        const char* what;
        std::vector<std::pair<Step, int>> steps;
        std::vector<int> selected;
        int shownRow;
    } cases[] = {
        {"plain click after Alle", {{SelAll, 0}, {ClickPlain, 3}}, {3}, 3},
        {"Strg+click deselects the shown font",
         {{ClickPlain, 1}, {ClickCtrl, 3}, {ClickCtrl, 3}},
         {1},
         1},
        {"Strg+click deselects the first of two",
         {{ClickPlain, 1}, {ClickCtrl, 3}, {ClickCtrl, 1}},
         {3},
         3},
        {"Umschalt+click", {{ClickPlain, 1}, {ClickShift, 3}}, {1, 2, 3}, 3},
        {"keyboard", {{ClickPlain, 1}, {KeyDown, 0}, {KeyDown, 0}, {KeyUp, 0}}, {2}, 2},
        {"Umkehren", {{ClickPlain, 0}, {SelInvert, 0}}, {1, 2, 3, 4}, 1},
        {"plain click after Umkehren", {{ClickPlain, 0}, {SelInvert, 0}, {ClickPlain, 4}}, {4}, 4},
    };
    for (const Case& c : cases) {
        panel.acSelNoneExecute();
        // Forgets the font of the previous case, so a case cannot pass on a leftover display.
        shown = nullptr;
        for (const auto& [step, row] : c.steps) {
            switch (step) {
            case ClickPlain:
                click(row, Qt::NoModifier);
                break;
            case ClickCtrl:
                click(row, Qt::ControlModifier);
                break;
            case ClickShift:
                click(row, Qt::ShiftModifier);
                break;
            case KeyDown:
                QTest::keyClick(view, Qt::Key_Down);
                break;
            case KeyUp:
                QTest::keyClick(view, Qt::Key_Up);
                break;
            case SelAll:
                panel.acSelAllExecute();
                break;
            case SelInvert:
                panel.acSelInvertExecute();
                break;
            }
        }
        EXPECT_EQ(selectedRows(), c.selected) << c.what;
        EXPECT_EQ(shown, items[size_t(c.shownRow)].get()) << c.what;
        EXPECT_EQ(panel.fontCountText(), QString("%1/5 Schriftarten").arg(c.selected.size()))
            << c.what;
    }
}

TEST_F(FontList, ControlCharactersInNamesShowAsPlaceholdersOnOneLine) {
    // Belongs to this test and not to the fixture's items, so it is freed before the panel is. It
    // has to be removed from the model at the end of the test.
    auto odd = std::make_unique<TFontFileItem>(QString("/fonts/zwei\nZeilen.ttf"));
    odd->FNiceName = QString("Name\nmit Umbruch ") + QChar(0x202E) + "links";
    odd->FListed = true;
    panel.model()->appendItems({odd.get()});
    panel.acShowFontInfoExecute(true);
    const int row = panel.rowCount() - 1;
    const QString name =
        panel.model()->data(panel.model()->index(row, 0), Qt::DisplayRole).toString();
    const QString file =
        panel.model()
            ->data(panel.model()->index(row, TFontListModel::colFile), Qt::DisplayRole)
            .toString();
    // The line break, code 0x0A, becomes its visible picture U+240A. The right-to-left override
    // U+202E becomes the replacement character U+FFFD; left in the text it would reverse what
    // follows it.
    EXPECT_EQ(name, QString("Name") + QChar(0x240A) + "mit Umbruch " + QChar(0xFFFD) + "links");
    EXPECT_EQ(file, QString("/fonts/zwei") + QChar(0x240A) + "Zeilen.ttf");
    EXPECT_EQ(odd->FNiceName.count('\n'), 1) << "the item keeps its real name";
    // Every row, this one too, is one line high.
    panel.resize(400, 300);
    panel.show();
    // Row 0 has an ordinary name and gives the height of a single line. The odd row must ask for
    // the same, so neither its name nor its path may still break the line.
    const int plain = panel.lvFonts()->sizeHintForIndex(panel.model()->index(0, 0)).height();
    EXPECT_EQ(panel.lvFonts()->sizeHintForIndex(panel.model()->index(row, 0)).height(), plain);
    panel.model()->removeItems({odd.get()});
}

namespace {

const QString kLongName = QStringLiteral("Eine wirklich sehr lange Schriftbezeichnung Fett Kursiv");

// 400 rows; the longest name (row 350) lies far beyond any sample of the first rows.
struct TColumnRows {
    // Owns the items; rows() hands out raw pointers in the same order. After one of the items is
    // reset, rows() has a null pointer at that place.
    std::vector<std::unique_ptr<TFontFileItem>> items;
    TColumnRows() {
        for (int i = 0; i < 400; ++i) {
            auto it = std::make_unique<TFontFileItem>(QString("/f/%1.ttf").arg(i));
            it->FNiceName = i == 350 ? kLongName : QString("Kurz %1").arg(i);
            // The last row is the single OpenType one, so the type column too has a text that a
            // look at the first rows would miss.
            it->FFontType = i == 399 ? ftOpenType : ftTrueType;
            it->FListed = true;
            items.push_back(std::move(it));
        }
    }
    std::vector<TFontFileItem*> rows() const {
        std::vector<TFontFileItem*> r;
        for (const auto& it : items)
            r.push_back(it.get());
        return r;
    }
};

} // namespace

TEST(FontListColumns, SizedToTheWidestTextOfAllRowsUnlessTheUserDragged) {
    TFontListPanel panel;
    TColumnRows rows;
    panel.model()->appendItems(rows.rows());
    panel.resize(300, 300); // the default left column is narrower than the names
    panel.show();
    // The widths come by themselves once the texts are measured.
    QSignalSpy fitted(&panel, &TFontListPanel::columnsFitted);
    panel.fitColumns();
    ASSERT_TRUE(fitted.wait(10000));
    QTreeView* view = panel.lvFonts();
    const QFontMetrics fm(view->font());
    EXPECT_GE(view->columnWidth(0), fm.horizontalAdvance(kLongName) + 16);
    // The size hint also counts the icon and the cell margins, which the bare text width above
    // does not.
    EXPECT_GE(view->columnWidth(0), view->sizeHintForIndex(panel.model()->index(350, 0)).width());
    for (const char* type : {"TrueType", "OpenType", "Typ"})
        EXPECT_GT(view->columnWidth(1), fm.horizontalAdvance(QLatin1String(type))) << type;
    // A width the user dragged stays.
    view->header()->resizeSection(0, 77);
    panel.fitColumns();
    // Brings the measuring to its end right here, so the widths can be read without waiting for
    // the signal.
    panel.finishColumnFitting();
    EXPECT_EQ(view->columnWidth(0), 77);
    EXPECT_GT(view->columnWidth(1), fm.horizontalAdvance(QLatin1String("OpenType")));
}

TEST(FontListColumns, AMeasuringUnderwayFollowsTheRowsAsTheyAreWhenItEnds) {
    TFontListPanel panel;
    panel.resize(300, 300);
    panel.show();
    QTreeView* view = panel.lvFonts();
    const QFontMetrics fm(view->font());
    const int longWidth = fm.horizontalAdvance(kLongName) + 16;
    const int shortWidth = fm.horizontalAdvance(QStringLiteral("Kurz 399")) + 16;
    {
        // The longest row goes and its item is freed while its text is measured: the widths
        // are those of the rows left (and no freed item is looked at).
        TColumnRows rows;
        panel.model()->appendItems(rows.rows());
        panel.fitColumns();
        panel.model()->removeItems({rows.items[350].get()});
        // Frees the item after its row has gone but before the result is used. The measuring may
        // therefore work with texts it took at the start, but not with the item pointers.
        rows.items[350].reset();
        panel.finishColumnFitting();
        // Upper and lower limit together: the width must no longer reserve room for the removed
        // name, yet still hold a three-digit "Kurz" name.
        EXPECT_LT(view->columnWidth(0), longWidth);
        EXPECT_GE(view->columnWidth(0), shortWidth);
        // Re-sorted meanwhile: the widest row is found at its new place.
        std::vector<TFontFileItem*> all = rows.rows();
        // The item of row 350 was freed above, so rows() returned a null pointer there. It is
        // taken out before the list goes to the model.
        all.erase(all.begin() + 350);
        panel.model()->clear();
        auto longItem = std::make_unique<TFontFileItem>(QString("/f/lang.ttf"));
        longItem->FNiceName = kLongName;
        longItem->FListed = true;
        all.push_back(longItem.get());
        panel.model()->appendItems(all);
        panel.fitColumns();
        // With 400 rows, place i gets 399 - i, so the long name moves from the last row to row 0.
        // A reversal is its own inverse, so it does not matter here whether the numbers mean old
        // or new rows.
        std::vector<int> reversed(all.size());
        for (std::size_t i = 0; i < all.size(); ++i)
            reversed[i] = static_cast<int>(all.size() - 1 - i);
        panel.model()->reorder(reversed);
        // Stops the test if the reordering did not bring the long name to the top, as the widths
        // below would then prove nothing about a moved row.
        ASSERT_EQ(panel.itemAt(0), longItem.get());
        panel.finishColumnFitting();
        EXPECT_GE(view->columnWidth(0), longWidth);
        EXPECT_GE(view->columnWidth(0), view->sizeHintForIndex(panel.model()->index(0, 0)).width());
        // A rescan empties the list and frees every item before the result is back: that
        // measuring is dropped (the widths stay until the new rows are measured).
        panel.fitColumns();
        // Must come before the end of the block, where the rows and the long item are freed while
        // the panel lives on.
        panel.model()->clear();
        EXPECT_GE(view->columnWidth(0), longWidth);
    }
    // Created after the earlier measurings, so it counts from here. The dropped one must not add a
    // signal later.
    QSignalSpy fitted(&panel, &TFontListPanel::columnsFitted);
    // The user drags while the new rows' texts are measured: his width stays.
    TColumnRows again;
    panel.model()->appendItems(again.rows());
    panel.fitColumns();
    // Falls between the start and the end of the measuring, so the result for column 0 arrives
    // after the drag and must not replace the 91 pixels.
    view->header()->resizeSection(0, 91);
    panel.finishColumnFitting();
    // Delivers what is still queued, so a late signal of the dropped measuring would be in the
    // count below.
    QCoreApplication::processEvents();
    EXPECT_EQ(fitted.count(), 1) << "only the rows that are there are measured";
    EXPECT_EQ(view->columnWidth(0), 91);
    EXPECT_GT(view->columnWidth(1), fm.horizontalAdvance(QLatin1String("OpenType")));
    // The items of "again" are freed before the panel, which was declared first, so the model must
    // let go of them here.
    panel.model()->clear();
}

TEST(FontListFilter, KeepsMatchingRowsAndTheCommandsWorkOnThem) {
    TFontListPanel panel;
    std::vector<std::unique_ptr<TFontFileItem>> items;
    // Row 4 has the searched word in its file name and not in its other texts, and "Familie X" in
    // its family alone. Together they show which texts the filter looks at.
    const struct {
        const char* nice;
        const char* family;
        const char* file;
    } rows[] = {
        {"Łódź Sans Regular", "Łódź Sans", "LodzSans-Regular.ttf"},          // 0
        {"Glyphmoor Sans Bold", "Glyphmoor Sans", "GlyphmoorSans-Bold.ttf"}, // 1
        {"Café Serif", "Café", "cafe.otf"},                                  // 2
        {"Straße Mono", "Straße", "strasse.ttf"},                            // 3
        {"Anders", "Familie X", "besonders-LODZ.ttf"},                       // 4
    };
    std::vector<TFontFileItem*> list;
    for (const auto& r : rows) {
        auto it = std::make_unique<TFontFileItem>(QString("/f/") + QString::fromUtf8(r.file));
        it->FNiceName = QString::fromUtf8(r.nice);
        it->FFamily = r.family;
        it->FFileName = QString::fromUtf8(r.file);
        it->FListed = true;
        list.push_back(it.get());
        items.push_back(std::move(it));
    }
    panel.model()->appendItems(list);
    // A filter and the rows it must leave visible. "ŁÓDŹ" has to find row 4, where just the plain
    // "LODZ" of the file name can match, so the filter is simplified as well as the row texts. Ł
    // has no Unicode decomposition into L and a mark, so removing combining marks would not be
    // enough.
    struct Case {
        const char* filter;
        std::vector<int> visible;
    } cases[] = {
        {"", {0, 1, 2, 3, 4}}, {"lodz", {0, 4}}, // accents and case ignored; the file name counts
        {"ŁÓDŹ", {0, 4}},      {"cafe", {2}},    {"CAFÉ", {2}},
        {"strasse", {3}},      {"straße", {3}},  {"familie x", {4}}, // the family counts
        {"sans bold", {1}},    {"nichts", {}},   {"  cafe ", {2}},
    };
    for (const Case& c : cases) {
        // The filter replaces the previous one: each case is judged against all five rows, not
        // against those the last case left.
        panel.setFilterText(QString::fromUtf8(c.filter));
        std::vector<int> visible;
        for (int r = 0; r < panel.rowCount(); ++r)
            if (panel.isRowVisible(r))
                visible.push_back(r);
        EXPECT_EQ(visible, c.visible) << c.filter;
        EXPECT_EQ(panel.visibleRowCount(), int(c.visible.size())) << c.filter;
        // The suffix appears when the filter has more than blanks; the first number stays the
        // total. "lodz" gives "5 Schriftarten (gefiltert: 2)", and a filter without a match still
        // adds the suffix, with 0.
        const QString count = *c.filter && QString(c.filter).trimmed() != ""
                                  ? QString("5 Schriftarten (gefiltert: %1)").arg(c.visible.size())
                                  : QString("5 Schriftarten");
        EXPECT_EQ(panel.fontCountText(), count) << c.filter;
    }
    // The selection commands work on the visible rows; hidden rows lose their selection.
    panel.setFilterText("");
    panel.acSelAllExecute();
    EXPECT_EQ(panel.selectedCount(), 5);
    // Rows 1 to 3 are hidden and drop out of the selection, which leaves 2 of the 5. The label
    // still divides by all rows, not by the visible ones.
    panel.setFilterText("lodz");
    EXPECT_EQ(panel.selectedCount(), 2);
    EXPECT_EQ(panel.fontCountText(), "2/5 Schriftarten (gefiltert: 2)");
    panel.acSelNoneExecute();
    // With the filter still set, selecting all reaches rows 0 and 4 alone; hidden rows must not
    // get into what a command works on.
    panel.acSelAllExecute();
    std::vector<TFontFileItem*> taken = panel.takeSelection();
    EXPECT_EQ(taken, (std::vector<TFontFileItem*>{items[0].get(), items[4].get()}));
    panel.lvFonts()->selectionModel()->select(
        panel.model()->index(0, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    // Of the visible rows 0 and 4, just row 4 is selected at this point. Inverting gives row 0,
    // while the unselected hidden rows 1 to 3 stay out.
    panel.acSelInvertExecute();
    EXPECT_EQ(panel.takeSelection(), (std::vector<TFontFileItem*>{items[0].get()}));
    // New rows follow the filter.
    auto extra = std::make_unique<TFontFileItem>(QString("/f/lodz2.ttf"));
    extra->FNiceName = "Lodz Zwei";
    extra->FListed = true;
    // Appended while "lodz" is still the filter. The new row 5 matches and the next one, row 6,
    // does not, so rows 0, 4 and 5 are visible.
    panel.model()->appendItems({extra.get()});
    EXPECT_TRUE(panel.isRowVisible(5));
    auto other = std::make_unique<TFontFileItem>(QString("/f/x.ttf"));
    other->FNiceName = "Ganz anders";
    other->FListed = true;
    panel.model()->appendItems({other.get()});
    EXPECT_FALSE(panel.isRowVisible(6));
    EXPECT_EQ(panel.visibleRowCount(), 3);
    // An empty filter shows every row again.
    panel.setFilterText("");
    EXPECT_EQ(panel.visibleRowCount(), 7);
    for (int r = 0; r < 7; ++r)
        EXPECT_TRUE(panel.isRowVisible(r)) << r;
    // The items were declared after the panel and are freed before it, so the model is emptied
    // first.
    panel.model()->clear();
}

TEST(FontListFilter, StrgFFocusesTheFilterField) {
    TFontListPanel panel;
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    panel.activateWindow();
    // Puts the focus elsewhere first, so that the check below sees it move. hasFocus also needs an
    // active window, hence the activation above.
    panel.lvFonts()->setFocus();
    QAction* ac = panel.findChild<QAction*>("acFilter");
    ASSERT_NE(ac, nullptr);
    EXPECT_EQ(ac->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    // Triggers the action itself; the key combination is checked separately above and does not
    // have to travel through the window system.
    ac->trigger();
    EXPECT_TRUE(panel.filterEdit()->hasFocus());
    EXPECT_EQ(panel.filterEdit()->placeholderText(), "Filter");
}

namespace {
// Collects Qt's warnings while it lives.
struct TWarningRecorder {
    // Qt takes a plain function as handler, so the lambda can capture nothing and finds its list
    // through this static pointer. Two recorders must not live at the same time.
    static inline QStringList* messages = nullptr;
    QStringList list;
    QtMessageHandler previous;
    TWarningRecorder() {
        // The pointer is set before the handler is installed, and the destructor goes the opposite
        // way, so the handler does not meet a null pointer. Messages of all types are collected
        // and not passed on to the previous handler.
        messages = &list;
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&,
                                             const QString& text) { messages->append(text); });
    }
    ~TWarningRecorder() {
        qInstallMessageHandler(previous);
        messages = nullptr;
    }
};
} // namespace

// Tab and Shift+Tab move on from the list to the neighbouring controls, and the view is not
// taken for an editor of its own delegate (which ate the key with "commitData called with an
// editor that does not belong to this view").
TEST(FontListPanelExtras, TabAndShiftTabLeaveTheList) {
    QWidget window;
    auto* lay = new QVBoxLayout(&window);
    auto* before = new QLineEdit(&window);
    auto* panel = new TFontListPanel(&window);
    auto* after = new QPushButton(QStringLiteral("Weiter"), &window);
    lay->addWidget(before);
    lay->addWidget(panel);
    lay->addWidget(after);
    // Lives on the stack and is freed before the window and its panel, so the model is cleared at
    // the end of the test.
    TFontFileItem a(QString("/f/a.ttf")), b(QString("/f/b.ttf"));
    a.FNiceName = "A";
    b.FNiceName = "B";
    a.FListed = b.FListed = true;
    panel->model()->appendItems({&a, &b});
    window.show();
    window.activateWindow();
    // Key focus can be checked only in the active window; without it focusWidget would not report
    // the expected control.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Starts once the window is up, so messages from creating and showing it do not count against
    // the list.
    TWarningRecorder warnings;
    struct TCase {
        Qt::Key key;
        QWidget* expected;
    } cases[] = {{Qt::Key_Tab, after}, {Qt::Key_Backtab, panel->filterEdit()}};
    for (const TCase& c : cases) {
        // The previous case has moved the focus away, so the list gets it back before the next
        // key.
        panel->lvFonts()->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(panel->lvFonts()->hasFocus());
        QTest::keyClick(panel->lvFonts(), c.key);
        EXPECT_EQ(QApplication::focusWidget(), c.expected) << c.key;
    }
    EXPECT_TRUE(warnings.list.isEmpty()) << warnings.list.join('\n').toStdString();
    panel->model()->clear();
}

TEST(FontListPanelExtras, ContextMenuAndEmptyHint) {
    TFontListPanel panel;
    panel.resize(300, 300);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    ASSERT_NE(panel.emptyHint(), nullptr);
    // isVisible is true only if the parents are shown too, which is why the panel is shown and
    // exposed first.
    EXPECT_TRUE(panel.emptyHint()->isVisible());
    EXPECT_TRUE(panel.emptyHint()->text().contains("Datei › Ordner einlesen..."));
    TFontFileItem item(QString("/f/a.ttf"));
    item.FNiceName = "A";
    item.FListed = true;
    panel.model()->appendItems({&item});
    EXPECT_FALSE(panel.emptyHint()->isVisible());
    panel.model()->clear();
    EXPECT_TRUE(panel.emptyHint()->isVisible());

    QAction a("Installieren..."), b("Drucken...");
    // A null pointer in the list stands for a separator, so the menu has three entries for two
    // actions.
    panel.setContextActions({&a, nullptr, &b});
    // The menu has the panel as parent and an owner here. The unique_ptr deletes it first, which
    // also takes it off the panel's list of children, so it is not deleted twice.
    std::unique_ptr<QMenu> menu(panel.createContextMenu(&panel));
    const QList<QAction*> acts = menu->actions();
    ASSERT_EQ(acts.size(), 3);
    EXPECT_EQ(acts[0], &a);
    EXPECT_TRUE(acts[1]->isSeparator());
    EXPECT_EQ(acts[2], &b);
    EXPECT_EQ(panel.lvFonts()->contextMenuPolicy(), Qt::CustomContextMenu);
}

TEST_F(FontList, DeleteReleaseAsksForUninstallOnceAndCtrlIsTracked) {
    int requests = 0;
    QObject::connect(&panel, &TFontListPanel::unInstallRequested, [&] { ++requests; });
    sendKey(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // Holding a key down can produce pairs of release and press marked as repeats. None of them
    // may ask for the uninstall; the request comes with the real release, so a long press gives
    // one request.
    sendKey(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier, true); // key repeat
    sendKey(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, true);
    sendKey(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier, true);
    EXPECT_EQ(requests, 0);
    sendKey(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
    EXPECT_EQ(requests, 1);

    EXPECT_FALSE(panel.CtrlPressed());
    sendKey(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_TRUE(panel.CtrlPressed());
    // Releasing another key while Ctrl is held must not end the Ctrl state; the event still
    // carries the Ctrl modifier.
    sendKey(QEvent::KeyRelease, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(panel.CtrlPressed()); // still held
    sendKey(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    EXPECT_FALSE(panel.CtrlPressed());
}

TEST_F(FontList, CancelButtonAsksTheQuestion) {
    QString asked;
    // Takes the place of the message box: it checks the kind, keeps the text and answers no.
    Msg::setHook([&](Msg::Kind kind, const QString& text) {
        EXPECT_EQ(kind, Msg::Kind::Confirmation);
        asked = text;
        return false;
    });
    // The question quotes the menu entry by its caption. The ampersand marks the mnemonic and must
    // not appear in the text.
    panel.setAddDirCaption("&Ordner einlesen...");
    panel.btnTerminateFontThreadClick();
    // The hook refers to a local variable, so it is removed before the test ends.
    Msg::setHook({});
    EXPECT_EQ(asked, "Einlesen der Schriftarten abbrechen?\n(Erneutes Einlesen ist mit \"Datei | "
                     "Ordner einlesen...\" möglich.)");
    auto* btn = panel.findChild<QPushButton*>("btnTerminateFontThread");
    ASSERT_NE(btn, nullptr);
    EXPECT_EQ(btn->text(), "Abbrechen...");
    // isHidden asks about the button itself. isVisible would be false here anyway, as the panel
    // has not been shown.
    EXPECT_TRUE(btn->isHidden()); // idle
    EXPECT_NE(panel.findChild<QWidget*>("Ani"), nullptr);
    EXPECT_NE(panel.findChild<QTreeView*>("lvFonts"), nullptr);
}

TEST_F(FontList, SortsByColumnsAndKeepsTheSelectionOnItsItems) {
    select({0}); // "Font E"
    // Sorts by name in rising order without a click. The selected item moves from row 0 to row 4,
    // and the selection has to go with the item, not stay on the row.
    panel.resort();
    QStringList names;
    for (int i = 0; i < panel.rowCount(); ++i)
        names << panel.itemAt(i)->FNiceName;
    EXPECT_EQ(names, QStringList({"Font A", "Font B", "Font C", "Font D", "Font E"}));
    EXPECT_EQ(panel.firstSelectedItem(), items[0].get());
    EXPECT_EQ(selectedRows(), std::vector<int>({4}));
    panel.sortByColumn(0); // second click on the same column: descending
    EXPECT_EQ(panel.itemAt(0)->FNiceName, "Font E");
    // A new column starts in rising order, although the name column was last sorted downwards.
    // Compared as text, "TrueType" comes before "Type 1", so OpenType is first and Type 1 last.
    panel.sortByColumn(1);
    EXPECT_EQ(TFontListModel::typeText(*panel.itemAt(0)), "OpenType");
    EXPECT_EQ(TFontListModel::typeText(*panel.itemAt(4)), "Type 1");
}

// The item -> row index follows sorting and removal.
TEST_F(FontList, RowOfFollowsSortingAndRemoval) {
    // Checks both directions: a row leads to its item and back, and an item that is still listed
    // leads to its row. Removed items give -1 and are skipped.
    auto checkIndex = [this] {
        for (int r = 0; r < panel.rowCount(); ++r)
            EXPECT_EQ(panel.rowOf(panel.itemAt(r)), r) << r;
        for (const auto& it : items)
            if (panel.rowOf(it.get()) >= 0)
                EXPECT_EQ(panel.itemAt(panel.rowOf(it.get())), it.get());
    };
    checkIndex();
    EXPECT_EQ(panel.rowOf(nullptr), -1);
    panel.resort(); // A..E: items 4, 3, 2, 1, 0
    EXPECT_EQ(panel.rowOf(items[0].get()), 4);
    EXPECT_EQ(panel.rowOf(items[4].get()), 0);
    checkIndex();

    select({0, 2, 4}); // Font A, C, E
    int selectionSignals = 0;
    QObject::connect(&panel, &TFontListPanel::selectionChanged, [&] { ++selectionSignals; });
    // Font B and D (rows 1 and 3, two separate runs) and an item that is not listed.
    TFontFileItem stranger(QStringLiteral("/fonts/x.ttf"));
    // One call for rows in separate places must give one selectionChanged and no per-row event.
    // The item that is not in the list is passed over without disturbing the others.
    panel.removeItems({items[3].get(), items[1].get(), &stranger});
    EXPECT_EQ(selectionSignals, 1);
    EXPECT_EQ(perRowEvents, 0);
    ASSERT_EQ(panel.rowCount(), 3);
    EXPECT_EQ(panel.rowOf(items[3].get()), -1);
    EXPECT_EQ(panel.rowOf(items[1].get()), -1);
    // Font E was at row 4; the two rows removed above it move it up to 2.
    EXPECT_EQ(panel.rowOf(items[0].get()), 2);
    checkIndex();
    // The other rows keep their selection; the cache and the count label follow.
    EXPECT_EQ(panel.selectedCount(), 3);
    // takeSelection delivers the items in row order, here A, C and E, not in the order in which
    // they were created.
    EXPECT_EQ(panel.takeSelection(),
              std::vector<TFontFileItem*>({items[4].get(), items[2].get(), items[0].get()}));
    EXPECT_EQ(panel.fontCountText(), QStringLiteral("3/3 Schriftarten"));
    EXPECT_EQ(panel.findChild<QLabel*>("lblFontCnt")->text(), QStringLiteral("3/3 Schriftarten"));

    // Removing selected rows: the rest of the selection stays.
    panel.removeItems({items[2].get()});
    EXPECT_EQ(panel.takeSelection(), std::vector<TFontFileItem*>({items[4].get(), items[0].get()}));
    // The counter runs on from the removal above, so this second removal has added one signal.
    EXPECT_EQ(selectionSignals, 2);
    checkIndex();

    // Appending after a removal keeps the index right.
    panel.model()->appendItems({items[1].get()});
    // Appending does not sort: Font B goes to the end, after A and E.
    EXPECT_EQ(panel.rowOf(items[1].get()), 2);
    checkIndex();
}

// The selection taken once is a list of its own: later changes of the rows or the selection do
// not change it, while the panel's own readings follow them.
TEST_F(FontList, TakenSelectionIsACopyAndTheCacheFollows) {
    select({1, 3});
    const std::vector<TFontFileItem*> taken = panel.takeSelection();
    EXPECT_EQ(taken, std::vector<TFontFileItem*>({items[1].get(), items[3].get()}));
    panel.resort(); // reverses the rows: items 1 and 3 now at rows 3 and 1
    // The same two items in their new row order. Taking the selection has not cleared it, so it
    // can be read again.
    EXPECT_EQ(panel.takeSelection(), std::vector<TFontFileItem*>({items[3].get(), items[1].get()}));
    EXPECT_EQ(taken, std::vector<TFontFileItem*>({items[1].get(), items[3].get()}));
    // Items 3 and 1 are selected at rows 1 and 3, so inverting selects rows 0, 2 and 4. Item 4 is
    // at row 0 after the sort and becomes the first selected one.
    panel.acSelInvertExecute();
    EXPECT_EQ(panel.selectedCount(), 3);
    EXPECT_EQ(panel.firstSelectedItem(), items[4].get());
    panel.acSelNoneExecute();
    EXPECT_TRUE(panel.takeSelection().empty());
    EXPECT_EQ(panel.firstSelectedItem(), nullptr);
    // A selection by the user (through the selection model) renews it too.
    panel.lvFonts()->selectionModel()->select(
        panel.model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(panel.selectedItems(), std::vector<const TFontFileItem*>({items[2].get()}));
    panel.model()->clear();
    EXPECT_EQ(panel.selectedCount(), 0);
}

TEST(BadFontsDlg, ListsOnePathPerLineAndKeepsItsMinimumSize) {
    TBadFontsDlg dlg;
    dlg.setFiles({"/a/eins.ttf", "/b/zwei äß.otf"});
    EXPECT_EQ(dlg.windowTitle(), "Fehler");
    // The paths are joined by line breaks with none after the last, and the umlauts come through
    // unchanged.
    EXPECT_EQ(dlg.text(), "/a/eins.ttf\n/b/zwei äß.otf");
    EXPECT_EQ(dlg.minimumSize(), QSize(380, 280));
    EXPECT_STREQ(dlg.metaObject()->className(), "TBadFontsDlg"); // key stem of its window state
    auto* memo = dlg.findChild<QPlainTextEdit*>("Memo1");
    ASSERT_NE(memo, nullptr);
    EXPECT_TRUE(memo->isReadOnly());
    // Without wrapping, a long path stays on its one line and cannot be taken for two files.
    EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
    auto* ok = dlg.findChild<QPushButton*>("btnOK");
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isDefault());
    bool seen = false;
    // The hook gets the dialog from run() after setFiles has filled it. It writes to a local
    // variable and is therefore removed right after the call.
    TBadFontsDlg::setHook([&](TBadFontsDlg& d) { seen = d.text().startsWith("/a/"); });
    dlg.run();
    TBadFontsDlg::setHook({});
    EXPECT_TRUE(seen);
    bool found = false;
    // The message label is searched by its text among all labels. Once found, the result stays
    // true for the labels that follow.
    for (QLabel* l : dlg.findChildren<QLabel*>())
        found = found || l->text() == "Die folgenden Schriftdateien konnten nicht gelesen werden. "
                                      "Möglicherweise sind diese Dateien beschädigt.";
    EXPECT_TRUE(found);
}
