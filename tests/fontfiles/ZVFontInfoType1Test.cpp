// Reader of Type 1 fonts: PFM header and face name, PFB clear-text header, the pair rules and
// the style from either file.
#include "fontfiles/ZVFontInfo.h"

#include "common/TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace {

// Builds Type 1 font files byte by byte in temporary directories, loads them through
// TZVFontInfo::LoadFromFile and compares the public fields it fills. Clear text passes from
// header() to pfb(), and field values pass through pfm(). Both results go to disk by way of
// write(), because the reader takes a path and looks for the partner file beside it. Two files
// belong together when they share a directory and a base name, so a test that wants a lone PFB or
// PFM must keep other files of that base name away. One test reads ready-made fixture files
// instead.
QByteArray le32(quint32 v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

// PFB file: ASCII segment, binary segment, end marker.
QByteArray pfb(const QByteArray& clearText, int declaredLength = -1) {
    // The binary part carries text that looks like an entry. No test expects "Falsch" in a field,
    // so reading on past the clear text would have something wrong to pick up.
    const QByteArray binary("\x12\x34\x56\x78 binary eexec part /FullName (Falsch)", 42);
    QByteArray out("\x80\x01", 2);
    // Only the length field follows declaredLength; the text itself is still written in full. A
    // negative value means the real size, while 0 counts as a declared length of zero.
    out += le32(quint32(declaredLength >= 0 ? declaredLength : clearText.size()));
    out += clearText;
    out += QByteArray("\x80\x02", 2) + le32(quint32(binary.size())) + binary;
    // The end marker is just these two bytes, with no length after them.
    out += QByteArray("\x80\x03", 2);
    return out;
}

// Defaults describe a plain regular font, so a test sets just the fields it is about. The size is
// the length of the whole file, and a small one cuts off names or even the header.
struct PfmFields {
    QByteArray face = "Probe";
    quint16 weight = 400;
    char italic = 0, underline = 0, strikeOut = 0;
    QByteArray device = "PostScript";
    int size = 400;
};

// PFM file in the Windows layout: header, extension and metrics up to 199, then the device and
// face names.
QByteArray pfm(const PfmFields& s) {
    // The buffer has at least 147 bytes even for a smaller requested size, so the fixed offsets
    // written below, the last being 108, stay inside it. The cut to the real size comes at the
    // end.
    QByteArray b(std::max(s.size, 147), '\0');
    b[0] = 0;
    b[1] = 1;
    b[80] = s.italic;
    b[81] = s.underline;
    b[82] = s.strikeOut;
    // The weight is stored low byte first: 700 is 0x02BC, so offset 83 gets 0xBC and offset 84
    // gets 0x02.
    b[83] = char(s.weight & 0xFF);
    b[84] = char(s.weight >> 8);
    b.replace(101, 4, le32(199));
    // The face name starts behind the device name and its terminating zero. With "PostScript" that
    // is 199 + 10 + 1 = 210.
    b.replace(105, 4, le32(quint32(199 + s.device.size() + 1)));
    const QByteArray names = s.device + '\0' + s.face + '\0';
    // Bytes that would fall past the end are dropped, so a short file holds a truncated name while
    // its offsets still point to where the name would be.
    for (int i = 0; i < names.size() && 199 + i < b.size(); ++i)
        b[199 + i] = names[i];
    return b.left(s.size);
}

// The three parts land in different places: before follows the "%!" line, fontInfo fills the
// FontInfo dictionary, and after stands between that dictionary and "eexec". Parts that are not
// empty must end in a line break, or the next fixed line would be glued to their last entry.
QByteArray header(const QByteArray& fontInfo, const QByteArray& before = QByteArray(),
                  const QByteArray& after = "/FontName /Probe-Regular def\n") {
    return "%!PS-AdobeFont-1.0: Probe-Regular 001.000\n" + before +
           "12 dict begin\n/FontInfo 10 dict dup begin\n" + fontInfo + "end readonly def\n" +
           after + "currentfile eexec\n";
}

// FullName, FamilyName and Weight have different values, so a test can tell which entry a field
// was filled from. The notice contains a bracket pair of its own, which must not end the string
// early.
const QByteArray kInfo = "/version (001.000) readonly def\n"
                         "/Notice (Copyright (c) 1990 Probe) readonly def\n"
                         "/FullName (Probe Regular) readonly def\n"
                         "/FamilyName (Probe) readonly def\n"
                         "/Weight (Regular) readonly def\n"
                         "/ItalicAngle 0 def\n";

QString dirFor(const char* name) {
    return gmtest::makeTempDir(QString::fromLatin1(name));
}

// A failed ASSERT_TRUE leaves this function only, so the calling test runs on and then fails at
// loading. Truncating lets a test replace a partner file between rows, and the QFile closes on
// return, so the data is on disk before it is read.
void write(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// The file is named probe.pfb whatever the directory, which is why tests without a usable FullName
// expect "probe" as the font name. No PFM is written, so the results come from the PFB alone.
TZVFontInfo loadPfb(const QByteArray& clearText, const char* name = "probe") {
    const QString path = dirFor(name) + QStringLiteral("/probe.pfb");
    write(path, pfb(clearText));
    TZVFontInfo fi;
    // EXPECT is needed here because the ASSERT macros return without a value and do not compile in
    // a function that returns one.
    EXPECT_EQ(fi.LoadFromFile(path), 0);
    return fi;
}

QString fixture(const char* name) {
    return gmtest::fixturesDir() + QLatin1Char('/') + name;
}

// ---- fixture pairs -------------------------------------------------------------------------

TEST(ZVFontInfoType1, FixturePairsReadTheSameFromEitherFile) {
    // The stem serves as file name, PostScript name and part of the identifier. With a PFM,
    // fontName is the bare face name and nice adds the style words; without one, both are the
    // FullName.
    struct Case {
        const char* stem;
        const char* partner;
        const char* fontName;
        const char* nice;
        TFontStyles style;
    };
    const Case cases[] = {
        {"GlyphmoorType1-Regular", ".pfm", "Glyphmoor Type1", "Glyphmoor Type1", 0},
        {"GlyphmoorType1-Bold", ".pfm", "Glyphmoor Type1", "Glyphmoor Type1 Fett", fsBold},
        {"GlyphmoorType1-Italic", ".pfm", "Glyphmoor Type1", "Glyphmoor Type1 Kursiv", fsItalic},
        {"GlyphmoorType1Ff-Regular", ".pfm", "Glyphmoor Type1 Ff", "Glyphmoor Type1 Ff", 0},
        {"GlyphmoorType1Afm-BoldItalic", nullptr, "Glyphmoor Type1 Afm Bold Italic",
         "Glyphmoor Type1 Afm Bold Italic", fsBold | fsItalic}, // no PFM: FullName alone
    };
    for (const Case& c : cases) {
        for (const char* ext : {".pfb", c.partner}) {
            // The fixture without a PFM has a null partner, so only its PFB is loaded.
            if (!ext)
                continue;
            const QString path = fixture(c.stem) + QLatin1String(ext);
            SCOPED_TRACE(path.toStdString());
            TZVFontInfo fi;
            ASSERT_EQ(fi.LoadFromFile(path), 0);
            EXPECT_EQ(fi.FFontType, ftType1);
            EXPECT_EQ(fi.FFontName, c.fontName);
            EXPECT_EQ(fi.FNiceName, QString::fromUtf8(c.nice));
            EXPECT_EQ(fi.FFontStyle, c.style);
            EXPECT_EQ(fi.FPSname, c.stem);
            EXPECT_EQ(fi.FVersion, "001.000");
            EXPECT_EQ(fi.FIdentifier, std::string("PS-AdobeFont-1.0: ") + c.stem + " 001.000");
            // The file name is that of the file given, even though the other values are the same
            // from both files of a pair.
            EXPECT_EQ(fi.FFileName, QString::fromLatin1(c.stem) + QLatin1String(ext));
        }
    }
}

// ---- PFB entries -----------------------------------------------------------------------------

TEST(ZVFontInfoType1, EntryValues) {
    struct Case {
        const char* line;
        const char* psName;
    };
    // The expectations fit a value that starts at index 10, the nine characters of "/FontName"
    // plus one separator. In "/FontNames/Y z" the "s" takes the separator's place and "/Y" starts
    // at 10, giving "Y". In "/FontName  Zwei" index 10 holds the second space, giving nothing.
    // Names need a space behind them, and bracketed strings need their matching closing bracket.
    const Case cases[] = {
        {"/FontName /Probe-Bold def", "Probe-Bold"},
        {"/FontName /Probe-Bold", ""},     // slash-name without a space after it
        {"/fontname /Klein def", "Klein"}, // key ignores case
        {"/FontName (Klammer (innen) Wert) readonly def", "Klammer (innen) Wert"},
        {"/FontName (ohne Ende", ""},
        {"/FontName ()", ""},
        {"/FontName Bare def", "Bare"},
        {"/FontName Bare", ""},  // no space follows
        {"/FontName  Zwei", ""}, // character at p is a space
        {"/FontName", ""},       // shorter than p
        {"/FontName ", ""},
        {"/FontNames/Y z", "Y"}, // prefix test only, as the key test is
    };
    for (const Case& c : cases) {
        // The row replaces the default FontName line, so no other entry can supply FPSname.
        const TZVFontInfo fi = loadPfb(header(kInfo, {}, QByteArray(c.line) + "\n"));
        EXPECT_EQ(fi.FPSname, c.psName) << c.line;
    }
}

TEST(ZVFontInfoType1, FontInfoEntries) {
    const TZVFontInfo fi = loadPfb(header(kInfo));
    EXPECT_EQ(fi.FVersion, "001.000");
    EXPECT_EQ(fi.FCopyright, "Copyright (c) 1990 Probe");
    EXPECT_EQ(fi.FFontName, "Probe Regular");
    EXPECT_EQ(fi.FFamily, "Probe");
    EXPECT_EQ(fi.FSubFamily, "Regular");
    EXPECT_EQ(fi.FPSname, "Probe-Regular");
    EXPECT_EQ(fi.FIdentifier, "PS-AdobeFont-1.0: Probe-Regular 001.000");
    EXPECT_EQ(fi.FNiceName, QStringLiteral("Probe Regular"));
    EXPECT_EQ(fi.FFontStyle, 0);
}

TEST(ZVFontInfoType1, StringEscapesAreDecoded) {
    // fontforge writes parentheses inside a value as octal escapes; users must see "(c)".
    struct Case {
        const char* notice;
        const char* expected;
    };
    // Octal 050 and 051 are the round brackets; 374 and 337 are the bytes 0xFC and 0xDF, which
    // become two UTF-8 bytes each. An escaped zero is dropped, and a backslash with nothing after
    // it is kept. The expected literal is split before "e" because a C++ hex escape would
    // otherwise take that letter as another digit.
    const Case cases[] = {
        {"/Notice (Copyright \\050c\\051 2024 Probe) def", "Copyright (c) 2024 Probe"},
        {"/Notice (A \\(B\\) C\\\\D) def", "A (B) C\\D"},
        {"/Notice (Gr\\374\\337e) def", "Gr\xC3\xBC\xC3\x9F"
                                        "e"}, // Latin-1 bytes, as UTF-8
        {"/Notice (Null\\000weg) def", "Nullweg"},
        {"/Notice (Ende\\) def", "Ende\\"},
    };
    for (const Case& c : cases) {
        const TZVFontInfo fi = loadPfb(header(QByteArray(c.notice) + "\n"));
        EXPECT_EQ(fi.FCopyright, c.expected) << c.notice;
    }
}

TEST(ZVFontInfoType1, EntriesCountOnlyInTheirPlace) {
    // FullName outside the FontInfo dictionary and FontName inside it are not entries.
    const TZVFontInfo fi = loadPfb(
        header("/FontName /Innen def\n", {}, "/FullName (Aussen) def\n/FontName /Draussen def\n"));
    // The FullName behind the dictionary is ignored, so the font name falls back to the file name
    // without its extension.
    EXPECT_EQ(fi.FFontName, "probe");
    EXPECT_EQ(fi.FPSname, "Draussen");
    // Leading white space is stripped, "end" ends the dictionary, and nothing after "eexec" counts.
    const TZVFontInfo fi2 =
        loadPfb("%!Kennung\n/FontInfo 2 dict begin\n   \t/FamilyName (Eingerueckt) def\nEND\n"
                "/FamilyName (Nach end) def\ncurrentfile EEXEC\n/FontName /Nach-eexec def\n");
    // Had "END" in capitals not closed the dictionary, the second FamilyName could have supplied
    // "Nach end".
    EXPECT_EQ(fi2.FFamily, "Eingerueckt");
    // The only FontName stands behind "EEXEC", which ends the header in capitals too.
    EXPECT_EQ(fi2.FPSname, "");
    EXPECT_EQ(fi2.FIdentifier, "Kennung");
}

// A line starting with "%%" is left out, the others are trimmed and joined by one space, and those
// with nothing but "%" add neither text nor a space.
TEST(ZVFontInfoType1, CommentLinesBecomeTheLicenseText) {
    const TZVFontInfo fi =
        loadPfb(header(kInfo, "%%CreationDate: 1990\n%   Erste Zeile  \n%\n%Zweite Zeile\n%   \n"));
    EXPECT_EQ(fi.FLicenseDescription, "Erste Zeile Zweite Zeile");
}

// Header comments that only restate the copyright notice (as URW's and FontForge's files have
// them, once or twice) are not a licence text of their own: "Lizenz" would repeat "Copyright".
TEST(ZVFontInfoType1, CommentsRepeatingTheCopyrightAreLeftOutOfTheLicense) {
    struct TCase {
        QByteArray comments, notice;
        std::string license;
    } cases[] = {
        {"% Copyright (URW)++,Copyright 2014 by (URW)++ Design & Development\n"
         "% (URW)++,Copyright 2014 by (URW)++ Design & Development\n",
         "(URW)++,Copyright 2014 by (URW)++ Design & Development", ""},
        {"%Copyright: Copyright (c) 2026 Probe\n% Generated by FontForge\n",
         "Copyright (c) 2026 Probe", "Generated by FontForge"},
        {"%Nur zum Testen\n%Nur zum Testen\n%Frei nutzbar\n", "Copyright (c) 1990 Probe",
         "Nur zum Testen Frei nutzbar"},
    };
    for (const TCase& c : cases) {
        // The notice is inserted without escaping, so brackets in a row's text must be balanced.
        const QByteArray info = "/Notice (" + c.notice + ") readonly def\n/FullName (Probe) def\n";
        const TZVFontInfo fi = loadPfb(header(info, c.comments));
        EXPECT_EQ(fi.FLicenseDescription, c.license) << c.comments.toStdString();
        EXPECT_EQ(fi.FCopyright, c.notice.toStdString());
    }
}

// One header mixes CR, CRLF and LF, so a reader that split lines at only one of them would run
// entries together.
TEST(ZVFontInfoType1, LineEndsAndMissingIdentifier) {
    const TZVFontInfo fi = loadPfb("%!CR Kennung\r/FontInfo 1 dict begin\r\n/FamilyName (CRLF) "
                                   "def\n/Weight (LF) def\rend\rcurrentfile eexec\r");
    EXPECT_EQ(fi.FIdentifier, "CR Kennung");
    EXPECT_EQ(fi.FFamily, "CRLF");
    EXPECT_EQ(fi.FSubFamily, "LF");
    // Without a "%!" line the whole header is used up looking for it.
    const TZVFontInfo none = loadPfb("/FontInfo 1 dict begin\n/FamilyName (X) def\nend\n", "none");
    EXPECT_EQ(none.FIdentifier, "");
    EXPECT_EQ(none.FFamily, "");
    EXPECT_EQ(none.FFontName, "probe");
}

// The bytes 0xF6, 0xDF and 0xA9 stand unescaped in the file and must come out as two UTF-8 bytes
// each.
TEST(ZVFontInfoType1, Latin1BytesBecomeUtf8) {
    const TZVFontInfo fi = loadPfb(header("/FullName (Gr\xF6\xDF"
                                          "e \xA9) def\n"));
    EXPECT_EQ(fi.FFontName, "Größe ©");
}

TEST(ZVFontInfoType1, HeaderReadStopsAtTheFirstSegment) {
    // The declared length of the clear-text segment ends before the FontInfo entries.
    const QByteArray text = header(kInfo);
    // This offset is used as the declared length, so the segment covers the "%!" line and "12 dict
    // begin" only. The entries still follow in the file, but outside the segment.
    const int cut = text.indexOf("/FontInfo");
    const QString path = dirFor("segment") + QStringLiteral("/probe.pfb");
    write(path, pfb(text, cut));
    TZVFontInfo fi;
    ASSERT_EQ(fi.LoadFromFile(path), 0);
    EXPECT_EQ(fi.FIdentifier, "PS-AdobeFont-1.0: Probe-Regular 001.000");
    EXPECT_EQ(fi.FFamily, "");
    EXPECT_EQ(fi.FFontName, "probe");
}

TEST(ZVFontInfoType1, HeaderWithoutLineBreaksIsNotReadWhole) {
    // 3 MiB without a line break and without a segment header; entries past 256 KiB are not seen.
    QByteArray text = "%!Kennung\n" + QByteArray(300 * 1024, 'x') + "\n/FontInfo 1 dict begin\n" +
                      "/FamilyName (Zu weit) def\n" + QByteArray(3 * 1024 * 1024, 'y');
    const QString path = dirFor("nobreaks") + QStringLiteral("/probe.pfb");
    // Written without pfb(), so the file begins with "%!" directly. The FontInfo line starts at 10
    // + 307200 + 1 = 307211, beyond the 262144 bytes of 256 KiB, while the identifier at the start
    // is still found.
    write(path, text);
    TZVFontInfo fi;
    ASSERT_EQ(fi.LoadFromFile(path), 0);
    EXPECT_EQ(fi.FIdentifier, "Kennung");
    EXPECT_EQ(fi.FFamily, "");
}

// ---- pairs and style -------------------------------------------------------------------------

TEST(ZVFontInfoType1, StyleWithoutPfmComesFromThePfb) {
    struct Case {
        const char* weight;
        const char* angle;
        TFontStyles style;
        const char* nice;
    };
    // Only the exact weight "Bold" sets bold, so "Demibold" does not. Italic comes from an angle
    // other than zero or from the weight "Oblique"; an angle that is not a number counts as zero.
    const Case cases[] = {
        // Without a PFM the display name is the FullName alone: it holds the style already
        // ("C059 Bold", never "C059 Bold Fett").
        {"Regular", "0", 0, "Probe Regular"},
        {"Bold", "0", fsBold, "Probe Regular"},
        {"Demibold", "0", 0, "Probe Regular"},
        {"Bold", "-12", fsBold | fsItalic, "Probe Regular"},
        {"Regular", "-9.5", fsItalic, "Probe Regular"},
        {"Regular", "0.0", 0, "Probe Regular"},
        {"Oblique", "0", fsItalic, "Probe Regular"},
        {"Medium", "schief", 0, "Probe Regular"},
    };
    for (const Case& c : cases) {
        const QByteArray info = "/FullName (Probe Regular) def\n/Weight (" + QByteArray(c.weight) +
                                ") readonly def\n/ItalicAngle " + c.angle + " def\n";
        const TZVFontInfo fi = loadPfb(header(info));
        EXPECT_EQ(fi.FFontStyle, c.style) << c.weight << " " << c.angle;
        EXPECT_EQ(fi.FNiceName, QString::fromUtf8(c.nice));
    }
}

TEST(ZVFontInfoType1, PfmDecidesTheStyleAndTheName) {
    struct Case {
        PfmFields fields;
        TFontStyles style;
    };
    auto fields = [](quint16 weight, char italic, char underline, char strikeOut) {
        PfmFields s;
        s.face = "Helvetica";
        s.weight = weight;
        s.italic = italic;
        s.underline = underline;
        s.strikeOut = strikeOut;
        return s;
    };
    // The PFM values are matched exactly: 700 is bold but 701 is not, and an italic byte of 1
    // counts but 2 does not.
    const Case cases[] = {
        {fields(400, 0, 0, 0), 0}, {fields(700, 0, 0, 0), fsBold},
        {fields(701, 0, 0, 0), 0}, {fields(700, 1, 0, 0), fsBold | fsItalic},
        {fields(400, 2, 0, 0), 0}, {fields(400, 0, 1, 1), fsUnderline | fsStrikeOut},
    };
    const QString dir = dirFor("pair");
    // The PFB says bold and italic; with a PFM beside it, the PFM decides.
    write(dir + QStringLiteral("/Helv.pfb"),
          pfb(header("/FullName (Helvetica Bold Oblique) def\n/Weight (Bold) def\n"
                     "/ItalicAngle -12 def\n/FamilyName (Helvetica) def\n")));
    for (const Case& c : cases) {
        // The PFM is overwritten for each row while the PFB stays, so a changed style can only
        // come from the PFM.
        write(dir + QStringLiteral("/Helv.pfm"), pfm(c.fields));
        // Both files of the pair are opened in turn, since the result must not depend on which one
        // the caller names.
        for (const char* given : {"/Helv.pfb", "/Helv.pfm"}) {
            TZVFontInfo fi;
            ASSERT_EQ(fi.LoadFromFile(dir + QLatin1String(given)), 0);
            EXPECT_EQ(fi.FFontStyle, c.style) << c.fields.weight << given;
            EXPECT_EQ(fi.FFontName, "Helvetica") << "FullName does not replace the PFM face name";
            EXPECT_EQ(fi.FFamily, "Helvetica");
            // The words come from FontStyleWords, so this test does not depend on their wording.
            // For an empty result the name must not end in a space.
            const QString words = FontStyleWords(c.style);
            EXPECT_EQ(fi.FNiceName,
                      words.isEmpty() ? QStringLiteral("Helvetica") : "Helvetica " + words);
        }
    }
}

TEST(ZVFontInfoType1, OnlyPfmOrOnlyPfb) {
    const QString dir = dirFor("single");
    PfmFields s;
    s.face = "Nur PFM";
    // Bold and italic are set on purpose: the empty style expected below is then due to the absent
    // PFB, not to a plain PFM.
    s.weight = 700;
    s.italic = 1;
    write(dir + QStringLiteral("/Allein.pfm"), pfm(s));
    TZVFontInfo fi;
    ASSERT_EQ(fi.LoadFromFile(dir + QStringLiteral("/Allein.pfm")), 0);
    EXPECT_EQ(fi.FFontName, "Nur PFM");
    EXPECT_EQ(fi.FFontStyle, 0) << "without the PFB the style stays empty";
    EXPECT_EQ(fi.FNiceName, QStringLiteral("Nur PFM"));
    // These fields are filled from the PFB header only, so a lone PFM leaves them empty.
    EXPECT_TRUE(fi.FFamily.empty() && fi.FPSname.empty() && fi.FIdentifier.empty());

    // A new base name is needed, because "Allein.pfm" in the same directory would otherwise become
    // the partner.
    write(dir + QStringLiteral("/Allein2.pfb"), pfb(header(kInfo)));
    TZVFontInfo fi2;
    ASSERT_EQ(fi2.LoadFromFile(dir + QStringLiteral("/Allein2.pfb")), 0);
    EXPECT_EQ(fi2.FFontName, "Probe Regular");
    EXPECT_EQ(fi2.FNiceName, QStringLiteral("Probe Regular"));
}

TEST(ZVFontInfoType1, PartnerFoundWhateverTheCaseOfItsExtension) {
    struct Case {
        const char* given;
        const char* partner;
    };
    // Rows use different base names, so files left by one row cannot serve as partner in the next.
    const Case cases[] = {{"A.PFB", "A.PFM"},
                          {"b.pfb", "b.PFM"},
                          {"C.PFB", "C.pfm"},
                          {"d.Pfb", "d.Pfm"},
                          {"E.pfm", "E.PFB"}};
    const QString dir = dirFor("case");
    PfmFields s;
    s.face = "Partner";
    s.weight = 700;
    for (const Case& c : cases) {
        const QString given = dir + QLatin1Char('/') + QLatin1String(c.given);
        const QString partner = dir + QLatin1Char('/') + QLatin1String(c.partner);
        // The extension of the given file decides which path receives PFB content and which PFM
        // content.
        const bool givenIsPfb =
            QString::fromLatin1(c.given).endsWith(QLatin1String("pfb"), Qt::CaseInsensitive);
        write(givenIsPfb ? given : partner, pfb(header(kInfo)));
        write(givenIsPfb ? partner : given, pfm(s));
        TZVFontInfo fi;
        ASSERT_EQ(fi.LoadFromFile(given), 0) << c.given;
        // The face name and bold come from the PFM, the family from the PFB. Checking them
        // together proves that both files were read, since the PFB alone would give "Probe
        // Regular" and no bold.
        EXPECT_EQ(fi.FFontName, "Partner") << c.given;
        EXPECT_EQ(fi.FFamily, "Probe") << c.given;
        EXPECT_EQ(fi.FFontStyle, fsBold) << c.given;
    }
}

TEST(ZVFontInfoType1, PfmFaceName) {
    struct Case {
        const char* what;
        PfmFields fields;
        std::string fontName;
    };
    auto face = [](const QByteArray& name, int size = 400,
                   const QByteArray& device = "PostScript") {
        PfmFields s;
        s.face = name;
        s.size = size;
        s.device = device;
        return s;
    };
    // The device name and its zero take 11 bytes from offset 199. A size of 199 + 11 + 5 leaves
    // five bytes of face name, "Abges"; a size of 160 ends before the names. In the 800-byte file
    // the 395 letters fit, but reading 400 bytes of names leaves 400 - 11 = 389. The first row has
    // bytes such as 0x80, the euro sign in Windows-1252 but not in Latin-1.
    const Case cases[] = {
        {"Windows-1252", face("Caf\xE9 \x80 \x93x\x94"), "Café € “x”"},
        {"names beyond the end count as zero", face("Abgeschnitten", 199 + 11 + 5), "Abges"},
        {"no names at all: the PFB FullName fills in", face("", 160), "Probe Regular"},
        {"face name runs to the end of the 400 bytes", face(QByteArray(395, 'L'), 800),
         std::string(400 - 11, 'L')},
    };
    const QString dir = dirFor("face");
    write(dir + QStringLiteral("/f.pfb"), pfb(header(kInfo)));
    for (const Case& c : cases) {
        write(dir + QStringLiteral("/f.pfm"), pfm(c.fields));
        TZVFontInfo fi;
        ASSERT_EQ(fi.LoadFromFile(dir + QStringLiteral("/f.pfm")), 0) << c.what;
        EXPECT_EQ(fi.FFontName, c.fontName) << c.what;
    }
}

TEST(ZVFontInfoType1, ShortPfmRaisesAndClosesCleanly) {
    const QString dir = dirFor("shortpfm");
    write(dir + QStringLiteral("/k.pfb"), pfb(header(kInfo)));
    // A PFM needs at least 147 bytes. The PFB is the file given and is complete, so the exception
    // comes from the partner.
    for (int size : {0, 100, 146}) {
        write(dir + QStringLiteral("/k.pfm"), QByteArray(size, '\x01'));
        TZVFontInfo fi;
        EXPECT_THROW(fi.LoadFromFile(dir + QStringLiteral("/k.pfb")), EFontReadError) << size;
    }
    // At exactly 147 bytes the PFM is accepted. It is filled with zeros and so holds no face name,
    // and the PFB FullName is used.
    write(dir + QStringLiteral("/k.pfm"), QByteArray(147, '\0'));
    TZVFontInfo fi;
    EXPECT_EQ(fi.LoadFromFile(dir + QStringLiteral("/k.pfb")), 0);
    EXPECT_EQ(fi.FFontName, "Probe Regular");
}

TEST(ZVFontInfoType1, PartnerThatCannotBeOpenedGivesItsErrorCode) {
    const QString dir = dirFor("looppfm");
    write(dir + QStringLiteral("/s.pfb"), pfb(header(kInfo)));
    // The relative target is resolved in the link's own directory, so the link points to itself
    // and opening it fails with ELOOP. encodeName turns the path into the bytes the system call
    // expects.
    ASSERT_EQ(::symlink("s.pfm", QFile::encodeName(dir + QStringLiteral("/s.pfm")).constData()), 0);
    TZVFontInfo fi;
    EXPECT_EQ(fi.LoadFromFile(dir + QStringLiteral("/s.pfb")), ELOOP);
    // Type and file name are already set when the partner fails, while the names from the fonts
    // stay empty.
    EXPECT_EQ(fi.FFontType, ftType1);
    EXPECT_EQ(fi.FFileName, QStringLiteral("s.pfb"));
    EXPECT_TRUE(fi.FFontName.empty() && fi.FFamily.empty());
}

TEST(ZVFontInfoType1, OtherPfExtensionsAreRejected) {
    const QString dir = dirFor("pfa");
    write(dir + QStringLiteral("/x.pfa"), header(kInfo));
    TZVFontInfo fi;
    EXPECT_EQ(fi.LoadFromFile(dir + QStringLiteral("/x.pfa")), TZVFontInfo::lfOtherPF);
    // This file is not created, yet the answer is "unsupported" and not "not found": the extension
    // is judged before the file is looked for.
    EXPECT_EQ(fi.LoadFromFile(dir + QStringLiteral("/x.afm")), TZVFontInfo::lfUnsupported);
    EXPECT_EQ(fi.LoadFromFile(dir + QStringLiteral("/fehlt.pfb")), TZVFontInfo::lfFileNotFound);
    EXPECT_EQ(fi.FFontType, ftType1);
}

} // namespace
