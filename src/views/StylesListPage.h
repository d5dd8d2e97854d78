#pragma once
// The tab "Stil" (tsStylesList): the preview text in the previewed face in eight combinations of
// bold, italic and underline (rvStylesList with the style sheet rvsStyles).
#include "views/RichTextPage.h"

class TStylesListPage : public TRichTextPage {
    Q_OBJECT
public:
    explicit TStylesListPage(QWidget* parent = nullptr);

    // Rebuilds the list: styles 1...8 at 20 points, each with the whole text, a line naming the
    // style ("Info") and an empty paragraph.
    void StylesListTextChange(const QString& previewText);
    // Styles 1...8 take the point size.
    void StylesListSizeChange(int pointSize);
    // Styles 1...8 take the face (flags as they are); then re-formats.
    void StylesListFormat(const QString& faceName);

private:
    void applyMargin();
};
