/*
 * Shows one sample text as a ladder of nine point sizes and keeps it in step with the preview
 * state. A changed text only sets a mark, so several changes cost a single rebuild when
 * ActiveChanged next runs. Face and style flags sit in the style sheet, so a new selection needs
 * SizeListFormat but no rebuild. Without a state nothing is followed, and the caller runs both
 * steps itself.
 */
#include "views/SizeListPage.h"

#include "preview/PreviewState.h"

#include <QTextBrowser>

TSizeListPage::TSizeListPage(TPreviewState* state, QWidget* parent)
    : TRichTextPage(QStringLiteral("rvSizeList"), parent), m_state(state) {
    setObjectName(QStringLiteral("rvsSize"));
    m_textStyles.push_back({QStringLiteral("Normal text")});
    m_textStyles.push_back({QStringLiteral("FontSize")});
    for (int size : {8, 12, 18, 24, 36, 48, 60, 72, 84})
        m_textStyles.push_back(
            {QStringLiteral("FS%1").arg(size), QStringLiteral("Arial"), size, 0, true});
    m_paraStyles.push_back({QStringLiteral("Paragraph Style"), true, false, {18}});
    m_paraStyles.push_back({QStringLiteral("Centered"), false, true, {}});
    m_view->setLineWrapMode(QTextEdit::NoWrap);
    if (m_state)
        connect(m_state, &TPreviewState::textChanged, this, [this] { m_textPending = true; });
    // An inactive tab can skip this, because ActiveChanged formats with the current face and
    // styles anyway.
    if (m_state)
        connect(m_state, &TPreviewState::faceSettingsChanged, this, [this] {
            if (IsActive())
                SizeListFormat(m_state->Face(), m_state->Styles());
        });
}

void TSizeListPage::ActiveChanged(bool active) {
    if (!active || !m_state)
        return;
    if (m_textPending) {
        SizeListTextChange(m_state->Text());
        m_textPending = false;
    }
    SizeListFormat(m_state->Face(), m_state->Styles());
}

void TSizeListPage::SelectionRefresh() {
    if (m_state)
        SizeListFormat(m_state->Face(), m_state->Styles());
}

void TSizeListPage::SizeListTextChange(const QString& previewText) {
    Clear();
    for (size_t no = 0; no < m_textStyles.size(); ++no) {
        const TTextStyle& s = m_textStyles[no];
        // Passes over "FontSize" too: it begins with "Fo", so even the case-blind test does not
        // match it.
        if (!s.Name.startsWith(QLatin1String("FS"), Qt::CaseInsensitive))
            continue;
        AddNL(QString::number(s.Size) + QLatin1Char('\t'), 1, 0);
        // The loop index doubles as the style number: entry 2 is FS8, entry 10 is FS84.
        Add(previewText, int(no));
        AddNL(QString(), 0, 0);
    }
    ++m_builds;
}

void TSizeListPage::SizeListFormat(const QString& faceName, TFontStyles style) {
    for (TTextStyle& s : m_textStyles) {
        if (!s.Name.startsWith(QLatin1String("FS"), Qt::CaseInsensitive))
            continue;
        s.FontName = faceName;
        s.Style = style;
    }
    Format();
    FollowFaceSettings(m_state);
}
