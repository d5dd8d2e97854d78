// The font list's delegate draws every cell exactly as QStyledItemDelegate does: normal,
// selected, current (focus frame), inactive and disabled cells, long names that are elided,
// non-Latin and right-to-left text, with and without an icon; again from its kept texts, and
// after the column width or the font changed. Also a whole list drawn by the view.
#include "catalogueui/FontListDelegate.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// Paints the same model cell through a plain QStyledItemDelegate and through TFontListDelegate and
// compares the two images pixel by pixel. The fixture's addRow turns a table entry into a model
// item and returns its index; render starts from the view's own options, which TOptionView makes
// callable from outside, overrides state, direction and rectangle, and paints into a fresh image.
// Tests create their own TFontListDelegate, so its kept texts start empty, while model and view
// come from the fixture. The last test bypasses render and compares grabs of the complete view.
class TOptionView : public QTreeView {
public:
    using QTreeView::initViewItemOption;
};

// The antialiased, rounded shape on a transparent ground gives half-transparent edge pixels, so a
// different blending or a shift of the icon shows up in the comparison.
QIcon testIcon() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(32, 64, 176));
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
    return QIcon(pm);
}

// One cell to paint. The state replaces the view's state as a whole instead of being added to it,
// so a case must name the enabled and active flags itself.
struct TCellCase {
    const char* name;
    const char* text; // UTF-8
    int width;
    QStyle::State state;
    bool icon;
    Qt::LayoutDirection direction;
};

constexpr QStyle::State kOn = QStyle::State_Enabled | QStyle::State_Active;

// The order matters: other tests take entry 0 and entry 7 by index, and the whole-list test
// selects rows 2 and 7, which are these entries. New cases therefore belong at the end.
const TCellCase kCells[] = {
    {"normal", "DejaVu Sans Bold", 200, kOn, true, Qt::LeftToRight},
    {"plain type column", "TrueType", 80, kOn, false, Qt::LeftToRight},
    {"selected", "DejaVu Serif Condensed", 200, kOn | QStyle::State_Selected, true,
     Qt::LeftToRight},
    {"current selected", "DejaVu Sans Mono", 200,
     kOn | QStyle::State_Selected | QStyle::State_HasFocus, true, Qt::LeftToRight},
    {"current unselected", "DejaVu Sans Mono", 200, kOn | QStyle::State_HasFocus, false,
     Qt::LeftToRight},
    {"selected inactive", "DejaVu Sans", 160, QStyle::State_Enabled | QStyle::State_Selected, true,
     Qt::LeftToRight},
    {"disabled", "DejaVu Sans", 160, QStyle::State_Active, true, Qt::LeftToRight},
    {"elided long name",
     "Eine sehr lange Schriftbezeichnung mit vielen Wörtern, die nicht in die Spalte passt", 150,
     kOn, true, Qt::LeftToRight},
    {"elided selected path", "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-BoldOblique.ttf",
     120, kOn | QStyle::State_Selected, false, Qt::LeftToRight},
    {"cyrillic and greek", "Шрифт Ελληνικά Γράμματα", 200, kOn, true, Qt::LeftToRight},
    {"arabic", "خط عربي جميل جدا للعناوين", 200, kOn, true, Qt::LeftToRight},
    {"arabic elided right to left", "خط عربي جميل جدا للعناوين والنصوص الطويلة", 110,
     kOn | QStyle::State_Selected, true, Qt::RightToLeft},
    {"hebrew and latin", "כתב עברי Regular", 200, kOn, false, Qt::LeftToRight},
    {"combining marks", "Cafe\u0301 A\u030A\u0323", 200, kOn, true, Qt::LeftToRight},
    {"empty", "", 120, kOn | QStyle::State_Selected, true, Qt::LeftToRight},
    {"narrower than the icon", "DejaVu Sans", 14, kOn, true, Qt::LeftToRight},
};

class FontListDelegateTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.setModel(&model);
        view.resize(400, 300);
        QFont font = view.font();
        font.setFamily(QStringLiteral("DejaVu Sans"));
        font.setPointSize(9);
        view.setFont(font);
    }

    // Appends a single-column row and returns its index. The model takes ownership of the item,
    // and an index stays usable while later cases only append rows below it.
    QModelIndex addRow(const TCellCase& c) {
        auto* item = new QStandardItem(QString::fromUtf8(c.text));
        if (c.icon)
            item->setIcon(testIcon());
        model.appendRow(item);
        return model.index(model.rowCount() - 1, 0);
    }

    QImage render(const QStyledItemDelegate& delegate, const QModelIndex& index,
                  const TCellCase& c) {
        QStyleOptionViewItem opt;
        // Fills in font, palette and the widget from the view. It has to run before the
        // assignments below, which it would otherwise overwrite.
        view.initViewItemOption(&opt);
        opt.state = c.state;
        opt.direction = c.direction;
        const int height = 22;
        opt.rect = QRect(3, 2, c.width, height); // not at the origin: offsets must hold
        opt.index = index;
        // The cell gets a white margin of 3 pixels left and right and 2 above and below: a width
        // of 200 gives a 206 x 26 image. Painting that spills over the cell is compared too.
        QImage image(c.width + 6, height + 4, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        delegate.paint(&p, opt, index);
        return image;
    }

    QStandardItemModel model;
    TOptionView view;
};

TEST_F(FontListDelegateTest, CellsMatchTheStyledDelegatePixelForPixel) {
    QStyledItemDelegate plain;
    // A single delegate serves all cases, so a text kept for one cell must not turn up in another
    // that has the same text but a different width, state or direction, as with the "DejaVu Sans"
    // entries.
    TFontListDelegate quick(&view);
    for (const TCellCase& c : kCells) {
        SCOPED_TRACE(c.name);
        const QModelIndex index = addRow(c);
        const QImage expected = render(plain, index, c);
        EXPECT_EQ(render(quick, index, c), expected) << "first paint";
        EXPECT_EQ(render(quick, index, c), expected) << "kept text";
    }
    // Equal images alone would also come from a delegate that keeps nothing; this shows that the
    // cache was really in use.
    EXPECT_GT(quick.cachedTextCount(), 0);
}

TEST_F(FontListDelegateTest, KeptTextsFollowWidthAndFont) {
    QStyledItemDelegate plain;
    TFontListDelegate quick(&view);
    TCellCase c = kCells[7]; // the long name
    const QModelIndex index = addRow(c);
    // 150 comes back at the end, after a wider and a narrower cell, so a text kept for another
    // width would show as a wrong elision.
    for (int width : {150, 260, 90, 150}) {
        c.width = width;
        SCOPED_TRACE(width);
        EXPECT_EQ(render(quick, index, c), render(plain, index, c));
    }
    QFont bigger = view.font();
    bigger.setPointSize(13);
    // setFont delivers the font change to the view at once, so the count below must be zero before
    // anything is painted again.
    view.setFont(bigger);
    EXPECT_EQ(quick.cachedTextCount(), 0) << "a font change empties the cache";
    EXPECT_EQ(render(quick, index, c), render(plain, index, c));
    // A font of the row itself (no change event) is never answered from another font's text.
    const QImage before = render(quick, index, c);
    QFont smaller = bigger;
    smaller.setPointSize(7);
    model.setData(index, smaller, Qt::FontRole);
    const QImage rowFont = render(quick, index, c);
    EXPECT_EQ(rowFont, render(plain, index, c));
    // Guards the comparison above: if the row's 7 point font had no effect, both delegates could
    // agree on the old picture.
    EXPECT_NE(rowFont, before);
}

TEST_F(FontListDelegateTest, CacheIsBoundedAndEmptiedOnReset) {
    TFontListDelegate quick(&view);
    TCellCase c = kCells[0];
    const QModelIndex index = addRow(c);
    // A new width needs a newly elided text, so the loop asks for 50 more texts than the limit
    // allows. The limit is checked after each paint, not just at the end.
    for (int width = 40; width < 40 + TFontListDelegate::kMaxCachedTexts + 50; ++width) {
        c.width = width;
        render(quick, index, c);
        ASSERT_LE(quick.cachedTextCount(), TFontListDelegate::kMaxCachedTexts);
    }
    EXPECT_GT(quick.cachedTextCount(), 0);
    // Clearing a QStandardItemModel resets it. The count must drop without a further paint.
    model.clear();
    EXPECT_EQ(quick.cachedTextCount(), 0);
}

TEST_F(FontListDelegateTest, WholeListMatchesTheStyledDelegate) {
    model.setColumnCount(2);
    for (const TCellCase& c : kCells) {
        auto* name = new QStandardItem(QString::fromUtf8(c.text));
        if (c.icon)
            name->setIcon(testIcon());
        model.appendRow({name, new QStandardItem(QStringLiteral("OpenType"))});
    }
    view.setRootIsDecorated(false);
    view.setUniformRowHeights(true);
    view.setAllColumnsShowFocus(true);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setColumnWidth(0, 140);
    view.setColumnWidth(1, 60);
    view.selectionModel()->select(model.index(2, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view.selectionModel()->select(model.index(7, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // NoUpdate moves the current cell to row 7 without touching the two selected rows, so the grab
    // shows a selected row with and one without the focus frame.
    view.selectionModel()->setCurrentIndex(model.index(7, 0), QItemSelectionModel::NoUpdate);

    // Taken while the view still has its default delegate, a QStyledItemDelegate. It must come
    // before setItemDelegate, or the new delegate would be compared with itself.
    const QImage expected = view.grab().toImage();
    view.setItemDelegate(new TFontListDelegate(&view));
    EXPECT_EQ(view.grab().toImage(), expected);
    EXPECT_EQ(view.grab().toImage(), expected) << "kept texts";
}

} // namespace
