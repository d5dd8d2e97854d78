#include "platform/TemporaryFonts.h"

#include "common/TestEnv.h"

#include <QFile>
#include <QFontDatabase>
#include <gtest/gtest.h>

#include <thread>

namespace {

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
    const int before = TemporaryFonts::count();

    EXPECT_TRUE(TemporaryFonts::addFont(file));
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
    QFile pfm(dir + "/P052.pfm");
    ASSERT_TRUE(pfm.open(QIODevice::WriteOnly));
    pfm.close();
    const QString resource = dir + "/P052.pfm|" + dir + "/P052.pfb";
    ASSERT_TRUE(TemporaryFonts::addFont(resource));
    EXPECT_TRUE(TemporaryFonts::families(resource).contains("P052"));
    EXPECT_TRUE(TemporaryFonts::removeFont(resource));
    EXPECT_EQ(TemporaryFonts::useCount(resource), 0);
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
    EXPECT_FALSE(TemporaryFonts::addFont(dir + "/only.pfm"));
    EXPECT_EQ(TemporaryFonts::useCount(junk), 0);

    // Off the GUI thread nothing is loaded.
    const QString good = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    bool loaded = true;
    std::thread other([&] { loaded = TemporaryFonts::addFont(good); });
    other.join();
    EXPECT_FALSE(loaded);
    EXPECT_EQ(TemporaryFonts::useCount(good), 0);

    EXPECT_TRUE(TemporaryFonts::addFont(good));
    TemporaryFonts::removeAll();
    EXPECT_EQ(TemporaryFonts::count(), 0);
}

} // namespace
