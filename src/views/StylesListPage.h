#pragma once
// The tab "Stil" (tsStylesList): the preview text in the previewed face in eight combinations of
// bold, italic and underline (rvStylesList with the style sheet rvsStyles).
#include "views/RichTextPage.h"
#include "views/ViewPage.h"

class TPreviewState;

class TStylesListPage : public TRichTextPage, public TViewPage {
    Q_OBJECT
public:
    // state: the preview the list follows (null: a list driven by hand).
    explicit TStylesListPage(TPreviewState* state = nullptr, QWidget* parent = nullptr);
    QWidget* Widget() override { return this; }

    // Rebuilds the list: styles 1...8 at 20 points, each with the whole text, a line naming the
    // style ("Info") and an empty paragraph.
    void StylesListTextChange(const QString& previewText);
    // Styles 1...8 take the point size.
    void StylesListSizeChange(int pointSize);
    // Styles 1...8 take the face (flags as they are); then re-formats.
    void StylesListFormat(const QString& faceName);

    // A sample text was chosen since the list was last built (built anew when the tab is
    // shown); the size was changed once (the samples take the preview size each time the tab is
    // shown; a rebuild puts them back to 20 points until the tab is shown again).
    bool TextPending() const { return m_textPending; }
    bool SizePending() const { return m_sizePending; }
    void ActiveChanged(bool active) override;
    void SelectionRefresh() override;

private:
    void applyMargin();

    TPreviewState* m_state;
    bool m_textPending = false;
    bool m_sizePending = false;
};
