#include "views/RichTextPage.h"

#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <QVBoxLayout>

namespace {
// Character format property holding a run's style number.
constexpr int kStyleNoProperty = QTextFormat::UserProperty + 1;
} // namespace

TRichTextPage::TRichTextPage(const QString& viewName, QWidget* parent) : QWidget(parent) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_view = new QTextBrowser(this);
    m_view->setObjectName(viewName);
    m_view->setFrameShape(QFrame::NoFrame); // no border
    m_view->setReadOnly(true);
    m_view->setOpenLinks(false);
    m_view->document()->setUndoRedoEnabled(false);
    lay->addWidget(m_view);
}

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
        c.setCharFormat(CharFormat(r.styleNo));
    }
    // Empty paragraphs carry their style in the block's character format.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QVariant no = b.charFormat().property(kStyleNoProperty);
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
        if (para.isEmpty())
            para.append(runOf(QString(), b.charFormat()));
        result.append(para);
    }
    return result;
}

QString TRichTextPage::PlainText() const {
    return m_view->document()->toPlainText();
}
