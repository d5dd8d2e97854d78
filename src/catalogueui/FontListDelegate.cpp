/*
 * Paints the cells of an item view faster by keeping what the style would otherwise work out for
 * every cell: the rectangles of a cell and its laid-out text. paint() asks quickPathCovers whether
 * the cell is simple enough, fetches both parts from the caches and draws them in the style's
 * order; otherwise it hands the cell to QStyledItemDelegate. Both caches are limited in size. They
 * are dropped when the view's look changes and when the model is exchanged, reset or laid out
 * anew.
 */
#include "catalogueui/FontListDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

namespace {

// Styles whose item cells are drawn by QCommonStyle's item drawing (background primitive, icon,
// one text layout, focus primitive); only these get the quick path.
bool drawsCellsLikeCommonStyle(const QStyle* style) {
    // Compares the exact class name, not the inheritance. A style derived from Fusion with its own
    // meta object may draw differently and therefore takes the normal path.
    const char* name = style->metaObject()->className();
    return qstrcmp(name, "QFusionStyle") == 0 || qstrcmp(name, "QWindowsStyle") == 0 ||
           qstrcmp(name, "QCommonStyle") == 0;
}

// One such character anywhere rules the text out. An empty text passes, so cells with only an icon
// keep the quick path.
bool isSingleLine(const QString& text) {
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        // Line breaks of the text layout, and the marker of text variants in elidedText().
        if (u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029 || u == 0x9C)
            return false;
    }
    return true;
}

// Lays out a text on lines of the given width, as the style does; the number of lines.
int layOut(QTextLayout& layout, int lineWidth) {
    qreal height = 0;
    int lines = 0;
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        // createLine() gives an invalid line once the text is used up, which ends the loop.
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, height));
        height += line.height();
        ++lines;
    }
    layout.endLayout();
    return lines;
}

} // namespace

size_t qHash(const TFontListDelegate::TFrameKey& key, size_t seed) noexcept {
    return qHashMulti(seed, key.size.width(), key.size.height(), key.features,
                      key.decorationSize.width(), key.decorationSize.height(),
                      key.decorationAlignment, key.direction, key.decorationPosition);
}

// The font is left out of the key; cellText compares it after a hit.
size_t qHash(const TFontListDelegate::TTextKey& key, size_t seed) noexcept {
    return qHashMulti(seed, key.text, key.size.width(), key.size.height(), key.elideMode,
                      key.direction, key.alignment);
}

// The view is both parent and watched object, and eventFilter relies on this when it compares the
// watched object with parent().
TFontListDelegate::TFontListDelegate(QAbstractItemView* view) : QStyledItemDelegate(view) {
    if (view)
        view->installEventFilter(this);
}

TFontListDelegate::~TFontListDelegate() = default;

// Also ends the life of references from cellFrame and pointers from cellText, so it must not run
// between fetching and drawing them.
void TFontListDelegate::clearCache() {
    m_frames.clear();
    m_texts.clear();
}

bool TFontListDelegate::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
        clearCache();
        break;
    default:
        break;
    }
    // The view is watched for its look only. QStyledItemDelegate's filter is meant for editors:
    // on the view itself it took Tab and Backtab for "commit and close this editor", so the
    // focus never left the list.
    if (watched == parent())
        return false;
    return QStyledItemDelegate::eventFilter(watched, event);
}

// Called from paint(), where the delegate learns the model from the index. Only one model is
// watched at a time, so its old connections are cut first. Changed data needs no signal here: a
// new text makes a new key in the text cache.
void TFontListDelegate::watchModel(const QAbstractItemModel* model) const {
    if (model == m_model)
        return;
    QObject::disconnect(m_resetConnection);
    QObject::disconnect(m_layoutConnection);
    m_model = model;
    auto* self = const_cast<TFontListDelegate*>(this);
    m_resetConnection =
        connect(model, &QAbstractItemModel::modelReset, self, [self] { self->clearCache(); });
    m_layoutConnection =
        connect(model, &QAbstractItemModel::layoutChanged, self, [self] { self->clearCache(); });
    self->clearCache();
}

bool TFontListDelegate::quickPathCovers(const QStyleOptionViewItem& opt,
                                        const QStyle* style) const {
    if (!drawsCellsLikeCommonStyle(style))
        return false;
    // Wrapped text needs several lines and a check box needs a drawing step that paint() does not
    // have.
    if (opt.features & (QStyleOptionViewItem::WrapText | QStyleOptionViewItem::HasCheckIndicator))
        return false;
    if (opt.state & QStyle::State_Editing)
        return false;
    if (opt.decorationPosition != QStyleOptionViewItem::Left &&
        opt.decorationPosition != QStyleOptionViewItem::Right)
        return false;
    return isSingleLine(opt.text);
}

// Rectangles are stored relative to the cell's corner, so one entry serves every row of the same
// shape. An icon at (3, 22) in a cell starting at (0, 20) is kept as (3, 2), and paint() adds the
// corner of the current cell.
const TFontListDelegate::TCellFrame& TFontListDelegate::cellFrame(const QStyleOptionViewItem& opt,
                                                                  const QStyle* style) const {
    const TFrameKey key{opt.rect.size(),
                        static_cast<int>(opt.features),
                        opt.decorationSize,
                        static_cast<int>(opt.decorationAlignment),
                        static_cast<int>(opt.direction),
                        static_cast<int>(opt.decorationPosition)};
    auto it = m_frames.constFind(key);
    if (it != m_frames.constEnd())
        return *it;
    // In the painting layout the rectangles depend on the cell's size and features only, not on
    // its text: the first cell of a size stands for all of them.
    const QPoint origin = opt.rect.topLeft();
    const QWidget* widget = opt.widget;
    TCellFrame frame;
    frame.icon =
        style->subElementRect(QStyle::SE_ItemViewItemDecoration, &opt, widget).translated(-origin);
    frame.text =
        style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget).translated(-origin);
    frame.focus =
        style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &opt, widget).translated(-origin);
    frame.textMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    // Dragging a column edge produces a new size with each step, so the table needs a limit. It is
    // emptied before the insert, which keeps the returned reference valid.
    if (m_frames.size() >= 256)
        m_frames.clear();
    return *m_frames.insert(key, frame);
}

// Returns null when the text does not fit the single-line case, and paint() then uses the normal
// path. The pointer leads into the cache and holds only until the next insert or clear.
const TFontListDelegate::TCellText* TFontListDelegate::cellText(const QStyleOptionViewItem& opt,
                                                                const QRect& textRect) const {
    const TTextKey key{opt.text, textRect.size(), static_cast<int>(opt.textElideMode),
                       static_cast<int>(opt.direction), static_cast<int>(opt.displayAlignment)};
    auto it = m_texts.constFind(key);
    // An entry laid out in another font counts as a miss, and the insert at the end replaces it.
    if (it != m_texts.constEnd() && it->font == opt.font)
        return &*it;

    // The style's single-line text: laid out on the rectangle's width, elided when wider,
    // placed by the alignment's vertical part.
    QTextOption textOption;
    // Lines break only at explicit breaks. A text that is too wide stays on one line, and its
    // natural width shows below that it must be elided.
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(opt.direction);
    textOption.setAlignment(QStyle::visualAlignment(opt.direction, opt.displayAlignment));

    auto layout = std::make_shared<QTextLayout>(opt.text, opt.font);
    layout->setTextOption(textOption);
    layout->setCacheEnabled(true); // keeps the shaped glyphs for the next paints
    if (layOut(*layout, textRect.width()) != 1)
        return nullptr;
    const QTextLine line = layout->lineAt(0);
    // Only the top edge of this rectangle is used; the horizontal place comes from the text
    // option. A text 16 high, centred in a cell 20 high, starts 2 below the cell's top.
    const QRect layoutRect = QStyle::alignedRect(Qt::LayoutDirectionAuto, opt.displayAlignment,
                                                 layout->boundingRect().size().toSize(), textRect);
    if (line.height() + layoutRect.top() <= textRect.top())
        return nullptr;
    // A text that fits is drawn from this very layout; a wider one is elided and laid out anew.
    if (line.naturalTextWidth() > textRect.width()) {
        const QString shown =
            QFontMetrics(opt.font).elidedText(opt.text, opt.textElideMode, textRect.width());
        layout = std::make_shared<QTextLayout>(shown, opt.font);
        layout->setTextOption(textOption);
        layout->setCacheEnabled(true);
        layOut(*layout, textRect.width());
    }

    if (m_texts.size() >= kMaxCachedTexts)
        m_texts.clear();
    // The offset is relative to the text rectangle, so the same entry can be drawn in any row.
    TCellText entry{std::move(layout), opt.font, QPointF(0, layoutRect.top() - textRect.top())};
    return &*m_texts.insert(key, std::move(entry));
}

void TFontListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    if (!quickPathCovers(opt, style)) {
        // The base class gets the untouched option, since it fills in its own copy from the index.
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    watchModel(index.model());

    const TCellFrame& frame = cellFrame(opt, style);
    const QPoint origin = opt.rect.topLeft();
    const QRect textRect =
        frame.text.translated(origin).adjusted(frame.textMargin, 0, -frame.textMargin, 0);
    // Null has two meanings here: nothing to draw for an empty text, or a text the quick path
    // cannot handle. The next test tells them apart.
    const TCellText* text = opt.text.isEmpty() ? nullptr : cellText(opt, textRect);
    if (!opt.text.isEmpty() && !text) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }

    // The steps of the style's item drawing, with the kept text.
    painter->save();
    // An existing clip is narrowed, not replaced, so painting stays inside the area being updated.
    // Without clipping the painter's region is empty, and intersecting with it would hide the
    // whole cell.
    const QRegion clip =
        painter->hasClipping() ? (painter->clipRegion() & opt.rect) : QRegion(opt.rect);
    painter->setClipRegion(clip);

    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

    QIcon::Mode mode = QIcon::Normal;
    if (!(opt.state & QStyle::State_Enabled))
        mode = QIcon::Disabled;
    else if (opt.state & QStyle::State_Selected)
        mode = QIcon::Selected;
    const QIcon::State state = opt.state & QStyle::State_Open ? QIcon::On : QIcon::Off;
    opt.icon.paint(painter, frame.icon.translated(origin), opt.decorationAlignment, mode, state);

    if (text) {
        QPalette::ColorGroup cg =
            opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        // An enabled cell in a window that is not active uses the inactive colours.
        if (cg == QPalette::Normal && !(opt.state & QStyle::State_Active))
            cg = QPalette::Inactive;
        painter->setPen(opt.palette.color(
            cg, opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        text->layout->draw(painter, QPointF(textRect.topLeft()) + text->offset);
    }

    if (opt.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Copies only the common base part of the option; the rectangle and the background colour
        // are set afterwards.
        focus.QStyleOption::operator=(opt);
        focus.rect = frame.focus.translated(origin);
        // Styles may draw the focus frame only when this flag is set.
        focus.state |= QStyle::State_KeyboardFocusChange;
        focus.state |= QStyle::State_Item;
        const QPalette::ColorGroup cg =
            opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        focus.backgroundColor = opt.palette.color(
            cg, opt.state & QStyle::State_Selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    // Undoes the clip and pen for the next cell. Both fallbacks return before save(), so the calls
    // stay paired.
    painter->restore();
}
