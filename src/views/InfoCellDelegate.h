#pragma once
// The cells of the Info grid. Fitting the rows asks each cell's size several times (every row,
// then again when the scroll bar comes or goes), and wrapping a long value (a licence text of
// some kilobytes) is costly: the sizes are kept per text, font and width. Painting a value the
// way the style does lays the text out three times per paint; the delegate lays each text out
// once per font and width and draws the kept layout, which gives the style's pixels (the cases
// where the style would shorten or place the text otherwise are left to the style).
#include <QHash>
#include <QSize>
#include <QString>
#include <QStyledItemDelegate>

#include <memory>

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
    // The text of opt laid out as the style lays it out to draw it in a cell of width
    // lineWidth; null where the style would not draw exactly that layout.
    const QTextLayout* layoutFor(const QStyleOptionViewItem& opt, int lineWidth, int height) const;

    mutable QHash<Key, QSize> m_sizes;
    struct TLaid {
        std::shared_ptr<QTextLayout> layout;
        qreal height = 0;     // of all lines
        qreal lastFits = 0;   // the greatest height the style's line loop needs to see it whole
        bool tooWide = false; // a line wider than the cell: the style shortens it
    };
    mutable QHash<Key, TLaid> m_layouts;
    mutable qsizetype m_layoutChars = 0;
    mutable int m_layoutPaints = 0;
};
