#include "preview/FontFace.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QPaintDevice>
#include <QRawFont>
#include <QScreen>

#include <algorithm>
#include <cstdint>

#include "catalogue/FontDirItem.h"
#include "catalogue/TemporaryFontLoader.h"
#include "platform/FontMatch.h"
#include "platform/TemporaryFonts.h"

TFaceList& TFaceList::instance() {
    // Parented to the application object so it goes with it; outside an application a plain
    // static object serves (tests of pure helpers).
    static TFaceList* list = new TFaceList(QCoreApplication::instance());
    return *list;
}

TFaceList::TFaceList(QObject* parent) : QObject(parent) {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::fontDatabaseChanged, this, &TFaceList::invalidate);
}

QString TFaceList::withoutFoundry(const QString& entry) {
    const qsizetype open = entry.lastIndexOf(QLatin1String(" ["));
    if (open > 0 && entry.endsWith(QLatin1Char(']')))
        return entry.left(open);
    return entry;
}

namespace {
// Counts the font database's changes seen through the face list (Qt's fontDatabaseChanged or
// code that loaded fonts itself); the size caches below start anew after each.
quint64 g_faceListChanges = 0;
} // namespace

void TFaceList::invalidate() {
    m_valid = false;
    ++g_faceListChanges;
}

void TFaceList::ensureBuilt() {
    if (m_valid && m_temporaryFontChanges == TemporaryFonts::changeCount())
        return;
    m_temporaryFontChanges = TemporaryFonts::changeCount();
    m_names.clear();
    m_keys.clear();
    m_names.append(QStringLiteral("Default"));
    for (const QString& entry : QFontDatabase::families()) {
        const QString name = withoutFoundry(entry);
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
    const qsizetype dot = fontName.lastIndexOf(QLatin1Char('.'));
    QString base = dot > delim ? fontName.left(dot) : fontName;
    if (!base.isEmpty())
        base[0] = base[0].toUpper();
    return base;
}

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

bool GetFontName(const TFontFileItem& item, QString& faceName) {
    if (GetFontName(item.family(), item.fontName(), faceName))
        return true;
    const QStringList loaded = TemporaryFonts::families(TTemporaryFontLoader::resourceOf(item));
    // A collection's families are listed face by face: a further face takes its own.
    const QString own = item.FFaceIndex > 0 && item.FFaceIndex < loaded.size()
                            ? loaded.at(item.FFaceIndex)
                            : loaded.value(0);
    if (own.isEmpty() || !TFaceList::instance().contains(own))
        return false;
    faceName = own;
    return true;
}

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

void ApplyStyles(QFont& font, TFontStyles style) {
    font.setBold(style & fsBold);
    font.setItalic(style & fsItalic);
    font.setUnderline(style & fsUnderline);
    font.setStrikeOut(style & fsStrikeOut);
}

void SetOwnFace(QFont& font) {
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::NoFontMerging));
}

QFont OwnFaceFont(const QString& face, qreal pointSize, TFontStyles style) {
    QFont font(face);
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

// Results of the size search, per face, style and resolution. Opening a face at a size costs
// far more than a lookup, and the views ask for the same few heights of a face again and again.
class TCellHeightCache {
public:
    struct TFace {
        // The cell heights asked for and the point size found for each.
        QHash<int, qreal> sizes;
        // A measured height and its point size: the face's proportion for a first guess at
        // another height (0 = none yet).
        qreal probePt = 0;
        int probeHeight = 0;
    };

    TFace& face(const QString& face, TFontStyles style, int dpi) {
        const quint64 temporary = TemporaryFonts::changeCount();
        if (temporary != m_temporaryChanges || g_faceListChanges != m_faceListChanges ||
            m_faces.size() > 4096) {
            m_faces.clear();
            m_temporaryChanges = temporary;
            m_faceListChanges = g_faceListChanges;
        }
        return m_faces[Key{face, int(style), dpi}];
    }

private:
    struct Key {
        QString face;
        int style;
        int dpi;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed) noexcept {
        return qHashMulti(seed, key.face, key.style, key.dpi);
    }
    QHash<Key, TFace> m_faces;
    quint64 m_temporaryChanges = 0;
    quint64 m_faceListChanges = 0;
};

TCellHeightCache& cellHeightCache() {
    static TCellHeightCache cache;
    return cache;
}

// The vertical resolution QFontMetrics measures with for the device (null: the screen).
int resolutionOf(const QPaintDevice* device) {
    if (device)
        return device->logicalDpiY();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInchY() * 100) : 0;
}

} // namespace

QFont FontForCellHeight(const QString& face, int cellHeightPx, TFontStyles style,
                        const QPaintDevice* device) {
    // The height grows with the point size, nearly in proportion: start at the size the face's
    // proportion suggests (from its earlier measurements, else a usual one), aim at the height
    // from the sizes measured so far, and after a few misses halve the interval between a size that
    // fits and one that does not until a size gives exactly the height. Point sizes (not Qt's
    // integer pixel sizes) let every height be reached. Found sizes are kept until the font
    // database changes.
    constexpr qreal kMinPt = 0.5;
    constexpr qreal kProbePt = 72;
    constexpr qreal kUsualLineToEm = 1.17;
    TFaceList::instance(); // follows the font database's changes from now on
    TCellHeightCache::TFace& known = cellHeightCache().face(face, style, resolutionOf(device));
    QFont font = OwnFaceFont(face, kProbePt, style);
    if (const auto it = known.sizes.constFind(cellHeightPx); it != known.sizes.cend()) {
        font.setPointSizeF(*it);
        return font;
    }
    auto heightAt = [&](qreal pt) {
        font.setPointSizeF(pt);
        return lineHeight(font, device);
    };
    auto found = [&](qreal pt) {
        font.setPointSizeF(pt);
        known.sizes.insert(cellHeightPx, pt);
        return font;
    };
    auto measure = [&](qreal pt) {
        const int h = heightAt(pt);
        // The largest height measured gives the most exact proportion.
        if (h > known.probeHeight) {
            known.probePt = pt;
            known.probeHeight = h;
        }
        return h;
    };
    qreal lo = kMinPt; // fits (or is the smallest size)
    qreal hi = -1;     // too high; none known yet
    int loHeight = 0, hiHeight = 0;
    // Without an earlier measurement of the face: a usual proportion (the line is about 1.17
    // em), so that the first size measured is most often the one asked for. Each pixel size
    // measured opens the face anew at that size, the expensive part.
    const qreal dpi = device ? device->logicalDpiY() : QFontMetricsF(font).fontDpi();
    qreal pt = known.probeHeight > 0 ? known.probePt * cellHeightPx / known.probeHeight
                                     : cellHeightPx / kUsualLineToEm * 72 / std::max(dpi, 1.0);
    for (int i = 0; i < 40; ++i) {
        pt = std::max(pt, kMinPt);
        const int h = measure(pt);
        if (h == cellHeightPx)
            return found(pt);
        if (h < cellHeightPx) {
            if (pt >= lo) {
                lo = pt;
                loHeight = h;
            }
        } else if (hi < 0 || pt < hi) {
            hi = pt;
            hiHeight = h;
        }
        if (hi >= 0 && hi - lo < 0.005)
            break;
        // The next size: the height is nearly proportional to the size, so aim at the cell
        // height by the last measurement (or between the two sizes that enclose it); rounding
        // of the metrics can miss, then halve the interval as a safe step.
        qreal next = -1;
        const bool bracketed = hi >= 0 && lo > kMinPt;
        if (bracketed && hiHeight > loHeight)
            next = lo + (hi - lo) * (cellHeightPx - loHeight) / (hiHeight - loHeight);
        else if (h > 0)
            next = pt * cellHeightPx / h;
        const qreal margin = bracketed ? (hi - lo) / 16 : 0;
        if (i >= 3 || next <= lo + margin || (hi >= 0 && next >= hi - margin))
            next = hi < 0 ? pt * 1.25 + 0.5 : (lo + hi) / 2;
        pt = next;
    }
    return found(lo);
}

void RenewFontCacheWhenFull() {
    // About fifty fonts shown on the size tab; the engines of the window itself are a few dozen.
    constexpr std::uint64_t kEnginesPerRenewal = 512;
    static std::uint64_t madeAtRenewal = 0;
    const FontMatch::TCounts c = FontMatch::counts();
    const std::uint64_t made = c.indexed + c.forwarded;
    if (made - madeAtRenewal < kEnginesPerRenewal)
        return;
    madeAtRenewal = made;
    QFont::cleanup(); // the GUI thread's cache; a new one is made at the next lookup
}

bool FaceHasCharacter(const QFont& font, char32_t ucs4) {
    return QRawFont::fromFont(font).supportsCharacter(static_cast<uint>(ucs4));
}
