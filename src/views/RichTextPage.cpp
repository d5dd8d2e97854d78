/*
 * Keeps a read-only document whose runs carry a style number, plus a hand-painted view of the same
 * paragraphs for fonts with settings of their own. Clear, AddNL and Add write the document, Format
 * renews the run formats from the style table, and Paragraphs reads them back. FollowFaceSettings
 * turns what Paragraphs returns into runs for the painted view and decides which view the stack
 * shows. The painted view is a snapshot: after a change to the text or the styles it stays as it
 * was until FollowFaceSettings runs again.
 */
#include "views/RichTextPage.h"

#include "catalogue/FontDirItem.h"
#include "preview/FaceRenderer.h"
#include "preview/FontFace.h"
#include "preview/PreviewState.h"

#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>

#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextOption>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// Character format property holding a run's style number.
constexpr int kStyleNoProperty = QTextFormat::UserProperty + 1;
} // namespace

// The paragraphs of a rich-text tab painted by hand: the runs in a sample style through the
// shaping renderer, the others (size labels, style names) with Qt. Tab characters go to the next
// tab stop of the paragraph style, then to multiples of 8 average characters.
class TShapedRichView : public QWidget {
public:
    explicit TShapedRichView(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("ShapedRichView"));
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::white);
        setPalette(pal);
    }
    // With shaped set, painting goes by the layout and leaves font alone; without it, text is
    // drawn in font and may contain tabs.
    struct TRun {
        QString text;
        QFont font;                                // the Qt runs
        std::shared_ptr<const TShapedText> shaped; // the sample runs
        TFontStyles synthetic = 0;
    };
    struct TPara {
        std::vector<TRun> runs;
        bool centered = false;
        QList<double> tabs;
    };
    std::vector<TPara> paras;
    int leftMargin = 4;

    // Lays out: the size the paint needs.
    void relayout() {
        // Starts at the same 4 pixels as paintEvent and rounds each paragraph up in the same way,
        // so the widget's height and the painted lines stay in step: 12.3 ascent plus 3.1 descent
        // takes 16 pixels in both.
        int h = 4, w = 0;
        for (const TPara& p : paras) {
            qreal x = leftMargin, asc = 0, desc = 0;
            measure(p, x, asc, desc);
            h += int(std::ceil(asc + desc));
            w = std::max(w, int(std::ceil(x)) + 8);
        }
        // The scroll area does not resize this widget, so it takes the width of its parent itself;
        // otherwise short centred paragraphs would be centred in their own narrow width.
        resize(std::max(w, parentWidget() ? parentWidget()->width() : 0), h + 4);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(Qt::black);
        qreal y = 4;
        for (const TPara& para : paras) {
            qreal width = leftMargin, asc = 0, desc = 0;
            measure(para, width, asc, desc);
            qreal x = leftMargin;
            // In a widget 400 wide with margin 4, a right edge of 104 means 100 pixels of text, so
            // x becomes 150. Text wider than the widget stays at the left margin instead of
            // starting off screen.
            if (para.centered)
                x = std::max<qreal>(leftMargin, (this->width() - (width - leftMargin)) / 2);
            const qreal baseline = y + asc;
            for (const TRun& r : para.runs) {
                if (r.shaped) {
                    // The layout is placed by its top, so its first line's baseline is subtracted
                    // to land on the shared one. This needs at least one line; FollowFaceSettings
                    // drops layouts without any.
                    TFaceRenderer::Draw(p, QPointF(x, baseline - r.shaped->lines.front().baseline),
                                        *r.shaped, Qt::black, r.synthetic);
                    x += r.shaped->size().width();
                    continue;
                }
                const QFontMetricsF fm(r.font, this);
                p.setFont(r.font);
                QString rest = r.text;
                int tab;
                while ((tab = int(rest.indexOf(QLatin1Char('\t')))) >= 0) {
                    const QString part = rest.left(tab);
                    p.drawText(QPointF(x, baseline), part);
                    x = nextTab(para, x + fm.horizontalAdvance(part), fm);
                    rest = rest.mid(tab + 1);
                }
                p.drawText(QPointF(x, baseline), rest);
                x += fm.horizontalAdvance(rest);
            }
            y += std::ceil(asc + desc);
        }
    }

private:
    // Stops must be in ascending order, as the first one beyond x wins. With margin 4, stops 50
    // and 120 and x 60, 54 is passed and 124 is returned. The half pixel makes a stop that x has
    // practically reached count as passed.
    qreal nextTab(const TPara& p, qreal x, const QFontMetricsF& fm) const {
        for (double t : p.tabs)
            if (leftMargin + t > x + 0.5)
                return leftMargin + t;
        // Past the last stop, with an average width of 7 the step is 56, so x 130 goes to 4 + 3 *
        // 56 = 172. The minimum of 1 prevents a division by zero.
        const qreal step = std::max<qreal>(1, fm.averageCharWidth() * 8);
        return leftMargin + (std::floor((x - leftMargin) / step) + 1) * step;
    }
    // Moves x on from the caller's start value and raises asc and desc, so the caller sets them
    // first. The advances have to be the same as in paintEvent, tabs included, or the size and the
    // centring no longer fit what is drawn.
    void measure(const TPara& para, qreal& x, qreal& asc, qreal& desc) const {
        for (const TRun& r : para.runs) {
            if (r.shaped) {
                asc = std::max(asc, r.shaped->ascent);
                // Lines after the first hang below the shared baseline and count as descent: three
                // lines of height 20 with descent 5 give 45.
                desc = std::max(desc, r.shaped->descent +
                                          (r.shaped->lines.size() - 1) * r.shaped->lineHeight);
                x += r.shaped->size().width();
                continue;
            }
            const QFontMetricsF fm(r.font, this);
            asc = std::max(asc, fm.ascent());
            desc = std::max(desc, fm.descent());
            QString rest = r.text;
            int tab;
            while ((tab = int(rest.indexOf(QLatin1Char('\t')))) >= 0) {
                x = nextTab(para, x + fm.horizontalAdvance(rest.left(tab)), fm);
                rest = rest.mid(tab + 1);
            }
            x += fm.horizontalAdvance(rest);
        }
        if (para.runs.empty()) {
            const QFontMetricsF fm(font(), this);
            asc = fm.ascent();
            desc = fm.descent();
        }
    }
};

TRichTextPage::TRichTextPage(const QString& viewName, QWidget* parent) : QWidget(parent) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_view = new QTextBrowser(this);
    m_view->setObjectName(viewName);
    m_view->setFrameShape(QFrame::NoFrame); // no border
    m_view->setReadOnly(true);
    m_view->setOpenLinks(false);
    m_view->document()->setUndoRedoEnabled(false);
    m_stack = new QStackedWidget(this);
    m_stack->addWidget(m_view);
    m_shapedScroll = new QScrollArea(m_stack);
    m_shapedScroll->setObjectName(viewName + QStringLiteral("Shaped"));
    m_shapedScroll->setFrameShape(QFrame::NoFrame);
    m_shapedScroll->setWidgetResizable(false);
    m_shaped = new TShapedRichView(m_shapedScroll);
    m_shapedScroll->setWidget(m_shaped);
    m_stack->addWidget(m_shapedScroll);
    lay->addWidget(m_stack);
}

// Throws std::out_of_range for a number outside the style table, through at(). The number is
// stored in the format itself, which is how Format later finds the style a run belongs to.
QTextCharFormat TRichTextPage::CharFormat(int styleNo) const {
    QTextCharFormat f;
    const TTextStyle& s = m_textStyles.at(size_t(styleNo));
    f.setFontFamilies({s.FontName});
    f.setFontPointSize(s.Size);
    f.setFontWeight(s.Style & fsBold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(s.Style & fsItalic);
    f.setFontUnderline(s.Style & fsUnderline);
    f.setFontStrikeOut(s.Style & fsStrikeOut);
    if (s.OwnGlyphsOnly)
        f.setFontStyleStrategy(QFont::NoFontMerging);
    f.setProperty(kStyleNoProperty, styleNo);
    return f;
}

QTextBlockFormat TRichTextPage::BlockFormat(int paraNo) const {
    QTextBlockFormat b;
    const TParaStyle& p = m_paraStyles.at(size_t(paraNo));
    b.setNonBreakableLines(p.NoWrap);
    b.setAlignment(p.Centered ? Qt::AlignHCenter : Qt::AlignLeft);
    QList<QTextOption::Tab> tabs;
    for (double t : p.TabStops)
        tabs.append(QTextOption::Tab(t, QTextOption::LeftTab));
    b.setTabPositions(tabs);
    return b;
}

void TRichTextPage::Clear() {
    m_view->document()->clear();
    // A cleared document still has one empty block, and this flag lets the next AddNL fill that
    // block instead of leaving a blank line at the top.
    m_empty = true;
}

void TRichTextPage::AddNL(const QString& text, int styleNo, int paraNo) {
    QTextCursor c(m_view->document());
    c.movePosition(QTextCursor::End);
    if (m_empty) {
        c.setBlockFormat(BlockFormat(paraNo));
        c.setBlockCharFormat(CharFormat(styleNo));
        m_empty = false;
    } else {
        c.insertBlock(BlockFormat(paraNo), CharFormat(styleNo));
    }
    if (!text.isEmpty())
        c.insertText(text, CharFormat(styleNo));
}

void TRichTextPage::Add(const QString& text, int styleNo) {
    QTextCursor c(m_view->document());
    c.movePosition(QTextCursor::End);
    m_empty = false;
    c.insertText(text, CharFormat(styleNo));
}

void TRichTextPage::Format() {
    QTextDocument* doc = m_view->document();
    struct Range {
        int from, to, styleNo;
    };
    // The ranges are gathered before anything is changed, because setting formats can split or
    // merge fragments and would upset the iteration.
    QList<Range> ranges;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QVariant no = frag.charFormat().property(kStyleNoProperty);
            if (no.isValid())
                ranges.append({frag.position(), frag.position() + frag.length(), no.toInt()});
        }
    }
    QTextCursor c(doc);
    c.beginEditBlock();
    for (const Range& r : std::as_const(ranges)) {
        if (r.styleNo < 0 || size_t(r.styleNo) >= m_textStyles.size())
            continue;
        c.setPosition(r.from);
        c.setPosition(r.to, QTextCursor::KeepAnchor);
        // Replaces the whole format instead of merging, so a strike-out the style no longer has
        // disappears as well. CharFormat puts the style number back in.
        c.setCharFormat(CharFormat(r.styleNo));
    }
    // Empty paragraphs carry their style in the block's character format.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QVariant no = b.charFormat().property(kStyleNoProperty);
        // A block's length counts its separator, so 1 means no text. A negative number turns into
        // a huge size_t and fails the comparison.
        if (no.isValid() && b.length() <= 1 && size_t(no.toInt()) < m_textStyles.size()) {
            c.setPosition(b.position());
            c.setBlockCharFormat(CharFormat(no.toInt()));
        }
    }
    c.endEditBlock();
    ++m_formats;
}

QList<TTextParagraph> TRichTextPage::Paragraphs() const {
    QList<TTextParagraph> result;
    const QTextDocument* doc = m_view->document();
    auto runOf = [this](const QString& text, const QTextCharFormat& f) {
        TTextRun r;
        r.Text = text;
        r.StyleNo =
            f.property(kStyleNoProperty).isValid() ? f.property(kStyleNoProperty).toInt() : -1;
        if (r.StyleNo >= 0 && size_t(r.StyleNo) < m_textStyles.size())
            r.StyleName = m_textStyles[size_t(r.StyleNo)].Name;
        const QStringList fam = f.fontFamilies().toStringList();
        r.FontName = fam.isEmpty() ? QString() : fam.first();
        r.Size = qRound(f.fontPointSize());
        r.Style = TFontStyles(
            (f.fontWeight() > QFont::Medium ? fsBold : 0) | (f.fontItalic() ? fsItalic : 0) |
            (f.fontUnderline() ? fsUnderline : 0) | (f.fontStrikeOut() ? fsStrikeOut : 0));
        return r;
    };
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        TTextParagraph para;
        for (auto it = b.begin(); !it.atEnd(); ++it)
            para.append(runOf(it.fragment().text(), it.fragment().charFormat()));
        // An empty paragraph still yields one run, with empty text and the block's style, so the
        // result has one entry per block and none of them is empty.
        if (para.isEmpty())
            para.append(runOf(QString(), b.charFormat()));
        result.append(para);
    }
    return result;
}

QString TRichTextPage::PlainText() const {
    return m_view->document()->toPlainText();
}

bool TRichTextPage::ShapedShown() const {
    return m_stack->currentWidget() == m_shapedScroll;
}

QWidget* TRichTextPage::ShapedView() const {
    return m_shaped;
}

void TRichTextPage::FollowFaceSettings(const TPreviewState* state) {
    const TFontFileItem* item = state ? state->Item() : nullptr;
    const TFaceSettings settings = state ? state->FaceSettings() : TFaceSettings();
    std::shared_ptr<TFaceRenderer> renderer;
    if (item && !settings.isDefault())
        renderer = TFaceRenderer::ForItem(*item);
    // Without an item, with default settings or without a renderer for the file, the text view is
    // shown and the old layouts are let go.
    if (!renderer) {
        m_stack->setCurrentWidget(m_view);
        m_shaped->paras.clear();
        return;
    }
    const TFontStyles own = item->FFontStyle;
    const qreal dpi = m_shaped->logicalDpiY();
    m_shaped->paras.clear();
    // Paragraphs returns one entry per block in document order, so the block can walk alongside to
    // supply alignment and tab stops, which the runs do not hold.
    QTextBlock block = m_view->document()->begin();
    for (const TTextParagraph& para : Paragraphs()) {
        TShapedRichView::TPara out;
        if (block.isValid()) {
            out.centered = block.blockFormat().alignment() & Qt::AlignHCenter;
            for (const QTextOption::Tab& t : block.blockFormat().tabPositions())
                out.tabs.append(t.position);
            block = block.next();
        }
        for (const TTextRun& run : para) {
            if (run.Text.isEmpty())
                continue;
            TShapedRichView::TRun r;
            r.text = run.Text;
            const bool sample = run.StyleNo >= 0 &&
                                std::size_t(run.StyleNo) < m_textStyles.size() &&
                                m_textStyles[std::size_t(run.StyleNo)].OwnGlyphsOnly;
            if (sample) {
                r.shaped = std::make_shared<TShapedText>(
                    renderer->Layout(run.Text, PixelSizeOfPoints(run.Size, dpi), settings));
                if (r.shaped->lines.empty())
                    r.shaped.reset();
                // A bold face with a run in bold italic leaves only italic to be added; bold comes
                // from the glyphs themselves.
                r.synthetic = TFontStyles(run.Style & ~own);
            }
            if (!r.shaped) {
                r.font = QFont(run.FontName);
                r.font.setPointSize(std::max(1, run.Size));
                ApplyStyles(r.font, run.Style);
            }
            out.runs.push_back(std::move(r));
        }
        m_shaped->paras.push_back(std::move(out));
    }
    const QTextFrameFormat frame = m_view->document()->rootFrame()->frameFormat();
    m_shaped->leftMargin = 4 + int(frame.leftMargin());
    m_stack->setCurrentWidget(m_shapedScroll);
    m_shaped->relayout();
}
