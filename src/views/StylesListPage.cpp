/*
 * Lists one sample text in eight style combinations, each followed by a caption naming its flags.
 * Signals for text and size only set marks, which ActiveChanged works off before it formats. Size
 * and face are stored in the style sheet, while the text is part of the document and needs a
 * rebuild. Entries 1 to 8 of the sheet are the samples, and every loop here relies on that
 * numbering.
 */
#include "views/StylesListPage.h"

#include "preview/PreviewState.h"

#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>

TStylesListPage::TStylesListPage(TPreviewState* state, QWidget* parent)
    : TRichTextPage(QStringLiteral("rvStylesList"), parent), m_state(state) {
    setObjectName(QStringLiteral("rvsStyles"));
    const QString arial = QStringLiteral("Arial");
    m_textStyles = {
        {QStringLiteral("Info"), arial, 10, 0},
        {QStringLiteral("N"), arial, 10, 0},
        {QStringLiteral("F"), arial, 10, fsBold},
        {QStringLiteral("K"), arial, 10, fsItalic},
        {QStringLiteral("U"), arial, 10, fsUnderline},
        {QStringLiteral("FK"), arial, 10, fsBold | fsItalic},
        {QStringLiteral("FU"), arial, 10, fsBold | fsUnderline},
        {QStringLiteral("KU"), arial, 10, fsItalic | fsUnderline},
        {QStringLiteral("FKU"), arial, 10, fsBold | fsItalic | fsUnderline},
    };
    // Entry 0, "Info", stays out of this and of the later loops, so the captions keep Arial at 10
    // points whatever face is previewed.
    for (int no = 1; no <= 8; ++no)
        m_textStyles[size_t(no)].OwnGlyphsOnly = true;
    m_paraStyles.push_back({QStringLiteral("Paragraph Style"), true, false, {}});
    m_paraStyles.push_back({QStringLiteral("Centered"), false, true, {}});
    applyMargin();
    m_view->setLineWrapMode(QTextEdit::NoWrap);
    if (m_state) {
        connect(m_state, &TPreviewState::textChanged, this, [this] { m_textPending = true; });
        connect(m_state, &TPreviewState::sizeChanged, this, [this] { m_sizePending = true; });
        connect(m_state, &TPreviewState::faceSettingsChanged, this, [this] {
            if (IsActive())
                StylesListFormat(m_state->Face());
        });
    }
}

void TStylesListPage::ActiveChanged(bool active) {
    if (!active || !m_state)
        return;
    // The size mark stays set; a rebuild puts the samples back to 20 points until the tab is
    // shown again.
    if (m_sizePending)
        StylesListSizeChange(m_state->Size());
    if (m_textPending) {
        StylesListTextChange(m_state->Text());
        m_textPending = false;
    }
    // Runs on each showing, even with no mark set, since the face may have changed meanwhile; it
    // also brings the sizes stored above into view.
    StylesListFormat(m_state->Face());
}

void TStylesListPage::SelectionRefresh() {
    if (m_state)
        StylesListFormat(m_state->Face());
}

void TStylesListPage::applyMargin() {
    // The view's left margin of 10; clearing the document resets its frame.
    QTextFrameFormat frame = m_view->document()->rootFrame()->frameFormat();
    frame.setLeftMargin(10);
    m_view->document()->rootFrame()->setFrameFormat(frame);
}

void TStylesListPage::StylesListTextChange(const QString& previewText) {
    Clear();
    applyMargin();
    for (int no = 1; no <= 8; ++no) {
        // One entry gives both sample and caption: number 5 (FK) draws the text bold and italic,
        // then names those two flags in style 0.
        TTextStyle& s = m_textStyles[size_t(no)];
        s.Size = 20;
        AddNL(previewText, no, 0);
        // Strike-out has no row, so the words never include "Durchgestrichen".
        AddNL(FontStyleText(s.Style), 0, 0);
        AddNL(QString(), 0, 0);
    }
    ++m_builds;
}

// Changes the sheet only; a call of StylesListFormat has to follow before the samples are laid out
// in the new size.
void TStylesListPage::StylesListSizeChange(int pointSize) {
    for (int no = 1; no <= 8; ++no)
        m_textStyles[size_t(no)].Size = pointSize;
}

void TStylesListPage::StylesListFormat(const QString& faceName) {
    // The flags set in the constructor are left alone, as they are what tells the eight rows
    // apart.
    for (int no = 1; no <= 8; ++no)
        m_textStyles[size_t(no)].FontName = faceName;
    Format();
    FollowFaceSettings(m_state);
}
