#pragma once
// Which characters a face has, as sorted code point ranges, and what that means per block and
// per sector of the character map. The ranges come from the face's 'cmap' table (read here from
// its bytes) or from any other source that lists them (for example the font reader's results).
#include "unicode/UnicodeLibrary.h"

#include <QByteArray>

#include <vector>

class TUnicodeCoverage {
public:
    TUnicodeCoverage() = default;
    // Ranges in any order, overlapping or touching: kept sorted and merged.
    explicit TUnicodeCoverage(std::vector<TCodeRange> ranges);

    // From the bytes of a 'cmap' table: the code points a Unicode subtable maps to a glyph other
    // than 0 (format 12 or 13 preferred, else format 4, else the symbol subtable's 4, else
    // format 6 or 0 of a Unicode subtable). False when the table holds no usable subtable.
    static bool FromCmapTable(const QByteArray& cmap, TUnicodeCoverage& out);
    // The same ranges (sorted and merged) straight into ranges, which is emptied first and keeps
    // its room: a reader that takes many tables reuses one vector.
    static bool RangesFromCmapTable(const uchar* data, qsizetype size,
                                    std::vector<TCodeRange>& ranges);

    const std::vector<TCodeRange>& ranges() const { return m_ranges; }
    bool isEmpty() const { return m_ranges.empty(); }
    bool contains(char32_t code) const;
    // Code points of [first, last] the face has.
    qint64 count(char32_t first, char32_t last) const;
    // Whether the face has any code point of [first, last].
    bool touches(char32_t first, char32_t last) const;
    // Per row of UnicodeBlocks: how many of the block's assigned characters the face has.
    std::vector<int> AssignedPerBlock() const;
    // 256 flags of one plane: whether the face has any code point in sector XX00...XXFF.
    std::vector<bool> SectorsTouched(int plane) const;

private:
    std::vector<TCodeRange> m_ranges; // sorted, disjoint, not touching
};
