// A face's coverage from the bytes of its 'cmap' table (each subtable format the reader takes,
// hand-built, and broken tables), and the counts per block and the sectors of a plane.
#include "unicode/UnicodeCoverage.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

// Font tables are big-endian, so the high byte goes first. The masks also let negative numbers
// through as two's complement: -0x61 is written as FF 9F.
void u16(QByteArray& b, int v) {
    b.append(char((v >> 8) & 0xFF));
    b.append(char(v & 0xFF));
}
void u32(QByteArray& b, quint32 v) {
    u16(b, int(v >> 16));
    u16(b, int(v & 0xFFFF));
}

// A 'cmap' with one subtable (platform, encoding) of the given bytes.
QByteArray cmapWith(int platform, int encoding, const QByteArray& subtable) {
    QByteArray b;
    u16(b, 0);
    u16(b, 1);
    u16(b, platform);
    u16(b, encoding);
    // The subtable starts at byte 12, after a header of 4 bytes and one record of 8.
    u32(b, 12);
    return b + subtable;
}

// One segment of format 4. Without glyphs a code's glyph is code + delta; otherwise there is one
// entry per code from start to end, and delta is added to entries other than 0.
struct TSeg {
    int start, end, delta;
    std::vector<int> glyphs; // empty: idRangeOffset 0
};

// Lays out the arrays in the order the format demands: all ends, a padding word, all starts, all
// deltas, all offsets, then the glyphs. The last segment should end at 0xFFFF as in a real font,
// unless a test cuts the table on purpose.
QByteArray format4(const std::vector<TSeg>& segs) {
    const int n = int(segs.size());
    QByteArray b;
    u16(b, 4);
    u16(b, 0); // length, not read
    u16(b, 0);
    // The format stores twice the number of segments. The three search fields after it are left at
    // 0.
    u16(b, 2 * n);
    u16(b, 0);
    u16(b, 0);
    u16(b, 0);
    for (const TSeg& s : segs)
        u16(b, s.end);
    u16(b, 0);
    for (const TSeg& s : segs)
        u16(b, s.start);
    for (const TSeg& s : segs)
        u16(b, s.delta & 0xFFFF);
    // idRangeOffset: from its own place to the segment's glyphs after all offsets.
    int glyphsBefore = 0;
    for (int i = 0; i < n; ++i) {
        if (segs[size_t(i)].glyphs.empty()) {
            u16(b, 0);
        } else {
            // The distance is counted in bytes from this very entry: n - i offsets are still to
            // come, this one included, then the glyphs of earlier segments. For the first of three
            // segments that is 2 * 3 + 0 = 6.
            u16(b, 2 * (n - i) + 2 * glyphsBefore);
            glyphsBefore += int(segs[size_t(i)].glyphs.size());
        }
    }
    for (const TSeg& s : segs)
        for (const int g : s.glyphs)
            u16(b, g);
    return b;
}

struct TGroup {
    quint32 start, end, glyph;
};

// Formats 12 and 13 share this layout and differ in the meaning of glyph: the first glyph of a
// rising run in 12, the one glyph for the whole group in 13.
QByteArray format12(int format, std::initializer_list<TGroup> groups) {
    QByteArray b;
    u16(b, format);
    u16(b, 0);
    // 16 bytes of header and 12 per group, so 28 for a single group.
    u32(b, 16 + 12 * quint32(groups.size()));
    u32(b, 0);
    u32(b, quint32(groups.size()));
    for (const TGroup& g : groups) {
        u32(b, g.start);
        u32(b, g.end);
        u32(b, g.glyph);
    }
    return b;
}

// Turned into pairs because these can be compared with == and printed by gtest.
std::vector<std::pair<char32_t, char32_t>> rangesOf(const TUnicodeCoverage& c) {
    std::vector<std::pair<char32_t, char32_t>> out;
    for (const TCodeRange& r : c.ranges())
        out.emplace_back(r.first, r.last);
    return out;
}

using Ranges = std::vector<std::pair<char32_t, char32_t>>;

} // namespace

TEST(UnicodeCoverage, CmapSubtables) {
    // Glyph numbers wrap at 65536. With delta -0x61, 0x60 gives 0xFFFF and counts as mapped, 0x61
    // gives 0 and drops out, 0x62 gives 1. The closing segment 0xFFFF + 1 also wraps to 0 and adds
    // nothing. With delta -5 the entries 5, 6, 5, 7 become 0, 1, 0, 2. In the cut table 10 of 32
    // glyph bytes are gone, which leaves 11 entries: 0x80 to 0x8A.
    const struct {
        const char* what;
        QByteArray cmap;
        Ranges ranges;
    } cases[] = {
        {"format 4, delta: the code whose glyph is 0 is left out",
         cmapWith(3, 1, format4({{0x41, 0x5A, 1}, {0x60, 0x62, -0x61}, {0xFFFF, 0xFFFF, 1}})),
         {{0x41, 0x5A}, {0x60, 0x60}, {0x62, 0x62}}},
        {"format 4, glyph array with holes",
         cmapWith(0, 3, format4({{0x3B1, 0x3B5, 0, {5, 0, 7, 0, 9}}, {0xFFFF, 0xFFFF, 1}})),
         {{0x3B1, 0x3B1}, {0x3B3, 0x3B3}, {0x3B5, 0x3B5}}},
        {"format 4, glyph array: runs of mapped codes, the last up to the segment's end and "
         "joined by the next segment",
         cmapWith(3, 1,
                  format4({{0x61, 0x6A, 0, {1, 2, 3, 0, 0, 4, 5, 0, 6, 7}},
                           {0x6B, 0x6C, 1},
                           {0xFFFF, 0xFFFF, 1}})),
         {{0x61, 0x63}, {0x66, 0x67}, {0x69, 0x6C}}},
        {"format 4, glyph array: an entry the delta turns into glyph 0 is left out",
         cmapWith(3, 1, format4({{0x70, 0x73, -5, {5, 6, 5, 7}}, {0xFFFF, 0xFFFF, 1}})),
         {{0x71, 0x71}, {0x73, 0x73}}},
        {"format 4, glyph array cut by the table's end: the codes up to the last entry",
         cmapWith(3, 1, format4({{0x80, 0x8F, 0, std::vector<int>(16, 1)}})).chopped(10),
         {{0x80, 0x8A}}},
        {"format 12 beyond the first plane; a group from glyph 0 starts one later",
         cmapWith(3, 10,
                  format12(12, {{0x20, 0x7E, 3}, {0x1F600, 0x1F64F, 0}, {0x1D538, 0x1D539, 9}})),
         {{0x20, 0x7E}, {0x1D538, 0x1D539}, {0x1F601, 0x1F64F}}},
        {"format 13: one glyph for a whole range",
         cmapWith(0, 6, format12(13, {{0x0, 0xFF, 0}, {0x100, 0x10FFFF, 1}})),
         {{0x100, 0x10FFFF}}},
        {"symbol subtable",
         cmapWith(3, 0, format4({{0xF020, 0xF0FF, 1}, {0xFFFF, 0xFFFF, 1}})),
         {{0xF020, 0xF0FF}}},
    };
    for (const auto& c : cases) {
        TUnicodeCoverage coverage;
        // A failed read stops here, before ranges from an unfilled coverage are compared.
        ASSERT_TRUE(TUnicodeCoverage::FromCmapTable(c.cmap, coverage)) << c.what;
        EXPECT_EQ(rangesOf(coverage), c.ranges) << c.what;
    }
}

TEST(UnicodeCoverage, PrefersTheFullUnicodeSubtable) {
    QByteArray b;
    u16(b, 0);
    u16(b, 2);
    const QByteArray bmp = format4({{0x41, 0x41, 1}, {0xFFFF, 0xFFFF, 1}});
    const QByteArray full = format12(12, {{0x41, 0x42, 1}, {0x1F600, 0x1F600, 3}});
    u16(b, 3);
    u16(b, 1);
    // Two records of 8 bytes and the header of 4 put the first subtable at byte 20; the second
    // follows directly behind it.
    u32(b, 20);
    u16(b, 3);
    u16(b, 10);
    u32(b, 20 + quint32(bmp.size()));
    b += bmp + full;
    TUnicodeCoverage coverage;
    ASSERT_TRUE(TUnicodeCoverage::FromCmapTable(b, coverage));
    // 0x42 and 0x1F600 occur in the format 12 subtable alone, so they show that it was chosen
    // although it is listed second.
    EXPECT_EQ(rangesOf(coverage), (Ranges{{0x41, 0x42}, {0x1F600, 0x1F600}}));
}

TEST(UnicodeCoverage, BrokenTablesSayNoAndDoNotReadBeyondTheEnd) {
    const QByteArray good = cmapWith(3, 10, format12(12, {{0x20, 0x7E, 3}}));
    // In turn: no bytes, half a header, a cut inside the subtable's header, a subtable that ends
    // after its format number, and a platform the reader doesn't take.
    std::vector<QByteArray> cases = {QByteArray(), QByteArray("\0\0", 2), good.left(20),
                                     cmapWith(3, 1, QByteArray("\0\4", 2)),
                                     cmapWith(7, 7, format12(12, {{0x20, 0x7E, 3}}))};
    // A group count far beyond the table's size.
    QByteArray huge = good;
    // Byte 12 of the subtable is the top byte of its group count, so 1 becomes 0x7F000001.
    huge[12 + 12] = char(0x7F);
    cases.push_back(huge);
    // A table directory claiming many subtables.
    QByteArray many = good;
    // Bytes 2 and 3 hold the number of records, now 65535. This table is kept out of cases because
    // its first record is still good and has to be used.
    many[2] = char(0xFF);
    many[3] = char(0xFF);
    for (size_t i = 0; i < cases.size(); ++i) {
        TUnicodeCoverage coverage;
        EXPECT_FALSE(TUnicodeCoverage::FromCmapTable(cases[i], coverage)) << i;
    }
    TUnicodeCoverage coverage;
    EXPECT_TRUE(TUnicodeCoverage::FromCmapTable(many, coverage));
    EXPECT_EQ(rangesOf(coverage), (Ranges{{0x20, 0x7E}}));
    // A format 4 glyph array cut short: what is there counts.
    QByteArray cut = cmapWith(3, 1, format4({{0x41, 0x50, 0, std::vector<int>(16, 5)}}));
    // 20 of the 32 glyph bytes go, so six entries remain, for 0x41 to 0x46.
    cut.chop(20);
    EXPECT_TRUE(TUnicodeCoverage::FromCmapTable(cut, coverage));
    // The coverage object still held 0x20 to 0x7E from the table before, so this also shows that a
    // read replaces the old ranges and doesn't add to them.
    EXPECT_EQ(rangesOf(coverage), (Ranges{{0x41, 0x46}}));
}

TEST(UnicodeCoverage, CountsPerBlockAndSectors) {
    // Unsorted and overlapping ranges are merged.
    const TUnicodeCoverage c({{0x1F600, 0x1F60F},
                              {0x0000, 0x00FF},
                              {0x41, 0x5A},
                              {0x0370, 0x037F},
                              {0x20000, 0x2A6DF},
                              {0x1F610, 0x1F610}});
    // 0x1F610 doesn't overlap 0x1F60F but directly follows it, and the two still become one range.
    EXPECT_EQ(rangesOf(c),
              (Ranges{{0x0, 0xFF}, {0x370, 0x37F}, {0x1F600, 0x1F610}, {0x20000, 0x2A6DF}}));
    EXPECT_TRUE(c.contains(0x1F610));
    EXPECT_FALSE(c.contains(0x1F611));
    EXPECT_EQ(c.count(0x0, 0x7F), 128);
    // The limits lie outside the range on both sides; counted are 0x1F600 to 0x1F610, which is 17.
    EXPECT_EQ(c.count(0x1F5FF, 0x1F700), 17);
    const std::vector<int> perBlock = c.AssignedPerBlock();
    ASSERT_EQ(perBlock.size(), UnicodeBlocks.size());
    // Finds a block's count through any code in it: 0x370 and 0x3B1 share a block and so give the
    // same 14.
    auto of = [&](char32_t code) { return perBlock[size_t(UnicodeBlockOf(code))]; };
    EXPECT_EQ(of(0x41), 95) << "controls are not counted";
    // 0xA0 to 0xFF are 96 characters; the controls 0x80 to 0x9F before them are left out.
    EXPECT_EQ(of(0xE9), 96);
    EXPECT_EQ(of(0x370), 14) << "0378, 0379 are unassigned";
    EXPECT_EQ(of(0x3B1), 14);
    EXPECT_EQ(of(0x1F600), 17);
    // The range is covered whole: 0x2A6DF - 0x20000 + 1 = 42720.
    EXPECT_EQ(of(0x20000), 42720);
    EXPECT_EQ(of(0x400), 0);
    // The whole code space has every block's assigned characters.
    const std::vector<int> all = TUnicodeCoverage({{0, 0x10FFFF}}).AssignedPerBlock();
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i], UnicodeBlocks[i].AssignedCount) << UnicodeBlocks[i].BlockName;

    // A sector is 256 code points, so a plane has 256 of them, and the index is the middle byte of
    // the code: 0x1F600 lies in sector 0xF6 of plane 1.
    const std::vector<bool> plane1 = c.SectorsTouched(1);
    ASSERT_EQ(plane1.size(), 256u);
    for (int s = 0; s < 256; ++s)
        EXPECT_EQ(plane1[size_t(s)], s == 0xF6) << s;
    const std::vector<bool> plane2 = c.SectorsTouched(2);
    EXPECT_TRUE(plane2[0x00]);
    // The last code 0x2A6DF fills sector 0xA6 only in part, which is enough for it to count as
    // touched.
    EXPECT_TRUE(plane2[0xA6]);
    EXPECT_FALSE(plane2[0xA7]);
    const std::vector<bool> plane0 = c.SectorsTouched(0);
    EXPECT_TRUE(plane0[0x00] && plane0[0x03]);
    EXPECT_FALSE(plane0[0x01] || plane0[0x04]);
}
