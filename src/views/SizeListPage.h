#pragma once
// The tab "Größe" (tsSizeList): the preview text in the previewed face as a ladder of nine point
// sizes (rvSizeList with the style sheet rvsSize).
#include "views/RichTextPage.h"
#include "views/ViewPage.h"

class TPreviewState;

class TSizeListPage : public TRichTextPage, public TViewPage {
    Q_OBJECT
public:
    // state: the preview the ladder follows (null: a ladder driven by hand).
    explicit TSizeListPage(TPreviewState* state = nullptr, QWidget* parent = nullptr);
    QWidget* Widget() override { return this; }

    // Rebuilds the ladder from the preview text: per "FS" style a paragraph with the size label
    // and a tab ("FontSize"), the whole text in that style, then an empty paragraph.
    void SizeListTextChange(const QString& previewText);
    // Every "FS" style takes the face and exactly the given style flags; then re-formats.
    void SizeListFormat(const QString& faceName, TFontStyles style);

    // A sample text was chosen since the ladder was last built: it is built anew when the tab is
    // shown (typing alone keeps the ladder's text).
    bool TextPending() const { return m_textPending; }
    void ActiveChanged(bool active) override;
    void SelectionRefresh() override;

private:
    TPreviewState* m_state;
    bool m_textPending = false;
};
