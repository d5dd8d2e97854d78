#pragma once
// The tab "Größe" (tsSizeList): the preview text in the previewed face as a ladder of nine point
// sizes (rvSizeList with the style sheet rvsSize).
#include "views/RichTextPage.h"

class TSizeListPage : public TRichTextPage {
    Q_OBJECT
public:
    explicit TSizeListPage(QWidget* parent = nullptr);

    // Rebuilds the ladder from the preview text: per "FS" style a paragraph with the size label
    // and a tab ("FontSize"), the whole text in that style, then an empty paragraph.
    void SizeListTextChange(const QString& previewText);
    // Every "FS" style takes the face and exactly the given style flags; then re-formats.
    void SizeListFormat(const QString& faceName, TFontStyles style);
};
