#pragma once
// Base of the read-only rich-text tabs "Größe" and "Stil": a QTextBrowser whose content is
// built from numbered, named text styles (the page's style sheet). Every run of text remembers
// its style number, so changing a style only re-formats the runs, the text stays.
#include "fontfiles/ZVFontInfo.h"

#include <QList>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QWidget>

#include <memory>
#include <vector>

#include "preview/FaceSettings.h"

class QScrollArea;
class QStackedWidget;
class QTextBrowser;
class QTextCursor;
class TFaceRenderer;
class TPreviewState;
class TShapedRichView;

struct TTextStyle {
    QString Name;
    QString FontName = QStringLiteral("Arial");
    int Size = 10; // points; 10 is the viewer's default
    TFontStyles Style = 0;
    // Sample styles draw only the face's own glyphs (no fallback face for missing ones).
    bool OwnGlyphsOnly = false;
};

struct TParaStyle {
    QString Name;
    bool NoWrap = false;
    bool Centered = false;
    QList<double> TabStops; // pixels
};

// One run of the built content as the tests and the views see it.
struct TTextRun {
    QString Text;
    int StyleNo = -1;
    QString StyleName;
    QString FontName;
    int Size = 0;
    TFontStyles Style = 0;
};
using TTextParagraph = QList<TTextRun>;

class TRichTextPage : public QWidget {
    Q_OBJECT
public:
    TRichTextPage(const QString& viewName, QWidget* parent);

    std::vector<TTextStyle>& TextStyles() { return m_textStyles; }
    const std::vector<TTextStyle>& TextStyles() const { return m_textStyles; }
    std::vector<TParaStyle>& ParaStyles() { return m_paraStyles; }

    QTextBrowser* View() const { return m_view; }
    // The content: paragraphs with their runs (formats read back from the document).
    QList<TTextParagraph> Paragraphs() const;
    // Plain text of the document (paragraphs joined by "\n").
    QString PlainText() const;
    // Whether the samples are drawn by the shaping renderer now (the font shown has variation
    // or feature settings of its own) instead of the text view.
    bool ShapedShown() const;
    QWidget* ShapedView() const;

    // How many times the content was built, and re-formatted (for the dirty-flag checks).
    int BuildCount() const { return m_builds; }
    int FormatCount() const { return m_formats; }

protected:
    void Clear();
    // Starts a new paragraph of paragraph style paraNo (the first one reuses the empty block)
    // and appends text in style styleNo. Line breaks in text continue as further paragraphs.
    void AddNL(const QString& text, int styleNo, int paraNo);
    // Appends text in style styleNo to the current paragraph.
    void Add(const QString& text, int styleNo);
    // Applies the current style sheet to every run.
    void Format();
    QTextCharFormat CharFormat(int styleNo) const;
    // The sample styles (OwnGlyphsOnly) are drawn with the settings of the state's item where
    // they differ from its defaults: then a painted view of the same paragraphs takes the text
    // view's place. Called after each Format().
    void FollowFaceSettings(const TPreviewState* state);
    QTextBlockFormat BlockFormat(int paraNo) const;

    std::vector<TTextStyle> m_textStyles;
    std::vector<TParaStyle> m_paraStyles;
    QTextBrowser* m_view;
    int m_builds = 0;
    int m_formats = 0;

private:
    bool m_empty = true;
    QStackedWidget* m_stack;
    QScrollArea* m_shapedScroll;
    TShapedRichView* m_shaped;
};
