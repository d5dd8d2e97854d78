#include "views/InfoCellDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QWidget>
#include <QtMath>

#include <algorithm>

namespace {
// Styles that draw an item's text with the common item drawing (a wrapped QTextLayout at the
// top left of the text rectangle); any other style draws its cells itself.
bool commonItemDrawing(const QStyle* style) {
    const QString name = style->name();
    return name.compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("windows"), Qt::CaseInsensitive) == 0;
}
} // namespace

TInfoCellDelegate::~TInfoCellDelegate() = default;

QSize TInfoCellDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const Key key{opt.text, opt.font.key(), opt.rect.width(), int(opt.features)};
    if (const auto it = m_sizes.constFind(key); it != m_sizes.cend())
        return *it;
    if (m_sizes.size() >= 512)
        m_sizes.clear();
    // The style's size of a wrapped text is its laid-out width and height and the margins: from
    // the layout the paint draws (the same width), so a new value is laid out once.
    const QWidget* widget = opt.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &opt, widget) + 1;
    const int lineWidth = opt.rect.width() - 2 * margin;
    QSize size;
    if (plainText(opt, style) && (opt.features & QStyleOptionViewItem::WrapText) &&
        opt.rect.isValid() && lineWidth > 0 && !index.data(Qt::SizeHintRole).isValid()) {
        const TLaid& laid = laidOut(opt, lineWidth);
        size = QSize(qCeil(laid.widthUsed) + 2 * margin, qCeil(laid.height));
    } else {
        size = QStyledItemDelegate::sizeHint(option, index);
    }
    // A little room below the last line of a wrapped value, so its descenders do not touch the
    // grid line of the next row.
    size += QSize(0, 4);
    m_sizes.insert(key, size);
    return size;
}

bool TInfoCellDelegate::plainText(const QStyleOptionViewItem& opt, const QStyle* style) {
    // Only a plain text cell at the top left, in a style that draws item texts the common way.
    const auto plain = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::WrapText |
                       QStyleOptionViewItem::Alternate;
    return !opt.text.isEmpty() && !(opt.features & ~plain) && opt.direction == Qt::LeftToRight &&
           opt.displayAlignment == (Qt::AlignLeft | Qt::AlignTop) &&
           opt.decorationPosition == QStyleOptionViewItem::Left && commonItemDrawing(style);
}

const TInfoCellDelegate::TLaid& TInfoCellDelegate::laidOut(const QStyleOptionViewItem& opt,
                                                           int lineWidth) const {
    const Key key{opt.text, opt.font.key(), lineWidth,
                  int(opt.features) | int(opt.displayAlignment) << 16};
    auto it = m_layouts.find(key);
    if (it != m_layouts.end())
        return *it;
    // Some licence texts are kilobytes long: keep the layouts of a few fonts' values.
    if (m_layouts.size() >= 256 || m_layoutChars > 200000) {
        m_layouts.clear();
        m_layoutChars = 0;
    }
    TLaid laid;
    laid.layout = std::make_shared<QTextLayout>(opt.text, opt.font);
    QTextOption textOption;
    textOption.setWrapMode(opt.features & QStyleOptionViewItem::WrapText ? QTextOption::WordWrap
                                                                         : QTextOption::ManualWrap);
    textOption.setTextDirection(opt.direction);
    textOption.setAlignment(QStyle::visualAlignment(opt.direction, opt.displayAlignment));
    laid.layout->setTextOption(textOption);
    laid.layout->setCacheEnabled(true); // keep the shaped glyphs for the next paints
    laid.layout->beginLayout();
    qreal y = 0;
    while (true) {
        QTextLine line = laid.layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
        laid.widthUsed = std::max(laid.widthUsed, line.naturalTextWidth());
        laid.tooWide = laid.tooWide || line.naturalTextWidth() > lineWidth;
    }
    laid.layout->endLayout();
    laid.height = y;
    m_layoutChars += opt.text.size();
    return *m_layouts.insert(key, std::move(laid));
}

bool TInfoCellDelegate::drawable(const QStyleOptionViewItem& opt, const QStyle* style) {
    // A text, perhaps with a check box before it, left aligned at the top or the middle, in a
    // style that draws item texts the common way. The focus frame is drawn over the text, and a
    // selection that covers only the text needs the text's rectangle: those the style draws.
    const auto parts = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::WrapText |
                       QStyleOptionViewItem::Alternate | QStyleOptionViewItem::HasCheckIndicator;
    const Qt::Alignment vertical = opt.displayAlignment & Qt::AlignVertical_Mask;
    return !opt.text.isEmpty() && !(opt.features & ~parts) && opt.direction == Qt::LeftToRight &&
           (opt.displayAlignment & Qt::AlignHorizontal_Mask) == Qt::AlignLeft &&
           (vertical == Qt::AlignTop || vertical == Qt::AlignVCenter) &&
           opt.decorationPosition == QStyleOptionViewItem::Left &&
           !(opt.state & (QStyle::State_HasFocus | QStyle::State_Editing)) &&
           (opt.showDecorationSelected || (!(opt.state & QStyle::State_Selected) &&
                                           !(opt.features & QStyleOptionViewItem::WrapText))) &&
           commonItemDrawing(style);
}

void TInfoCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    if (!drawable(opt, style)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // Where the style puts the text: right of the check box, the whole rest of the item or (where
    // a selection does not cover the check box) a rectangle of the text's size in it.
    const int frameMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &opt, widget) + 1;
    QRect display = opt.rect;
    if (opt.features & QStyleOptionViewItem::HasCheckIndicator)
        display.setLeft(display.left() +
                        style->pixelMetric(QStyle::PM_IndicatorWidth, &opt, widget) +
                        2 * frameMargin);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    QRect textRect = display;
    if (!opt.showDecorationSelected) {
        const TLaid& natural = laidOut(opt, std::max(1, display.width() - 2 * margin));
        const QSize size(qCeil(natural.widthUsed) + 2 * frameMargin, qCeil(natural.height));
        textRect = QStyle::alignedRect(opt.direction, opt.displayAlignment,
                                       size.boundedTo(display.size()), display);
    }
    textRect.adjust(margin, 0, -margin, 0);
    const TLaid* laid = textRect.width() > 0 ? &laidOut(opt, textRect.width()) : nullptr;
    QPointF at;
    if (!laid || !fitsAsDrawn(*laid, opt, textRect, at)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    ++m_layoutPaints;
    // The background, the selection and the check box as the style draws them, then the kept
    // layout in the style's text colour.
    QStyleOptionViewItem bare = opt;
    bare.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &bare, painter, widget);
    QPalette::ColorGroup cg =
        opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (cg == QPalette::Normal && !(opt.state & QStyle::State_Active))
        cg = QPalette::Inactive;
    painter->save();
    painter->setClipRect(opt.rect);
    painter->setPen(opt.palette.color(
        cg, opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    laid->layout->draw(painter, at);
    painter->restore();
}

bool TInfoCellDelegate::fitsAsDrawn(const TLaid& laid, const QStyleOptionViewItem& opt,
                                    const QRect& textRect, QPointF& at) {
    if (laid.tooWide)
        return false; // the style shortens the line
    const QTextLayout& layout = *laid.layout;
    const int lines = layout.lineCount();
    const int height = textRect.height();
    const bool middle = (opt.displayAlignment & Qt::AlignVCenter) != 0;
    // The style places the layout's box in the text rectangle, then goes through the lines.
    const QRect box = QStyle::alignedRect(Qt::LayoutDirectionAuto, opt.displayAlignment,
                                          layout.boundingRect().size().toSize(), textRect);
    const int offset = box.top() - textRect.top();
    if (offset < 0 && lines > 1)
        return false; // lines above the rectangle are left out
    // It stops or shortens the text at a line after which less than half of the next line
    // would show, or that reaches the last pixel row, or (in the middle) after which a line as
    // high would not fit: then it draws the text its own way.
    qreal y = 0;
    for (int i = 0; i + 1 < lines; ++i) {
        const qreal h = layout.lineAt(i).height();
        y += h;
        if (y + offset >= height - 1 ||
            int(y + layout.lineAt(i + 1).height() / 2) + offset > height ||
            (middle && y + h > height))
            return false;
    }
    if (lines > 1 && laid.height + offset > height)
        return false;
    at = QPointF(textRect.left(), box.top());
    return true;
}
