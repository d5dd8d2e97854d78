/*
 * Decodes single sfnt tables, handed over as raw bytes, into TFontFacts and TFontDetails, and
 * turns those details into German display text. Most parsers wrap their table in Bytes, whose
 * out-of-range reads give zero, so a truncated table ends loops early or leaves fields at zero
 * instead of failing. A NameLookup has to be built from the face's 'name' table first, because
 * ReadFvar, ReadStat and ReadLayoutFeatures resolve their name IDs through it. ReadLayoutFeatures
 * adds to what details already holds, so running it on GSUB and then GPOS merges both. The text
 * functions at the top work only on the filled structures and never touch table bytes.
 */
#include "fontfiles/FontTables.h"

#include "unicode/UnicodeCoverage.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <set>

namespace {

// Bounded big-endian access to one table: reads outside it give zero and clear ok().
class Bytes {
public:
    // Keeps only a view, so the table's bytes must outlive this object and whatever sub() returns.
    explicit Bytes(std::string_view data) : m_data(data) {}
    std::size_t size() const { return m_data.size(); }
    // off is compared on its own first, so the subtraction cannot wrap; testing off + n against
    // the size could overflow. With 10 bytes, offset 8 and n 2 pass, while offset 9 leaves 1 byte
    // and fails.
    bool has(std::size_t off, std::size_t n) const {
        return off <= m_data.size() && n <= m_data.size() - off;
    }
    quint16 u16(std::size_t off) const {
        if (!has(off, 2))
            return 0;
        const auto* p = reinterpret_cast<const unsigned char*>(m_data.data() + off);
        return quint16((p[0] << 8) | p[1]);
    }
    qint16 s16(std::size_t off) const { return qint16(u16(off)); }
    quint32 u32(std::size_t off) const {
        if (!has(off, 4))
            return 0;
        const auto* p = reinterpret_cast<const unsigned char*>(m_data.data() + off);
        // The casts keep a first byte of 0x80 or more from being shifted into the sign bit of an
        // int.
        return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
    }
    // Signed 16.16 fixed point: 0x00018000 is 98304 / 65536 = 1.5. The cast to qint32 comes before
    // the division, so 0xFFFF0000 gives -1 and not 65535.
    double fixed(std::size_t off) const { return qint32(u32(off)) / 65536.0; }
    // Four tag characters; non-printable bytes become "?".
    QString tag(std::size_t off) const {
        // The result is either empty or exactly four characters long; ReadLayoutFeatures relies on
        // this when it indexes into a tag.
        if (!has(off, 4))
            return QString();
        QString t(4, QLatin1Char(' '));
        for (int i = 0; i < 4; ++i) {
            const char c = m_data[off + std::size_t(i)];
            t[i] = c >= 0x20 && c < 0x7F ? QLatin1Char(c) : QLatin1Char('?');
        }
        return t;
    }
    // An offset past the end gives an empty view, on which every count reads as zero, so the loops
    // over a nested table do not start.
    std::string_view sub(std::size_t off) const {
        return off <= m_data.size() ? m_data.substr(off) : std::string_view();
    }

private:
    std::string_view m_data;
};

// Work limit of the feature lists: far above any real font, low enough to stay within a
// millisecond or two per table.
constexpr std::size_t kMaxSteps = 2'000'000;

} // namespace

// ---------------------------------------------------------------------------------------------

bool CoverageContains(const TCoverage& coverage, char32_t cp) {
    // Finds the first range that starts after cp; only the range before it can hold cp. With 41-5A
    // and 61-7A (hex), 5B lands on the second range, and the first ends at 5A, so the answer is
    // false. The test against begin() covers an empty coverage and a cp below the first range.
    auto it = std::upper_bound(coverage.begin(), coverage.end(), cp,
                               [](char32_t c, const TCodeRange& r) { return c < r.first; });
    return it != coverage.begin() && cp <= std::prev(it)->last;
}

quint32 CoverageSize(const TCoverage& coverage) {
    // Both ends of a range are included, hence the + 1: 0x41 to 0x5A counts 26. The sum is right
    // only because the ranges are disjoint.
    quint32 n = 0;
    for (const TCodeRange& r : coverage)
        n += r.last - r.first + 1;
    return n;
}

QString ColourTablesText(TColourTables tables) {
    QStringList parts;
    // COLR and CPAL share one entry, and each keeps its own name when the other is absent. ctCOLR
    // with ctSVG (1 + 4 = 5) gives "COLR, SVG".
    if (tables & (ctCOLR | ctCPAL))
        parts << ((tables & ctCOLR) && (tables & ctCPAL) ? QStringLiteral("COLR/CPAL")
                  : (tables & ctCOLR)                    ? QStringLiteral("COLR")
                                                         : QStringLiteral("CPAL"));
    if (tables & ctSVG)
        parts << QStringLiteral("SVG");
    if (tables & ctCBDT)
        parts << QStringLiteral("CBDT");
    if (tables & ctSbix)
        parts << QStringLiteral("sbix");
    return parts.join(QStringLiteral(", "));
}

// The order of the tests decides when several bits are set: 0x000C has bits 2 and 3 and gives "Nur
// Vorschau und Druck". Bits outside these three are ignored, so 0x0100 alone counts as
// installable.
QString EmbeddingText(quint16 fsType) {
    // Bit 1 restricted, bit 2 preview and print, bit 3 editable; none of them: installable.
    if (fsType & 0x0002)
        return QStringLiteral("Eingeschränkt");
    if (fsType & 0x0004)
        return QStringLiteral("Nur Vorschau und Druck");
    if (fsType & 0x0008)
        return QStringLiteral("Bearbeitbar");
    return QStringLiteral("Installierbar");
}

bool TFontFacts::operator==(const TFontFacts& o) const {
    // The pointers are compared first, so faces sharing one coverage skip the comparison range by
    // range. A missing coverage equals an empty one; otherwise facts that differ only in how "no
    // characters" is stored would count as changed.
    const bool sameCoverage = coverage == o.coverage ||
                              (coverage && o.coverage && *coverage == *o.coverage) ||
                              (!coverage && o.coverage && o.coverage->empty()) ||
                              (coverage && !o.coverage && coverage->empty());
    return hasOs2 == o.hasOs2 && weightClass == o.weightClass && widthClass == o.widthClass &&
           fsSelection == o.fsSelection && fsType == o.fsType && fixedPitch == o.fixedPitch &&
           variable == o.variable && colourTables == o.colourTables && glyphCount == o.glyphCount &&
           sameCoverage;
}

QStringList TFontDetails::allFeatures() const {
    QStringList all;
    for (const TFontScriptFeatures& s : scripts)
        all += s.features;
    // The same tag usually occurs under several scripts, so the joined list is made unique after
    // sorting.
    all.sort();
    all.removeDuplicates();
    return all;
}

// Gives the first match. ReadLayoutFeatures also uses the empty result as its test for "no name
// stored yet", so entries with an empty name must not be added.
QString TFontDetails::featureName(const QString& tag) const {
    for (const TFontFeatureName& n : featureNames)
        if (n.feature == tag)
            return n.name;
    return QString();
}

namespace {
// Six significant digits without trailing zeros: 400.0 becomes "400" and 87.5 stays "87.5". The
// whole part of a 16.16 value has at most five digits, so large axis values do not switch to
// exponent form.
QString number(double v) {
    return QString::number(v, 'g', 6);
}
} // namespace

QString AxisText(const TFontAxis& a) {
    QString t = a.tag;
    // ReadFvar puts the tag into name when the font gives none; the comparison keeps the tag from
    // being shown twice.
    if (!a.name.isEmpty() && a.name != a.tag)
        t += QStringLiteral(" „%1“").arg(a.name);
    t += QStringLiteral(": %1 bis %2, Standard %3")
             .arg(number(a.minValue), number(a.maxValue), number(a.defaultValue));
    if (a.hidden)
        t += QStringLiteral(" (verborgen)");
    return t;
}

QString InstanceText(const TFontInstance& inst, const std::vector<TFontAxis>& axes) {
    QStringList coords;
    // Stops at the shorter of the two lists, since coordinates are matched to axes purely by
    // position.
    for (std::size_t i = 0; i < inst.coordinates.size() && i < axes.size(); ++i)
        coords << axes[i].tag + QLatin1Char(' ') + number(inst.coordinates[i]);
    const QString name = inst.name.isEmpty() ? QStringLiteral("(ohne Namen)") : inst.name;
    return coords.isEmpty()
               ? name
               : name + QStringLiteral(" (") + coords.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString FeaturesText(const TFontDetails& d) {
    QStringList parts;
    for (const QString& tag : d.allFeatures()) {
        const QString name = d.featureName(tag);
        parts << (name.isEmpty() ? tag : tag + QStringLiteral(" „%1“").arg(name));
    }
    return parts.join(QStringLiteral(", "));
}

QString ScriptFeaturesText(const TFontDetails& d) {
    QStringList lines;
    for (const TFontScriptFeatures& s : d.scripts)
        lines << s.script + QStringLiteral(": ") + s.features.join(QStringLiteral(", "));
    return lines.join(QLatin1Char('\n'));
}

QString FaceIndexText(int faceIndex, int faceCount) {
    if (faceCount <= 1)
        return QString();
    return QStringLiteral("Index %1 (%2. von %3 Schriften)")
        .arg(faceIndex)
        .arg(faceIndex + 1)
        .arg(faceCount);
}

namespace FontTables {

namespace {
// Holds only the upper half: entry 0 belongs to byte 0x80 and entry 127 to 0xFF. MacRomanChar
// subtracts 0x80 to index it, so the order and the length of 128 must stay.
constexpr std::array<char16_t, 128> kMacRoman = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3,
    0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3,
    0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA,
    0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D,
    0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE,
    0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};
} // namespace

char16_t MacRomanChar(unsigned char c) {
    return c < 0x80 ? char16_t(c) : kMacRoman[c - 0x80];
}

// Chooses one record per name ID up front and leaves decoding to text(). Only a view of the table
// is kept, so its bytes must outlive the lookup.
NameLookup::NameLookup(std::string_view nameTable) : m_table(nameTable) {
    const Bytes t(nameTable);
    const std::size_t count = t.u16(2);
    m_storage = t.u16(4);
    // The count comes from the font, so the loop also ends at the first 12-byte record that does
    // not fit.
    for (std::size_t i = 0; i < count && t.has(6 + i * 12, 12); ++i) {
        const std::size_t at = 6 + i * 12;
        const quint16 platform = t.u16(at), encoding = t.u16(at + 2), language = t.u16(at + 4);
        const quint16 id = t.u16(at + 6);
        // A lower rank wins; 99 marks a record whose platform or encoding is not supported and
        // which is skipped below.
        int rank = 99;
        bool utf16 = true;
        // Language 0x0409 is US English, and a low byte of 0x09 is English of any region. A
        // Windows record in another language, such as 0x0407, gets rank 3 and so loses to a
        // Unicode platform record with rank 2.
        if (platform == 3 && (encoding == 1 || encoding == 10) && language == 0x0409)
            rank = 0;
        else if (platform == 3 && (encoding == 1 || encoding == 10) && (language & 0xFF) == 0x09)
            rank = 1;
        else if (platform == 3 && (encoding == 1 || encoding == 10))
            rank = 3;
        else if (platform == 0)
            rank = 2;
        else if (platform == 1 && encoding == 0 && language == 0) {
            // The only kind of record accepted here that holds single bytes; text() decodes it
            // through MacRomanChar instead of as UTF-16.
            rank = 4;
            utf16 = false;
        } else if (platform == 3 && encoding == 0)
            rank = 5;
        if (rank == 99)
            continue;
        // Length and offset are stored as read; text() checks them against the table when the name
        // is asked for.
        m_best.push_back({id, Best{rank, utf16, t.u16(at + 8), t.u16(at + 10)}});
    }
    // Best record of each ID: sort by ID, then rank (file order among equals), keep the first.
    std::stable_sort(m_best.begin(), m_best.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second.rank < b.second.rank;
    });
    m_best.erase(std::unique(m_best.begin(), m_best.end(),
                             [](const auto& a, const auto& b) { return a.first == b.first; }),
                 m_best.end());
}

QString NameLookup::text(quint16 nameId) const {
    // The binary search depends on the constructor having sorted m_best by ID and left one entry
    // for each.
    const auto it = std::lower_bound(m_best.begin(), m_best.end(), nameId,
                                     [](const auto& e, quint16 id) { return e.first < id; });
    if (it == m_best.end() || it->first != nameId)
        return QString();
    const Best& b = it->second;
    const std::size_t off = m_storage + b.offset;
    // substr throws for a start beyond the end, so that case has to return first. A length running
    // past the end is merely cut by substr, so a truncated string still yields its beginning.
    if (off > m_table.size())
        return QString();
    const std::string_view s = m_table.substr(off, b.length);
    QString out;
    if (b.utf16) {
        out.reserve(qsizetype(s.size() / 2));
        // Reads whole big-endian pairs; an odd last byte is dropped.
        for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
            const char16_t u = char16_t((static_cast<unsigned char>(s[i]) << 8) |
                                        static_cast<unsigned char>(s[i + 1]));
            if (u != 0)
                out += QChar(u);
        }
        // An unpaired surrogate would not survive conversions later: replace it.
        for (qsizetype i = 0; i < out.size(); ++i) {
            // A valid pair is stepped over as a whole, otherwise its low half would be taken for
            // an unpaired surrogate in the next round.
            if (out[i].isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate())
                ++i;
            else if (out[i].isSurrogate())
                out[i] = QChar(0xFFFD);
        }
    } else {
        out.reserve(qsizetype(s.size()));
        for (char c : s)
            if (c != 0)
                out += QChar(MacRomanChar(static_cast<unsigned char>(c)));
    }
    // Names are shown in single lines and grids: control characters become spaces.
    for (QChar& c : out)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    // A name made only of blanks or control characters ends up empty, which the callers treat like
    // a missing name.
    return out.trimmed();
}

void ReadOs2(std::string_view os2, TFontFacts& facts) {
    const Bytes t(os2);
    // Ten bytes reach to the end of fsType. Anything shorter leaves the facts untouched with
    // hasOs2 false, while a table that ends before byte 64 still counts and gets fsSelection 0.
    if (!t.has(0, 10))
        return;
    facts.hasOs2 = true;
    facts.weightClass = t.u16(4);
    facts.widthClass = t.u16(6);
    facts.fsType = t.u16(8);
    facts.fsSelection = t.u16(62);
}

void ReadPost(std::string_view post, TFontFacts& facts) {
    const Bytes t(post);
    facts.fixedPitch = t.has(12, 4) && t.u32(12) != 0;
}

void ReadMaxp(std::string_view maxp, TFontFacts& facts) {
    facts.glyphCount = Bytes(maxp).u16(4);
}

bool FvarHasAxes(std::string_view fvar) {
    const Bytes t(fvar);
    // These are the same header conditions under which ReadFvar goes on to read axes; whether the
    // axis records are really present is not checked here.
    return t.u16(0) == 1 && t.u16(8) > 0 && t.u16(10) >= 20;
}

TCoverage ReadCmapCoverage(std::string_view cmap) {
    // The ranges are gathered in a vector of the thread's own and copied out at their exact
    // size (no unused room kept per face, no growing per table).
    thread_local std::vector<TCodeRange> ranges;
    if (!TUnicodeCoverage::RangesFromCmapTable(reinterpret_cast<const uchar*>(cmap.data()),
                                               qsizetype(cmap.size()), ranges))
        return {};
    TCoverage out(ranges.begin(), ranges.end());
    // capacity() counts ranges, not bytes. Swapping with a temporary frees the memory, which
    // clear() would keep for the life of the thread; out already has its own copy by then.
    if (ranges.capacity() > 64 * 1024) // a huge table's room is not kept
        std::vector<TCodeRange>().swap(ranges);
    return out;
}

// details.axes must be empty on entry: axes are appended, and the list's size is later compared
// with the table's axis count.
void ReadFvar(std::string_view fvar, const NameLookup& names, TFontDetails& details) {
    const Bytes t(fvar);
    if (t.u16(0) != 1)
        return;
    const std::size_t axesAt = t.u16(4), axisCount = t.u16(8), axisSize = t.u16(10);
    const std::size_t instanceCount = t.u16(12), instanceSize = t.u16(14);
    // 20 bytes is the part of an axis record read below. A larger axisSize is accepted and used as
    // the step between records.
    if (axisCount == 0 || axisSize < 20)
        return;
    for (std::size_t i = 0; i < axisCount && t.has(axesAt + i * axisSize, 20); ++i) {
        const std::size_t at = axesAt + i * axisSize;
        TFontAxis a;
        a.tag = t.tag(at);
        const double minValue = t.fixed(at + 4), def = t.fixed(at + 8), maxValue = t.fixed(at + 12);
        // A range that does not hold the default is narrowed to it (an axis whose minimum
        // lies above its maximum is fixed at its default), as HarfBuzz does when drawing.
        a.defaultValue = def;
        // With minimum 100, default 400 and maximum 300, the range becomes 100 to 400, so the
        // default always lies inside it.
        a.minValue = std::min(minValue, def);
        a.maxValue = std::max(maxValue, def);
        // Needed when the limits are swapped and the default lies outside them: minimum 900,
        // maximum 100 and default 1000 would give 900 to 1000 from the two lines above, and become
        // 1000 to 1000 here.
        if (minValue > maxValue)
            a.minValue = a.maxValue = def;
        a.hidden = (t.u16(at + 16) & 0x0001) != 0;
        a.name = names.text(t.u16(at + 18));
        if (a.name.isEmpty())
            a.name = a.tag;
        details.axes.push_back(std::move(a));
    }
    const std::size_t axes = details.axes.size();
    // An instance holds 4 bytes plus 4 for each axis. If the axis array was cut short, the
    // coordinates could not be matched to axes, so the axes read so far are kept and the instances
    // left out.
    if (axes != axisCount || instanceSize < 4 + axisCount * 4)
        return; // instances need every axis
    // The PostScript name ID is an optional last field, recognisable only by the record size: with
    // two axes, 12 bytes is a record without it and 14 one with it.
    const bool withPsName = instanceSize >= 6 + axisCount * 4;
    // The header has no offset for the instances; they follow directly after the last axis record.
    const std::size_t instancesAt = axesAt + axisCount * axisSize;
    for (std::size_t i = 0; i < instanceCount; ++i) {
        const std::size_t at = instancesAt + i * instanceSize;
        // Later records lie further on, so the first that does not fit ends the loop, whatever
        // count the header claims.
        if (!t.has(at, 4 + axes * 4))
            break;
        TFontInstance inst;
        inst.name = names.text(t.u16(at));
        inst.coordinates.reserve(axes);
        for (std::size_t a = 0; a < axes; ++a)
            inst.coordinates.push_back(t.fixed(at + 4 + a * 4));
        if (withPsName && t.has(at + 4 + axes * 4, 2)) {
            const quint16 ps = t.u16(at + 4 + axes * 4);
            // 0xFFFF is the format's mark for "no PostScript name"; psName then stays empty.
            if (ps != 0xFFFF)
                inst.psName = names.text(ps);
        }
        details.instances.push_back(std::move(inst));
    }
}

void ReadStat(std::string_view stat, const NameLookup& names, TFontDetails& details) {
    const Bytes t(stat);
    if (t.u16(0) != 1)
        return;
    const std::size_t axisSize = t.u16(4), axisCount = t.u16(6);
    const std::size_t axesAt = t.u32(8);
    const std::size_t valueCount = t.u16(12);
    const std::size_t valuesAt = t.u32(14);
    std::vector<TStatAxis> axes;
    // With smaller records no axes are read. Values of formats 1 to 3 then find no axis and are
    // dropped, while format 4 names are still collected.
    if (axisSize >= 8) {
        for (std::size_t i = 0; i < axisCount && t.has(axesAt + i * axisSize, 8); ++i) {
            const std::size_t at = axesAt + i * axisSize;
            TStatAxis a;
            a.tag = t.tag(at);
            a.name = names.text(t.u16(at + 4));
            if (a.name.isEmpty())
                a.name = a.tag;
            axes.push_back(std::move(a));
        }
    }
    for (std::size_t i = 0; i < valueCount && t.has(valuesAt + i * 2, 2); ++i) {
        // Each value's offset counts from the start of the offset array, not from the start of the
        // table.
        const std::size_t at = valuesAt + t.u16(valuesAt + i * 2);
        // Skips just this value, because the offsets are independent and later ones may still
        // point inside the table.
        if (!t.has(at, 8))
            continue;
        const quint16 format = t.u16(at);
        // The name ID is at byte 6 in all four formats. The field at byte 2 differs: an axis index
        // in formats 1 to 3, but a number of axes in format 4, whose names therefore go to
        // statCombinations.
        const QString name = names.text(t.u16(at + 6));
        if (name.isEmpty())
            continue;
        if (format >= 1 && format <= 3) {
            const std::size_t axis = t.u16(at + 2);
            // An axis index beyond the axes read is ignored, and a repeated name is kept once, at
            // its first position.
            if (axis < axes.size() && !axes[axis].values.contains(name))
                axes[axis].values << name;
        } else if (format == 4 && !details.statCombinations.contains(name)) {
            details.statCombinations << name;
        }
    }
    // Replaces earlier design axes, whereas statCombinations is added to.
    details.statAxes = std::move(axes);
}

// Works in two passes: first the tag of every feature by its index, then for each script the
// indexes its language systems use, which are turned back into tags.
void ReadLayoutFeatures(std::string_view table, const NameLookup& names, TFontDetails& details) {
    const Bytes t(table);
    if (t.u16(0) != 1)
        return;
    const Bytes scripts(t.sub(t.u16(4)));
    const Bytes features(t.sub(t.u16(6)));
    // The stated count is capped by the 6-byte records that fit after the 2-byte count: 20 bytes
    // hold at most (20 - 2) / 6 = 3. This also limits the vectors sized from it.
    const std::size_t featureCount = std::min<std::size_t>(
        features.u16(0), features.size() >= 2 ? (features.size() - 2) / 6 : 0);

    // Feature tags and the stylistic-set and character-variant names (parameters at the
    // feature table's own offset + featureParams; their UI name ID follows a 16-bit field).
    std::vector<QString> tags(featureCount);
    for (std::size_t i = 0; i < featureCount; ++i) {
        const std::size_t at = 2 + i * 6;
        tags[i] = features.tag(at);
        // Characters 2 and 3 exist here because a tag that passes startsWith is not empty and so
        // has four characters.
        const bool named =
            (tags[i].startsWith(QLatin1String("ss")) || tags[i].startsWith(QLatin1String("cv"))) &&
            tags[i][2].isDigit() && tags[i][3].isDigit();
        // The first name found for a tag stays, whether the repeat comes from this table or from
        // one read earlier.
        if (!named || !details.featureName(tags[i]).isEmpty())
            continue;
        const std::size_t feature = features.u16(at + 4);
        const quint16 params = features.u16(feature);
        if (params == 0)
            continue;
        const QString name = names.text(features.u16(feature + params + 2));
        if (!name.isEmpty())
            details.featureNames.push_back({tags[i], name});
    }

    std::size_t steps = 0;
    QHash<QString, std::size_t> known; // script tag -> index in details.scripts
    // Scripts from a table read earlier are entered first, so this table's features join their
    // entries instead of creating second ones.
    for (std::size_t i = 0; i < details.scripts.size(); ++i)
        known.insert(details.scripts[i].script, i);
    const std::size_t scriptCount = scripts.u16(0);
    for (std::size_t s = 0; s < scriptCount && scripts.has(2 + s * 6, 6); ++s) {
        // Charges the work proportional to featureCount before it is done. With 999 features a
        // script costs at least 1000 steps, so the budget of 2,000,000 is used up by the 2000th
        // script at the latest.
        steps += featureCount + 1;
        if (steps >= kMaxSteps)
            break;
        const QString scriptTag = scripts.tag(2 + s * 6);
        const Bytes script(scripts.sub(scripts.u16(2 + s * 6 + 4)));
        // Marking by index makes a feature shared by several language systems count once for the
        // script.
        std::vector<bool> used(featureCount, false);
        std::set<std::size_t> seenLangSys;
        auto langSys = [&](std::size_t off) {
            // Offset 0 means the script has no default language system. Several language records
            // may point to the same one, and it is walked only the first time.
            if (off == 0 || !seenLangSys.insert(off).second)
                return;
            const Bytes ls(script.sub(off));
            const quint16 required = ls.u16(2);
            // 0xFFFF stands for "no required feature"; featureCount is at most 65535, so that
            // value always fails this test.
            if (required < featureCount)
                used[required] = true;
            const std::size_t n = ls.u16(4);
            // steps is shared by all scripts and language systems of the table, so many small
            // lists use up the same budget as one long list.
            for (std::size_t i = 0; i < n && ls.has(6 + i * 2, 2) && ++steps < kMaxSteps; ++i) {
                const quint16 index = ls.u16(6 + i * 2);
                if (index < featureCount)
                    used[index] = true;
            }
        };
        langSys(script.u16(0));
        const std::size_t langCount = script.u16(2);
        for (std::size_t l = 0; l < langCount && script.has(4 + l * 6, 6) && ++steps < kMaxSteps;
             ++l)
            langSys(script.u16(4 + l * 6 + 4));

        QStringList found;
        for (std::size_t i = 0; i < featureCount; ++i)
            if (used[i])
                found << tags[i];
        auto it = known.constFind(scriptTag);
        if (it == known.constEnd()) {
            // The index is taken before push_back and so names the entry about to be added.
            // Indexes are stored rather than pointers, which the growing vector would invalidate.
            it = known.insert(scriptTag, details.scripts.size());
            details.scripts.push_back({scriptTag, {}});
        }
        QStringList& list = details.scripts[*it].features;
        list += found;
        // Duplicates arise within one table too, as several feature records may carry the same
        // tag, for instance one "kern" per language.
        list.sort();
        list.removeDuplicates();
        // Tested after the merge, so the features found before the budget ran out are kept.
        if (steps >= kMaxSteps)
            break;
    }
}

} // namespace FontTables
