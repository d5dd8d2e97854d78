// The Unicode names library: the block table, the names-list index on small generated files
// (line ends, encodings, notices, long code points, broken lines) and on the real DataNl.dat.
#include "unicode/UnicodeLibrary.h"

#include "common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

// Readable QString values in test messages.
inline std::ostream& operator<<(std::ostream& os, const QString& s) {
    // QString lives in the global namespace, so argument-dependent lookup finds this operator
    // there; the checks below need it to stream strings such as a block text into their messages.
    return os << s.toStdString();
}
// GoogleTest calls this for the operands of a failed comparison. The quotes show empty strings and
// trailing blanks, and the latter matter here: "C0 controls; " ends in one.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// GM_BINARY_DIR must be a string literal set by the build, since QStringLiteral takes nothing
// else. The RealNamesList tests skip when this path cannot be loaded.
QString realNamesList() {
    return QStringLiteral(GM_BINARY_DIR) + QStringLiteral("/DataNl.dat");
}

// The first lines of a names list as the edge cases describe it, "\n" between lines.
const char* const kSmall = "@@@\tThe Unicode Standard\n"
                           "@@@+\tU15M.lst\n"
                           "@@\t0000\tC0 Controls and Basic Latin\t007F\n"
                           "@\t\tC0 controls\n"
                           "0000\t<control>\n"
                           "\t= NULL\n";

// Gives each case a fresh object, so no entry of one case can show up in the next. The result of
// the load is not looked at, because broken input must also be answered by the queries that
// follow.
std::unique_ptr<TUnicodeNames> namesFrom(const QByteArray& bytes) {
    auto names = std::make_unique<TUnicodeNames>();
    names->LoadNamesListData(bytes);
    return names;
}

QByteArray withLineEnd(const char* text, const char* lineEnd) {
    QByteArray out(text);
    // The replacement does not scan inserted text again, so turning "\n" into "\r\n" ends; passing
    // "\n" leaves the text as it is.
    out.replace("\n", lineEnd);
    return out;
}

QByteArray utf16(const QByteArray& utf8, bool bigEndian) {
    // The byte order mark has to be asked for with WriteBom. The cases built with this rely on it,
    // as it tells a reader that the bytes are UTF-16 and in which order.
    QStringEncoder encode(bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE,
                          QStringConverter::Flag::WriteBom);
    // The encoder takes UTF-16 text, so the UTF-8 bytes are decoded first. The call gives a lazy
    // result, which the return type turns into bytes while the encoder still exists.
    return encode(QString::fromUtf8(utf8));
}

// One names list, the code point asked for, and the three answers expected for it; the first field
// only labels the failure message.
struct TInfoCase {
    const char* what;
    QByteArray file;
    char32_t code;
    QString block;
    QString subBlock;
    QStringList lines;
};

} // namespace

// The rows of Debian's Blocks.txt, read here on their own: the table must hold exactly these.
std::vector<std::pair<QString, QString>> blocksTxtRows() {
    std::vector<std::pair<QString, QString>> rows;
    QFile f(QStringLiteral("/usr/share/unicode/Blocks.txt"));
    // A missing file gives an empty list, which fails the size check in the caller instead of
    // skipping the test.
    if (!f.open(QIODevice::ReadOnly))
        return rows;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        // Cuts a trailing comment before splitting. "0000..007F; Basic Latin" gives the pair
        // "0000..007F" and "Basic Latin"; lines that hold just a comment become empty and are left
        // out.
        const QString line = QString::fromUtf8(raw).section(QLatin1Char('#'), 0, 0).trimmed();
        if (!line.isEmpty())
            rows.emplace_back(line.section(QLatin1Char(';'), 0, 0).trimmed(),
                              line.section(QLatin1Char(';'), 1).trimmed());
    }
    return rows;
}

// Finds the first row whose name matches exactly, case included, or gives -1. Callers must rule
// out -1 before they use the result as an index.
int blockRow(const char* name) {
    for (size_t i = 0; i < UnicodeBlocks.size(); ++i)
        if (qstrcmp(UnicodeBlocks[i].BlockName, name) == 0)
            return int(i);
    return -1;
}

TEST(UnicodeBlocks, TableIsBlocksTxtSortedAndDisjointOverAllPlanes) {
    const auto rows = blocksTxtRows();
    ASSERT_GT(rows.size(), 300u) << "Blocks.txt of unicode-data";
    // Has to stop the test on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(UnicodeBlocks.size(), rows.size());
    for (size_t i = 0; i < UnicodeBlocks.size(); ++i) {
        const TUnicodeBlock& b = UnicodeBlocks[i];
        EXPECT_LE(b.StartCode, b.StopCode) << i;
        // Together with the check of start against stop in each row, this proves ascending order
        // without overlap. Gaps between blocks stay allowed, as the range has to start after the
        // previous stop, not right behind it.
        if (i > 0)
            EXPECT_GT(b.StartCode, UnicodeBlocks[i - 1].StopCode) << i;
        // Rebuilds the range as Blocks.txt writes it: at least four digits, in capitals. 0 becomes
        // "0000", while 10FFFF keeps its six digits because the width is only a minimum.
        const QString range = QStringLiteral("%1..%2")
                                  .arg(uint(b.StartCode), 4, 16, QLatin1Char('0'))
                                  .arg(uint(b.StopCode), 4, 16, QLatin1Char('0'))
                                  .toUpper();
        EXPECT_EQ(range, rows[i].first) << i;
        EXPECT_EQ(QString::fromLatin1(b.BlockName), rows[i].second) << i;
        // Both ends belong to the block, hence the + 1: 0000 to 007F are 128 code points, of which
        // 95 are counted as assigned.
        EXPECT_LE(b.AssignedCount, int(b.StopCode - b.StartCode + 1)) << i;
    }
    EXPECT_EQ(UnicodeBlocks.back().StopCode, 0x10FFFFu);
    // The stale rows of the old table are gone: one "Specials", Greek under its real name.
    int specials = 0;
    for (const TUnicodeBlock& b : UnicodeBlocks)
        specials += qstrcmp(b.BlockName, "Specials") == 0;
    EXPECT_EQ(specials, 1);
    EXPECT_EQ(blockRow("Greek"), -1);
    // Fixed values guard the counts, which Blocks.txt does not contain. CJK Unified Ideographs is
    // full: 9FFF - 4E00 + 1 = 20992. Surrogates count as 0, and the last private use area has
    // 65536 - 2 = 65534, without its two noncharacters. A newer Unicode version that assigns more
    // characters in one of these blocks needs new numbers here.
    const struct {
        const char* name;
        char32_t start, stop;
        int assigned;
    } known[] = {{"Basic Latin", 0x0000, 0x007F, 95}, // without the 33 controls
                 {"Greek and Coptic", 0x0370, 0x03FF, 135},
                 {"Ethiopic Extended", 0x2D80, 0x2DDF, 79},
                 {"CJK Unified Ideographs", 0x4E00, 0x9FFF, 20992},
                 {"High Surrogates", 0xD800, 0xDB7F, 0},
                 {"Emoticons", 0x1F600, 0x1F64F, 80},
                 {"Mathematical Alphanumeric Symbols", 0x1D400, 0x1D7FF, 996},
                 {"CJK Unified Ideographs Extension B", 0x20000, 0x2A6DF, 42720},
                 {"Supplementary Private Use Area-B", 0x100000, 0x10FFFF, 65534}};
    for (const auto& k : known) {
        const int row = blockRow(k.name);
        // Stops before a -1 is cast to size_t, which would index far beyond the table.
        ASSERT_GE(row, 0) << k.name;
        EXPECT_EQ(UnicodeBlocks[size_t(row)].StartCode, k.start) << k.name;
        EXPECT_EQ(UnicodeBlocks[size_t(row)].StopCode, k.stop) << k.name;
        EXPECT_EQ(UnicodeBlocks[size_t(row)].AssignedCount, k.assigned) << k.name;
    }
    EXPECT_FALSE(UnicodeDataVersion().isEmpty());
}

TEST(UnicodeBlocks, BlockOfCodePoint) {
    // The cases sit mainly at block edges, in gaps and at the ends of the code space. 007F and
    // 0080 must fall into different blocks, and 110000, the first value past Unicode, into none.
    const struct {
        char32_t code;
        const char* block; // null: no block
    } cases[] = {{0x0000, "Basic Latin"},
                 {0x007F, "Basic Latin"},
                 {0x0080, "Latin-1 Supplement"},
                 {0x0500, "Cyrillic Supplement"},
                 {0x0530, "Armenian"},
                 {0x2FE0, nullptr}, // between Kangxi Radicals and Ideographic Description
                 {0x4DB6, "CJK Unified Ideographs Extension A"},
                 {0x4E00, "CJK Unified Ideographs"},
                 {0xFEFF, "Arabic Presentation Forms-B"},
                 {0xFFFF, "Specials"},
                 {0x10000, "Linear B Syllabary"},
                 {0x1F600, "Emoticons"},
                 {0x1D538, "Mathematical Alphanumeric Symbols"},
                 {0x2FFFF, nullptr},
                 {0xE0080, nullptr},
                 {0xE0041, "Tags"},
                 {0x10FFFF, "Supplementary Private Use Area-B"},
                 {0x110000, nullptr}};
    for (const auto& c : cases) {
        const int row = UnicodeBlockOf(c.code);
        // A null name must not reach blockRow, which would hand it to the string comparison; it
        // stands for the expected row -1 instead.
        if (!c.block)
            EXPECT_EQ(row, -1) << std::hex << uint(c.code);
        else
            EXPECT_EQ(row, blockRow(c.block)) << std::hex << uint(c.code);
    }
}

TEST(UnicodeBlocks, Planes) {
    const std::span<const int> planes = UnicodePlanesWithBlocks();
    // A span has no operator==, so its content is copied into a vector. The parentheses around the
    // expected vector keep the commas in its braces from splitting the macro's arguments.
    EXPECT_EQ(std::vector<int>(planes.begin(), planes.end()),
              (std::vector<int>{0, 1, 2, 3, 14, 15, 16}));
    for (const int plane : planes) {
        EXPECT_FALSE(UnicodePlaneName(plane).isEmpty()) << plane;
        const int row = FirstUnicodeBlockOfPlane(plane);
        ASSERT_GE(row, 0) << plane;
        // The plane is what remains above the low 16 bits: 1F600 >> 16 is 1, E0000 >> 16 is 14.
        EXPECT_EQ(int(UnicodeBlocks[size_t(row)].StartCode >> 16), plane);
        // The table is sorted, so a predecessor in a lower plane proves that this row is the first
        // of its plane. Row 0 has no predecessor to look at.
        if (row > 0)
            EXPECT_LT(int(UnicodeBlocks[size_t(row) - 1].StartCode >> 16), plane);
    }
    EXPECT_EQ(FirstUnicodeBlockOfPlane(1), blockRow("Linear B Syllabary"));
    // Plane 5 holds no block, which is answered with -1 and not with the next plane's row.
    EXPECT_EQ(FirstUnicodeBlockOfPlane(5), -1);
    EXPECT_EQ(UnicodePlaneName(0), QStringLiteral("Mehrsprachige Basisebene"));
}

TEST(UnicodeNames, EntriesFromSmallFiles) {
    // The block text is built from the header in the loaded file, with two blanks after the colon.
    // So it carries the file's name for the block, not the "Basic Latin" of the block table.
    const QString c0Block = QStringLiteral("0000-007F:  C0 Controls and Basic Latin");
    const QStringList nullLines = {QStringLiteral("<control>"), QStringLiteral("= NULL")};
    // How to read the expected values: the sub-block text is the sub-header's title, "; ", then
    // the notice. A character line without a sub-header before it therefore gives a bare "; ",
    // while a code point without a character line gives an empty text and no lines. The block is
    // looked up by range, independently of that: 0001 has no line but still gets its block, and
    // 0140 lies outside 0000-007F, so its block is "<unknown>" although its sub-block is "L; ".
    std::vector<TInfoCase> cases = {
        {"LF", withLineEnd(kSmall, "\n"), 0x0000, c0Block, "C0 controls; ", nullLines},
        {"CR", withLineEnd(kSmall, "\r"), 0x0000, c0Block, "C0 controls; ", nullLines},
        {"CR LF", withLineEnd(kSmall, "\r\n"), 0x0000, c0Block, "C0 controls; ", nullLines},
        {"UTF-8 with BOM", QByteArray("\xEF\xBB\xBF") + kSmall, 0x0000, c0Block, "C0 controls; ",
         nullLines},
        {"UTF-16 LE with BOM", utf16(kSmall, false), 0x0000, c0Block, "C0 controls; ", nullLines},
        {"UTF-16 BE with BOM", utf16(withLineEnd(kSmall, "\r\n"), true), 0x0000, c0Block,
         "C0 controls; ", nullLines},
        {"no character line: block only", kSmall, 0x0001, c0Block, "", {}},
        {"outside every header", kSmall, 0x0080, "<unknown>", "", {}},
        {"header on the first line",
         "@@\t0000\tBasic\t007F\n0041\tA\n",
         0x0041,
         "0000-007F:  Basic",
         "; ",
         {"A"}},
        {"notice after the sub-header",
         QByteArray(kSmall) + "@\t\tDigits\n@+\t\tAll ten.\n0030\tDIGIT ZERO\n0031\tDIGIT ONE\n",
         0x0031,
         c0Block,
         "Digits; All ten.",
         {"DIGIT ONE"}},
        {"notice ends at the next sub-header",
         QByteArray(kSmall) + "@\t\tA\n@+\t\tnote\n0030\tX\n@\t\tB\n0031\tY\n",
         0x0031,
         c0Block,
         "B; ",
         {"Y"}},
        {"notice after a character line belongs to it",
         QByteArray(kSmall) + "@\t\tL\n0140\tL DOT\n\t# 006C 00B7\n@+\t* Catalan\n\t* preferred\n"
                              "0141\tL STROKE\n",
         0x0140,
         "<unknown>",
         "L; ",
         {"L DOT", "# 006C 00B7", "* Catalan", "* preferred"}},
        {"... and not to the next character",
         QByteArray(kSmall) + "@\t\tL\n0140\tL DOT\n@+\t* Catalan\n0141\tL STROKE\n",
         0x0141,
         "<unknown>",
         "L; ",
         {"L STROKE"}},
        {"last entry keeps its annotation lines",
         QByteArray(kSmall) + "0041\tA\n\t= a\n\tx b",
         0x0041,
         c0Block,
         "C0 controls; ",
         {"A", "= a", "x b"}},
        {"a header ends the entry before it",
         "@@\t0000\tBasic\t007F\n0041\tA\n@@\t0080\tLatin-1\t00FF\n@\t\tsub\n@+\t\tnote\n"
         "\t\tx (of the notice)\n0080\tPAD\n",
         0x0041,
         "0000-007F:  Basic",
         "; ",
         {"A"}},
        {"five digits are not this index's entry",
         "@@\t1F00\tGreek Extended\t1FFF\n1F60\tOMEGA WITH PSILI\n1F600\tGRINNING FACE\n"
         "\t= smiley\n",
         0x1F60,
         "1F00-1FFF:  Greek Extended",
         "; ",
         {"OMEGA WITH PSILI"}},
        {"... but an entry of their own",
         "@@\t1F00\tGreek Extended\t1FFF\n1F60\tOMEGA WITH PSILI\n@@\t1F600\tEmoticons\t1F64F\n"
         "@\t\tFaces\n1F600\tGRINNING FACE\n\t= smiley\n1F601\tGRINNING FACE WITH EYES\n",
         0x1F600,
         "1F600-1F64F:  Emoticons",
         "Faces; ",
         {"GRINNING FACE", "= smiley"}},
        {"six digits too",
         "0041\tA\n@@\t100000\tPUA-B\t10FFFF\n10FFFD\tPLANE 16 LAST\n\t= x\n",
         0x10FFFD,
         "100000-10FFFF:  PUA-B",
         "; ",
         {"PLANE 16 LAST", "= x"}},
        {"a header above FFFF covers its range only",
         "@@\t10000\tLinear B\t1007F\n10000\tB008 A\n",
         0x10080,
         "<unknown>",
         "",
         {}},
        {"beyond 10FFFF is no code point", "110000\tTOO FAR\n", 0x110000, "<unknown>", "", {}},
        {"six digits neither",
         "0041\tA\n10FFFD\tPLANE 16 LAST\n\t= x\n",
         0x0041,
         "<unknown>",
         "; ",
         {"A"}},
        {"header above FFFF is ignored",
         "@@\t1000\tMyanmar\t109F\n@@\t10FF80\tSupplementary Private Use Area-B\t10FFFF\n"
         "1000\tMYANMAR LETTER KA\n",
         0x1000,
         "1000-109F:  Myanmar",
         "; ",
         {"MYANMAR LETTER KA"}},
        {"header above FFFF still ends sub-block and notice",
         "@@\t1000\tMyanmar\t109F\n@\t\tsub\n@+\t\tnote\n@@\t10000\tLinear B\t1007F\n"
         "1001\tKHA\n",
         0x1001,
         "1000-109F:  Myanmar",
         "; ",
         {"KHA"}},
        {"end above FFFF is cut to FFFF",
         "@@\tFFF0\tSpecials\t10000F\nFFFF\tNONCHARACTER\n",
         0xFFFF,
         "FFF0-10000F:  Specials",
         "; ",
         {"NONCHARACTER"}},
        {"lower-case hex is no character line",
         "@@\t0000\tB\t00FF\n00e9\tx\nfeff\ty\n",
         0x00E9,
         "0000-00FF:  B",
         "",
         {}},
        {"leading blank is no character line",
         "@@\t0000\tB\t007F\n 0041\tA\n",
         0x0041,
         "0000-007F:  B",
         "",
         {}},
        {"code point of other than four digits",
         "0G41\tA\n041\tB\n00410\tC\n",
         0x0041,
         "<unknown>",
         "",
         {}},
        {"five digits with a leading zero are no entry", "00410\tC\n", 0x0410, "<unknown>", "", {}},
        {"character line without TAB", "0041\n", 0x0041, "<unknown>", "; ", {""}},
        {"broken headers do not crash",
         "@@\n@@\t\n@@\t0041\n@@\t0041\tname\n@@\tXYZW\tname\tFFFF\n@@\t0041\tn\tZZ\n@\n@+\n"
         "0041\tA\n",
         0x0041,
         "<unknown>",
         "; ",
         {"A"}},
        {"invalid UTF-8 is kept as replacement characters",
         "0041\tA \xFF\xFE B\n",
         0x0041,
         "<unknown>",
         "; ",
         {QStringLiteral("A \uFFFD\uFFFD B")}},
    };
    for (const TInfoCase& c : cases) {
        const auto names = namesFrom(c.file);
        QString block, sub;
        // The old content proves that the query replaces the caller's list: the cases expecting no
        // lines would fail if it were left alone or appended to.
        QStringList lines = {QStringLiteral("old")};
        // This overload fills the caller's variables; the one used further down returns the same
        // three values as a TUnicodeInfo.
        names->GetUnicodeInfo(c.code, block, sub, lines);
        EXPECT_EQ(block, c.block) << c.what;
        EXPECT_EQ(sub, c.subBlock) << c.what;
        EXPECT_EQ(lines, c.lines) << c.what;
    }
}

TEST(UnicodeNames, CountsThatWouldWrapStopAt65535) {
    // The entry gets 70001 lines, its name and 70000 annotations. A 16-bit count that wrapped
    // would end at 70001 - 65536 = 4465; the expected 65535 is the largest value 16 bits hold, and
    // the query must return just as many lines.
    QByteArray file = "0041\tA\n";
    for (int i = 0; i < 70000; ++i)
        file += "\t= x\n";
    const auto names = namesFrom(file);
    EXPECT_EQ(names->index(0x41).Count, 65535);
    EXPECT_EQ(names->GetUnicodeInfo(0x41).Lines.size(), 65535);
}

TEST(UnicodeNames, MissingTooLargeAndSecondFiles) {
    // One object goes through all the steps, because the test is about what a load leaves behind.
    // The order of the steps matters.
    TUnicodeNames names;
    EXPECT_FALSE(names.LoadNamesListFile(gmtest::tempRoot() + "/no-such-file.dat"));
    EXPECT_FALSE(names.loaded());
    EXPECT_EQ(names.GetUnicodeInfo(0x41).BlockText, QStringLiteral("<unknown>"));

    const QString path = gmtest::makeTempDir("names") + "/DataNl.dat";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kSmall);
    // Closing writes out the buffered bytes; the loader opens the file by its path and could
    // otherwise find it empty.
    f.close();
    ASSERT_TRUE(names.LoadNamesListFile(path));
    // The two lines are "<control>" and "= NULL".
    EXPECT_EQ(names.GetUnicodeInfo(0).Lines.size(), 2);
    // Above the size limit nothing is loaded, also not what an earlier file brought.
    EXPECT_FALSE(names.LoadNamesListFile(path, 20));
    // The first line of the file alone has 25 bytes, so a limit of 20 refuses it. The refusal must
    // also drop the entries loaded from the same path just before.
    EXPECT_FALSE(names.loaded());
    EXPECT_EQ(names.GetUnicodeInfo(0).BlockText, QStringLiteral("<unknown>"));
    EXPECT_TRUE(names.GetUnicodeInfo(0).Lines.isEmpty());
    // A device without an end is read up to the limit only.
    EXPECT_FALSE(names.LoadNamesListFile(QStringLiteral("/dev/zero"), 1024));
    // A second file replaces the first one's entries.
    names.LoadNamesListData("0041\tA\n");
    names.LoadNamesListData("0042\tB\n");
    // U+0041 came from the first data only; its Description of -1 shows that it has no entry any
    // more.
    EXPECT_EQ(names.index(0x41).Description, -1);
    EXPECT_EQ(names.GetUnicodeInfo(0x42).Lines, QStringList{QStringLiteral("B")});
}

TEST(UnicodeNames, CodePointTexts) {
    // Prefix and surrounding blanks are optional, but the rest must be hex digits to the end:
    // "20AG" fails as a whole instead of giving 20A. A prefix without digits fails too, and so
    // does a value above 10FFFF.
    const struct {
        const char* text;
        bool ok;
        char32_t code;
    } cases[] = {{"U+20AC", true, 0x20AC},
                 {"u+20ac", true, 0x20AC},
                 {"20AC", true, 0x20AC},
                 {"0x41", true, 0x41},
                 {" 41 ", true, 0x41},
                 {"1F600", true, 0x1F600},
                 {"10FFFF", true, 0x10FFFF},
                 {"110000", false, 0},
                 {"U+", false, 0},
                 {"", false, 0},
                 {"20AG", false, 0},
                 {"1234567", false, 0},
                 {"ü", false, 0}};
    for (const auto& c : cases) {
        char32_t code = 0;
        EXPECT_EQ(ParseCodePointText(QString::fromUtf8(c.text), code), c.ok) << c.text;
        // The code is compared after a success only, so these cases demand nothing of its value
        // after a failure.
        if (c.ok)
            EXPECT_EQ(code, c.code) << c.text;
    }
}

// Loads the real list once for all tests of the suite, as reading and indexing it for each would
// be repeated work. The tests share the object, so one that loaded other data into it would change
// what later ones see.
class RealNamesList : public testing::Test {
protected:
    static void SetUpTestSuite() {
        names = new TUnicodeNames;
        // The result is kept apart from the pointer: the object exists even when the load failed,
        // so the pointer alone cannot tell whether there is anything to test.
        loaded = names->LoadNamesListFile(realNamesList());
    }
    static void TearDownTestSuite() {
        delete names;
        names = nullptr;
    }
    // A skip raised in SetUp keeps the test body from running, so the bodies may rely on a loaded
    // list.
    void SetUp() override {
        if (!loaded)
            GTEST_SKIP() << "DataNl.dat missing beside the built program";
    }
    static TUnicodeNames* names;
    static bool loaded;
};
TUnicodeNames* RealNamesList::names = nullptr;
bool RealNamesList::loaded = false;

TEST_F(RealNamesList, KnownEntries) {
    const TUnicodeInfo omega = names->GetUnicodeInfo(0x1F60);
    // Must end the test on an empty list, since the next line takes the first element.
    ASSERT_FALSE(omega.Lines.isEmpty());
    EXPECT_EQ(omega.Lines[0], QStringLiteral("GREEK SMALL LETTER OMEGA WITH PSILI"));
    EXPECT_EQ(omega.BlockText, QStringLiteral("1F00-1FFF:  Greek Extended"));
    EXPECT_EQ(names->GetUnicodeInfo(0x4E00).BlockText,
              QStringLiteral("4E00-9FFF:  CJK Unified Ideographs"));
    EXPECT_EQ(names->GetUnicodeInfo(0x1000).BlockText, QStringLiteral("1000-109F:  Myanmar"));
    const TUnicodeInfo nul = names->GetUnicodeInfo(0x0000);
    EXPECT_TRUE(nul.SubBlockText.startsWith(QStringLiteral("C0 controls; "))) << nul.SubBlockText;
    // The file's notice right after the sub-header belongs to the sub-block.
    EXPECT_EQ(nul.SubBlockText, QStringLiteral("C0 controls; Alias names are those for ISO/IEC "
                                               "6429:1992. Commonly used alternative aliases are "
                                               "also shown."));
    EXPECT_EQ(nul.Lines, QStringList({"<control>", "= NULL"}));
    const TUnicodeInfo euro = names->GetUnicodeInfo(0x20AC);
    // value(0) gives an empty string for an empty list, so a missing entry fails the comparison
    // instead of indexing out of range.
    EXPECT_EQ(euro.Lines.value(0), QStringLiteral("EURO SIGN"));
    // The Catalan notice is part of U+0140's entry; U+024F's entry stops at the next header.
    EXPECT_TRUE(names->GetUnicodeInfo(0x0140).Lines.contains(
        QStringLiteral("* Catalan legacy compatibility character for ISO/IEC 6937")));
    EXPECT_EQ(names->GetUnicodeInfo(0x024F).Lines,
              QStringList{QStringLiteral("LATIN SMALL LETTER Y WITH STROKE")});
    // "IPA extensions; " has exactly 16 characters, so the title and separator are compared and a
    // notice behind them is ignored.
    EXPECT_EQ(names->GetUnicodeInfo(0x0250).SubBlockText.left(16),
              QStringLiteral("IPA extensions; "));
}

TEST_F(RealNamesList, EveryPlane) {
    const struct {
        char32_t code;
        const char* name;
        const char* block;
    } cases[] = {
        {0x1F600, "GRINNING FACE", "1F600-1F64F:  Emoticons"},
        {0x1D538, "MATHEMATICAL DOUBLE-STRUCK CAPITAL A",
         "1D400-1D7FF:  Mathematical Alphanumeric Symbols"},
        {0x10000, "LINEAR B SYLLABLE B008 A", "10000-1007F:  Linear B Syllabary"},
        {0x1D11E, "MUSICAL SYMBOL G CLEF", "1D100-1D1FF:  Musical Symbols"},
        {0xE0041, "TAG LATIN CAPITAL LETTER A", "E0000-E007F:  Tags"},
        {0x2F800, "CJK COMPATIBILITY IDEOGRAPH-2F800",
         "2F800-2FA1F:  CJK Compatibility Ideographs Supplement"},
        {0x20000, nullptr, "20000-2A6DF:  CJK Unified Ideographs Extension B"},
    };
    for (const auto& c : cases) {
        const TUnicodeInfo info = names->GetUnicodeInfo(c.code);
        EXPECT_EQ(info.BlockText, QString::fromLatin1(c.block)) << std::hex << uint(c.code);
        // U+20000 is listed with a null name: only its block is checked. For the others the first
        // line of the entry and CharacterName must agree.
        if (c.name) {
            ASSERT_FALSE(info.Lines.isEmpty()) << std::hex << uint(c.code);
            EXPECT_EQ(info.Lines[0], QString::fromLatin1(c.name));
            EXPECT_EQ(names->CharacterName(c.code), QString::fromLatin1(c.name));
        }
    }
    EXPECT_EQ(names->GetUnicodeInfo(0x1F600).SubBlockText, QStringLiteral("Faces; "));
    // The std::string makes this a comparison of text; two plain char pointers would be compared
    // by address.
    EXPECT_EQ(UnicodeBlocks[size_t(UnicodeBlockOf(0x1F600))].BlockName, std::string("Emoticons"));
    // Entries of the first plane are what they were.
    EXPECT_EQ(names->GetUnicodeInfo(0x1F60).Lines.value(0),
              QStringLiteral("GREEK SMALL LETTER OMEGA WITH PSILI"));
}

TEST_F(RealNamesList, SearchAboveFFFF) {
    EXPECT_EQ(FindCharacter(*names, QStringLiteral("U+1F600")), 0x1F600);
    EXPECT_EQ(FindCharacter(*names, QStringLiteral("1F600")), 0x1F600);
    EXPECT_EQ(FindCharacter(*names, QStringLiteral("u+10ffff")), 0x10FFFF);
    // The surrogate pair is one character: (D83D - D800) * 400 + (DE00 - DC00) + 10000 = 1F600,
    // all in hex. A search that took the two units singly would miss it.
    EXPECT_EQ(FindCharacter(*names, QString::fromUtf16(u"\xD83D\xDE00")), 0x1F600) << "😀";
    EXPECT_EQ(FindCharacter(*names, QStringLiteral("GRINNING")), 0x1F600);
    EXPECT_EQ(FindCharacter(*names, QStringLiteral("grinning face")), 0x1F600);
    // The third argument is the current character, and the search starts behind it. Without that,
    // the same match would come back each time.
    const int next = FindCharacter(*names, QStringLiteral("GRINNING"), 0x1F600);
    EXPECT_GT(next, 0x1F600);
    EXPECT_TRUE(names->CharacterName(char32_t(next)).contains(QStringLiteral("GRINNING")));
    // From the last plane's end the search comes round to the first plane.
    EXPECT_EQ(FindCharacter(*names, QStringLiteral("EURO SIGN"), 0x10FFFF), 0x20AC);
    // Part of a name is enough: the full one is MATHEMATICAL DOUBLE-STRUCK CAPITAL A.
    EXPECT_EQ(FindCharacter(*names, QStringLiteral("DOUBLE-STRUCK CAPITAL A")), 0x1D538);
}

TEST_F(RealNamesList, HeldInLittleMemory) {
    // The limit is 4 MiB, 4194304 bytes; the streamed value shows by how much a failure exceeds
    // it.
    EXPECT_LE(names->memoryBytes(), 4 * 1024 * 1024) << names->memoryBytes();
}

TEST_F(RealNamesList, SearchByNameAndCodePoint) {
    EXPECT_EQ(FindCharacter(*names, QStringLiteral("U+20AC")), 0x20AC);
    EXPECT_EQ(FindCharacter(*names, QStringLiteral("20ac")), 0x20AC);
    EXPECT_EQ(FindCharacter(*names, QStringLiteral("€")), 0x20AC);
    // Here -1 means that there is no current character, and 0xFFFF is the last code point the
    // caller can show. A valid code point above it counts as not found.
    EXPECT_EQ(FindCharacter(*names, QStringLiteral("U+1F600"), -1, 0xFFFF), -1)
        << "beyond a map of the first plane";
    EXPECT_EQ(FindCharacter(*names, QStringLiteral("euro sign")), 0x20AC);
    const int euro = FindCharacter(*names, QStringLiteral("EURO"));
    ASSERT_GE(euro, 0);
    // The cast keeps 16 bits, so this works only while the first match lies in the first plane;
    // 1F4B6 would turn into F4B6.
    EXPECT_TRUE(names->GetUnicodeInfo(quint16(euro)).Lines[0].contains(QStringLiteral("EURO")));
    // "Weiter" goes on after the current character, and comes round again.
    int next = FindCharacter(*names, QStringLiteral("EURO"), euro);
    EXPECT_GT(next, euro);
    // After U+20AC the next is in the first plane beyond it, then it comes round again.
    const int banknote = FindCharacter(*names, QStringLiteral("EURO SIGN"), 0x20AC);
    EXPECT_EQ(banknote, 0x1F4B6) << "BANKNOTE WITH EURO SIGN";
    // No later name matches, so the search wraps round to the start and ends at U+20AC again.
    EXPECT_EQ(FindCharacter(*names, QStringLiteral("EURO SIGN"), banknote), 0x20AC);
    const int arrow = FindCharacter(*names, QStringLiteral("arrow"));
    ASSERT_GE(arrow, 0);
    // All lines are joined because the match may be in an alias instead of the name, and
    // upper-cased because the search ignores case.
    EXPECT_TRUE(names->GetUnicodeInfo(quint16(arrow)).Lines.join(' ').toUpper().contains("ARROW"));
    // An alias counts as a name.
    EXPECT_EQ(FindCharacter(*names, QStringLiteral("LINE FEED (LF)")), 0x000A);
    // A word of hex letters is a word first.
    const int face = FindCharacter(*names, QStringLiteral("FACE"));
    ASSERT_GE(face, 0);
    EXPECT_NE(face, 0xFACE);
    EXPECT_EQ(FindCharacter(*names, QStringLiteral("no such name at all")), -1);
}
