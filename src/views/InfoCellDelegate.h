#pragma once
// The cells of the Info grid. Fitting the rows asks each cell's size several times (every row,
// then again when the scroll bar comes or goes), and wrapping a long value (a licence text of
// some kilobytes) is costly, and painting a value the way the style does lays the text out three
// times per paint. The delegate lays each text out once per font and width, takes the size from
// that layout and draws it, which gives the style's sizes and pixels (the cases where the style
// would shorten or place the text otherwise, and other styles, are left to the style). The
// feature list of the variation panel draws its items (a check box and a name) with it too.
#include <QHash>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStyledItemDelegate>

#include <memory>

class QStyle;
class QStyle;
class QTextLayout;

class TInfoCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    ~TInfoCellDelegate() override;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // How many paints drew a kept layout (the rest went to the style).
    int LayoutPaints() const { return m_layoutPaints; }

private:
    struct Key {
        QString text, font;
        int width, features;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& k, size_t seed) noexcept {
        return qHashMulti(seed, k.text, k.font, k.width, k.features);
    }
    struct TLaid {
        std::shared_ptr<QTextLayout> layout;
        qreal height = 0;     // of all lines
        qreal widthUsed = 0;  // of the widest line
        bool tooWide = false; // a line wider than the cell: the style shortens it
    };
    // A cell whose size and text the delegate may take from a kept layout.
    static bool plainText(const QStyleOptionViewItem& opt, const QStyle* style);
    // The text of opt laid out at lineWidth as the style lays it out (kept).
    const TLaid& laidOut(const QStyleOptionViewItem& opt, int lineWidth) const;
    // A cell the delegate may draw from a kept layout (the style does the rest).
    static bool drawable(const QStyleOptionViewItem& opt, const QStyle* style);
    // Whether the style would draw exactly laid in textRect (nothing left out or shortened),
    // and where: at.
    static bool fitsAsDrawn(const TLaid& laid, const QStyleOptionViewItem& opt,
                            const QRect& textRect, QPointF& at);

    mutable QHash<Key, QSize> m_sizes;
    mutable QHash<Key, TLaid> m_layouts;
    mutable qsizetype m_layoutChars = 0;
    mutable int m_layoutPaints = 0;
};
