// Faces of collections, the facts the filters use (OS/2, post, maxp, fvar, colour tables,
// coverage) and the details read on demand (axes, named instances, STAT, feature tags), on the
// fixture fonts, on hostile tables and on Debian's fonts.
#include "fontfiles/ZVFontInfo.h"

#include "common/TestEnv.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

QString tables(const char* name) {
    return gmtest::fixturesDir() + QStringLiteral("/tables/") + QLatin1String(name);
}
QString fixture(const char* name) {
    return gmtest::fixturesDir() + QLatin1Char('/') + QLatin1String(name);
}

// A Debian font file, or empty (the test is skipped) when the package is not installed.
QString debianFont(const char* path) {
    const QString p = QString::fromLatin1(path);
    return QFileInfo::exists(p) ? p : QString();
}

// A damaged file makes LoadFromFile throw EFontReadError, which is not caught here; tests that
// expect this call it themselves. A result other than lfOk is recorded, and the test goes on with
// whatever was filled in.
TZVFontInfo load(const QString& path, int face = 0) {
    TZVFontInfo fi;
    EXPECT_EQ(fi.LoadFromFile(path, face), TZVFontInfo::lfOk) << path.toStdString();
    return fi;
}

// ReadFontDetails reports a failure by returning false and setting a text, which ends up in the
// test output. The details are returned in either case.
TFontDetails details(const QString& path, int face = 0) {
    TFontDetails d;
    QString error;
    EXPECT_TRUE(ReadFontDetails(path, face, &d, &error)) << error.toStdString();
    return d;
}

// Fonts store numbers with the highest byte first. The detour through quint8 is needed where char
// is signed: the byte 0xF0 would otherwise be widened to 0xFFFFFFF0 and spoil the bits above it.
// The four bytes must lie inside the array.
quint32 be32(const QByteArray& b, qsizetype at) {
    return (quint32(quint8(b[at])) << 24) | (quint32(quint8(b[at + 1])) << 16) |
           (quint32(quint8(b[at + 2])) << 8) | quint8(b[at + 3]);
}
// The counterpart of be32: the shifts run 24, 16, 8, 0, so 0x00020000 is stored as 00 02 00 00.
void setBe32(QByteArray& b, qsizetype at, quint32 v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
}

// The same collection with a version 2 header (DSIG fields after the offsets): every offset in
// the file moves by 12 bytes.
QByteArray asVersion2(const QByteArray& v1) {
    // The face count stands after the tag and the version, at byte 8, and the list of offsets
    // begins at byte 12. With four faces the header ends at 12 + 4 * 4 = 28.
    const quint32 count = be32(v1, 8);
    const qsizetype headEnd = 12 + qsizetype(count) * 4;
    QByteArray out = v1.left(headEnd);
    setBe32(out, 4, 0x00020000);
    // Three fields of four bytes for tag, length and offset of the signature; zeros mean that
    // there is none.
    out += QByteArray(12, '\0');
    out += v1.mid(headEnd);
    for (quint32 i = 0; i < count; ++i) {
        // The offset is read from the old file and moved by the 12 inserted bytes. Everything
        // below uses the new position, since it works on the new array.
        const quint32 dir = be32(v1, 12 + i * 4) + 12;
        setBe32(out, 12 + i * 4, dir);
        const int numTables = (quint8(out[dir + 4]) << 8) | quint8(out[dir + 5]);
        for (int t = 0; t < numTables; ++t) {
            // The table records follow the 12-byte directory header and take 16 bytes each, with
            // the table's offset at byte 8. Each record is moved once, which is right as long as
            // every face has a directory of its own; a shared one would be moved twice. The table
            // contents stay the same, so their checksums still hold.
            const qsizetype rec = dir + 12 + t * 16;
            setBe32(out, rec + 8, be32(out, rec + 8) + 12);
        }
    }
    return out;
}

} // namespace

// ---- collections --------------------------------------------------------------------------

TEST(FontCollections, EveryFaceIsReadWithItsOwnNames) {
    // Filled by a lambda so that it can be const. The check inside is an EXPECT because an ASSERT
    // returns without a value and would not compile in a function that returns one.
    const QByteArray v1 = [] {
        QFile f(tables("GlyphmoorQuad.ttc"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }();
    const QString v2Path =
        gmtest::makeTempDir(QStringLiteral("quad2")) + QStringLiteral("/Quad2.ttc");
    {
        // The block closes the file, and so writes it out completely, before it is read below.
        QFile f(v2Path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(asVersion2(v1));
    }
    const char* const expected[] = {"Glyphmoor Quad Regular", "Glyphmoor Quad Bold",
                                    "Glyphmoor Quad Italic", "Glyphmoor Quad Bold Italic"};
    const TFontStyles styles[] = {0, fsBold, fsItalic, fsBold | fsItalic};
    // Both header versions must give the same names, styles and facts; only the file name differs.
    for (const QString& path : {tables("GlyphmoorQuad.ttc"), v2Path}) {
        SCOPED_TRACE(path.toStdString());
        std::vector<TZVFontInfo> faces;
        ASSERT_EQ(TZVFontInfo::LoadFaces(path, faces), TZVFontInfo::lfOk);
        ASSERT_EQ(faces.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(faces[size_t(i)].FFaceIndex, i);
            EXPECT_EQ(faces[size_t(i)].FFaceCount, 4);
            EXPECT_EQ(faces[size_t(i)].FNiceName.toStdString(), expected[i]);
            EXPECT_EQ(faces[size_t(i)].FFontStyle, styles[i]);
            // The name is stored without its folder.
            EXPECT_EQ(faces[size_t(i)].FFileName, QFileInfo(path).fileName());
            // One face read alone gives the same.
            const TZVFontInfo one = load(path, i);
            EXPECT_EQ(one.FNiceName, faces[size_t(i)].FNiceName);
            EXPECT_EQ(one.FFacts, faces[size_t(i)].FFacts);
        }
        EXPECT_EQ(faces[1].FFacts.weightClass, 700);
        TZVFontInfo fi;
        // With four faces the valid indexes are 0 to 3. One past the end and a negative index both
        // throw instead of falling back to another face.
        EXPECT_THROW(fi.LoadFromFile(path, 4), EFontReadError);
        EXPECT_THROW(fi.LoadFromFile(path, -1), EFontReadError);
    }
    // A single font has one face; asking it for another is an error of the call.
    std::vector<TZVFontInfo> single;
    ASSERT_EQ(TZVFontInfo::LoadFaces(fixture("GlyphmoorSans-Bold.ttf"), single), 0);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].FFaceCount, 1);
    TZVFontInfo fi;
    EXPECT_THROW(fi.LoadFromFile(fixture("GlyphmoorSans-Bold.ttf"), 1), EFontReadError);
}

TEST(FontCollections, AHeaderClaimingAMillionFacesIsAnErrorOfTheFile) {
    TZVFontInfo fi;
    try {
        fi.LoadFromFile(tables("HostileTtcMillion.ttc"));
        FAIL() << "no read error";
    } catch (const EFontReadError& e) {
        // The claimed number in the text shows that the count itself was refused, and not some
        // later read that happened to fail.
        EXPECT_TRUE(e.detail().contains(QStringLiteral("1000000"))) << e.detail().toStdString();
    }
    std::vector<TZVFontInfo> faces;
    // Loading all faces has to refuse the file too, instead of making room for a million entries
    // first.
    EXPECT_THROW(TZVFontInfo::LoadFaces(tables("HostileTtcMillion.ttc"), faces), EFontReadError);
    TFontDetails d;
    QString error;
    // The same file is reported here by the return value and the text, not by an exception.
    EXPECT_FALSE(ReadFontDetails(tables("HostileTtcMillion.ttc"), 0, &d, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(FontCollections, NotoCjkFacesMatchFontconfig) {
    for (const char* file : {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                             "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc"}) {
        const QString path = debianFont(file);
        if (path.isEmpty())
            GTEST_SKIP() << file << " (fonts-noto-cjk) is not installed";
        std::vector<TZVFontInfo> faces;
        ASSERT_EQ(TZVFontInfo::LoadFaces(path, faces), 0);
        // Also secures the access to face 3 further down.
        ASSERT_GE(faces.size(), 4u);
        QProcess fc;
        // The double backslashes pass \t and \n on as written, and fontconfig's format turns them
        // into a tab and a line break. [0] picks the first full name where a face has several.
        fc.start(QStringLiteral("fc-query"),
                 {QStringLiteral("-f"), QStringLiteral("%{index}\\t%{fullname[0]}\\n"), path});
        ASSERT_TRUE(fc.waitForFinished(30000));
        const QStringList lines = QString::fromUtf8(fc.readAllStandardOutput())
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), qsizetype(faces.size()));
        for (const QString& line : lines) {
            // The face is found by the index that fontconfig prints, so the order of its lines
            // does not matter. The name is everything after the first tab.
            const int index = line.section(QLatin1Char('\t'), 0, 0).toInt();
            const QString name = line.section(QLatin1Char('\t'), 1);
            ASSERT_LT(size_t(index), faces.size());
            EXPECT_EQ(faces[size_t(index)].FNiceName, name) << "face " << index;
        }
        // Face 3 read alone, as the views resolve it.
        EXPECT_EQ(load(path, 3).FNiceName, faces[3].FNiceName);
        // Without this difference, a loader that ignored the index and read face 0 would pass the
        // check above.
        EXPECT_NE(faces[3].FNiceName, faces[0].FNiceName);
        EXPECT_TRUE(CoverageContains(*faces[3].FFacts.coverage, U'\u6F22'));
    }
}

// ---- facts for the filters ----------------------------------------------------------------

TEST(FontFacts, Os2PostMaxpAndColourTables) {
    // One line holds the expected facts of one file, with the text for the embedding right next to
    // the fsType number it is derived from.
    struct Case {
        QString path;
        quint16 weight, width, fsType;
        bool fixedPitch, variable, italic;
        TColourTables colour;
        const char* embedding;
    };
    // The fixtures vary one thing at a time against the regular font: bold italic, fixed pitch
    // with other weight and width, colour tables, and variation axes. The last has an fvar table
    // without axes and must not count as variable.
    const Case cases[] = {
        // fontTools' default fsType: preview and print
        {fixture("GlyphmoorSans-Regular.ttf"), 400, 5, 4, false, false, false, 0,
         "Nur Vorschau und Druck"},
        {fixture("GlyphmoorSans-BoldItalic.ttf"), 700, 5, 4, false, false, true, 0,
         "Nur Vorschau und Druck"},
        {tables("GlyphmoorMono.ttf"), 300, 3, 4, true, false, false, 0, "Nur Vorschau und Druck"},
        {tables("GlyphmoorColour.ttf"), 400, 5, 2, false, false, false, ctCOLR | ctCPAL,
         "Eingeschränkt"},
        {tables("GlyphmoorVar.ttf"), 400, 5, 8, false, true, false, 0, "Bearbeitbar"},
        {tables("HostileFvarNoAxes.ttf"), 400, 5, 0, false, false, false, 0, "Installierbar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const TFontFacts f = load(c.path).FFacts;
        EXPECT_TRUE(f.hasOs2);
        EXPECT_EQ(f.weightClass, c.weight);
        EXPECT_EQ(f.widthClass, c.width);
        EXPECT_EQ(f.fsType, c.fsType);
        EXPECT_EQ(f.fixedPitch, c.fixedPitch);
        EXPECT_EQ(f.variable, c.variable);
        EXPECT_EQ(f.italic(), c.italic);
        EXPECT_EQ(f.colourTables, c.colour);
        EXPECT_EQ(EmbeddingText(f.fsType).toStdString(), c.embedding);
        EXPECT_GT(f.glyphCount, 90u);
    }
    // The text has a fixed order, and COLR and CPAL are joined into one item when both are
    // present.
    EXPECT_EQ(ColourTablesText(ctCOLR | ctCPAL | ctSVG | ctCBDT | ctSbix),
              QStringLiteral("COLR/CPAL, SVG, CBDT, sbix"));
    // 0x0006 has the bits 2 and 4 set. Bit 4 alone gives the text for preview and print, but bit 2
    // is lower and decides.
    EXPECT_EQ(EmbeddingText(0x0006), QStringLiteral("Eingeschränkt")); // the lowest bit wins
}

TEST(FontFacts, CoverageIsCompactCodePointRanges) {
    const TFontFacts sans = load(fixture("GlyphmoorSans-Regular.ttf")).FFacts;
    // The coverage is held through a pointer, so it is checked before it is dereferenced.
    ASSERT_TRUE(sans.coverage);
    const TCoverage& c = *sans.coverage;
    // The printable ASCII characters form one range, and its last value is included.
    EXPECT_EQ(c.front(), (TCodeRange{0x20, 0x7E}));
    for (char32_t cp : {U'A', U'ß', U'€', U'Ł', U'ź'})
        EXPECT_TRUE(CoverageContains(c, cp)) << std::hex << quint32(cp);
    // A letter the font lacks, the code point just below the first range, and one beyond 0xFFFF,
    // where a value cut to 16 bits would be looked up as 0xF600.
    for (char32_t cp : {U'\u03A9', U'\x1F', U'\U0001F600'})
        EXPECT_FALSE(CoverageContains(c, cp)) << std::hex << quint32(cp);
    // After a range that ends at 0x7E the next may begin at 0x80 at the earliest; a range
    // beginning at 0x7F would have to be merged into it. The loop starts at 1 because each range
    // is compared with the one before it.
    for (size_t i = 1; i < c.size(); ++i)
        EXPECT_GT(c[i].first, c[i - 1].last + 1); // sorted, disjoint, not touching

    // A cmap claiming every code point: one range, the full-repertoire subtable wins.
    const TFontFacts all = load(tables("HostileCmapAll.ttf")).FFacts;
    ASSERT_TRUE(all.coverage);
    EXPECT_EQ(*all.coverage, (TCoverage{{0, 0x10FFFF}}));
    // Both ends are counted: 0x10FFFF - 0 + 1 = 0x110000. The size is worked out from the ranges,
    // so a font like this costs one entry and not over a million.
    EXPECT_EQ(CoverageSize(*all.coverage), 0x110000u);
}

TEST(FontFacts, DebianFonts) {
    struct Case {
        const char* path;
        bool fixedPitch, variable;
        TColourTables colour;
        char32_t has;
    };
    const Case cases[] = {
        {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", true, false, 0, U'\u03A9'},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", false, false, 0, U'\u0151'},
        {"/usr/share/fonts/truetype/inter-vf/Inter.var.ttf", false, true, 0, U'\u0151'},
        {"/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf", true, false, ctCBDT, U'\U0001F600'},
        {"/usr/share/fonts/truetype/firacode/FiraCode-Regular.ttf", true, false, 0, U'\u2192'},
    };
    // A missing font is passed over and the others are still checked, so a machine with some of
    // the packages tests as much as it can.
    for (const Case& c : cases) {
        const QString path = debianFont(c.path);
        if (path.isEmpty())
            continue;
        SCOPED_TRACE(c.path);
        const TFontFacts f = load(path).FFacts;
        EXPECT_EQ(f.fixedPitch, c.fixedPitch);
        EXPECT_EQ(f.variable, c.variable);
        // The mask asks for the listed tables and allows further ones; with 0 nothing is required.
        EXPECT_EQ(f.colourTables & c.colour, c.colour);
        ASSERT_TRUE(f.coverage);
        EXPECT_TRUE(CoverageContains(*f.coverage, c.has));
        EXPECT_GT(f.glyphCount, 100u);
    }
}

// ---- details on demand --------------------------------------------------------------------

TEST(FontDetails, AxesInstancesStatAndFeatures) {
    const TFontDetails d = details(tables("GlyphmoorVar.ttf"));
    // The sizes are asserted before any element is used, since an index out of range would crash
    // the test and not merely fail it.
    ASSERT_EQ(d.axes.size(), 2u);
    EXPECT_EQ(d.axes[0].tag, QStringLiteral("wght"));
    EXPECT_EQ(d.axes[0].name, QStringLiteral("Weight"));
    EXPECT_DOUBLE_EQ(d.axes[0].minValue, 100);
    EXPECT_DOUBLE_EQ(d.axes[0].defaultValue, 400);
    EXPECT_DOUBLE_EQ(d.axes[0].maxValue, 900);
    EXPECT_EQ(d.axes[1].tag, QStringLiteral("wdth"));
    EXPECT_DOUBLE_EQ(d.axes[1].minValue, 75);
    ASSERT_EQ(d.instances.size(), 4u);
    EXPECT_EQ(d.instances[0].name, QStringLiteral("Thin"));
    EXPECT_EQ(d.instances[0].psName, QStringLiteral("GlyphmoorVar-Thin"));
    EXPECT_EQ(d.instances[1].psName, QString()); // 0xFFFF: none
    EXPECT_EQ(d.instances[3].name, QStringLiteral("Condensed Bold"));
    // The coordinates follow the order of the axes: 700 belongs to wght and 75 to wdth.
    EXPECT_EQ(d.instances[3].coordinates, (std::vector<double>{700, 75}));

    // The STAT table is a source separate from fvar: it gives names to single positions on an
    // axis, while the instances above name whole combinations.
    ASSERT_EQ(d.statAxes.size(), 2u);
    EXPECT_EQ(d.statAxes[0].name, QStringLiteral("Weight"));
    EXPECT_EQ(d.statAxes[0].values, (QStringList{QStringLiteral("Thin"), QStringLiteral("Regular"),
                                                 QStringLiteral("Bold")}));
    EXPECT_EQ(d.statAxes[1].values,
              (QStringList{QStringLiteral("Condensed"), QStringLiteral("Normal")}));

    // A script that is missing gives an empty list, so the comparison below fails and prints the
    // difference.
    const auto script = [&](const char* tag) {
        for (const TFontScriptFeatures& s : d.scripts)
            if (s.script == QLatin1String(tag))
                return s.features;
        return QStringList();
    };
    EXPECT_EQ(script("DFLT"), (QStringList{"kern", "liga", "smcp", "ss01"}));
    EXPECT_EQ(script("latn"), (QStringList{"kern", "liga", "locl", "smcp", "ss01"}));
    // The union over the scripts: kern is in both but appears once, and locl comes in from latn
    // alone.
    EXPECT_EQ(d.allFeatures(), (QStringList{"kern", "liga", "locl", "smcp", "ss01"}));
    EXPECT_EQ(d.featureName(QStringLiteral("ss01")), QStringLiteral("Einstöckiges a"));
    // A feature without a name of its own gives an empty text, so a caller can tell that it has to
    // show the tag.
    EXPECT_EQ(d.featureName(QStringLiteral("liga")), QString());
}

TEST(FontDetails, HostileTablesReadWhatIsSound) {
    {
        const TFontDetails d = details(tables("HostileFvarNoAxes.ttf"));
        EXPECT_TRUE(d.axes.empty());
        EXPECT_TRUE(d.instances.empty());
    }
    {
        // min 900 > max 100: the axis is fixed at its default; the sound axis is read as it is.
        const TFontDetails d = details(tables("HostileFvarMinMax.ttf"));
        // The damaged axis is kept in the list and not dropped, so the sound one keeps its index
        // 1.
        ASSERT_EQ(d.axes.size(), 2u);
        EXPECT_DOUBLE_EQ(d.axes[0].minValue, 400);
        EXPECT_DOUBLE_EQ(d.axes[0].maxValue, 400);
        EXPECT_DOUBLE_EQ(d.axes[1].minValue, 50);
        EXPECT_DOUBLE_EQ(d.axes[1].maxValue, 200);
        EXPECT_EQ(d.instances.size(), 1u);
    }
    {
        const TFontDetails d = details(tables("HostileFvar1000.ttf"));
        // A large but valid number of instances is read completely and not cut off. The last one
        // is checked by its coordinate, with at(), which throws if the list is empty.
        ASSERT_EQ(d.instances.size(), 1000u);
        EXPECT_DOUBLE_EQ(d.instances[999].coordinates.at(0), 1000);
    }
    {
        // Lists and a lookup that point at themselves: read, nothing followed forever.
        const TFontDetails d = details(tables("HostileGsubLoop.ttf"));
        // The real check is that the call returns at all; how many scripts remain is left open
        // between none and one.
        EXPECT_LE(d.scripts.size(), 1u);
    }
    {
        const TFontDetails d = details(tables("HostileFeatures10000.ttf"));
        // Ten thousand feature entries shrink to 11 tags, 1 for liga and 10 for the stylistic
        // sets, because repeats are merged.
        ASSERT_EQ(d.scripts.size(), 1u);
        // liga and the ten even stylistic sets, once each
        EXPECT_EQ(d.scripts[0].features.size(), 11);
    }
    // The facts of the same files are read too.
    for (const char* f : {"HostileFvarMinMax.ttf", "HostileFvar1000.ttf", "HostileGsubLoop.ttf",
                          "HostileFeatures10000.ttf"})
        EXPECT_TRUE(load(tables(f)).FFacts.variable ==
                    (std::string(f).find("Fvar") != std::string::npos))
            << f;
}

TEST(FontDetails, DebianFonts) {
    struct Case {
        const char* path;
        const char* axis;     // or null
        const char* features; // all must be present, space-separated
    };
    // Real fonts of both outline formats. A null axis means that the font must have none, not that
    // the axes are left unchecked.
    const Case cases[] = {
        {"/usr/share/fonts/truetype/inter-vf/Inter.var.ttf", "wght", "kern calt ss01 tnum"},
        {"/usr/share/fonts/truetype/firacode/FiraCode-Regular.ttf", nullptr, "calt ss01 zero"},
        {"/usr/share/fonts/opentype/ebgaramond/EBGaramond12-Regular.otf", nullptr,
         "smcp onum liga kern"},
        {"/usr/share/fonts/opentype/linux-libertine/LinLibertine_R.otf", nullptr, "smcp liga"},
    };
    for (const Case& c : cases) {
        const QString path = debianFont(c.path);
        if (path.isEmpty())
            continue;
        SCOPED_TRACE(c.path);
        const TFontDetails d = details(path);
        if (c.axis) {
            ASSERT_FALSE(d.axes.empty());
            EXPECT_EQ(d.axes[0].tag, QLatin1String(c.axis));
            // The default has to lie within the range, both ends included; the exact limits are
            // left open.
            EXPECT_LE(d.axes[0].minValue, d.axes[0].defaultValue);
            EXPECT_GE(d.axes[0].maxValue, d.axes[0].defaultValue);
            EXPECT_FALSE(d.instances.empty());
            EXPECT_FALSE(d.instances[0].name.isEmpty());
        } else {
            EXPECT_TRUE(d.axes.empty());
        }
        const QStringList all = d.allFeatures();
        // The expected tags are a minimum, and further features of the font are no failure. The
        // full list is printed when a tag is missing.
        for (const QString& f : QString::fromLatin1(c.features).split(QLatin1Char(' ')))
            EXPECT_TRUE(all.contains(f))
                << f.toStdString() << " in " << all.join(' ').toStdString();
    }
}
