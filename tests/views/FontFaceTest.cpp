// Face resolution against the font database, with fonts loaded for this process.
#include "preview/FontFace.h"
#include "ViewsTestSupport.h"
#include "catalogue/TemporaryFontLoader.h"
#include "common/TestEnv.h"
#include "platform/TemporaryFonts.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace viewstest;

TEST(FontFace, ForeignFoundryPartIsDropped) {
    const struct {
        const char* entry;
        const char* name;
    } cases[] = {
        {"Moorduo [AAAA]", "Moorduo"},
        {"DejaVu Sans", "DejaVu Sans"},
        {"Odd [Name] Sans", "Odd [Name] Sans"},
        {"[x]", "[x]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TFaceList::withoutFoundry(QString::fromUtf8(c.entry)), QString::fromUtf8(c.name))
            << c.entry;
}

TEST(FontFace, FullNameWithoutExtension) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Foo.Regular", "Foo"}, {"foo.bar.Bold", "Foo.bar"},
        {"foo", "Foo"},         {"a.b\\cd", "A.b\\cd"},
        {"x:y.z", "X:y"},       {"", ""},
        {"äpfel.1", "Äpfel"},   {".hidden", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FontNameWithoutExtension(QString::fromUtf8(c.in)), QString::fromUtf8(c.out))
            << c.in;
}

TEST(FontFace, StylesWithDefaults) {
    EXPECT_EQ(GetFontStyle(fsBold, fsItalic), fsBold | fsItalic);
    EXPECT_EQ(GetFontStyle(0, 0), 0);
    EXPECT_EQ(GetFontStyle(fsItalic, fsItalic | fsStrikeOut), fsItalic | fsStrikeOut);
    EXPECT_EQ(GetDefStyleString(0), QStringLiteral("Normal"));
    EXPECT_EQ(GetDefStyleString(fsBold | fsItalic | fsUnderline | fsStrikeOut),
              QStringLiteral("Fett, Kursiv, Unterstrichen, Durchgestrichen"));
    EXPECT_EQ(GetDefStyleString(fsItalic | fsStrikeOut), QStringLiteral("Kursiv, Durchgestrichen"));
}

TEST(FontFace, DefaultEntryComesFirst) {
    const QStringList names = TFaceList::instance().names();
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.first(), QStringLiteral("Default"));
    for (qsizetype i = 1; i < names.size(); ++i)
        EXPECT_NE(names[i].compare(names[i - 1], Qt::CaseInsensitive), 0) << names[i];
}

// Lookup order and results with a real font loaded for this process.
TEST(FontFace, ResolvesLoadedFontInLookupOrder) {
    const QString file =
        debianFont(QStringLiteral("truetype/liberation2/LiberationSerif-Regular.ttf"));
    if (file.isEmpty())
        GTEST_SKIP() << "fonts-liberation2 missing";
    ASSERT_TRUE(loadFont(file));
    const struct {
        const char* family;
        const char* fontName;
        const char* face;
        bool found;
    } cases[] = {
        // family first; the program's own string comes back, not the enumerated one
        {"liberation SERIF", "Whatever Name", "liberation SERIF", true},
        // family unknown: the full name
        {"Nope Family", "Liberation Serif", "Liberation Serif", true},
        // full name without its extension, first letter upper case
        {"Nope Family", "liberation Serif.Regular", "Liberation Serif", true},
        // nothing: the family is kept, flag false
        {"Nope Family", "Nope Full", "Nope Family", false},
        {"", "", "", false},
        // "Default" is always in the list
        {"default", "", "default", true},
    };
    for (const auto& c : cases) {
        QString face;
        const bool found =
            GetFontName(QString::fromUtf8(c.family), QString::fromUtf8(c.fontName), face);
        EXPECT_EQ(found, c.found) << c.family << " / " << c.fontName;
        EXPECT_EQ(face, QString::fromUtf8(c.face)) << c.family << " / " << c.fontName;
    }
    unloadFont(file);
}

TEST(FontFace, CentralEuropeanVariantAndFoundryEntries) {
    const QString ce = makeRenamedFont(QStringLiteral("Moorfont CE"), QStringLiteral("CCCC"));
    const QString a = makeRenamedFont(QStringLiteral("Moorduo"), QStringLiteral("AAAA"));
    const QString b = makeRenamedFont(QStringLiteral("Moorduo"), QStringLiteral("BBBB"));
    if (ce.isEmpty() || a.isEmpty() || b.isEmpty())
        GTEST_SKIP() << "fontTools or fonts-liberation2 missing";
    ASSERT_TRUE(loadFont(ce));
    ASSERT_TRUE(loadFont(a));
    ASSERT_TRUE(loadFont(b));
    // Two foundries: Qt lists "Moorduo [AAAA]" and "Moorduo [BBBB]".
    EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("Moorduo [AAAA]")));

    QString face;
    EXPECT_TRUE(GetFontName(QStringLiteral("Moorfont"), QStringLiteral("Moorfont Regular"), face));
    EXPECT_EQ(face, QStringLiteral("Moorfont CE"));
    EXPECT_TRUE(GetFontName(QStringLiteral("moorduo"), QStringLiteral("x"), face));
    EXPECT_EQ(face, QStringLiteral("moorduo"));
    EXPECT_TRUE(GetFontName(QStringLiteral("Nope"), QStringLiteral("moorduo.Regular"), face));
    EXPECT_EQ(face, QStringLiteral("Moorduo"));
    const QStringList names = TFaceList::instance().names();
    EXPECT_EQ(names.count(QStringLiteral("Moorduo")), 1) << "consecutive repeats are dropped";
    for (const QString& f : {ce, a, b})
        unloadFont(f);
}

// A font loaded or removed after a lookup is seen by the next lookup (cached list renewed).
TEST(FontFace, CacheFollowsLoadsAndRemovals) {
    const QString file = debianFont(QStringLiteral("truetype/liberation2/LiberationMono-Bold.ttf"));
    if (file.isEmpty())
        GTEST_SKIP() << "fonts-liberation2 missing";
    TFaceList& faces = TFaceList::instance();
    QString face;
    EXPECT_FALSE(GetFontName(QStringLiteral("Liberation Mono"), QString(), face));
    const int builds = faces.buildCount();
    EXPECT_FALSE(GetFontName(QStringLiteral("Liberation Mono"), QString(), face));
    EXPECT_EQ(faces.buildCount(), builds) << "no font change: the list is kept";

    ASSERT_TRUE(loadFont(file));
    EXPECT_TRUE(GetFontName(QStringLiteral("Liberation Mono"), QString(), face));
    unloadFont(file);
    EXPECT_FALSE(GetFontName(QStringLiteral("Liberation Mono"), QString(), face));

    faces.invalidate();
    EXPECT_FALSE(faces.contains(QStringLiteral("Liberation Mono")));
    EXPECT_GT(faces.buildCount(), builds);
}

// Type 1 and reader-filled items: the reader's names resolve to the loaded face.
TEST(FontFace, ReaderItemsResolve) {
    const struct {
        const char* file;
    } cases[] = {
        {"truetype/dejavu/DejaVuSans-BoldOblique.ttf"},
        {"truetype/noto/NotoSansSymbols-Regular.ttf"},
        {"truetype/liberation2/LiberationSans-Italic.ttf"},
        {"type1/urw-base35/NimbusRoman-Bold.t1"},
    };
    int checked = 0;
    for (const auto& c : cases) {
        const QString file = debianFont(QString::fromUtf8(c.file));
        if (file.isEmpty())
            continue;
        TFontFileItem item(file);
        if (item.LoadFromFile() != 0 || item.FFamily.empty())
            continue; // the reader does not read this kind (".t1" is not a Type 1 pair)
        ASSERT_TRUE(loadFont(file)) << c.file;
        QString face;
        EXPECT_TRUE(GetFontName(item, face)) << c.file << " family " << item.FFamily;
        EXPECT_EQ(face, item.family());
        unloadFont(file);
        ++checked;
    }
    EXPECT_GE(checked, 3);
}

// A loaded file whose older family name the font database does not know resolves to the face
// it is known by; not loaded, it stays unresolved with its own family.
TEST(FontFace, LoadedItemResolvesThroughItsFile) {
    const QString file = debianFont(QStringLiteral("truetype/noto/NotoSansOldPersian-Regular.ttf"));
    if (file.isEmpty())
        GTEST_SKIP() << "fonts-noto-core missing";
    TFontFileItem item(file);
    ASSERT_EQ(item.LoadFromFile(), 0);
    ASSERT_EQ(item.family(), QStringLiteral("Noto Sans OldPersian"));
    QString face;
    EXPECT_FALSE(GetFontName(item, face));
    EXPECT_EQ(face, item.family());

    const QString resource = TTemporaryFontLoader::resourceOf(item);
    ASSERT_TRUE(TemporaryFonts::addFont(resource));
    EXPECT_TRUE(GetFontName(item, face));
    EXPECT_EQ(face, QStringLiteral("Noto Sans Old Persian"));
    TemporaryFonts::removeFont(resource);
    EXPECT_FALSE(GetFontName(item, face));
}

// Starting Qt's font cache anew leaves every font as it was: the same metrics, the same pixels.
TEST(FontFace, RenewedFontCacheDrawsTheSame) {
    QFont font = OwnFaceFont(QStringLiteral("DejaVu Serif"), 23, fsItalic);
    auto render = [&] {
        QImage image(240, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setFont(font);
        p.drawText(4, 44, QStringLiteral("Beispieltext"));
        return image;
    };
    const int height = QFontMetrics(font).height();
    const QImage before = render();
    // Enough new engines for a renewal: one per pixel size.
    for (int px = 6; px < 6 + 600; ++px) {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(px);
        SetOwnFace(f);
        (void)QFontMetrics(f).height();
    }
    RenewFontCacheWhenFull();
    EXPECT_EQ(QFontMetrics(font).height(), height);
    EXPECT_EQ(render(), before);
}

// The helpers for a font in its own face and for a cell height in pixels.
TEST(FontFace, OwnFaceAndCellHeight) {
    QFont plain(QStringLiteral("DejaVu Sans"));
    SetOwnFace(plain);
    EXPECT_TRUE(plain.styleStrategy() & QFont::NoFontMerging);
    const QFont own = OwnFaceFont(QStringLiteral("DejaVu Sans"), 13.5, fsBold | fsUnderline);
    EXPECT_TRUE(own.styleStrategy() & QFont::NoFontMerging);
    EXPECT_EQ(own.pointSizeF(), 13.5);
    EXPECT_TRUE(own.bold());
    EXPECT_TRUE(own.underline());
    EXPECT_FALSE(own.italic());

    int faces = 0;
    for (const char* file :
         {"GlyphmoorSans-Regular.ttf", "GlyphmoorSerif-Regular.otf", "GlyphmoorSymbol.ttf"}) {
        const QString path = gmtest::fixturesDir() + "/" + file;
        ASSERT_TRUE(loadFont(path)) << file;
        const QStringList families = TemporaryFonts::families(path);
        ASSERT_FALSE(families.isEmpty()) << file;
        ++faces;
        for (int height : {6, 9, 12, 16, 17, 23, 40, 97}) {
            for (TFontStyles style : {TFontStyles(0), TFontStyles(fsBold)}) {
                const QFont f = FontForCellHeight(families.first(), height, style);
                EXPECT_EQ(QFontMetrics(f).height(), height)
                    << file << " height " << height << " style " << style;
                EXPECT_TRUE(f.styleStrategy() & QFont::NoFontMerging);
                EXPECT_EQ(f.bold(), style == fsBold);
            }
        }
        unloadFont(path);
    }
    EXPECT_EQ(faces, 3);
    // Below the smallest height of a face: its smallest font, no endless search.
    const QFont tiny = FontForCellHeight(QStringLiteral("DejaVu Sans"), 0);
    EXPECT_GT(tiny.pointSizeF(), 0);
}

// Whether the face itself has a character: no fallback font counts.
TEST(FontFace, FaceHasCharacterOfItsOwnFace) {
    const QFont dejaVu = OwnFaceFont(QStringLiteral("DejaVu Sans"), 12);
    EXPECT_TRUE(FaceHasCharacter(dejaVu, U'A'));
    EXPECT_TRUE(FaceHasCharacter(dejaVu, U'ü'));
    EXPECT_FALSE(FaceHasCharacter(dejaVu, U'\u4E2D')); // a CJK character DejaVu lacks
    EXPECT_FALSE(FaceHasCharacter(dejaVu, U'\uAC00')); // Hangul
}

// Loading several fonts and then looking up builds the face list once.
TEST(FontFace, ListRebuiltOnceAfterSeveralLoads) {
    TFaceList& faces = TFaceList::instance();
    faces.names();
    const int builds = faces.buildCount();
    const QStringList files = {gmtest::fixturesDir() + "/GlyphmoorSans-Bold.ttf",
                               gmtest::fixturesDir() + "/GlyphmoorSerif-Bold.otf"};
    for (const QString& f : files)
        ASSERT_TRUE(loadFont(f));
    faces.names();
    faces.contains(QStringLiteral("x"));
    EXPECT_EQ(faces.buildCount(), builds + 1);
    for (const QString& f : files)
        unloadFont(f);
    faces.names();
    EXPECT_EQ(faces.buildCount(), builds + 2);
}
