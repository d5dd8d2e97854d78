// The rows' item-to-row index: it must follow appends, sorts, removals and emptying, for lists
// long enough that the index grows several times.
#include "catalogue/FontListModel.h"
#include "catalogue/FontDirItem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

namespace {

struct Rows {
    std::vector<std::unique_ptr<TFontFileItem>> items;
    TFontListModel model;

    explicit Rows(int count) {
        for (int i = 0; i < count; ++i)
            items.push_back(std::make_unique<TFontFileItem>(QString("/fonts/f%1.ttf").arg(i)));
    }
    std::vector<TFontFileItem*> pointers(int from, int to) const {
        std::vector<TFontFileItem*> p;
        for (int i = from; i < to; ++i)
            p.push_back(items[static_cast<std::size_t>(i)].get());
        return p;
    }
    // Every item's row is its position in the rows; an item not listed has none.
    void expectIndexMatchesRows() const {
        std::map<const TFontFileItem*, int> rowOfItem;
        for (int r = 0; r < model.rowCount(); ++r)
            rowOfItem[model.item(r)] = r;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const auto at = rowOfItem.find(items[i].get());
            ASSERT_EQ(model.rowOf(items[i].get()), at == rowOfItem.end() ? -1 : at->second)
                << "item " << i;
        }
    }
};

TEST(FontListModel, RowOfFollowsAppendsSortsRemovalsAndEmptying) {
    Rows rows(5000);
    const TFontFileItem outside(QStringLiteral("/fonts/never-listed.ttf"));
    EXPECT_EQ(rows.model.rowOf(&outside), -1);
    EXPECT_EQ(rows.model.rowOf(nullptr), -1);

    // Appended in batches while the index is in use (it grows as the rows come).
    for (int from = 0; from < 3000; from += 700) {
        rows.model.appendItems(rows.pointers(from, std::min(3000, from + 700)));
        rows.expectIndexMatchesRows();
    }
    EXPECT_EQ(rows.model.rowOf(&outside), -1);

    // A sort puts every row elsewhere; the index is built anew.
    std::vector<int> order(static_cast<std::size_t>(rows.model.rowCount()));
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(28));
    rows.model.reorder(order);
    rows.expectIndexMatchesRows();

    // More rows after the sort, then rows removed from here and there.
    rows.model.appendItems(rows.pointers(3000, 5000));
    rows.expectIndexMatchesRows();
    std::vector<const TFontFileItem*> removed;
    for (int i = 0; i < 5000; i += 3)
        removed.push_back(rows.items[static_cast<std::size_t>(i)].get());
    rows.model.removeItems(removed);
    EXPECT_EQ(rows.model.rowCount(), 5000 - static_cast<int>(removed.size()));
    rows.expectIndexMatchesRows();

    // Emptied, then filled again with some of the same items.
    rows.model.clear();
    rows.expectIndexMatchesRows();
    rows.model.appendItems(rows.pointers(4000, 4100));
    rows.expectIndexMatchesRows();
}

} // namespace
