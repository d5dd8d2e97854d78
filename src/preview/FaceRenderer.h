#pragma once
// TFaceRenderer: draws text in one face of a font file with variation and feature settings,
// which Qt's own text drawing cannot do. HarfBuzz shapes the text with the features and the
// axis values; FreeType gives the glyph outlines at the same axis values and pixel size, hinted
// as Qt hints its text here (fontconfig's "hintslight": FreeType's light hinting, vertical
// only, glyphs at fractional x positions, baselines on whole pixels); QPainter fills them.
// Without FreeType for a face the outlines come from HarfBuzz, unhinted. A character the face
// lacks shows as the face's own .notdef glyph: there is never a fallback face.
//
// Used only where the settings differ from the face's defaults (TFaceSettings::isDefault());
// the plain Qt drawing stays the fast path for everything else.
#include "fontfiles/FontStyles.h"
#include "preview/FaceSettings.h"

#include <QColor>
#include <QHash>
#include <QPainterPath>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <mutex>
#include <vector>

class QPainter;
class TFontFileItem;
struct hb_face_t;
struct hb_font_t;
struct FT_LibraryRec_;
struct FT_FaceRec_;

// Text laid out in one face at one pixel size: lines of glyph outlines in pixels, each with its
// baseline origin at (0, 0).
struct TShapedLine {
    QPainterPath path;
    qreal width = 0;    // advance width in pixels
    qreal baseline = 0; // distance from the top of the layout to this line's baseline
    int glyphCount = 0;
    int notdefCount = 0; // glyphs the face did not have (drawn as its .notdef)
};

struct TShapedText {
    std::vector<TShapedLine> lines;
    qreal ascent = 0;                               // pixels
    qreal descent = 0;                              // pixels, positive
    qreal lineHeight = 0;                           // ascent + descent + line gap
    qreal underlinePos = 0, underlineThickness = 1; // below the baseline (positive = down)
    qreal strikeoutPos = 0, strikeoutThickness = 1; // above the baseline (positive = up)
    QSizeF size() const;
    int notdefCount() const;
};

class TFaceRenderer {
public:
    ~TFaceRenderer();
    TFaceRenderer(const TFaceRenderer&) = delete;
    TFaceRenderer& operator=(const TFaceRenderer&) = delete;

    // Face faceIndex of the file; null with a German text when it cannot be read. Renderers of
    // the files in use are kept (a few dozen), so repeated calls cost a lookup.
    static std::shared_ptr<TFaceRenderer> ForFile(const QString& path, int faceIndex,
                                                  QString* error = nullptr);
    static std::shared_ptr<TFaceRenderer> ForItem(const TFontFileItem& item,
                                                  QString* error = nullptr);

    // Shapes `text` at pixelSize with the settings. Line breaks ("\n", "\r\n", U+2029) start new
    // lines; with wrapWidth > 0 lines are broken at spaces to fit that width (a word wider than
    // the width stands alone on its line).
    TShapedText Layout(const QString& text, qreal pixelSize, const TFaceSettings& settings,
                       qreal wrapWidth = 0) const;

    // Draws a layout with its top-left corner at topLeft. `synthetic` are styles the face does
    // not have itself and that are drawn for it: bold thickens the outlines, italic slants them,
    // underline and strike-out draw their lines from the face's metrics.
    static void Draw(QPainter& painter, const QPointF& topLeft, const TShapedText& text,
                     const QColor& color, TFontStyles synthetic = 0);

    // Whether the outlines come from FreeType, hinted (else from HarfBuzz, unhinted).
    bool hinted() const { return m_ftFace != nullptr; }

    // Lays out and draws in one call; returns the size drawn.
    QSizeF DrawText(QPainter& painter, const QPointF& topLeft, const QString& text, qreal pixelSize,
                    const TFaceSettings& settings, const QColor& color, TFontStyles synthetic = 0,
                    qreal wrapWidth = 0) const;

    int unitsPerEm() const { return m_upem; }
    unsigned glyphCount() const { return m_glyphCount; }

private:
    TFaceRenderer() = default;
    void applyVariations(const TFaceSettings& settings, qreal pixelSize) const;
    // The glyph's outline in pixels at the current size, y up, origin on the baseline.
    const QPainterPath& outline(unsigned glyph) const;

    hb_face_t* m_face = nullptr;
    hb_font_t* m_font = nullptr;
    int m_upem = 1000;
    unsigned m_glyphCount = 0;
    // One renderer may serve the GUI thread and the export's worker threads.
    mutable std::mutex m_mutex;
    FT_LibraryRec_* m_ftLibrary = nullptr;
    FT_FaceRec_* m_ftFace = nullptr;
    mutable QString m_variationKey;                   // variations the font and the cache hold
    mutable qreal m_pixelSize = -1;                   // size of the cached outlines
    mutable QHash<unsigned, QPainterPath> m_outlines; // pixels, y up
};

// The pixel size of a point size on a device with this logical resolution (Qt's rule).
inline qreal PixelSizeOfPoints(qreal points, qreal logicalDpiY) {
    return points * logicalDpiY / 72.0;
}
