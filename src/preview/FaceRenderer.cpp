/*
 * Turns text into lines of glyph outlines in one font face and paints them. ForFile opens a face
 * with HarfBuzz and, where possible, FreeType, and keeps the renderer in a list guarded by its own
 * mutex. Layout locks the renderer, sets size and axis values through applyVariations, shapes each
 * paragraph and joins the paths from outline into lines. applyVariations has to run before
 * outline, whose cache holds the paths of one size and one set of axis values. Draw works from the
 * finished TShapedText alone and needs no lock.
 */
#include "preview/FaceRenderer.h"

#include "catalogue/FontDirItem.h"

#include <QFile>
#include <QPainter>
#include <QPen>
#include <QTransform>

#include <hb-ot.h>
#include <hb.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <list>
#include <utility>

// The height runs to the last baseline plus the descent, without a line gap after it: baselines at
// 19 and 43 with a descent of 4.5 give 47.5.
QSizeF TShapedText::size() const {
    qreal w = 0;
    for (const TShapedLine& l : lines)
        w = std::max(w, l.width);
    return QSizeF(w, lines.empty() ? 0 : lines.back().baseline + descent);
}

int TShapedText::notdefCount() const {
    int n = 0;
    for (const TShapedLine& l : lines)
        n += l.notdefCount;
    return n;
}

namespace {

// Outline callbacks: HarfBuzz hands the contours in font units, y up.
void moveTo(hb_draw_funcs_t*, void* path, hb_draw_state_t*, float x, float y, void*) {
    static_cast<QPainterPath*>(path)->moveTo(x, y);
}
void lineTo(hb_draw_funcs_t*, void* path, hb_draw_state_t*, float x, float y, void*) {
    static_cast<QPainterPath*>(path)->lineTo(x, y);
}
void quadTo(hb_draw_funcs_t*, void* path, hb_draw_state_t*, float cx, float cy, float x, float y,
            void*) {
    static_cast<QPainterPath*>(path)->quadTo(cx, cy, x, y);
}
void cubicTo(hb_draw_funcs_t*, void* path, hb_draw_state_t*, float c1x, float c1y, float c2x,
             float c2y, float x, float y, void*) {
    static_cast<QPainterPath*>(path)->cubicTo(c1x, c1y, c2x, c2y, x, y);
}
void closePath(hb_draw_funcs_t*, void* path, hb_draw_state_t*, void*) {
    static_cast<QPainterPath*>(path)->closeSubpath();
}

// Built once, at the first use, and kept for the life of the program. It is made immutable because
// renderers on several threads share it.
hb_draw_funcs_t* drawFuncs() {
    static hb_draw_funcs_t* funcs = [] {
        hb_draw_funcs_t* f = hb_draw_funcs_create();
        hb_draw_funcs_set_move_to_func(f, moveTo, nullptr, nullptr);
        hb_draw_funcs_set_line_to_func(f, lineTo, nullptr, nullptr);
        hb_draw_funcs_set_quadratic_to_func(f, quadTo, nullptr, nullptr);
        hb_draw_funcs_set_cubic_to_func(f, cubicTo, nullptr, nullptr);
        hb_draw_funcs_set_close_path_func(f, closePath, nullptr, nullptr);
        hb_draw_funcs_make_immutable(f);
        return f;
    }();
    return funcs;
}

// FreeType's outline callbacks: 26.6 pixel coordinates, y up.
int ftMoveTo(const FT_Vector* to, void* path) {
    // 26.6 means 64 units to the pixel, so 96 becomes 1.5. Returning 0 lets FT_Outline_Decompose
    // go on; any other value would stop it.
    static_cast<QPainterPath*>(path)->moveTo(to->x / 64.0, to->y / 64.0);
    return 0;
}
int ftLineTo(const FT_Vector* to, void* path) {
    static_cast<QPainterPath*>(path)->lineTo(to->x / 64.0, to->y / 64.0);
    return 0;
}
int ftConicTo(const FT_Vector* c, const FT_Vector* to, void* path) {
    static_cast<QPainterPath*>(path)->quadTo(c->x / 64.0, c->y / 64.0, to->x / 64.0, to->y / 64.0);
    return 0;
}
int ftCubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* path) {
    static_cast<QPainterPath*>(path)->cubicTo(c1->x / 64.0, c1->y / 64.0, c2->x / 64.0,
                                              c2->y / 64.0, to->x / 64.0, to->y / 64.0);
    return 0;
}

// A tag has exactly four bytes: shorter ones are padded with spaces, longer ones cut, so t[3]
// exists even for an empty string.
hb_tag_t tagOf(const QString& tag) {
    const QByteArray t = tag.toLatin1().leftJustified(4, ' ', true);
    return HB_TAG(t[0], t[1], t[2], t[3]);
}

// These characters allow a line break and are left out of a line's width at its end. A no-break
// space (U+00A0) is not among them, so it holds its words together.
bool isSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == 0x3000;
}

// The renderers of the files in use, newest first.
struct TRendererCache {
    std::mutex mutex;
    std::list<std::pair<QString, std::shared_ptr<TFaceRenderer>>> entries;
    static constexpr std::size_t kMax = 48;
};
TRendererCache& rendererCache() {
    static TRendererCache cache;
    return cache;
}

} // namespace

// The font goes before the face it was made from, and the FreeType face before its library, since
// FT_Done_FreeType also discards the library's faces. The FreeType handles are null when opening
// them failed.
TFaceRenderer::~TFaceRenderer() {
    hb_font_destroy(m_font);
    hb_face_destroy(m_face);
    if (m_ftFace)
        FT_Done_Face(m_ftFace);
    if (m_ftLibrary)
        FT_Done_FreeType(m_ftLibrary);
}

std::shared_ptr<TFaceRenderer> TFaceRenderer::ForFile(const QString& path, int faceIndex,
                                                      QString* error) {
    const QString key = path + QLatin1Char('#') + QString::number(faceIndex);
    TRendererCache& cache = rendererCache();
    {
        // The lock covers the search only. The font is opened further down without it, so a slow
        // file does not hold up threads that ask for other faces.
        std::lock_guard<std::mutex> lock(cache.mutex);
        for (auto it = cache.entries.begin(); it != cache.entries.end(); ++it)
            if (it->first == key) {
                // splice relinks the entry without copying it, so the iterator stays valid for the
                // return.
                cache.entries.splice(cache.entries.begin(), cache.entries, it);
                return it->second;
            }
    }
    if (faceIndex < 0) {
        if (error)
            *error =
                QStringLiteral("Die Schrift Nr. %1 gibt es in der Datei nicht.").arg(faceIndex);
        return nullptr;
    }
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(QFile::encodeName(path).constData());
    if (!blob) {
        if (error)
            *error =
                QStringLiteral("Die Schriftdatei \"%1\" konnte nicht gelesen werden.").arg(path);
        return nullptr;
    }
    const unsigned faces = hb_face_count(blob);
    // A blob without a recognised face counts as having one, so index 0 passes here and such a
    // file is turned away by the glyph count below.
    if (unsigned(faceIndex) >= std::max(1u, faces)) {
        hb_blob_destroy(blob);
        if (error)
            *error = QStringLiteral("Die Schrift Nr. %1 gibt es in der Datei \"%2\" nicht.")
                         .arg(faceIndex)
                         .arg(path);
        return nullptr;
    }
    hb_face_t* face = hb_face_create(blob, unsigned(faceIndex));
    // The face holds its own reference to the blob, so ours can go at once; the data lives until
    // the face is destroyed.
    hb_blob_destroy(blob);
    const unsigned glyphs = hb_face_get_glyph_count(face);
    if (glyphs == 0) {
        hb_face_destroy(face);
        if (error)
            *error = QStringLiteral("Die Schriftdatei \"%1\" enthält keine Glyphen, die "
                                    "gezeichnet werden können.")
                         .arg(path);
        return nullptr;
    }
    // The constructor is private, which rules out make_shared. Once m_face is set, the destructor
    // releases the face and no further hb_face_destroy is needed here.
    std::shared_ptr<TFaceRenderer> r(new TFaceRenderer);
    r->m_face = face;
    r->m_glyphCount = glyphs;
    r->m_upem = int(std::max(16u, hb_face_get_upem(face)));
    r->m_font = hb_font_create(face);
    // With the scale equal to the units per em, HarfBuzz reports advances and offsets in font
    // units, and Layout turns them into pixels with a single factor.
    hb_font_set_scale(r->m_font, r->m_upem, r->m_upem);
    // The hinted outlines; a face FreeType cannot open is drawn from HarfBuzz's outlines.
    if (FT_Init_FreeType(&r->m_ftLibrary) == 0) {
        FT_Face ft = nullptr;
        // A face of bitmaps only opens without error but has no outlines, so it is closed again
        // and m_ftFace stays null.
        if (FT_New_Face(r->m_ftLibrary, QFile::encodeName(path).constData(), faceIndex, &ft) == 0 &&
            FT_IS_SCALABLE(ft))
            r->m_ftFace = ft;
        else if (ft)
            FT_Done_Face(ft);
    }
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        cache.entries.emplace_front(key, r);
        // Hits and new entries go to the front, so the last entry is the one unused for longest. A
        // caller still holding its shared_ptr keeps that renderer alive.
        if (cache.entries.size() > TRendererCache::kMax)
            cache.entries.pop_back();
    }
    return r;
}

std::shared_ptr<TFaceRenderer> TFaceRenderer::ForItem(const TFontFileItem& item, QString* error) {
    return ForFile(item.FullFileName(), item.FFaceIndex, error);
}

// Brings both libraries to the wanted size and axis values and empties the outline cache when
// either changed. The caller holds m_mutex. The key lists tags and values in their given order, as
// in "wght=650;wdth=87.5;"; another order only costs setting them again.
void TFaceRenderer::applyVariations(const TFaceSettings& settings, qreal pixelSize) const {
    QString key;
    for (const TAxisValue& v : settings.variations)
        key += v.tag + QLatin1Char('=') + QString::number(v.value, 'g', 10) + QLatin1Char(';');
    if (pixelSize != m_pixelSize) {
        m_pixelSize = pixelSize;
        m_outlines.clear();
        // At 72 dpi a point is a pixel, so 12.5 pixels are passed as 800 in 26.6 units.
        if (m_ftFace)
            FT_Set_Char_Size(m_ftFace, 0,
                             FT_F26Dot6(std::lround(std::clamp(pixelSize, 1.0, 16000.0) * 64)), 72,
                             72);
    }
    // A new renderer has an empty key, which matches settings without variations: both fonts then
    // already stand at their defaults.
    if (key == m_variationKey)
        return;
    if (m_ftFace && FT_HAS_MULTIPLE_MASTERS(m_ftFace)) {
        FT_MM_Var* mm = nullptr;
        if (FT_Get_MM_Var(m_ftFace, &mm) == 0 && mm) {
            // FreeType takes one coordinate for each axis, in the font's own order and as 16.16
            // fixed point. The loop therefore runs over the axes, not the settings; a weight of
            // 650 becomes 42598400.
            std::vector<FT_Fixed> coords(mm->num_axis);
            for (FT_UInt a = 0; a < mm->num_axis; ++a) {
                const FT_Var_Axis& axis = mm->axis[a];
                const char t[5] = {char(axis.tag >> 24), char(axis.tag >> 16), char(axis.tag >> 8),
                                   char(axis.tag), 0};
                const double def = axis.def / 65536.0;
                double v = settings.axisValue(QString::fromLatin1(t), def);
                // clamp passes a NaN through and lround has no defined result for it, so a value
                // that is not finite gives way to the default.
                if (!std::isfinite(v))
                    v = def;
                // A damaged axis (minimum above maximum) still clamps around its default.
                const double lo = std::min({axis.minimum / 65536.0, def, axis.maximum / 65536.0});
                const double hi = std::max({axis.minimum / 65536.0, def, axis.maximum / 65536.0});
                coords[a] = FT_Fixed(std::lround(std::clamp(v, lo, hi) * 65536.0));
            }
            FT_Set_Var_Design_Coordinates(m_ftFace, mm->num_axis, coords.data());
            FT_Done_MM_Var(m_ftLibrary, mm);
        }
    }
    // The call below replaces all earlier variations, and an axis not listed returns to its
    // default. Leaving out values that are not finite thus matches what FreeType was given.
    std::vector<hb_variation_t> vars;
    vars.reserve(settings.variations.size());
    for (const TAxisValue& v : settings.variations)
        if (std::isfinite(v.value))
            vars.push_back({tagOf(v.tag), float(v.value)});
    // HarfBuzz clamps each value to its axis (and copes with an axis whose range is upside down).
    hb_font_set_variations(m_font, vars.data(), unsigned(vars.size()));
    m_variationKey = key;
    m_outlines.clear();
}

// The returned reference points into m_outlines, and the next insert may move the entries: use it
// before asking for another glyph. An empty path, as for a space, is cached as well.
const QPainterPath& TFaceRenderer::outline(unsigned glyph) const {
    auto it = m_outlines.find(glyph);
    if (it != m_outlines.end())
        return *it;
    QPainterPath path;
    // Overlapping contours, common in variable fonts, would show holes under QPainterPath's
    // default odd-even rule.
    path.setFillRule(Qt::WindingFill);
    bool done = false;
    if (m_ftFace && FT_Load_Glyph(m_ftFace, glyph, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) == 0 &&
        m_ftFace->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Outline_Funcs funcs{};
        funcs.move_to = ftMoveTo;
        funcs.line_to = ftLineTo;
        funcs.conic_to = ftConicTo;
        funcs.cubic_to = ftCubicTo;
        done = FT_Outline_Decompose(&m_ftFace->glyph->outline, &funcs, &path) == 0;
        // Contours added before the failure are thrown away, or HarfBuzz's outline would be
        // appended to them.
        if (!done) {
            path = QPainterPath();
            path.setFillRule(Qt::WindingFill);
        }
    }
    if (!done) {
        // hb_font_draw_glyph from HarfBuzz 7.0 on
        hb_font_get_glyph_shape(m_font, glyph, drawFuncs(), &path);
        // HarfBuzz's outline is in font units, while the cache holds pixels. With 2048 units per
        // em at 32 pixels the factor is 1/64, so 1024 becomes 16.
        path = QTransform::fromScale(m_pixelSize / m_upem, m_pixelSize / m_upem).map(path);
        path.setFillRule(Qt::WindingFill);
    }
    return *m_outlines.insert(glyph, path);
}

// Lines from all paragraphs go into one list, with baselines counted from the top of the layout.
// The lock is held throughout, because the font's axis values and the outline cache must not
// change between shaping and collecting the paths.
TShapedText TFaceRenderer::Layout(const QString& text, qreal pixelSize,
                                  const TFaceSettings& settings, qreal wrapWidth) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    applyVariations(settings, pixelSize);
    const qreal scale = pixelSize / m_upem;

    TShapedText out;
    hb_font_extents_t ext{};
    hb_font_get_h_extents(m_font, &ext);
    out.ascent = ext.ascender * scale;
    out.descent = -ext.descender * scale;
    // Ascent and descent are rounded up separately: 18.1 and 4.2 with a gap of 0.5 give 19 + 5 +
    // 0.5 = 24.5. A negative gap counts as 0.
    out.lineHeight =
        std::ceil(out.ascent) + std::ceil(out.descent) + std::max(0.0, ext.line_gap * scale);
    hb_position_t pos = 0;
    // Font metrics count upwards from the baseline, underlinePos downwards. At 20 pixels and 1000
    // units per em an offset of -100 becomes 2 pixels below it.
    if (hb_ot_metrics_get_position(m_font, HB_OT_METRICS_TAG_UNDERLINE_OFFSET, &pos))
        out.underlinePos = -pos * scale;
    else
        out.underlinePos = out.descent / 2;
    if (hb_ot_metrics_get_position(m_font, HB_OT_METRICS_TAG_UNDERLINE_SIZE, &pos) && pos > 0)
        out.underlineThickness = std::max<qreal>(1, pos * scale);
    else
        out.underlineThickness = std::max<qreal>(1, pixelSize / 16);
    if (hb_ot_metrics_get_position(m_font, HB_OT_METRICS_TAG_STRIKEOUT_OFFSET, &pos) && pos > 0)
        out.strikeoutPos = pos * scale;
    else
        out.strikeoutPos = out.ascent / 3;
    if (hb_ot_metrics_get_position(m_font, HB_OT_METRICS_TAG_STRIKEOUT_SIZE, &pos) && pos > 0)
        out.strikeoutThickness = std::max<qreal>(1, pos * scale);
    else
        out.strikeoutThickness = out.underlineThickness;

    std::vector<hb_feature_t> features;
    for (const TFeatureValue& f : settings.features)
        features.push_back(
            {tagOf(f.tag), f.on ? 1u : 0u, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END});

    // Paragraphs at the line breaks.
    QString normal = text;
    // The pair has to go first, or the later replacement of a lone "\r" would make two breaks of
    // it. split keeps empty parts, so empty text still gives one line and a blank line keeps its
    // height.
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normal.replace(QChar(0x2029), QLatin1Char('\n'));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList paragraphs = normal.split(QLatin1Char('\n'));

    hb_buffer_t* buffer = hb_buffer_create();
    qreal baseline = std::ceil(out.ascent);
    for (const QString& para : paragraphs) {
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(para.utf16()),
                            int(para.size()), 0, int(para.size()));
        // Clearing the buffer also drops script and direction, so they are guessed for each
        // paragraph from its own text.
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(m_font, buffer, features.data(), unsigned(features.size()));
        unsigned n = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
        const hb_glyph_position_t* gp = hb_buffer_get_glyph_positions(buffer, &n);
        // In right-to-left text the glyphs come in visual order, so cutting from the front would
        // put the end of the text on the first line. Such paragraphs stay on one line.
        const bool wrap = wrapWidth > 0 && HB_DIRECTION_IS_FORWARD(hb_buffer_get_direction(buffer));

        // Pen position before each glyph, in font units.
        std::vector<qint64> penX(n + 1, 0);
        for (unsigned i = 0; i < n; ++i)
            penX[i + 1] = penX[i] + gp[i].x_advance;

        // Collects the glyphs into one path that starts at x = 0, then moves the shared baseline
        // down for the next line, also across paragraphs. An empty range gives an empty line.
        auto emitLine = [&](unsigned from, unsigned to) { // glyphs [from, to)
            TShapedLine line;
            line.path.setFillRule(Qt::WindingFill);
            line.baseline = baseline;
            const qint64 x0 = penX[from];
            // Trailing spaces do not count for the width.
            unsigned end = to;
            // The cluster is the glyph's index into the paragraph's UTF-16 text and leads back to
            // its character. A line of spaces only ends up with width 0.
            while (end > from && info[end - 1].cluster < unsigned(para.size()) &&
                   isSpace(para[int(info[end - 1].cluster)].unicode()))
                --end;
            line.width = (penX[end] - x0) * scale;
            for (unsigned i = from; i < to; ++i) {
                ++line.glyphCount;
                // After shaping, codepoint holds a glyph index, and index 0 is .notdef.
                if (info[i].codepoint == 0)
                    ++line.notdefCount;
                const QPainterPath& o = outline(info[i].codepoint);
                if (o.isEmpty())
                    continue;
                QTransform t;
                // The flip set last is applied first: the outline is turned from y up to y down,
                // then moved to the pen position. y_offset counts upwards too, hence its minus
                // sign.
                t.translate((penX[i] - x0 + gp[i].x_offset) * scale, -gp[i].y_offset * scale);
                t.scale(1, -1);
                line.path.addPath(t.map(o));
            }
            out.lines.push_back(std::move(line));
            baseline += out.lineHeight;
        };

        if (!wrap) {
            emitLine(0, n);
            continue;
        }
        unsigned start = 0;
        unsigned lastBreak = 0; // glyph after the last space seen on this line (0: none)
        for (unsigned i = 0; i < n; ++i) {
            const unsigned c = info[i].cluster;
            const bool space = c < unsigned(para.size()) && isSpace(para[int(c)].unicode());
            if (space) {
                lastBreak = i + 1;
                continue;
            }
            // Spaces were skipped above, so they may overhang the width without causing a break.
            // With glyphs of 20 pixels and a width of 100, "aaaa bbbb" reaches 120 at the first b,
            // and glyphs 0 to 4 are emitted with a width of 80. Without a break after start, the
            // word runs on past the width.
            if ((penX[i + 1] - penX[start]) * scale > wrapWidth && lastBreak > start) {
                emitLine(start, lastBreak);
                start = lastBreak;
            }
        }
        emitLine(start, n);
    }
    hb_buffer_destroy(buffer);
    return out;
}

void TFaceRenderer::Draw(QPainter& painter, const QPointF& topLeft, const TShapedText& text,
                         const QColor& color, TFontStyles synthetic) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    // The stroke is centred on the contour, so a stem gains this width in total: 0.6 pixels at an
    // ascent of 18, and never less than 0.5.
    const qreal emboldenPx = (synthetic & fsBold) ? std::max<qreal>(0.5, text.ascent / 30) : 0;
    for (const TShapedLine& line : text.lines) {
        // Whole-pixel baselines, as Qt draws its slightly hinted text.
        const QPointF origin(topLeft.x(), std::round(topLeft.y() + line.baseline));
        QTransform t;
        t.translate(origin.x(), origin.y());
        // The shear is applied before the move, so the baseline stays put. y points down, so a
        // point 10 pixels above it (y = -10) shifts 2 pixels to the right.
        if (synthetic & fsItalic)
            t.shear(-0.2, 0);
        const QPainterPath glyphs = t.map(line.path);
        painter.fillPath(glyphs, color);
        if (emboldenPx > 0) {
            painter.setPen(QPen(color, emboldenPx, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(glyphs);
            painter.setPen(Qt::NoPen);
        }
        // The rules are drawn outside the slanting transform and stay level. Their length is
        // line.width, so trailing spaces are not underlined.
        if (synthetic & fsUnderline)
            painter.fillRect(QRectF(origin.x(), origin.y() + text.underlinePos, line.width,
                                    text.underlineThickness),
                             color);
        if (synthetic & fsStrikeOut)
            painter.fillRect(QRectF(origin.x(), origin.y() - text.strikeoutPos, line.width,
                                    text.strikeoutThickness),
                             color);
    }
    painter.restore();
}

// Layout has released the renderer's lock when Draw starts, so painting does not hold up other
// threads. The size returned leaves out the extra extent of synthetic bold and italic.
QSizeF TFaceRenderer::DrawText(QPainter& painter, const QPointF& topLeft, const QString& text,
                               qreal pixelSize, const TFaceSettings& settings, const QColor& color,
                               TFontStyles synthetic, qreal wrapWidth) const {
    const TShapedText shaped = Layout(text, pixelSize, settings, wrapWidth);
    Draw(painter, topLeft, shaped, color, synthetic);
    return shaped.size();
}
