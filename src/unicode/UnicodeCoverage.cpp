/*
 * Turns a font's cmap table into a list of code ranges that have a glyph, and answers questions
 * about that list. RangesFromCmapTable() picks one subtable by kind, a reader for its format
 * passes the covered codes to add(), and the result is sorted and merged if it is not so already.
 * The queries rely on this: they find their first range by binary search or sweep the list once,
 * which gives right answers only while m_ranges is sorted and its ranges do not overlap.
 */
#include "unicode/UnicodeCoverage.h"

#include <algorithm>

namespace {

// Big-endian reads that say no instead of reading beyond the table.
struct TReader {
    const uchar* data;
    qsizetype size;
    // Compares with size - n instead of adding at + n, so a huge offset from the font cannot
    // overflow the sum. The reads below check nothing themselves; callers ask has() first.
    bool has(qsizetype at, qsizetype n) const { return at >= 0 && n >= 0 && at <= size - n; }
    quint16 u16(qsizetype at) const { return quint16((data[at] << 8) | data[at + 1]); }
    quint32 u32(qsizetype at) const {
        return (quint32(data[at]) << 24) | (quint32(data[at + 1]) << 16) |
               (quint32(data[at + 2]) << 8) | quint32(data[at + 3]);
    }
};

// Called once per group or segment of every face the scan reads: kept inline.
[[gnu::always_inline]] inline void add(std::vector<TCodeRange>& out, char32_t first,
                                       char32_t last) {
    if (first > last || first > kLastCodePoint)
        return;
    last = std::min(last, kLastCodePoint);
    // Joins a range that overlaps or directly follows the last one: after 0x41..0x45, adding
    // 0x46..0x50 gives 0x41..0x50. A range starting before the last one gets its own entry even if
    // they overlap, since extending only the end would lose its first codes; normalise() sorts
    // that out later.
    if (!out.empty() && out.back().last + 1 >= first && out.back().first <= first)
        out.back().last = std::max(out.back().last, last);
    else
        out.push_back({first, last});
}

bool readFormat12or13(const TReader& r, qsizetype at, std::vector<TCodeRange>& out) {
    if (!r.has(at, 16))
        return false;
    const quint16 format = r.u16(at);
    const quint32 groups = r.u32(at + 12);
    // Compares with the number of 12-byte groups that fit behind the 16-byte header, so the loop
    // needs no bounds check of its own.
    if (groups > quint32((r.size - at - 16) / 12))
        return false;
    for (quint32 g = 0; g < groups; ++g) {
        const qsizetype p = at + 16 + qsizetype(g) * 12;
        const char32_t start = r.u32(p), end = r.u32(p + 4);
        const quint32 glyph = r.u32(p + 8);
        if (end < start)
            continue;
        // In format 13 all codes of a group share one glyph, so glyph 0 rules out the whole group.
        // In format 12 the glyph rises with the code, so only the group's first code can have
        // glyph 0.
        if (format == 13) {
            if (glyph != 0)
                add(out, start, end);
        } else {
            // Glyph 0 (.notdef) is no character of the face.
            add(out, glyph == 0 ? start + 1 : start, end);
        }
    }
    return true;
}

bool readFormat4(const TReader& r, qsizetype at, std::vector<TCodeRange>& out) {
    if (!r.has(at, 14))
        return false;
    const int segCount = r.u16(at + 6) / 2;
    const qsizetype ends = at + 14;
    // Two padding bytes lie between the end codes and the start codes. With at = 0 and 2 segments
    // the four arrays begin at 14, 20, 24 and 28 and end at 32, which is the 14 + 8 * 2 + 2 bytes
    // checked below.
    const qsizetype starts = ends + 2 * segCount + 2;
    const qsizetype deltas = starts + 2 * segCount;
    const qsizetype offsets = deltas + 2 * segCount;
    if (!r.has(at, 14 + 8 * qsizetype(segCount) + 2))
        return false;
    // Segments that overlap each other could make the code-by-code part below run for billions
    // of steps; a well-made table needs at most 65,536 of them.
    qint64 budget = 4 * 65536;
    for (int i = 0; i < segCount; ++i) {
        const quint32 end = r.u16(ends + 2 * i), start = r.u16(starts + 2 * i);
        const quint16 delta = r.u16(deltas + 2 * i);
        const quint16 rangeOffset = r.u16(offsets + 2 * i);
        if (end < start)
            continue;
        if (rangeOffset == 0) {
            // glyph = (c + delta) mod 65536: only one code of the segment can give glyph 0.
            const quint32 zero = quint16(0x10000 - delta);
            // Leaves the code with glyph 0 out by splitting the segment around it: delta 0xFFBE
            // gives zero = 0x42, so segment 0x41..0x44 yields 0x41 and 0x43..0x44.
            if (zero >= start && zero <= end) {
                if (zero > start)
                    add(out, start, zero - 1);
                if (zero < end)
                    add(out, zero + 1, end);
            } else {
                add(out, start, end);
            }
            continue;
        }
        // Codes that map to a glyph, taken as runs of consecutive codes (the same ranges as
        // adding them one by one).
        const qsizetype base = offsets + 2 * i + rangeOffset;
        quint32 runStart = 0, runEnd = 0;
        bool inRun = false;
        for (quint32 c = start; c <= end; ++c) {
            const qsizetype p = base + 2 * qsizetype(c - start);
            // Leaving the table or using up the budget ends the segment but is no failure: the run
            // found so far is still added after the loop. The budget is shared by all segments of
            // the subtable.
            if (!r.has(p, 2) || --budget < 0)
                break;
            const quint16 glyph = r.u16(p);
            // A stored 0 means no glyph and takes no delta; any other value can still become 0
            // with it, as 1 + 0xFFFF does modulo 65536.
            if (glyph != 0 && quint16(glyph + delta) != 0) {
                if (!inRun)
                    runStart = c;
                runEnd = c;
                inRun = true;
            } else if (inRun) {
                add(out, runStart, runEnd);
                inRun = false;
            }
        }
        if (inRun)
            add(out, runStart, runEnd);
    }
    return true;
}

bool readFormat6(const TReader& r, qsizetype at, std::vector<TCodeRange>& out) {
    if (!r.has(at, 10))
        return false;
    const quint32 first = r.u16(at + 6), count = r.u16(at + 8);
    // A glyph array cut short by the table's end keeps the codes read up to there.
    for (quint32 i = 0; i < count && r.has(at + 10 + 2 * qsizetype(i), 2); ++i)
        if (r.u16(at + 10 + 2 * qsizetype(i)) != 0)
            add(out, first + i, first + i);
    return true;
}

bool readFormat0(const TReader& r, qsizetype at, std::vector<TCodeRange>& out) {
    if (!r.has(at, 6 + 256))
        return false;
    for (int c = 0; c < 256; ++c)
        if (r.data[at + 6 + c] != 0)
            add(out, char32_t(c), char32_t(c));
    return true;
}

// Sorts and merges ranges as the constructor keeps them.
void normalise(std::vector<TCodeRange>& ranges, std::vector<TCodeRange>& out) {
    std::sort(ranges.begin(), ranges.end(),
              [](const TCodeRange& a, const TCodeRange& b) { return a.first < b.first; });
    for (const TCodeRange& r : ranges)
        add(out, r.first, r.last);
}

// Whether ranges made by add() are already as normalise() leaves them: in order and apart.
bool normalised(const std::vector<TCodeRange>& ranges) {
    for (size_t i = 1; i < ranges.size(); ++i)
        if (ranges[i].first <= ranges[i - 1].last + 1)
            return false;
    return true;
}

} // namespace

TUnicodeCoverage::TUnicodeCoverage(std::vector<TCodeRange> ranges) {
    normalise(ranges, m_ranges);
}

// On failure out keeps the coverage it had before.
bool TUnicodeCoverage::FromCmapTable(const QByteArray& cmap, TUnicodeCoverage& out) {
    std::vector<TCodeRange> ranges;
    if (!RangesFromCmapTable(reinterpret_cast<const uchar*>(cmap.constData()), cmap.size(), ranges))
        return false;
    out.m_ranges = std::move(ranges);
    return true;
}

bool TUnicodeCoverage::RangesFromCmapTable(const uchar* data, qsizetype size,
                                           std::vector<TCodeRange>& ranges) {
    ranges.clear();
    const TReader r{data, size};
    if (!r.has(0, 4))
        return false;
    const int tables = r.u16(2);
    // Best subtable per kind: full Unicode (12/13), BMP Unicode (4), symbol (4), small (6/0).
    qsizetype full = -1, bmp = -1, symbol = -1, small = -1;
    // Takes the first usable subtable of each kind. A record whose offset lies outside the table
    // is passed over, and a directory cut short ends the search with what was found.
    for (int t = 0; t < tables && r.has(4 + 8 * t, 8); ++t) {
        const quint16 platform = r.u16(4 + 8 * t), encoding = r.u16(6 + 8 * t);
        const qsizetype at = qsizetype(r.u32(8 + 8 * t));
        if (!r.has(at, 2))
            continue;
        const quint16 format = r.u16(at);
        const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        if (unicode && (format == 12 || format == 13) && full < 0)
            full = at;
        else if (unicode && format == 4 && bmp < 0)
            bmp = at;
        else if (platform == 3 && encoding == 0 && format == 4 && symbol < 0)
            symbol = at;
        else if (unicode && (format == 6 || format == 0) && small < 0)
            small = at;
    }
    bool ok = false;
    if (full >= 0)
        ok = readFormat12or13(r, full, ranges);
    // The next kind is tried only when a reader rejects its subtable; one that reads well but
    // covers no code still counts as success and leaves the list empty.
    if (!ok && bmp >= 0) {
        ranges.clear();
        ok = readFormat4(r, bmp, ranges);
    }
    if (!ok && symbol >= 0) {
        ranges.clear();
        ok = readFormat4(r, symbol, ranges);
    }
    if (!ok && small >= 0) {
        ranges.clear();
        ok = r.u16(small) == 6 ? readFormat6(r, small, ranges) : readFormat0(r, small, ranges);
    }
    if (!ok) {
        ranges.clear();
        return false;
    }
    // Subtables are sorted by code in well-made fonts: their ranges are kept as they are. Others
    // are sorted and merged.
    if (!normalised(ranges)) {
        std::vector<TCodeRange> sorted;
        normalise(ranges, sorted);
        ranges = std::move(sorted);
    }
    return true;
}

bool TUnicodeCoverage::contains(char32_t code) const {
    return touches(code, code);
}

qint64 TUnicodeCoverage::count(char32_t first, char32_t last) const {
    if (first > last)
        return 0;
    // The first range that ends at or after first is the first that can overlap the query. With
    // ranges 0x41..0x5A and 0x61..0x7A, count(0x50, 0x65) adds 11 and 5 to give 16.
    auto it = std::lower_bound(m_ranges.begin(), m_ranges.end(), first,
                               [](const TCodeRange& r, char32_t c) { return r.last < c; });
    qint64 n = 0;
    for (; it != m_ranges.end() && it->first <= last; ++it)
        n += qint64(std::min(it->last, last)) - qint64(std::max(it->first, first)) + 1;
    return n;
}

bool TUnicodeCoverage::touches(char32_t first, char32_t last) const {
    const auto it = std::lower_bound(m_ranges.begin(), m_ranges.end(), first,
                                     [](const TCodeRange& r, char32_t c) { return r.last < c; });
    return first <= last && it != m_ranges.end() && it->first <= last;
}

std::vector<int> TUnicodeCoverage::AssignedPerBlock() const {
    std::vector<int> out(UnicodeBlocks.size(), 0);
    // One sweep: the face's ranges against the assigned ranges give the covered assigned
    // ranges, which are then laid over the blocks (all three lists are sorted).
    const std::span<const TCodeRange> assigned = UnicodeAssignedRanges();
    size_t a = 0, f = 0, b = 0;
    while (a < assigned.size() && f < m_ranges.size()) {
        const char32_t lo = std::max(assigned[a].first, m_ranges[f].first);
        const char32_t hi = std::min(assigned[a].last, m_ranges[f].last);
        if (lo <= hi) {
            char32_t from = lo;
            // Shares lo..hi out among the blocks it crosses: with blocks ending at 0x7F and 0xFF,
            // 0x70..0x90 adds 16 to the first and 17 to the second. Codes between blocks are not
            // counted.
            while (b < UnicodeBlocks.size() && from <= hi) {
                const TUnicodeBlock& block = UnicodeBlocks[b];
                if (block.StopCode < from) {
                    ++b;
                    continue;
                }
                if (block.StartCode > hi)
                    break;
                const char32_t s = std::max(from, block.StartCode);
                const char32_t e = std::min(hi, block.StopCode);
                out[b] += int(e - s + 1);
                // Stays on this block, as the next covered range may begin in it too; b never
                // moves back.
                if (e == hi)
                    break;
                from = e + 1;
                ++b;
            }
        }
        // Drops the range that ends first, since the other may still overlap what follows it.
        if (assigned[a].last < m_ranges[f].last)
            ++a;
        else
            ++f;
    }
    return out;
}

std::vector<bool> TUnicodeCoverage::SectorsTouched(int plane) const {
    std::vector<bool> out(256, false);
    const char32_t base = char32_t(plane) << 16;
    auto it = std::lower_bound(m_ranges.begin(), m_ranges.end(), base,
                               [](const TCodeRange& r, char32_t c) { return r.last < c; });
    for (; it != m_ranges.end() && it->first <= base + 0xFFFF; ++it) {
        // Both ends are clipped to the plane and made relative to it, so the sector index stays
        // within 0..255. In plane 1, range 0x1F5F0..0x1F610 becomes 0xF5F0..0xF610 and marks
        // sectors 0xF5 and 0xF6.
        const char32_t lo = std::max(it->first, base) - base;
        const char32_t hi = std::min(it->last, char32_t(base + 0xFFFF)) - base;
        for (char32_t s = lo >> 8; s <= hi >> 8; ++s)
            out[s] = true;
    }
    return out;
}
