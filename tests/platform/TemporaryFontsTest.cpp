/*
 * Loads fonts for this process only and checks both the use counting and the patterns fontconfig
 * then holds for them. A resource is one path, or a metrics path and an outline path joined by
 * "|". After addFont the tests read fontconfig's application set directly and compare its entries
 * with patterns queried afresh from the same files. That set and the counts are shared by the
 * whole process, so the tests that load fonts also unload them, by removeFont or, in the last
 * test, removeAll.
 */
#include "platform/TemporaryFonts.h"

#include "common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <memory>
#include <string>
#include <thread>

namespace {

// A single outline file is returned as it is, and a pair gives its outline part:
// "/f/X.pfm|/f/X.pfb" becomes "/f/X.pfb", with upper-case extensions kept. A metrics file alone
// has nothing to load and gives an empty string, as does an empty resource.
TEST(TemporaryFonts, LoadableFileOfAResource) {
    struct Case {
        const char* resource;
        const char* file;
    } cases[] = {
        {"/f/a.ttf", "/f/a.ttf"},
        {"/f/X.pfm|/f/X.pfb", "/f/X.pfb"},
        {"/f/X.PFM|/f/X.PFB", "/f/X.PFB"},
        {"/f/X.pfb", "/f/X.pfb"},
        {"/f/X.pfm", ""},
        {"/f/X.AFM", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TemporaryFonts::loadableFile(c.resource), QString(c.file)) << c.resource;
}

TEST(TemporaryFonts, CountedPerResourceAndRemovedWithTheLastUse) {
    const QString dir = gmtest::makeTempDir("tempfonts");
    const QString file = dir + "/Mono.ttf";
    ASSERT_TRUE(QFile::copy("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", file));
    // The number of loaded resources is process-wide, so later checks are relative to this value.
    const int before = TemporaryFonts::count();

    EXPECT_TRUE(TemporaryFonts::addFont(file));
    // The second add raises the use count to 2 but the resource count by only 1. The first removal
    // leaves the families readable, the second unloads the font, and a third has no use left to
    // give back and returns false.
    EXPECT_TRUE(TemporaryFonts::addFont(file));
    EXPECT_EQ(TemporaryFonts::useCount(file), 2);
    EXPECT_EQ(TemporaryFonts::count(), before + 1);
    EXPECT_TRUE(TemporaryFonts::families(file).contains("DejaVu Sans Mono"));

    EXPECT_TRUE(TemporaryFonts::removeFont(file));
    EXPECT_EQ(TemporaryFonts::useCount(file), 1);
    EXPECT_FALSE(TemporaryFonts::families(file).isEmpty());
    EXPECT_TRUE(TemporaryFonts::removeFont(file));
    EXPECT_EQ(TemporaryFonts::useCount(file), 0);
    EXPECT_FALSE(TemporaryFonts::removeFont(file));
    EXPECT_EQ(TemporaryFonts::count(), before);
}

TEST(TemporaryFonts, Type1LoadsTheOutlineFile) {
    const QString dir = gmtest::makeTempDir("tempfonts-t1");
    ASSERT_TRUE(QFile::copy("/usr/share/fonts/type1/urw-base35/P052-Roman.t1", dir + "/P052.pfb"));
    // The metrics file stays empty on purpose: the family name below can only come from the
    // outline file.
    QFile pfm(dir + "/P052.pfm");
    ASSERT_TRUE(pfm.open(QIODevice::WriteOnly));
    pfm.close();
    const QString resource = dir + "/P052.pfm|" + dir + "/P052.pfb";
    ASSERT_TRUE(TemporaryFonts::addFont(resource));
    EXPECT_TRUE(TemporaryFonts::families(resource).contains("P052"));
    EXPECT_TRUE(TemporaryFonts::removeFont(resource));
    EXPECT_EQ(TemporaryFonts::useCount(resource), 0);
}

// What Qt reads from fontconfig's prepared match when it sets up an engine, as text.
std::string renderValues(FcPattern* question, FcPattern* font) {
    // FcFontRenderPrepare returns a new pattern that combines question and font and belongs to the
    // caller, hence the deleter. A null configuration means the current one.
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> prepared(
        FcFontRenderPrepare(nullptr, question, font), &FcPatternDestroy);
    if (!prepared)
        return "none";
    std::string out;
    for (const char* object : {FC_FILE, FC_INDEX, FC_FAMILY, FC_STYLE, FC_HINTING, FC_HINT_STYLE,
                               FC_ANTIALIAS, FC_AUTOHINT, FC_RGBA, FC_LCD_FILTER, FC_EMBOLDEN,
                               FC_MATRIX, FC_WEIGHT, FC_SLANT, FC_PIXEL_SIZE}) {
        FcValue v;
        // An object can hold several values, such as family names in several languages. Counting
        // up until no value is found puts them in the text in their order, so a changed order
        // shows as well.
        for (int i = 0; FcPatternGet(prepared.get(), object, i, &v) == FcResultMatch; ++i) {
            // FcNameUnparse takes a pattern, not a single value, so the value is put alone into a
            // temporary one. v still belongs to the prepared pattern and must not be freed here.
            std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> one(FcPatternCreate(),
                                                                        &FcPatternDestroy);
            FcPatternAdd(one.get(), object, v, FcTrue);
            FcChar8* s = FcNameUnparse(one.get());
            out += s ? reinterpret_cast<const char*>(s) : "?";
            out += ';';
            FcStrFree(s);
        }
    }
    return out;
}

TEST(TemporaryFonts, LoadedFontPreparesLikeItsFullPattern) {
    // The pattern kept for a loaded font lacks values Qt reads only while adding it (its full
    // names among them); what an engine set-up and the family and style rules take from a
    // match with it (file, names, hinting, emboldening, ...) stays as with fontconfig's
    // complete pattern of the same file.
    const QString file = QDir(gmtest::fixturesDir()).filePath("GlyphmoorSans-Regular.ttf");
    ASSERT_TRUE(QFile::exists(file));
    // The application set can be null as long as no font was added, so a missing set counts as
    // zero fonts.
    FcFontSet* set = FcConfigGetFonts(nullptr, FcSetApplication);
    const int before = set ? set->nfont : 0;
    ASSERT_TRUE(TemporaryFonts::addFont(file));
    // Asked for again, since the pointer from before the load may be null or out of date.
    set = FcConfigGetFonts(nullptr, FcSetApplication);
    ASSERT_TRUE(set);
    ASSERT_GT(set->nfont, before);
    // A newly added font is appended, so the last entry is the one just loaded. The pattern
    // belongs to the set: it is neither freed here nor used after removeFont.
    FcPattern* kept = set->fonts[set->nfont - 1];
    const QByteArray path = QFile::encodeName(file);
    int count = 0;
    // The reference pattern is read straight from the file, face 0, and is owned by this test.
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> full(
        FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.constData()), 0, nullptr, &count),
        &FcPatternDestroy);
    ASSERT_TRUE(full);
    FcChar8* fullName = nullptr;
    ASSERT_EQ(FcPatternGetString(full.get(), FC_FULLNAME, 0, &fullName), FcResultMatch);
    // Shows that the kept pattern really is the reduced one; otherwise the comparisons below would
    // set two complete patterns side by side.
    EXPECT_NE(FcPatternGetString(kept, FC_FULLNAME, 0, &fullName), FcResultMatch);
    // What matching scores stays.
    for (const char* object :
         {FC_FAMILY, FC_FAMILYLANG, FC_STYLE, FC_FILE, FC_CHARSET, FC_LANG, FC_WEIGHT}) {
        FcValue v;
        EXPECT_EQ(FcPatternGet(kept, object, 0, &v), FcResultMatch) << object;
    }

    // Besides a plain request, the regular face is asked for as bold and as italic, where
    // fontconfig's rules may add emboldening or a slant matrix.
    struct Case {
        int weight;
        int slant;
        double pixels;
    } cases[] = {{FC_WEIGHT_REGULAR, FC_SLANT_ROMAN, 12},
                 {FC_WEIGHT_BOLD, FC_SLANT_ROMAN, 9},
                 {FC_WEIGHT_REGULAR, FC_SLANT_ITALIC, 48}};
    for (const Case& c : cases) {
        std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> q(FcPatternCreate(),
                                                                  &FcPatternDestroy);
        FcPatternAddString(q.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>("Glyphmoor Sans"));
        FcPatternAddInteger(q.get(), FC_WEIGHT, c.weight);
        FcPatternAddInteger(q.get(), FC_SLANT, c.slant);
        FcPatternAddDouble(q.get(), FC_PIXEL_SIZE, c.pixels);
        // Configuration rules come first, then the defaults for what is still unset; fontconfig
        // expects both before a question is matched or prepared.
        FcConfigSubstitute(nullptr, q.get(), FcMatchPattern);
        FcDefaultSubstitute(q.get());
        EXPECT_EQ(renderValues(q.get(), kept), renderValues(q.get(), full.get()))
            << c.weight << " " << c.slant << " " << c.pixels;
    }
    EXPECT_TRUE(TemporaryFonts::removeFont(file));
}

// The kept pattern of a loaded file (null when none).
FcPattern* keptPatternOf(const QString& file) {
    // fontconfig keeps file names as bytes, so the path is encoded the same way before comparing.
    // The pattern returned is borrowed from the application set and must not be destroyed by the
    // caller.
    const QByteArray path = QFile::encodeName(file);
    FcFontSet* set = FcConfigGetFonts(nullptr, FcSetApplication);
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8* name = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &name) == FcResultMatch &&
            path == reinterpret_cast<const char*>(name))
            return set->fonts[i];
    }
    return nullptr;
}

TEST(TemporaryFonts, EqualCoveragesShareOneSetOtherFontsKeepTheirOwn) {
    // Two copies of one font share one coverage; another font keeps its own. Each stays equal
    // to what fontconfig reads from its file (fallbacks and coverage questions go by it).
    const QString dir = gmtest::makeTempDir("tempfonts-coverage");
    const QString fixtures = gmtest::fixturesDir();
    const QString a = dir + "/A.ttf", b = dir + "/B.ttf", other = dir + "/Symbol.ttf";
    ASSERT_TRUE(QFile::copy(fixtures + "/GlyphmoorSans-Bold.ttf", a));
    ASSERT_TRUE(QFile::copy(fixtures + "/GlyphmoorSans-Bold.ttf", b));
    ASSERT_TRUE(QFile::copy(fixtures + "/GlyphmoorSymbol.ttf", other));
    for (const QString& f : {a, b, other})
        ASSERT_TRUE(TemporaryFonts::addFont(f)) << f.toStdString();
    // Returns a borrowed set, or null when the file has no kept pattern or no coverage.
    auto coverage = [](const QString& file) {
        FcCharSet* set = nullptr;
        FcPattern* kept = keptPatternOf(file);
        if (kept)
            FcPatternGetCharSet(kept, FC_CHARSET, 0, &set);
        return set;
    };
    // Without this check two missing coverages would compare as equal pointers and pass for a
    // shared one.
    ASSERT_TRUE(coverage(a) && coverage(b) && coverage(other));
    // Pointers are compared here, so equal content in two separate sets would fail; FcCharSetEqual
    // below compares the content.
    EXPECT_EQ(coverage(a), coverage(b));
    EXPECT_NE(coverage(a), coverage(other));
    for (const QString& f : {a, b, other}) {
        const QByteArray path = QFile::encodeName(f);
        int count = 0;
        std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> full(
            FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.constData()), 0, nullptr, &count),
            &FcPatternDestroy);
        ASSERT_TRUE(full);
        FcCharSet* own = nullptr;
        ASSERT_EQ(FcPatternGetCharSet(full.get(), FC_CHARSET, 0, &own), FcResultMatch);
        EXPECT_TRUE(FcCharSetEqual(own, coverage(f))) << f.toStdString();
    }
    for (const QString& f : {a, b, other})
        EXPECT_TRUE(TemporaryFonts::removeFont(f));
}

TEST(TemporaryFonts, BadInputAndOtherThreads) {
    const QString dir = gmtest::makeTempDir("tempfonts-bad");
    const QString junk = dir + "/junk.ttf";
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a font");
    f.close();
    EXPECT_FALSE(TemporaryFonts::addFont(junk));
    EXPECT_FALSE(TemporaryFonts::addFont(dir + "/missing.ttf"));
    // A metrics file without an outline, for which loadableFile gives nothing.
    EXPECT_FALSE(TemporaryFonts::addFont(dir + "/only.pfm"));
    EXPECT_EQ(TemporaryFonts::useCount(junk), 0);

    // Off the GUI thread nothing is loaded.
    const QString good = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // Starts as true so that only a refusal by the other thread can make it false. The join comes
    // before the read, which makes the access to the shared variable well ordered.
    bool loaded = true;
    std::thread other([&] { loaded = TemporaryFonts::addFont(good); });
    other.join();
    EXPECT_FALSE(loaded);
    EXPECT_EQ(TemporaryFonts::useCount(good), 0);

    // The same file loads on the test's own thread, so the refusal above was not due to the file.
    EXPECT_TRUE(TemporaryFonts::addFont(good));
    TemporaryFonts::removeAll();
    EXPECT_EQ(TemporaryFonts::count(), 0);
}

} // namespace
