/*
 * Sorts small tables through the list sorter and compares the resulting rows, header marks and
 * stored settings. `Rows` plays the table: it hands out cell texts, takes the finished order and
 * records the marks, while `Bound` ties it to a real view with German collation. A click leads
 * through Sort() to applyOrder(), so the tests read the outcome from the table itself. The last
 * tests call the key, order and merge functions directly and hold them against a plain stable
 * sort, in which equal texts keep their order.
 */
#include "catalogueui/ListViewSorter.h"

#include "settings/ZvMemIni.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QTreeView>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <numeric>

namespace {

// A small table: each row a list of cells (a row may have fewer cells than columns).
class Rows : public QAbstractTableModel, public ISortableRows {
public:
    // The column count is given separately from the cells, so a row can be shorter than the table,
    // or hold cells for a column that does not exist yet.
    Rows(int columns, std::vector<QStringList> data) : FColumns(columns), FData(std::move(data)) {}
    int rowCount(const QModelIndex& = {}) const override { return int(FData.size()); }
    int columnCount(const QModelIndex& = {}) const override { return FColumns; }
    QVariant data(const QModelIndex& i, int role) const override {
        return role == Qt::DisplayRole ? QVariant(sortText(i.row(), i.column())) : QVariant();
    }
    int sortRowCount() const override { return rowCount(); }
    int sortColumnCount() const override { return FColumns; }
    // A cell the row does not have reads as empty text, which puts it first in ascending order.
    QString sortText(int row, int column) const override {
        const QStringList& r = FData[size_t(row)];
        return column < r.size() ? r[column] : QString();
    }
    // `order` names, for each new place, the old row that goes there: {2, 1, 0} reverses three
    // rows. The layout signals around the change tell the attached view that its rows have moved.
    void applyOrder(const std::vector<int>& order) override {
        Q_EMIT layoutAboutToBeChanged();
        std::vector<QStringList> sorted;
        for (int i : order)
            sorted.push_back(FData[size_t(i)]);
        FData = std::move(sorted);
        Q_EMIT layoutChanged();
        ++FSorts;
    }
    // A negative index takes the mark away, so the map always holds just the columns marked at the
    // moment.
    void setSortImage(int column, int imageIndex) override {
        if (imageIndex < 0)
            FImages.erase(column);
        else
            FImages[column] = imageIndex;
    }
    QStringList column(int c) const {
        QStringList out;
        for (int r = 0; r < rowCount(); ++r)
            out << sortText(r, c);
        return out;
    }
    int FColumns;
    std::vector<QStringList> FData;
    std::map<int, int> FImages;
    // Counts the orders applied, so a test can show that a call did not sort at all.
    int FSorts = 0;
};

// The view is a child of the panel and would go with it. A test may still delete it earlier, since
// a deleted child takes itself off its parent's list.
struct Bound {
    std::unique_ptr<QWidget> panel = std::make_unique<QWidget>();
    QTreeView* view = new QTreeView(panel.get());
    std::unique_ptr<Rows> rows;
    TListViewSorter sorter;
    Bound(int columns, std::vector<QStringList> data, bool images = true) {
        // The two object names make up the identifier under which the settings are stored:
        // "pLeft.lvFonts".
        panel->setObjectName("pLeft");
        view->setObjectName("lvFonts");
        rows = std::make_unique<Rows>(columns, std::move(data));
        view->setModel(rows.get());
        // Fixed, so that the expected orders do not depend on the locale of the machine.
        sorter.setLocale(QLocale(QLocale::German, QLocale::Germany));
        sorter.setListView(view, rows.get());
        // Without image indexes the sorter marks the column with the header's own arrow instead.
        if (images) {
            sorter.setImageIndexAZ(20);
            sorter.setImageIndexZA(21);
        }
        sorter.setToggleDirection(true);
    }
};

TEST(ListViewSorter, GermanCollationCaseAndAccentsSignificant) {
    Bound b(1, {{"Zebra"},
                {"äpfel"},
                {"Bär"},
                {"Apfel"},
                {""},
                {"apfel"},
                {"Ärger"},
                {"Bar"},
                {"Österreich"},
                {"Ofen"}});
    b.sorter.DoSort(false);
    // Letters decide first, then accents, then case. So "apfel" and "Apfel" stand together before
    // "äpfel", and "Ärger" follows because r comes after p.
    EXPECT_EQ(b.rows->column(0), QStringList({"", "apfel", "Apfel", "äpfel", "Ärger", "Bar", "Bär",
                                              "Ofen", "Österreich", "Zebra"}));
    EXPECT_LT(b.sorter.Compare(1, 2), 0); // apfel < Apfel: case counts
    // Rows are numbered after the sort: 7 is "Ofen" and 8 is "Österreich", so the comparison is
    // negative and its sign is turned here.
    EXPECT_GT(b.sorter.Compare(7, 8) * -1, 0);
}

TEST(ListViewSorter, PerColumnDirectionsAndHeaderImages) {
    Bound b(2, {{"b", "TrueType"}, {"a", "Type 1"}, {"c", "OpenType"}});
    const QStringList byTypeAsc = {"OpenType", "TrueType", "Type 1"};
    QStringList byTypeDesc = byTypeAsc;
    std::reverse(byTypeDesc.begin(), byTypeDesc.end());

    // A click on the current column reverses it, a click on another one brings back the direction
    // that column had last. In step four "Typ" therefore returns descending, although "Name" was
    // sorted ascending just before. Image 20 marks ascending, 21 descending.
    struct Step {
        int click;
        int column;
        QStringList expected;
        int image;
    } steps[] = {
        {1, 1, byTypeAsc, 20},       // first click on "Typ"
        {1, 1, byTypeDesc, 21},      // second click: reversed
        {0, 0, {"a", "b", "c"}, 20}, // "Name" keeps its own direction
        {1, 1, byTypeDesc, 21},      // "Typ" again: its remembered direction
        {0, 0, {"a", "b", "c"}, 20}, //
        {0, 0, {"c", "b", "a"}, 21}, //
    };
    for (const Step& s : steps) {
        b.sorter.Sort(s.click);
        EXPECT_EQ(b.rows->column(s.column), s.expected) << s.click;
        // Exactly one mark at a time: moving to another column has to remove the mark of the old
        // one.
        ASSERT_EQ(b.rows->FImages.size(), 1u);
        EXPECT_EQ(b.rows->FImages.begin()->first, s.column);
        EXPECT_EQ(b.rows->FImages.begin()->second, s.image);
    }
    // The end of a scan sorts again in the current direction, never reversing it.
    b.sorter.DoSort(false);
    EXPECT_EQ(b.rows->column(0), QStringList({"c", "b", "a"}));
}

TEST(ListViewSorter, HeaderArrowsAndHeaderClicks) {
    Bound b(2, {{"b", "2"}, {"a", "1"}}, false);
    // Emitted by hand in place of a mouse click. The sorter listens to the header since
    // setListView(), so Sort() is not called here.
    Q_EMIT b.view->header()->sectionClicked(1);
    EXPECT_EQ(b.rows->column(1), QStringList({"1", "2"}));
    EXPECT_TRUE(b.view->header()->isSortIndicatorShown());
    EXPECT_EQ(b.view->header()->sortIndicatorSection(), 1);
    EXPECT_EQ(b.view->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    Q_EMIT b.view->header()->sectionClicked(1);
    EXPECT_EQ(b.rows->column(1), QStringList({"2", "1"}));
    EXPECT_EQ(b.view->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_TRUE(b.rows->FImages.empty());
}

TEST(ListViewSorter, MissingCellsSortFirstAndEqualTextsKeepTheirOrder) {
    // "y" has no third cell, and "z" and "w" share the text "a".
    Bound b(3, {{"x", "1", "b"}, {"y", "2"}, {"z", "3", "a"}, {"w", "4", "a"}});
    b.sorter.Sort(2);
    EXPECT_EQ(b.rows->column(0), QStringList({"y", "z", "w", "x"}));
    b.sorter.Sort(2);
    // Descending is not the ascending list read backwards: "x" and "y" change ends, but "z" stays
    // before "w".
    EXPECT_EQ(b.rows->column(0), QStringList({"x", "z", "w", "y"}));
}

TEST(ListViewSorter, SettingsRoundTripAndOutOfRangeColumn) {
    Bound b(2, {{"b", "1"}, {"a", "2"}});
    EXPECT_EQ(b.sorter.GetIniIdent(), "pLeft.lvFonts");
    TZvMemIniFile ini("");
    b.sorter.Sort(1);
    b.sorter.Sort(1); // column 1 descending
    b.sorter.SaveToIni(ini, "Sort");
    // Column and direction are stored separately; "0" under ".Order" stands for descending.
    EXPECT_EQ(ini.ReadString("Sort", "pLeft.lvFonts.Col", ""), "1");
    EXPECT_EQ(ini.ReadString("Sort", "pLeft.lvFonts.Order", ""), "0");

    Bound c(2, {{"b", "1"}, {"a", "2"}});
    // Loading also sorts: the rows of `c` change without a call to Sort().
    c.sorter.LoadFromIni(ini, "Sort");
    EXPECT_EQ(c.sorter.SortColumn(), 1);
    EXPECT_EQ(c.sorter.SortDirection(), TSortDirection::sdDescending);
    EXPECT_EQ(c.rows->column(1), QStringList({"2", "1"}));
    // A click on the loaded column reverses it.
    c.sorter.Sort(1);
    EXPECT_EQ(c.sorter.SortDirection(), TSortDirection::sdAscending);

    // ".Col" 5 with two columns: column 0 in column 0's own direction.
    ini.WriteInteger("Sort", "pLeft.lvFonts.Col", 5);
    // False would mean descending, but it belongs to the column that does not exist. The fallback
    // to column 0 must not take it over, and the rows "a", "b" would come out reversed if it did.
    ini.WriteBool("Sort", "pLeft.lvFonts.Order", false);
    Bound d(2, {{"a", "1"}, {"b", "2"}});
    d.sorter.LoadFromIni(ini, "Sort");
    EXPECT_EQ(d.sorter.SortColumn(), 0);
    EXPECT_EQ(d.sorter.SortDirection(), TSortDirection::sdAscending);
    EXPECT_EQ(d.rows->column(0), QStringList({"a", "b"}));
    // Nothing stored: column 0, ascending.
    TZvMemIniFile none("");
    // The rows start in the wrong order, so the check also shows that loading sorts when nothing
    // is stored.
    Bound e(2, {{"b", "1"}, {"a", "2"}});
    e.sorter.LoadFromIni(none, "Sort");
    EXPECT_EQ(e.rows->column(0), QStringList({"a", "b"}));
}

TEST(ListViewSorter, ColumnsAddedLaterAndDestroyedView) {
    Bound b(1, {{"b", "x"}, {"a", "y"}});
    // The sorter was bound while there was one column. It has to cope with a growing count, and
    // the new column starts ascending.
    b.rows->FColumns = 2; // the optional "Datei" column appears
    b.sorter.Sort(1);
    EXPECT_EQ(b.rows->column(1), QStringList({"x", "y"}));
    EXPECT_TRUE(b.sorter.columnAscending(1));

    // From here on the sorter has no view. Sorting, changing the direction and saving must all do
    // nothing: the number of applied orders stays the same and no section is written.
    delete b.view;
    EXPECT_EQ(b.sorter.ListView(), nullptr);
    const int sorts = b.rows->FSorts;
    b.sorter.Sort(0);
    b.sorter.setSortDirection(TSortDirection::sdDescending);
    TZvMemIniFile ini("");
    b.sorter.SaveToIni(ini, "Sort");
    EXPECT_EQ(b.rows->FSorts, sorts);
    EXPECT_FALSE(ini.SectionExists("Sort"));
}

TEST(ListViewSorter, WithoutToggling) {
    Bound b(1, {{"b"}, {"a"}});
    b.sorter.setToggleDirection(false);
    b.sorter.Sort(0);
    b.sorter.Sort(0);
    EXPECT_EQ(b.rows->column(0), QStringList({"a", "b"}));
    // Sets the direction and sorts at once, with no further call needed.
    b.sorter.setSortDirection(TSortDirection::sdDescending);
    EXPECT_EQ(b.rows->column(0), QStringList({"b", "a"}));
}

// `count` texts with case, accents, an empty stem and many equal texts (`variants` numbers
// per stem).
std::vector<QString> textsWithCaseAndAccents(int count, int variants) {
    // `i` picks the stem in turn and a number below `variants`. With 13 variants, i = 0 gives
    // "Arial0" and i = 1 gives "arial2", as 7919 % 13 is 2. Nine stems with 13 numbers make 117
    // different texts, so 9000 texts hold many repeats.
    const QStringList stems = {"Arial", "arial", "Äpfel", "apfel", "Zebra", "Öl", "oel", "", "ß"};
    std::vector<QString> texts;
    for (int i = 0; i < count; ++i)
        texts.push_back(stems[i % stems.size()] + QString::number((i * 7919) % variants));
    return texts;
}

} // namespace

TEST(ListViewSorter, LongListsKeyedInPartsSortLikeOneCollator) {
    // Enough texts for several parts, with case, accents and many equal texts.
    const QLocale german(QLocale::German, QLocale::Germany);
    const std::vector<QString> texts = textsWithCaseAndAccents(9000, 13);
    const std::vector<QCollatorSortKey> keys = TListViewSorter::SortKeys(german, texts);
    // An assert, because the orders compared below are index lists over the texts and make sense
    // just with one key for each.
    ASSERT_EQ(keys.size(), texts.size());
    const QCollator one = TListViewSorter::makeCollator(german);
    for (bool descending : {false, true}) {
        std::vector<int> expected(texts.size());
        std::iota(expected.begin(), expected.end(), 0);
        // The reference compares the texts directly with one collator. Descending turns the
        // comparison round instead of reversing the result, so equal texts stay in index order
        // both ways.
        std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
            const int c = one.compare(texts[size_t(a)], texts[size_t(b)]);
            return descending ? c > 0 : c < 0;
        });
        EXPECT_EQ(TListViewSorter::SortOrder(keys, descending), expected) << descending;
    }
}

TEST(ListViewSorter, PartsSortedElsewhereMergeIntoTheStableOrderOfTheWhole) {
    // The scan sorts each batch of rows as it is handed over and merges them at the end: parts
    // of any size (one row, none, more than a merge piece), many equal keys across them.
    const QLocale german(QLocale::German, QLocale::Germany);
    const std::vector<QString> texts = textsWithCaseAndAccents(14000, 7);
    const std::vector<QCollatorSortKey> keys = TListViewSorter::SortKeys(german, texts);
    // Pointers into `keys`, which is const and so never moves its elements while they are in use.
    std::vector<const QCollatorSortKey*> keyOf;
    for (const QCollatorSortKey& k : keys)
        keyOf.push_back(&k);
    // Each number is the end of a part and not itself in it. The parts hold 1, 2000, 0, 7000, 3
    // and 4996 rows, 14000 together.
    const std::vector<std::size_t> partEnds = {1, 2001, 2001, 9001, 9004, 14000};
    for (bool descending : {false, true}) {
        auto less = [&](int a, int b) {
            const int c = keys[size_t(a)].compare(keys[size_t(b)]);
            return descending ? c > 0 : c < 0;
        };
        std::vector<int> parts(texts.size());
        std::iota(parts.begin(), parts.end(), 0);
        std::size_t from = 0;
        for (std::size_t end : partEnds) {
            // Sorts the row numbers inside one part and leaves the other parts alone, so `parts`
            // is ordered piece by piece but not as a whole.
            std::stable_sort(parts.begin() + std::ptrdiff_t(from),
                             parts.begin() + std::ptrdiff_t(end), less);
            from = end;
        }
        std::vector<int> expected(texts.size());
        std::iota(expected.begin(), expected.end(), 0);
        std::stable_sort(expected.begin(), expected.end(), less);
        // Equal to a stable sort of the whole just when a tie between parts goes to the earlier
        // part, since the earlier part has the lower row numbers.
        EXPECT_EQ(TListViewSorter::MergeSortedParts(keyOf, descending, parts, partEnds), expected)
            << descending;
    }
}

TEST(ListViewSorter, PreparedOrderIsAppliedOrReplacedWhenItDoesNotFit) {
    Bound b(2, {{"b", "2"}, {"c", "1"}, {"a", "3"}});
    b.sorter.Sort(1); // last column 0, now 1: ascending, no toggle
    ASSERT_EQ(b.rows->column(1), QStringList({"1", "2", "3"}));
    // An order computed elsewhere for column 1 descending is applied as it is, with the mark.
    b.sorter.setSortDirection(TSortDirection::sdDescending);
    ASSERT_EQ(b.rows->column(1), QStringList({"3", "2", "1"}));
    // The rows already stand in descending order, and this order turns them round. The ascending
    // result proves that the order was applied unchecked; a sort by the sorter itself would have
    // left 3, 2, 1.
    b.sorter.DoSortPrepared({2, 1, 0});
    EXPECT_EQ(b.rows->column(1), QStringList({"1", "2", "3"}));
    EXPECT_EQ(b.rows->FImages, (std::map<int, int>{{1, 21}}));
    // Applying a prepared order leaves the direction alone, which is why the mark is still 21.
    EXPECT_FALSE(b.sorter.SortAscendingNow());
    // An order of the wrong length: the sorter sorts by itself.
    b.sorter.DoSortPrepared({0, 1});
    EXPECT_EQ(b.rows->column(1), QStringList({"3", "2", "1"}));
}
