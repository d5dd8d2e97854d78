#pragma once
// Paints the cells of the font list as QStyledItemDelegate does, pixel for pixel, but keeps each
// cell's elided and shaped text, so that repainting the list (scrolling to another part of a
// long list) no longer shapes and elides every visible text again. The cell's frame (icon and
// text rectangles, focus rectangle) is asked from the style once per cell geometry.
//
// Cells the quick path does not cover (check boxes, wrapped or multi-line text, editing, icons
// above or below the text, styles that draw item cells their own way, style sheets) are painted
// by QStyledItemDelegate itself.
#include <QHash>
#include <QPointF>
#include <QRect>
#include <QStyledItemDelegate>

#include <memory>

class QAbstractItemModel;
class QAbstractItemView;
class QTextLayout;

class TFontListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The delegate of `view` (its parent); font, palette, style and direction changes of the
    // view empty the caches.
    explicit TFontListDelegate(QAbstractItemView* view);
    ~TFontListDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // Forgets every kept text and cell frame.
    void clearCache();
    // Number of kept texts (for tests).
    int cachedTextCount() const { return static_cast<int>(m_texts.size()); }

    // Upper bound of kept texts: a few screens of cells; the cache starts over when it is full.
    static constexpr int kMaxCachedTexts = 4096;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Icon, text and focus rectangles of a cell, relative to its top left corner.
    struct TCellFrame {
        QRect icon;
        QRect text;
        QRect focus;
        int textMargin = 0;
    };
    struct TFrameKey {
        QSize size;
        int features;
        QSize decorationSize;
        int decorationAlignment;
        int direction;
        int decorationPosition;
        bool operator==(const TFrameKey&) const = default;
    };
    friend size_t qHash(const TFrameKey& key, size_t seed) noexcept;

    struct TTextKey {
        QString text;
        QSize size; // of the text rectangle without margins
        int elideMode;
        int direction;
        int alignment;
        bool operator==(const TTextKey&) const = default;
    };
    friend size_t qHash(const TTextKey& key, size_t seed) noexcept;

    // Laid-out text of a cell and where it starts relative to the text rectangle's top left.
    struct TCellText {
        std::shared_ptr<QTextLayout> layout;
        QFont font;
        QPointF offset;
    };

    bool quickPathCovers(const QStyleOptionViewItem& opt, const QStyle* style) const;
    const TCellFrame& cellFrame(const QStyleOptionViewItem& opt, const QStyle* style) const;
    // Nullptr when the text needs more than the one line the quick path draws.
    const TCellText* cellText(const QStyleOptionViewItem& opt, const QRect& textRect) const;
    void watchModel(const QAbstractItemModel* model) const;

    mutable QHash<TFrameKey, TCellFrame> m_frames;
    mutable QHash<TTextKey, TCellText> m_texts;
    mutable const QAbstractItemModel* m_model = nullptr;
    mutable QMetaObject::Connection m_resetConnection;
    mutable QMetaObject::Connection m_layoutConnection;
};
