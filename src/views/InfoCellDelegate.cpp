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
    const Key key{opt.text, opt.font.key(), lineWidth, int(opt.features)};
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

const QTextLayout* TInfoCellDelegate::layoutFor(const QStyleOptionViewItem& opt, int lineWidth,
                                                int height) const {
    const TLaid& laid = laidOut(opt, lineWidth);
    if (laid.tooWide || laid.height > height)
        return nullptr;
    // The style stops or shortens the text at a line after which less than half of the next
    // line would show, or that reaches the last pixel row: then it draws the text its own way.
    qreal y = 0;
    const int lines = laid.layout->lineCount();
    for (int i = 0; i + 1 < lines; ++i) {
        y += laid.layout->lineAt(i).height();
        if (y >= height - 1 || int(y + laid.layout->lineAt(i + 1).height() / 2) > height)
            return nullptr;
    }
    return laid.layout.get();
}

void TInfoCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    // The focus frame is drawn over the text, a selection may cover only the text: those the
    // style draws.
    const bool simple = plainText(opt, style) &&
                        !(opt.state & (QStyle::State_HasFocus | QStyle::State_Editing)) &&
                        (!(opt.state & QStyle::State_Selected) || opt.showDecorationSelected);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = opt.rect.adjusted(margin, 0, -margin, 0);
    const QTextLayout* layout = simple && textRect.width() > 0
                                    ? layoutFor(opt, textRect.width(), textRect.height())
                                    : nullptr;
    if (!layout) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    ++m_layoutPaints;
    // The background (and the selection) as the style draws it, then the kept layout in the
    // style's text colour.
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
    layout->draw(painter, textRect.topLeft());
    painter->restore();
}
