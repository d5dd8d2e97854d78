// Reader of sfnt fonts (TrueType, OpenType, collections): kinds of file, record choice, name
// decoding, style, collections, truncated and corrupt files.
#include "fontfiles/ZVFontInfo.h"

#include "common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// ---- small sfnt writer for cases no fixture covers ----------------------------------------

struct NameRec {
    // Numbers as they stand in a name record. They are not checked, so tests can write
    // combinations that the reader has to skip.
    quint16 platform, encoding, language, nameId;
    // The string exactly as stored in the file, already encoded. This lets a test supply an odd
    // length or half a surrogate pair.
    QByteArray bytes;
};

// Writes each UTF-16 unit with its high byte first, so U+0141 becomes 01 41. A character above
// U+FFFF is two QChars and comes out as a surrogate pair of four bytes.
QByteArray utf16be(const QString& s) {
    QByteArray out;
    for (QChar c : s) {
        out.append(char(c.unicode() >> 8));
        out.append(char(c.unicode() & 0xFF));
    }
    return out;
}

// A Windows record, by default in English with encoding 1. Language comes before encoding in the
// arguments, so a symbol record (encoding 0) has to spell out its language too.
NameRec win(quint16 id, const QString& text, quint16 lang = 0x0409, quint16 enc = 1) {
    return {3, enc, lang, id, utf16be(text)};
}
// A Macintosh Roman record. The bytes go in unconverted, so the caller writes Mac Roman codes and
// not UTF-8.
NameRec mac(quint16 id, const QByteArray& bytes, quint16 lang = 0) {
    return {1, 0, lang, id, bytes};
}

// Big-endian, as sfnt files store all their numbers: 0x0409 becomes 04 09.
void put16(QByteArray& b, quint16 v) {
    b.append(char(v >> 8));
    b.append(char(v & 0xFF));
}
void put32(QByteArray& b, quint32 v) {
    put16(b, quint16(v >> 16));
    put16(b, quint16(v & 0xFFFF));
}

// Builds the header, the records and the string storage. Records keep the order given, which
// matters because the reader lets a later used record replace an earlier one.
QByteArray nameTable(const std::vector<NameRec>& recs) {
    QByteArray t, strings;
    put16(t, 0);
    put16(t, quint16(recs.size()));
    // The string storage starts behind the 6-byte header and the 12-byte records: two records put
    // it at 30.
    put16(t, quint16(6 + 12 * recs.size()));
    for (const NameRec& r : recs) {
        put16(t, r.platform);
        put16(t, r.encoding);
        put16(t, r.language);
        put16(t, r.nameId);
        put16(t, quint16(r.bytes.size()));
        // The offset counts from the start of the string storage and must be taken before the
        // string is appended. It has 16 bits, so the strings ahead of any record must stay below
        // 64 KiB together.
        put16(t, quint16(strings.size()));
        strings += r.bytes;
    }
    return t + strings;
}

// The tag must be four bytes long. It is appended as it is, and a shorter one would shift the rest
// of the directory.
struct Table {
    QByteArray tag;
    QByteArray data;
};

// Offset table, directory and tables; tableOffsetBase shifts every offset (for collections).
QByteArray sfnt(const std::vector<Table>& tables, quint32 tableOffsetBase = 0,
                int numTablesField = -1) {
    QByteArray head;
    put32(head, 0x00010000);
    // The override changes just the count in the header. The directory still holds a record for
    // every table, and the data stays where it was.
    put16(head, quint16(numTablesField >= 0 ? numTablesField : int(tables.size())));
    put16(head, 0);
    put16(head, 0);
    put16(head, 0);
    QByteArray body;
    // The data follows the 12-byte offset table and the 16-byte directory records, so with two
    // tables it starts at 44.
    const quint32 dataStart = quint32(12 + 16 * tables.size());
    for (const Table& t : tables) {
        head += t.tag;
        // The checksum is left at zero, so these fonts load only as long as the reader does not
        // insist on it.
        put32(head, 0);
        // Must come before the table is appended, while the body's size is still this table's
        // start.
        put32(head, tableOffsetBase + dataStart + quint32(body.size()));
        put32(head, quint32(t.data.size()));
        body += t.data;
        // Tables start on four-byte borders, while the directory keeps the unpadded length. A
        // "head" of 54 bytes takes up 56.
        while (body.size() % 4)
            body.append('\0');
    }
    return head + body;
}

// The smallest font most tests need. The layout is fixed, and several tests patch it by position:
// the directory record of "name" is at 28 and the table itself at 44 + 56 = 100.
QByteArray fontWithNames(const std::vector<NameRec>& recs) {
    return sfnt({{"head", QByteArray(54, '\0')}, {"name", nameTable(recs)}});
}

// One folder serves all tests of the process, so a repeated name overwrites the earlier file. The
// name also matters to the reader: its extension decides the kind, and its base name stands in for
// a missing font name.
QString writeFile(const QString& name, const QByteArray& data) {
    static const QString dir = gmtest::makeTempDir(QStringLiteral("zvfontinfo"));
    const QString path = dir + QLatin1Char('/') + name;
    QFile f(path);
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return void.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(data);
    return path;
}

QString fixture(const char* name) {
    return gmtest::fixturesDir() + QLatin1Char('/') + name;
}

// For files that should load. A wrong code is reported but the object is still returned, and a
// read error passes through and fails the test.
TZVFontInfo load(const QString& path, int expectedCode = 0) {
    TZVFontInfo fi;
    EXPECT_EQ(fi.LoadFromFile(path), expectedCode) << path.toStdString();
    return fi;
}

// ---- kinds of file ---------------------------------------------------------------------

TEST(ZVFontInfoKind, ExtensionDecidesKindAndCode) {
    // Every case gets these same valid bytes, so any difference in the result comes from the file
    // name alone.
    const QByteArray font = fontWithNames({win(4, QStringLiteral("Probe"))});
    struct Case {
        const char* name;
        int code;
        TFontType type;
    };
    // Upper and lower case count the same, and only the last extension matters: "k.ttf.bak" is
    // unsupported. Rows with a code from 16 to 18 expect ftBitmap because that is the marker set
    // before the call.
    const Case cases[] = {
        {"a.TTF", 0, ftTrueType}, {"b.ttf", 0, ftTrueType},      {"c.Ttf", 0, ftTrueType},
        {"d.ttc", 0, ftTrueType}, {"e.otf", 0, ftOpenType},      {"f.OTC", 0, ftOpenType},
        {"g.pfa", 18, ftBitmap},  {"h.PFX", 18, ftBitmap},       {"i.fon", 17, ftBitmap},
        {"j.fnt", 16, ftBitmap},  {"noextension", 16, ftBitmap}, {"k.ttf.bak", 16, ftBitmap},
    };
    for (const Case& c : cases) {
        const QString path = writeFile(QString::fromLatin1(c.name), font);
        TZVFontInfo fi;
        fi.FFontType = ftBitmap; // marks "untouched"
        fi.FFontName = "vorher";
        EXPECT_EQ(fi.LoadFromFile(path), c.code) << c.name;
        EXPECT_EQ(fi.FFontType, c.type) << c.name;
        if (c.code == 0)
            EXPECT_EQ(fi.FFontName, "Probe") << c.name;
        else
            EXPECT_EQ(fi.FFontName, "vorher") << c.name << ": untouched for codes 16-18";
    }
}

TEST(ZVFontInfoKind, DotInFolderIsNoExtension) {
    const QString dir = gmtest::makeTempDir(QStringLiteral("dir.ttf"));
    TZVFontInfo fi;
    // The file is never created, yet the answer is "unsupported" and not "not found": the
    // extension is judged before the disk is looked at.
    EXPECT_EQ(fi.LoadFromFile(dir + QStringLiteral("/plain")), TZVFontInfo::lfUnsupported);
}

TEST(ZVFontInfoKind, MissingFileSetsOnlyTheType) {
    TZVFontInfo fi;
    fi.FFontType = ftBitmap;
    fi.FFontName = "vorher";
    EXPECT_EQ(fi.LoadFromFile(gmtest::tempRoot() + QStringLiteral("/fehlt.otf")),
              TZVFontInfo::lfFileNotFound);
    // The type comes from the extension and is set even though the file is missing. The other
    // fields keep their old contents, unlike after a failed open.
    EXPECT_EQ(fi.FFontType, ftOpenType);
    EXPECT_EQ(fi.FFontName, "vorher");
    EXPECT_TRUE(fi.FFileName.isEmpty());
    // A path that leads through a regular file as if it were a folder also counts as not found,
    // and does not come back as a system error.
    EXPECT_EQ(fi.LoadFromFile(QStringLiteral("/etc/passwd/unter.ttf")),
              TZVFontInfo::lfFileNotFound);
}

TEST(ZVFontInfoKind, UnreadableFileReturnsSystemErrorCode) {
    // Permission bits do not stop root from reading, so the open would succeed and the test would
    // fail.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const QString path = writeFile(QStringLiteral("gesperrt.ttf"), fontWithNames({}));
    ::chmod(QFile::encodeName(path).constData(), 0);
    TZVFontInfo fi;
    // An old value that must be gone afterwards. Once the file is found, the object is reset
    // before the open is tried.
    fi.FFamily = "alt";
    EXPECT_EQ(fi.LoadFromFile(path), EACCES);
    EXPECT_EQ(fi.FFileName, QStringLiteral("gesperrt.ttf"));
    // The size is known without opening the file, so it is filled in although the contents cannot
    // be read.
    EXPECT_GT(fi.FFileSize, 0);
    EXPECT_TRUE(fi.FFamily.empty());
    EXPECT_TRUE(fi.FNiceName.isEmpty());
}

TEST(ZVFontInfoKind, UnopenableFileReturnsSystemErrorCode) {
    // A symbolic link to itself exists in the folder but cannot be opened (ELOOP), also for root.
    const QString dir = gmtest::makeTempDir(QStringLiteral("loop"));
    const QString path = dir + QStringLiteral("/schleife.ttf");
    ASSERT_EQ(::symlink("schleife.ttf", QFile::encodeName(path).constData()), 0);
    TZVFontInfo fi;
    fi.FFontName = "alt";
    // The link itself counts as present, so the result is the system's error and not
    // lfFileNotFound.
    EXPECT_EQ(fi.LoadFromFile(path), ELOOP);
    EXPECT_EQ(fi.FFontType, ftTrueType);
    EXPECT_EQ(fi.FFileName, QStringLiteral("schleife.ttf"));
    // The folder is stored with its trailing slash, so path and file name can simply be joined.
    EXPECT_EQ(fi.FFilePath, dir + QLatin1Char('/'));
    EXPECT_TRUE(fi.FFontName.empty());
    EXPECT_TRUE(fi.FNiceName.isEmpty());
}

TEST(ZVFontInfoKind, NonRegularFilesRaiseWithoutBlocking) {
    const QString dir = gmtest::makeTempDir(QStringLiteral("nonregular"));
    const QString folder = dir + QStringLiteral("/ordner.ttf");
    // A folder whose name ends like a font passes the extension check and must be refused later,
    // by what it is.
    ASSERT_TRUE(QDir().mkpath(folder));
    TZVFontInfo fi;
    EXPECT_THROW(fi.LoadFromFile(folder), EFontReadError);
    const QString fifo = dir + QStringLiteral("/rohr.otf");
    // Opening a pipe for reading normally waits until someone opens it for writing. Nobody does
    // here, so a reader that opens it plainly would hang the whole test run.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_THROW(fi.LoadFromFile(fifo), EFontReadError); // must not wait for a writer
}

// ---- fixture fonts ----------------------------------------------------------------------

TEST(ZVFontInfoFixtures, NamesStyleAndDisplayName) {
    struct Case {
        const char* file;
        const char* fullName;
        const char* family;
        const char* sub;
        TFontStyles style;
        TFontType type;
    };
    // GlyphmoorGerman expects its file name as full name, with family and subfamily empty, because
    // none of its records is used. The .ttc and .otc rows expect the names of the collection's
    // first font.
    const Case cases[] = {
        {"GlyphmoorSans-Regular.ttf", "Glyphmoor Sans Regular", "Glyphmoor Sans", "Regular", 0,
         ftTrueType},
        {"GlyphmoorSans-Bold.ttf", "Glyphmoor Sans Bold", "Glyphmoor Sans", "Bold", fsBold,
         ftTrueType},
        {"GlyphmoorSans-Italic.ttf", "Glyphmoor Sans Italic", "Glyphmoor Sans", "Italic", fsItalic,
         ftTrueType},
        {"GlyphmoorSans-BoldItalic.ttf", "Glyphmoor Sans Bold Italic", "Glyphmoor Sans",
         "Bold Italic", fsBold | fsItalic, ftTrueType},
        {"GlyphmoorSerif-Regular.otf", "Glyphmoor Serif Regular", "Glyphmoor Serif", "Regular", 0,
         ftOpenType},
        {"GlyphmoorSerif-Bold.otf", "Glyphmoor Serif Bold", "Glyphmoor Serif", "Bold", fsBold,
         ftOpenType},
        {"GlyphmoorDuo.ttc", "Glyphmoor Duo Regular", "Glyphmoor Duo", "Regular", 0, ftTrueType},
        {"GlyphmoorDuoSerif.otc", "Glyphmoor Duo Serif Regular", "Glyphmoor Duo Serif", "Regular",
         0, ftOpenType},
        {"GlyphmoorSymbol.ttf", "Glyphmoor Symbol Regular", "Glyphmoor Symbol", "Regular", 0,
         ftTrueType},
        {"GlyphmoorGerman.ttf", "GlyphmoorGerman", "", "", 0, ftTrueType},
        {"GlyphmoorMacWin.ttf", "Glyphmoor Win Regular", "Glyphmoor Win", "Regular", 0, ftTrueType},
        {"GlyphmoorMacOnly.ttf", "Glyphmoor Café Ünï", "Glyphmoor Café", "Regular", 0, ftTrueType},
        {"LodzSans-Regular.ttf", "Łódź Sans Regular", "Łódź Sans", "Regular", 0, ftTrueType},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const TZVFontInfo fi = load(fixture(c.file));
        EXPECT_EQ(fi.FFontName, c.fullName);
        EXPECT_EQ(fi.FFamily, c.family);
        EXPECT_EQ(fi.FSubFamily, c.sub);
        EXPECT_EQ(fi.FFontStyle, c.style);
        EXPECT_EQ(fi.FFontType, c.type);
        // For sfnt fonts the display name is the full name unchanged. Style words are not added,
        // although the style flags are set.
        EXPECT_EQ(fi.FNiceName, QString::fromUtf8(c.fullName)) << "sfnt display name is the name";
        EXPECT_EQ(fi.FFileName, QString::fromLatin1(c.file));
        EXPECT_EQ(fi.FFilePath, gmtest::fixturesDir() + QLatin1Char('/'));
        EXPECT_EQ(fi.FFileSize, QFileInfo(fixture(c.file)).size());
    }
}

TEST(ZVFontInfoFixtures, EveryNameIdReachesItsField) {
    // The texts all differ, so a value that lands in the wrong field shows up. The description
    // also has a line break that must survive decoding.
    const TZVFontInfo fi = load(fixture("GlyphmoorSans-Regular.ttf"));
    EXPECT_EQ(fi.FCopyright, "Copyright (c) 2026 Glyphmoor test fonts (Public Domain)");
    EXPECT_EQ(fi.FIdentifier, "Glyphmoor: Glyphmoor Sans Regular: 2026");
    EXPECT_EQ(fi.FVersion, "Version 1.000");
    EXPECT_EQ(fi.FPSname, "GlyphmoorSans-Regular");
    EXPECT_EQ(fi.FTrademark, "Glyphmoor is not a trademark");
    EXPECT_EQ(fi.FManufacturerName, "Glyphmoor Test Foundry");
    EXPECT_EQ(fi.FDesigner, "Erika Mustermann");
    EXPECT_EQ(fi.FDescription, "Fixture font for the Glyphmoor tests\nsecond line");
    EXPECT_EQ(fi.FURLVendor, "https://example.org/vendor");
    EXPECT_EQ(fi.FURLDesigner, "https://example.org/designer");
    EXPECT_EQ(fi.FLicenseDescription, "Public Domain");
    EXPECT_EQ(fi.FLicenseInfoURL, "https://example.org/license");
    EXPECT_EQ(fi.FPreferredFamily, "Glyphmoor Sans Family");
    EXPECT_EQ(fi.FPreferredSubfamily, "Regular Sub");
    EXPECT_EQ(fi.FSampleText, "Falsches Üben von Xylophonmusik quält jeden größeren Zwerg");
}

TEST(ZVFontInfoFixtures, MacRomanAndNonBmpDecoded) {
    EXPECT_EQ(load(fixture("GlyphmoorMacOnly.ttf")).FCopyright, "© 2026 “Glyphmoor”");
    EXPECT_EQ(load(fixture("LodzSans-Regular.ttf")).FDescription,
              "Mathematical script \xF0\x9D\x92\x9C");
}

TEST(ZVFontInfoFixtures, FontWithoutNameTableRaises) {
    TZVFontInfo fi;
    // Written out instead of EXPECT_THROW because the contents of the exception are checked: the
    // full path of the file and the German message.
    try {
        fi.LoadFromFile(fixture("GlyphmoorNoName.ttf"));
        FAIL() << "no read error";
    } catch (const EFontReadError& e) {
        EXPECT_EQ(e.fileName(), fixture("GlyphmoorNoName.ttf"));
        EXPECT_NE(std::string(e.what()).find("kann nicht gelesen werden"), std::string::npos);
    }
}

TEST(ZVFontInfoFixtures, TruncatedFileNamesThePartInGoodGerman) {
    const QByteArray whole = [] {
        QFile f(fixture("GlyphmoorSans-Regular.ttf"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // Stops here if the fixture could not be read. An empty array would make every cut below an
    // empty file and test something else.
    ASSERT_GT(whole.size(), 12);
    struct Case {
        int length;
        const char* detail;
    } cases[] = {
        {5, "Die Datei endet vor dem Ende des Tabellenverzeichnisses."},
        {14, "Die Datei endet vor dem Ende des Tabellenverzeichnisses."},
    };
    for (const Case& c : cases) {
        TZVFontInfo fi;
        try {
            fi.LoadFromFile(writeFile(QStringLiteral("kurz.ttf"), whole.left(c.length)));
            ADD_FAILURE() << "no read error at " << c.length;
        } catch (const EFontReadError& e) {
            EXPECT_EQ(e.detail(), QString::fromUtf8(c.detail)) << c.length;
        }
    }
}

TEST(ZVFontInfoFixtures, Utf8PathReachesTheFile) {
    const QString dir = gmtest::makeTempDir(QStringLiteral("Schriften äöü"));
    // Letters outside Latin-1 in both folder and file name show that the path reaches the system
    // in its own encoding and comes back unchanged.
    const QString path = dir + QStringLiteral("/Łódź Ünïcödé.ttf");
    ASSERT_TRUE(QFile::copy(fixture("GlyphmoorSans-Bold.ttf"), path));
    const TZVFontInfo fi = load(path);
    EXPECT_EQ(fi.FFontName, "Glyphmoor Sans Bold");
    EXPECT_EQ(fi.FFileName, QStringLiteral("Łódź Ünïcödé.ttf"));
    EXPECT_EQ(fi.FFilePath, dir + QLatin1Char('/'));
}

// ---- record choice and decoding ---------------------------------------------------------

TEST(ZVFontInfoRecords, UsedAndSkippedRecords) {
    struct Case {
        const char* what;
        NameRec rec;
        const char* family;
    };
    // Each font has a single family record, so an empty family means that the record was skipped.
    // Of the Windows records only English with encoding 0 or 1 is used, of the Macintosh ones only
    // Roman English. The Unicode platform is not used at all.
    const Case cases[] = {
        {"Windows English", win(1, QStringLiteral("Ja")), "Ja"},
        {"Windows symbol English", win(1, QStringLiteral("Symbol"), 0x0409, 0), "Symbol"},
        {"Macintosh Roman English", mac(1, "MacJa"), "MacJa"},
        {"Windows German", win(1, QStringLiteral("Nein"), 0x0407), ""},
        {"Windows symbol German", win(1, QStringLiteral("Nein"), 0x0407, 0), ""},
        {"Windows UCS-4", win(1, QStringLiteral("Nein"), 0x0409, 10), ""},
        {"Macintosh French", mac(1, "Non", 1), ""},
        {"Unicode platform", {0, 3, 0, 1, utf16be(QStringLiteral("Nein"))}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TZVFontInfo fi = load(writeFile(QStringLiteral("rec.ttf"), fontWithNames({c.rec})));
        EXPECT_EQ(fi.FFamily, c.family);
        // No case has a record with name ID 4, so the full name has to come from "rec.ttf".
        if (!*c.family)
            EXPECT_EQ(fi.FFontName, "rec") << "nameless font falls back to the file name";
    }
}

TEST(ZVFontInfoRecords, LaterUsedRecordWins) {
    const TZVFontInfo macFirst =
        load(writeFile(QStringLiteral("order1.ttf"),
                       fontWithNames({mac(1, "Mac"), win(1, QStringLiteral("Win"))})));
    // The position in the table decides, not the platform: with the order reversed below, the
    // Macintosh name wins.
    EXPECT_EQ(macFirst.FFamily, "Win");
    const TZVFontInfo winFirst = load(writeFile(
        QStringLiteral("order2.ttf"), fontWithNames({win(1, QStringLiteral("Win")), mac(1, "Mac"),
                                                     win(1, QStringLiteral("Deutsch"), 0x0407)})));
    EXPECT_EQ(winFirst.FFamily, "Mac") << "a skipped record does not overwrite";
}

TEST(ZVFontInfoRecords, NameIdTable) {
    std::vector<NameRec> recs;
    // IDs without a field in the list, such as 15, 18 and 20 to 25, are written too. If one were
    // stored in a field by mistake, that field would show the wrong number: "id18" in place of
    // "id17", for example.
    for (quint16 id = 0; id <= 25; ++id)
        recs.push_back(win(id, QStringLiteral("id%1").arg(id)));
    const TZVFontInfo fi = load(writeFile(QStringLiteral("ids.ttf"), fontWithNames(recs)));
    // Pairs each field with the only name ID that may fill it. The pointers lead into fi, which
    // must outlive the loop below.
    const std::pair<const TSharedText*, int> fields[] = {
        {&fi.FCopyright, 0},
        {&fi.FFamily, 1},
        {&fi.FSubFamily, 2},
        {&fi.FIdentifier, 3},
        {&fi.FFontName, 4},
        {&fi.FVersion, 5},
        {&fi.FPSname, 6},
        {&fi.FTrademark, 7},
        {&fi.FManufacturerName, 8},
        {&fi.FDesigner, 9},
        {&fi.FDescription, 10},
        {&fi.FURLVendor, 11},
        {&fi.FURLDesigner, 12},
        {&fi.FLicenseDescription, 13},
        {&fi.FLicenseInfoURL, 14},
        {&fi.FPreferredFamily, 16},
        {&fi.FPreferredSubfamily, 17},
        {&fi.FSampleText, 19},
    };
    for (const auto& [field, id] : fields)
        EXPECT_EQ(*field, "id" + std::to_string(id));
}

TEST(ZVFontInfoRecords, Decoding) {
    struct Case {
        const char* what;
        NameRec rec;
        const char* expected;
    };
    QByteArray surrogatePair = utf16be(QStringLiteral("A"));
    surrogatePair += QByteArray("\xD8\x35\xDC\x9C", 4); // U+1D49C
    // Long ASCII runs are decoded several units at a time: what breaks a run must still be
    // decoded as one unit is, wherever it falls in a block.
    const QByteArray nul("\0\0", 2);
    // The zero units fall at positions 7, 19, 20 and 33, so they come at different places of a
    // block, twice in a row and at the very end. All of them vanish and the letters around them
    // close up.
    const QByteArray nulInRuns = utf16be(QStringLiteral("ABCDEFG")) + nul +
                                 utf16be(QStringLiteral("HIJKLMNOPQR")) + nul + nul +
                                 utf16be(QStringLiteral("STUVWXYZ0123")) + nul;
    // The pair takes units 10 and 11, behind ten plain letters. Both halves must be decoded
    // together even if a block ends near them.
    const QByteArray pairAfterRun = utf16be(QStringLiteral("ABCDEFGHIJ")) +
                                    QByteArray("\xD8\x35\xDC\x9C", 4) +
                                    utf16be(QStringLiteral("KLMNOPQRS"));
    // The high surrogate at unit 11 is followed by a plain L. It becomes one replacement
    // character, and the L must not be swallowed as its second half.
    const QByteArray loneHighInRun = utf16be(QStringLiteral("ABCDEFGHIJK")) +
                                     QByteArray("\xD8\x35", 2) +
                                     utf16be(QStringLiteral("LMNOPQRSTUVW"));
    // EF BF BD is U+FFFD, the replacement character. U+0241 is there because its low byte is 0x41,
    // the letter A: a test of low bytes alone would take it for ASCII. Lengths are given where the
    // bytes contain zeros. One expected text is split before "A", which would otherwise be read as
    // part of the hex escape.
    const Case cases[] = {
        {"long runs with other characters among them",
         win(1, QStringLiteral("Glyphmoor Sans \u0141\u00F3d\u017A Caf\u00E9 Condensed Extra "
                               "Bold \u0241xyz")),
         "Glyphmoor Sans Łódź Café Condensed Extra Bold \xC9\x81xyz"},
        {"U+0000 inside long ASCII runs",
         {3, 1, 0x409, 1, nulInRuns},
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"},
        {"surrogate pair after a long run",
         {3, 1, 0x409, 1, pairAfterRun},
         "ABCDEFGHIJ\xF0\x9D\x92\x9CKLMNOPQRS"},
        {"unpaired high surrogate inside a long run",
         {3, 1, 0x409, 1, loneHighInRun},
         "ABCDEFGHIJK\xEF\xBF\xBDLMNOPQRSTUVW"},
        {"Latin-1 characters", win(1, QStringLiteral("Café Ärger")), "Café Ärger"},
        {"character above U+00FF", win(1, QStringLiteral("\u0141\u00F3d\u017A")), "Łódź"},
        {"surrogate pair", {3, 1, 0x409, 1, surrogatePair}, "A\xF0\x9D\x92\x9C"},
        {"unpaired high surrogate",
         {3, 1, 0x409, 1, QByteArray("\xD8\x35\x00\x41", 4)},
         "\xEF\xBF\xBD"
         "A"},
        {"unpaired low surrogate", {3, 1, 0x409, 1, QByteArray("\xDC\x01", 2)}, "\xEF\xBF\xBD"},
        {"odd length drops the last byte", {3, 1, 0x409, 1, QByteArray("\x00X\x00", 3)}, "X"},
        {"U+0000 left out", {3, 1, 0x409, 1, QByteArray("\x00X\x00\x00\x00Y", 6)}, "XY"},
        {"symbol record is UTF-16BE too", win(1, QStringLiteral("Sym€"), 0x409, 0), "Sym€"},
        {"Mac Roman", mac(1, QByteArray("Caf\x8E \xDB \xA9 \xD2x\xD3", 12)), "Café € © “x”"},
        {"Mac Roman NUL left out", mac(1, QByteArray("A\0B", 3)), "AB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The decoded text is read from the family name, so every record above uses name ID 1.
        EXPECT_EQ(load(writeFile(QStringLiteral("dec.ttf"), fontWithNames({c.rec}))).FFamily,
                  c.expected);
    }
}

TEST(ZVFontInfoRecords, StringsBeyondTheEndAreCutNotFatal) {
    QByteArray font = fontWithNames(
        {win(4, QStringLiteral("Vollständig")), win(1, QStringLiteral("Abgeschnitten"))});
    // Cut the last string in the middle of its 7th character.
    const int at = font.indexOf(utf16be(QStringLiteral("Abgeschnitten")));
    ASSERT_GT(at, 0);
    // Six characters are 12 bytes, so 13 leaves half of the seventh. The reader keeps the whole
    // units, "Abgesc", and drops the odd byte.
    const QByteArray cut = font.left(at + 13);
    const TZVFontInfo fi = load(writeFile(QStringLiteral("cut.ttf"), cut));
    EXPECT_EQ(fi.FFontName, "Vollständig");
    EXPECT_EQ(fi.FFamily, "Abgesc");

    // A string whose offset lies beyond the end reads as empty.
    QByteArray far = fontWithNames({win(4, QStringLiteral("Name")), win(1, QStringLiteral("X"))});
    // The eight bytes are the start of the family's record: platform 3, encoding 1, language
    // 0x0409, name ID 1. Its string offset follows at + 10, behind the two length bytes.
    const int recOffset = far.indexOf(QByteArray("\x00\x03\x00\x01\x04\x09\x00\x01", 8));
    ASSERT_GT(recOffset, 0);
    // The string offset becomes 0xFFF0, or 65520, far behind the end of this small file. The full
    // name has its own offset and must still be read.
    far[recOffset + 10] = char(0xFF);
    far[recOffset + 11] = char(0xF0);
    const TZVFontInfo fi2 = load(writeFile(QStringLiteral("far.ttf"), far));
    EXPECT_EQ(fi2.FFontName, "Name");
    EXPECT_EQ(fi2.FFamily, "");
}

// ---- style ------------------------------------------------------------------------------

TEST(ZVFontInfoStyle, FromSubFamily) {
    struct Case {
        const char* sub;
        TFontStyles style;
    };
    // The words are found anywhere in the subfamily, but case counts: "ExtraBold" is bold, while
    // "Demibold" and "bold italic" give nothing. "StrikeOut" needs its capital O. "Oblique" counts
    // as italic.
    const Case cases[] = {
        {"Regular", 0},
        {"Bold", fsBold},
        {"Italic", fsItalic},
        {"Oblique", fsItalic},
        {"Bold Oblique", fsBold | fsItalic},
        {"BoldItalic", fsBold | fsItalic},
        {"Demibold", 0},
        {"ExtraBold", fsBold},
        {"bold italic", 0},
        {"Underline", fsUnderline},
        {"Bold StrikeOut", fsBold | fsStrikeOut},
        {"Strikeout", 0},
    };
    for (const Case& c : cases) {
        const TZVFontInfo fi = load(writeFile(QStringLiteral("sub.ttf"),
                                              fontWithNames({win(2, QString::fromLatin1(c.sub))})));
        EXPECT_EQ(fi.FFontStyle, c.style) << c.sub;
        EXPECT_EQ(fi.FNiceName, QStringLiteral("sub")) << "sfnt display name has no style words";
    }
}

TEST(ZVFontInfoStyle, GermanWords) {
    struct Case {
        TFontStyles style;
        const char* words;
        const char* text;
    };
    // The words come in a fixed order, whatever order the flags are combined in. With no flag set,
    // FontStyleWords gives an empty text and FontStyleText gives "Normal".
    const Case cases[] = {
        {0, "", "Normal"},
        {fsBold, "Fett", "Fett"},
        {fsItalic | fsBold, "Fett, Kursiv", "Fett, Kursiv"},
        {fsStrikeOut | fsUnderline, "Unterstrichen, Durchgestrichen",
         "Unterstrichen, Durchgestrichen"},
        {fsBold | fsItalic | fsUnderline | fsStrikeOut,
         "Fett, Kursiv, Unterstrichen, Durchgestrichen",
         "Fett, Kursiv, Unterstrichen, Durchgestrichen"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FontStyleWords(c.style), QString::fromUtf8(c.words));
        EXPECT_EQ(FontStyleText(c.style), QString::fromUtf8(c.text));
    }
    EXPECT_EQ(FontTypeText(ftTrueType), QStringLiteral("TrueType"));
    EXPECT_EQ(FontTypeText(ftOpenType), QStringLiteral("OpenType"));
    EXPECT_EQ(FontTypeText(ftType1), QStringLiteral("Type 1"));
}

// ---- table directory and collections ----------------------------------------------------

TEST(ZVFontInfoDirectory, OnlyCountedRecordsAreSearched) {
    // Three tables, the third is "name"; a table count of 2 hides it.
    const std::vector<Table> tables = {{"head", QByteArray(54, '\0')},
                                       {"maxp", QByteArray(6, '\0')},
                                       {"name", nameTable({win(4, QStringLiteral("Versteckt"))})}};
    // The control: with the true count the same tables load, so the errors below come from the
    // count alone.
    EXPECT_EQ(load(writeFile(QStringLiteral("dir3.ttf"), sfnt(tables))).FFontName, "Versteckt");
    TZVFontInfo fi;
    EXPECT_THROW(fi.LoadFromFile(writeFile(QStringLiteral("dir2.ttf"), sfnt(tables, 0, 2))),
                 EFontReadError);
    EXPECT_THROW(fi.LoadFromFile(writeFile(QStringLiteral("dir0.ttf"), sfnt(tables, 0, 0))),
                 EFontReadError);
}

TEST(ZVFontInfoDirectory, TruncatedStructuresRaise) {
    const QByteArray font =
        fontWithNames({win(4, QStringLiteral("Ganz")), win(1, QStringLiteral("Ganz"))});
    // Start of the second directory record, the one for "name". Ten bytes further on, the file
    // ends inside its offset field.
    const int nameDir = 12 + 16;
    // The pattern is format 0 followed by a count of two records. The search starts behind the
    // directory because the same four bytes also occur at offset 2, where the zeros of the version
    // meet the table count of 2.
    const int nameTableAt = font.indexOf(QByteArray("\x00\x00\x00\x02", 4), 12 + 32);
    struct Case {
        const char* what;
        int length;
    };
    // The name table starts at 100, so the cuts are at 0, 6, 12, 38, 104 and 123 bytes. Each one
    // breaks a structure the reader needs. A cut within the strings is treated differently and
    // only shortens the name.
    const Case cases[] = {
        {"empty file", 0},
        {"half offset table", 6},
        {"offset table only", 12},
        {"directory cut", nameDir + 10},
        {"name header cut", nameTableAt + 4},
        {"name records cut", nameTableAt + 6 + 12 + 5},
    };
    ASSERT_GT(nameTableAt, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TZVFontInfo fi;
        EXPECT_THROW(fi.LoadFromFile(writeFile(QStringLiteral("trunc.ttf"), font.left(c.length))),
                     EFontReadError);
    }
}

QByteArray collection(const std::vector<QByteArray>& members, quint32 version = 0x00010000) {
    // Header, then the members one after another; member directories are offset-shifted.
    QByteArray head;
    head += "ttcf";
    put32(head, version);
    put32(head, quint32(members.size()));
    // Version 2 headers are 12 bytes longer: four members need 28 bytes in version 1 and 40 in
    // version 2. Callers work out the same sum to shift their members, so the two must agree.
    const quint32 headerSize = quint32(12 + 4 * members.size() + (version >= 0x00020000 ? 12 : 0));
    quint32 at = headerSize;
    QByteArray body;
    for (const QByteArray& m : members) {
        // Members follow without gaps, so the running sum of their sizes gives each start. The
        // offset counts from the beginning of the file.
        put32(head, at);
        body += m;
        at += quint32(m.size());
    }
    // Three empty fields that close a version 2 header. They come after the member offsets and
    // make up the extra 12 bytes counted above.
    if (version >= 0x00020000) {
        put32(head, 0);
        put32(head, 0);
        put32(head, 0);
    }
    return head + body;
}

TEST(ZVFontInfoDirectory, CollectionsUseTheFirstMember) {
    for (int count : {1, 2, 3, 4}) {
        for (quint32 version : {0x00010000u, 0x00020000u}) {
            SCOPED_TRACE(count);
            SCOPED_TRACE(version);
            // Must match the header that collection() writes. Otherwise every table offset would
            // be off by the difference.
            const quint32 headerSize = 12 + 4 * count + (version >= 0x00020000 ? 12 : 0);
            std::vector<QByteArray> members;
            quint32 at = headerSize;
            for (int i = 0; i < count; ++i) {
                const std::vector<Table> tables = {
                    {"name", nameTable({win(4, QStringLiteral("Mitglied %1").arg(i))})}};
                // Table offsets in a collection count from the start of the file, so each member
                // is built for its final place. One member in version 1 starts at 16 and has its
                // name table at 16 + 12 + 16 = 44.
                members.push_back(sfnt(tables, at));
                at += quint32(members.back().size());
            }
            const TZVFontInfo ttc =
                load(writeFile(QStringLiteral("coll.ttc"), collection(members, version)));
            EXPECT_EQ(ttc.FFontName, "Mitglied 0");
            EXPECT_EQ(ttc.FFontType, ftTrueType);
            // The same bytes under the other extension: the kind comes from the file name, not
            // from the members.
            const TZVFontInfo otc =
                load(writeFile(QStringLiteral("coll.otc"), collection(members, version)));
            EXPECT_EQ(otc.FFontName, "Mitglied 0");
            EXPECT_EQ(otc.FFontType, ftOpenType);
        }
    }
}

TEST(ZVFontInfoDirectory, BrokenCollectionHeadersRaise) {
    TZVFontInfo fi;
    QByteArray empty = "ttcf";
    put32(empty, 0x00010000);
    put32(empty, 0);
    // One spare offset makes the header long enough for a member, so the error must come from the
    // count of 0 and not from a short file.
    put32(empty, 0);
    EXPECT_THROW(fi.LoadFromFile(writeFile(QStringLiteral("empty.ttc"), empty)), EFontReadError);
    QByteArray farAway = "ttcf";
    put32(farAway, 0x00010000);
    put32(farAway, 1);
    // The header is complete, but its only member would start far behind the end of the 16-byte
    // file.
    put32(farAway, 0x7FFFFFF0);
    EXPECT_THROW(fi.LoadFromFile(writeFile(QStringLiteral("far.ttc"), farAway)), EFontReadError);
    // Ends after two of the four version bytes.
    EXPECT_THROW(fi.LoadFromFile(writeFile(QStringLiteral("short.ttc"), QByteArray("ttcf\0\1", 6))),
                 EFontReadError);
}

TEST(ZVFontInfoDirectory, HugeOffsetsDoNotWrap) {
    // Offsets near 4 GiB must not wrap around to the start of the file.
    QByteArray font = fontWithNames({win(4, QStringLiteral("X"))});
    // Bytes 36 to 39 are the offset field of the "name" record and now read 0xFFFFFFFC. In 32-bit
    // arithmetic, adding 6 for the table header would give 2, which looks like a valid place in
    // the file.
    font[12 + 16 + 8] = char(0xFF);
    font[12 + 16 + 9] = char(0xFF);
    font[12 + 16 + 10] = char(0xFF);
    font[12 + 16 + 11] = char(0xFC);
    TZVFontInfo fi;
    EXPECT_THROW(fi.LoadFromFile(writeFile(QStringLiteral("wrap.ttf"), font)), EFontReadError);
}

TEST(ZVFontInfoDirectory, NameTableAboveTwoGiB) {
    // Offsets are unsigned 32-bit values: a name table at 3.75 GiB of a sparse file is found.
    const quint32 at = 0xF0000000u;
    QByteArray head;
    put32(head, 0x00010000);
    put16(head, 1);
    put16(head, 0);
    put16(head, 0);
    put16(head, 0);
    const QByteArray table = nameTable({win(4, QStringLiteral("Weit hinten"))});
    head += "name";
    put32(head, 0);
    put32(head, at);
    put32(head, quint32(table.size()));
    const QString path = writeFile(QStringLiteral("sparse.ttf"), head);
    QFile f(path);
    // Opened without truncating, so the directory just written stays. Writing after a seek past
    // the end leaves a hole that takes no space on file systems with sparse files.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    if (!f.seek(at) || f.write(table) != table.size())
        GTEST_SKIP() << "file system without large sparse files";
    // QFile buffers its writes, so the table is sure to be on disk only after closing. It must be
    // there before the reader opens the file.
    f.close();
    const TZVFontInfo fi = load(path);
    EXPECT_EQ(fi.FFontName, "Weit hinten");
    EXPECT_EQ(fi.FFileSize, qint64(at) + table.size());
    // Removed at once because its nominal size is almost 4 GiB, which a copy of the folder might
    // really take up.
    QFile::remove(path);
}

// ---- object life ------------------------------------------------------------------------

TEST(ZVFontInfoObject, NewObjectIsEmpty) {
    const TZVFontInfo fi;
    EXPECT_EQ(fi.FFileSize, 0);
    EXPECT_TRUE(fi.FFontName.empty());
    EXPECT_TRUE(fi.FNiceName.isEmpty());
    EXPECT_EQ(fi.FFontStyle, 0);
    // TrueType is the starting value, so on an unread object the type says nothing about a file.
    EXPECT_EQ(fi.FFontType, ftTrueType);
    EXPECT_FALSE(fi.FSystemFont);
    EXPECT_FALSE(fi.SystemFontDone);
}

TEST(ZVFontInfoObject, ReloadForgetsThePreviousFile) {
    TZVFontInfo fi;
    ASSERT_EQ(fi.LoadFromFile(fixture("GlyphmoorSans-Regular.ttf")), 0);
    ASSERT_FALSE(fi.FDesigner.empty());
    // Asked only to fill the cached answer, which the reload must then throw away. Otherwise the
    // new font would get the answer for the old name.
    EXPECT_FALSE(fi.SystemFont());
    ASSERT_EQ(fi.LoadFromFile(fixture("GlyphmoorGerman.ttf")), 0);
    EXPECT_EQ(fi.FFontName, "GlyphmoorGerman");
    EXPECT_TRUE(fi.FDesigner.empty());
    EXPECT_TRUE(fi.FSampleText.empty());
    EXPECT_FALSE(fi.SystemFontDone);
}

// Every field the reader fills, facts and coverage included, as one text.
std::string describe(const TZVFontInfo& fi) {
    // The separators keep neighbouring values apart, so that text moving from one field to the
    // next changes the result.
    std::string d = std::to_string(fi.FFileSize) + '|' + fi.FFileName.toStdString() + '|' +
                    fi.FNiceName.toStdString() + '|' + std::to_string(fi.FFontStyle) + '|' +
                    std::to_string(fi.FFaceIndex) + '/' + std::to_string(fi.FFaceCount);
    for (const TSharedText* s :
         {&fi.FFontName, &fi.FIdentifier, &fi.FFamily, &fi.FSubFamily, &fi.FPSname, &fi.FVersion,
          &fi.FTrademark, &fi.FCopyright, &fi.FPreferredSubfamily, &fi.FDesigner,
          &fi.FPreferredFamily, &fi.FDescription, &fi.FManufacturerName, &fi.FSampleText,
          &fi.FURLDesigner, &fi.FLicenseDescription, &fi.FLicenseInfoURL, &fi.FURLVendor})
        d += '|' + s->str();
    const TFontFacts& f = fi.FFacts;
    // The casts bring the small fields to one type, which a braced list in a loop needs, and make
    // them print as numbers.
    for (const unsigned v : {unsigned(f.hasOs2), unsigned(f.weightClass), unsigned(f.widthClass),
                             unsigned(f.fsSelection), unsigned(f.fsType), unsigned(f.fixedPitch),
                             unsigned(f.variable), unsigned(f.colourTables), f.glyphCount})
        d += '|' + std::to_string(v);
    // A font may have no coverage at all. Nothing is added then, and the text differs from that of
    // a font with ranges.
    if (f.coverage)
        for (const TCodeRange& r : *f.coverage)
            d += ' ' + std::to_string(r.first) + '-' + std::to_string(r.last);
    return d;
}

// Every face of the file, each described, with the result code.
std::string describeFaces(const QString& path) {
    // Takes in everything ReadFaces reports: code, error text, damaged faces and each face read. A
    // difference in any of them shows when two runs are compared.
    std::vector<TZVFontInfo> faces;
    QStringList damaged;
    const TFontReadResult r = TZVFontInfo::ReadFaces(path, faces, &damaged);
    std::string d = std::to_string(r.code()) + ' ' + r.error.toStdString() + '\n' +
                    damaged.join(QLatin1Char('\n')).toStdString();
    for (const TZVFontInfo& fi : faces)
        d += '\n' + describe(fi);
    return d;
}

TEST(ZVFontInfoObject, ReusedBuffersCarryNothingOverToTheNextFile) {
    // A thread's reader keeps its buffers from file to file. A small, cut or broken file read
    // right after a large one must give what it gives on a thread that has read nothing.
    const QString large = writeFile(
        QStringLiteral("large.ttf"),
        fontWithNames({win(4, QString(3000, QLatin1Char('L'))), win(1, QStringLiteral("Groß")),
                       win(0, QString(9000, QLatin1Char('C'))),
                       win(13, QString(20000, QLatin1Char('D')))}));
    QByteArray cutFont = fontWithNames(
        {win(4, QStringLiteral("Vollständig")), win(1, QStringLiteral("Abgeschnitten"))});
    // Takes away two bytes of padding and seven of the last string. The 19 bytes left hold nine
    // whole characters, so stale buffer contents would show up as a longer name.
    cutFont.chop(9);
    QByteArray longerTable = fontWithNames({win(4, QStringLiteral("Kurz"))});
    // The top byte of the length field in the "name" directory record, which now claims close to 2
    // GiB. Only what the file really holds may be used, not leftovers of the large font.
    longerTable[12 + 16 + 12] = char(0x7F); // the name table's length reaches past the end
    const QString files[] = {
        writeFile(QStringLiteral("cut-after-large.ttf"), cutFont),
        writeFile(QStringLiteral("longer-table.ttf"), longerTable),
        writeFile(QStringLiteral("empty-names.ttf"), fontWithNames({})),
        fixture("GlyphmoorSans-Regular.ttf"),
        fixture("GlyphmoorSerif-Regular.otf"),
        fixture("GlyphmoorDuo.ttc"),
        fixture("tables/GlyphmoorVar.ttf"),
        fixture("tables/GlyphmoorQuad.ttc"),
        fixture("tables/GlyphmoorColour.ttf"),
        fixture("tables/HostileCmapAll.ttf"),
    };
    for (const QString& path : files)
        if (!QFileInfo::exists(path))
            GTEST_SKIP() << "fixture fonts not built";
    std::vector<std::string> alone;
    for (const QString& path : files) {
        std::string d;
        // A new thread for each file starts with unused buffers, so this is the result to compare
        // with. Joining at once keeps the captured references valid and the reads one after
        // another.
        std::thread([&] { d = describeFaces(path); }).join();
        alone.push_back(std::move(d));
    }
    // All reads from here on share one thread and therefore its buffers.
    std::thread([&] {
        for (size_t i = 0; i < std::size(files); ++i) {
            SCOPED_TRACE(files[i].toStdString());
            // The result is not needed. The call fills the buffers with long strings before each
            // smaller file is read.
            describeFaces(large);
            EXPECT_EQ(describeFaces(files[i]), alone[i]);
        }
        // And the other way round: each after the one before it, largest last.
        for (size_t i = std::size(files); i-- > 0;) {
            SCOPED_TRACE(files[i].toStdString());
            EXPECT_EQ(describeFaces(files[i]), alone[i]);
        }
    }).join();
}

TEST(ZVFontInfoObject, FileNameFallbackKeepsInnerDots) {
    // Only the last extension is cut off, so the dot after "Meine" stays. The font has no name
    // records, which forces the fallback.
    const QString path = writeFile(QStringLiteral("Meine.Schrift v2.ttf"), fontWithNames({}));
    const TZVFontInfo fi = load(path);
    EXPECT_EQ(fi.FFontName, "Meine.Schrift v2");
    EXPECT_EQ(fi.FNiceName, QStringLiteral("Meine.Schrift v2"));
}

TEST(ZVFontInfoObject, SystemFontTest) {
    struct Case {
        const char* name;
        bool system;
    };
    // The whole name must match and case is ignored: "WEBDINGS" is found, but "Arial Bold" and
    // even "Arial" with a trailing space are not.
    const Case cases[] = {{"Arial", true},           {"arial", true},
                          {"Times New Roman", true}, {"WEBDINGS", true},
                          {"MS Sans Serif", true},   {"Arial Bold", false},
                          {"Arial ", false},         {"", false},
                          {"Glyphmoor Sans", false}};
    for (const Case& c : cases) {
        TZVFontInfo fi;
        fi.FFontName = c.name;
        EXPECT_EQ(fi.SystemFont(), c.system) << c.name;
        EXPECT_TRUE(fi.SystemFontDone);
        fi.FFontName = "Arial";
        // The name is now a system font in every case, yet the first answer stays. Whoever changes
        // FFontName by hand gets the old result until SystemFontDone is reset, as a reload does.
        EXPECT_EQ(fi.SystemFont(), c.system) << "answer is cached";
    }
}

} // namespace

namespace {

// Read, the reader's entry for the other areas: every result of LoadFromFile, and a damaged
// file, as a status with the system's error code apart and a German text; nothing thrown.
TEST(ZVFontInfoRead, EveryResultAsStatusAndGermanText) {
    using S = TFontReadResult::Status;
    const QString dir = gmtest::makeTempDir(QStringLiteral("read-result"));
    QDir().mkpath(dir + QStringLiteral("/ordner.ttf"));
    // Left empty on purpose: the extension alone is enough for the bitmap status.
    QFile fon(dir + QStringLiteral("/alt.fon"));
    ASSERT_TRUE(fon.open(QIODevice::WriteOnly));
    fon.close();
    const QByteArray ttf = [] {
        QFile f(gmtest::fixturesDir() + QStringLiteral("/GlyphmoorSans-Regular.ttf"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    if (ttf.isEmpty())
        GTEST_SKIP() << "fixture fonts not built";
    QFile cut(dir + QStringLiteral("/kurz.ttf"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // Forty bytes hold the offset table and the first directory record but end inside the second,
    // which runs from 28 to 44.
    cut.write(ttf.left(40));
    cut.close();
    struct Case {
        QString file;
        S status;
        int code;
        const char* errorStart; // empty: no text
    } cases[] = {
        {gmtest::fixturesDir() + QStringLiteral("/GlyphmoorSans-Regular.ttf"), S::Ok, 0, ""},
        {dir + QStringLiteral("/x.woff"), S::Unsupported, 16, "Die Dateiendung"},
        {dir + QStringLiteral("/alt.fon"), S::BitmapFont, 17, "Bitmap-Schriften"},
        {dir + QStringLiteral("/x.pfa"), S::OtherPF, 18, "Von Type-1-Schriften"},
        {dir + QStringLiteral("/fehlt.ttf"), S::FileNotFound, 19, "Die Datei wurde nicht"},
        {dir + QStringLiteral("/ordner.ttf"), S::Damaged, -1, "Die Schriftdatei"},
        {dir + QStringLiteral("/kurz.ttf"), S::Damaged, -1, "Die Schriftdatei"},
    };
    for (const Case& c : cases) {
        TZVFontInfo fi;
        // Declared outside the macro so that the result can still be checked after the call.
        TFontReadResult r;
        EXPECT_NO_THROW(r = fi.Read(c.file)) << c.file.toStdString();
        EXPECT_EQ(r.status, c.status) << c.file.toStdString();
        EXPECT_EQ(r.code(), c.code) << c.file.toStdString();
        EXPECT_EQ(r.ok(), c.status == S::Ok);
        if (*c.errorStart)
            EXPECT_TRUE(r.error.startsWith(QString::fromUtf8(c.errorStart)))
                << c.file.toStdString() << ": " << r.error.toStdString();
        else
            EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        // The detail text is there exactly when the file is damaged. The other failures explain
        // themselves in the error text alone.
        EXPECT_EQ(r.detail.isEmpty(), c.status != S::Damaged) << c.file.toStdString();
        // None of these cases fails at opening, so the system's code stays 0, even for a missing
        // file.
        EXPECT_EQ(r.systemError, 0);
    }
    if (::geteuid() != 0) {
        const QString locked = dir + QStringLiteral("/gesperrt.ttf");
        QFile f(locked);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ttf);
        f.close();
        // Only the right to write is left, so the file exists with valid contents but cannot be
        // opened for reading.
        QFile::setPermissions(locked, QFileDevice::WriteOwner);
        TZVFontInfo fi;
        const TFontReadResult r = fi.Read(locked);
        EXPECT_EQ(r.status, S::NotOpened);
        EXPECT_EQ(r.systemError, EACCES);
        // For a failed open, code() passes on the system's error number, the same value that
        // LoadFromFile returns.
        EXPECT_EQ(r.code(), EACCES);
        EXPECT_TRUE(r.error.contains(QStringLiteral("Zugriff verweigert")));
    }
}

} // namespace
