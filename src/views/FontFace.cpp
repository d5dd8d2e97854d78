/*
 * Finds the face name under which the font database knows a font, and turns style bits into QFont
 * settings and back. GetFontName tries several spellings of a name against TFaceList, a folded
 * copy of the family list shared by the whole program. That copy is built by the first query and
 * built again by the next query after the database or the temporary fonts have changed. The
 * remaining functions create fonts that draw with their own face alone, and search for the point
 * size that fills a given cell height.
 */
#include "views/FontFace.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QRawFont>

#include <algorithm>

#include "platform/TemporaryFonts.h"

TFaceList& TFaceList::instance() {
    // Parented to the application object so it goes with it; outside an application a plain
    // static object serves (tests of pure helpers).
    static TFaceList* list = new TFaceList(QCoreApplication::instance());
    return *list;
}

TFaceList::TFaceList(QObject* parent) : QObject(parent) {
    // Without a GUI application there is no signal to connect to, and only the change count of the
    // temporary fonts makes the list build again.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::fontDatabaseChanged, this, &TFaceList::invalidate);
}

// Cuts a trailing foundry in brackets: "Courier [Adobe]" becomes "Courier". An entry that has
// nothing before the " [" stays whole.
QString TFaceList::withoutFoundry(const QString& entry) {
    const qsizetype open = entry.lastIndexOf(QLatin1String(" ["));
    if (open > 0 && entry.endsWith(QLatin1Char(']')))
        return entry.left(open);
    return entry;
}

// Only marks the list; several changes in a row cost one rebuild, at the next query.
void TFaceList::invalidate() {
    m_valid = false;
}

void TFaceList::ensureBuilt() {
    if (m_valid && m_temporaryFontChanges == TemporaryFonts::changeCount())
        return;
    // Noted before the families are read, so a temporary font added meanwhile still triggers
    // another build.
    m_temporaryFontChanges = TemporaryFonts::changeCount();
    m_names.clear();
    m_keys.clear();
    m_names.append(QStringLiteral("Default"));
    for (const QString& entry : QFontDatabase::families()) {
        const QString name = withoutFoundry(entry);
        // Qt returns the families sorted, so one family from two foundries gives neighbouring
        // entries and comparing with the last name is enough. "Default", put in first, means there
        // is a last name from the start.
        if (name.compare(m_names.last(), Qt::CaseInsensitive) == 0)
            continue;
        m_names.append(name);
    }
    for (const QString& n : std::as_const(m_names))
        m_keys.insert(n.toCaseFolded());
    m_valid = true;
    ++m_builds;
}

bool TFaceList::contains(const QString& name) {
    ensureBuilt();
    return m_keys.contains(name.toCaseFolded());
}

QStringList TFaceList::names() {
    ensureBuilt();
    return m_names;
}

QString FontNameWithoutExtension(const QString& fontName) {
    qsizetype delim = -1;
    for (QChar c : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char(':')})
        delim = std::max(delim, fontName.lastIndexOf(c));
    // A dot counts only after the last path separator: "arial.ttf" gives "Arial", while "a.b/font"
    // keeps its dot and gives "A.b/font". The name ".ttf" leaves nothing, hence the test before
    // the first letter is raised.
    const qsizetype dot = fontName.lastIndexOf(QLatin1Char('.'));
    QString base = dot > delim ? fontName.left(dot) : fontName;
    if (!base.isEmpty())
        base[0] = base[0].toUpper();
    return base;
}

// The first candidate found wins, so the family goes before the file-like names. faceName receives
// the candidate's own spelling, which may differ in case from the database entry. When none is
// found it is still set, to the family, and only the result tells the difference.
bool GetFontName(const QString& family, const QString& fontName, QString& faceName) {
    TFaceList& faces = TFaceList::instance();
    const QString candidates[] = {family, fontName, FontNameWithoutExtension(fontName),
                                  family + QStringLiteral(" CE")};
    for (const QString& c : candidates) {
        if (!c.isEmpty() && faces.contains(c)) {
            faceName = c;
            return true;
        }
    }
    faceName = family;
    return false;
}

bool GetFontName(const TZVFontInfo& font, QString& faceName) {
    return GetFontName(font.family(), font.fontName(), faceName);
}

// Default styles can add to the style but not take anything away.
TFontStyles GetFontStyle(TFontStyles style, TFontStyles defaultStyles) {
    return TFontStyles(style | (defaultStyles & (fsBold | fsItalic | fsUnderline | fsStrikeOut)));
}

QString GetDefStyleString(TFontStyles defaultStyles) {
    return FontStyleText(defaultStyles);
}

TFontStyles StylesOfFont(const QFont& font) {
    TFontStyles s = 0;
    if (font.bold())
        s |= fsBold;
    if (font.italic())
        s |= fsItalic;
    if (font.underline())
        s |= fsUnderline;
    if (font.strikeOut())
        s |= fsStrikeOut;
    return s;
}

// Sets all four attributes, so a missing bit switches its attribute off; without fsBold the weight
// goes back to normal.
void ApplyStyles(QFont& font, TFontStyles style) {
    font.setBold(style & fsBold);
    font.setItalic(style & fsItalic);
    font.setUnderline(style & fsUnderline);
    font.setStrikeOut(style & fsStrikeOut);
}

// Without merging, a character the face lacks is not borrowed from another font. The other
// strategy bits are kept.
void SetOwnFace(QFont& font) {
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::NoFontMerging));
}

QFont OwnFaceFont(const QString& face, qreal pointSize, TFontStyles style) {
    QFont font(face);
    // A size of zero or less leaves the default size of the new QFont.
    if (pointSize > 0)
        font.setPointSizeF(pointSize);
    ApplyStyles(font, style);
    SetOwnFace(font);
    return font;
}

namespace {

int lineHeight(const QFont& font, const QPaintDevice* device) {
    // QFontMetrics takes a non-const device; it only reads its resolution.
    return device ? QFontMetrics(font, const_cast<QPaintDevice*>(device)).height()
                  : QFontMetrics(font).height();
}

} // namespace

QFont FontForCellHeight(const QString& face, int cellHeightPx, TFontStyles style,
                        const QPaintDevice* device) {
    // The height grows with the point size: start at the size a probe's proportion suggests,
    // then halve the interval between a size that fits and one that does not until a size
    // gives exactly the height. Point sizes (not Qt's integer pixel sizes) let every height be
    // reached.
    constexpr qreal kMinPt = 0.5;
    constexpr qreal kProbePt = 72;
    QFont font = OwnFaceFont(face, kProbePt, style);
    // Leaves the tried size set on font, which is why the search can return font as it is on an
    // exact match.
    auto heightAt = [&](qreal pt) {
        font.setPointSizeF(pt);
        return lineHeight(font, device);
    };
    const int probeHeight = heightAt(kProbePt);
    qreal lo = kMinPt;  // fits (or is the smallest size)
    qreal hi = -1;      // too high; none known yet
    // If 72 pt measures 96 pixels and 20 are wanted, the first try is 72 * 20 / 96 = 15 pt. A
    // height of zero or less ends up at the smallest size.
    qreal pt = probeHeight > 0 ? kProbePt * cellHeightPx / probeHeight : kMinPt;
    for (int i = 0; i < 40; ++i) {
        pt = std::max(pt, kMinPt);
        const int h = heightAt(pt);
        if (h == cellHeightPx)
            return font;
        if (h < cellHeightPx)
            lo = std::max(lo, pt);
        else
            hi = hi < 0 ? pt : std::min(hi, pt);
        if (hi >= 0 && hi - lo < 0.005)
            break;
        // While no size was too high, the size grows, from 10 pt to 13 pt for instance; after that
        // the interval is halved.
        pt = hi < 0 ? pt * 1.25 + 0.5 : (lo + hi) / 2;
    }
    // No size gave the exact height: take the largest one tried that stayed below it, or the
    // minimum.
    font.setPointSizeF(lo);
    return font;
}

bool FaceHasCharacter(const QFont& font, char32_t ucs4) {
    return QRawFont::fromFont(font).supportsCharacter(static_cast<uint>(ucs4));
}
