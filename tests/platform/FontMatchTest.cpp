#include "platform/FontMatch.h"

#include "common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <dlfcn.h>

#include <memory>
#include <string>

namespace {

using TMatchFn = FcPattern* (*)(FcConfig*, FcPattern*, FcResult*);

// fontconfig's own function, behind the program's.
TMatchFn fontconfigMatch() {
    return reinterpret_cast<TMatchFn>(dlsym(RTLD_NEXT, "FcFontMatch"));
}

struct TPatternFree {
    void operator()(FcPattern* p) const {
        if (p)
            FcPatternDestroy(p);
    }
};
using TPattern = std::unique_ptr<FcPattern, TPatternFree>;

std::string unparsed(FcPattern* p) {
    if (!p)
        return "(none)";
    FcChar8* text = FcNameUnparse(p);
    std::string s = text ? reinterpret_cast<const char*>(text) : "";
    FcStrFree(text);
    return s;
}

// The question Qt asks for a new engine: family, file, face index, pixel size, substituted.
TPattern engineQuestion(const char* family, const std::string& file, int index, double px) {
    FcPattern* p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    if (!file.empty()) {
        FcPatternAddString(p, FC_FILE, reinterpret_cast<const FcChar8*>(file.c_str()));
        FcPatternAddInteger(p, FC_INDEX, index);
    }
    FcPatternAddDouble(p, FC_PIXEL_SIZE, px);
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    return TPattern(p);
}

// Our answer and fontconfig's for the same question, and whether ours came from the index.
struct TAnswers {
    std::string ours, theirs;
    bool indexed = false;
};

TAnswers ask(FcConfig* config, FcPattern* question) {
    const std::uint64_t before = FontMatch::counts().indexed;
    FcResult r1 = FcResultNoMatch, r2 = FcResultNoMatch;
    TPattern ours(FcFontMatch(config, question, &r1));
    const bool indexed = FontMatch::counts().indexed > before;
    TPattern theirs(fontconfigMatch()(config, question, &r2));
    EXPECT_EQ(r1, r2);
    return {unparsed(ours.get()), unparsed(theirs.get()), indexed};
}

QString fontFile(const char* name) {
    return QDir(gmtest::fixturesDir()).filePath(QString::fromLatin1(name));
}

TEST(FontMatch, IsTheFunctionQtCalls) {
    EXPECT_TRUE(FontMatch::active());
    // Qt's engine setup goes through it: drawing a font of its own file is answered by the index.
    const std::uint64_t before = FontMatch::counts().indexed;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(37);
    font.setStyleStrategy(QFont::NoFontMerging);
    EXPECT_GT(QFontInfo(font).pixelSize(), 0);
    EXPECT_GT(FontMatch::counts().indexed, before);
}

TEST(FontMatch, AnswersLikeFontconfigForEveryFontOfTheConfiguration) {
    // The system set of the test configuration and fixture fonts added as application fonts.
    for (const char* name : {"GlyphmoorSans-Regular.ttf", "GlyphmoorSans-Bold.ttf"}) {
        const QString file = fontFile(name);
        if (QFile::exists(file))
            FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(
                                                QFile::encodeName(file).constData()));
    }
    int checked = 0, indexed = 0;
    for (FcSetName setName : {FcSetSystem, FcSetApplication}) {
        FcFontSet* set = FcConfigGetFonts(nullptr, setName);
        for (int i = 0; set && i < set->nfont; ++i) {
            FcChar8 *family = nullptr, *file = nullptr;
            int index = 0;
            FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family);
            FcPatternGetString(set->fonts[i], FC_FILE, 0, &file);
            FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
            ASSERT_TRUE(family && file);
            for (double px : {9.0, 24.0}) {
                TPattern q = engineQuestion(reinterpret_cast<const char*>(family),
                                            reinterpret_cast<const char*>(file), index, px);
                const TAnswers a = ask(nullptr, q.get());
                EXPECT_EQ(a.ours, a.theirs) << file;
                ++checked;
                indexed += a.indexed ? 1 : 0;
            }
        }
    }
    EXPECT_GT(checked, 4);
    EXPECT_GT(indexed, 0);
}

TEST(FontMatch, LeavesEveryOtherQuestionToFontconfig) {
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const QString dir = gmtest::makeTempDir("fontmatch");
    // The same file added twice: two fonts name it.
    const QString twice = dir + "/Twice.ttf";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(dejavu), twice));
    for (int i = 0; i < 2; ++i)
        FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(
                                            QFile::encodeName(twice).constData()));
    const std::string twiceFile = QFile::encodeName(twice).toStdString();
    const std::string collection = QFile::encodeName(fontFile("GlyphmoorDuo.ttc")).toStdString();
    FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(collection.c_str()));

    FcConfig* own = FcInitLoadConfigAndFonts();
    struct Case {
        const char* what;
        FcConfig* config;
        std::string file;
        int index;
    } cases[] = {
        {"no file named", nullptr, "", 0},
        {"a file no font has", nullptr, "/nowhere/Missing.ttf", 0},
        {"a file two fonts name", nullptr, twiceFile, 0},
        {"a collection's second face", nullptr, collection, 1},
        {"another face than the file's font", nullptr, dejavu, 3},
        {"a configuration of the caller's", own, dejavu, 0},
    };
    for (const Case& c : cases) {
        TPattern q = engineQuestion("DejaVu Sans", c.file, c.index, 16);
        const TAnswers a = ask(c.config, q.get());
        EXPECT_FALSE(a.indexed) << c.what;
        EXPECT_EQ(a.ours, a.theirs) << c.what;
    }
    FcConfigDestroy(own);
}

TEST(FontMatch, FollowsApplicationFontsAddedAndRemoved) {
    const QString dir = gmtest::makeTempDir("fontmatch-app");
    const QString file = dir + "/Mono.ttf";
    ASSERT_TRUE(QFile::copy("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", file));
    const std::string name = QFile::encodeName(file).toStdString();
    TPattern q = engineQuestion("DejaVu Sans Mono", name, 0, 20);
    EXPECT_FALSE(ask(nullptr, q.get()).indexed); // not loaded yet

    const int id = QFontDatabase::addApplicationFont(file);
    ASSERT_GE(id, 0);
    TAnswers loaded = ask(nullptr, q.get());
    EXPECT_TRUE(loaded.indexed);
    EXPECT_EQ(loaded.ours, loaded.theirs);

    // Removing rebuilds Qt's application set; the index must not answer from the old one.
    ASSERT_TRUE(QFontDatabase::removeApplicationFont(id));
    QFontDatabase::families(); // Qt fills its database (and fontconfig's set) again
    const TAnswers removed = ask(nullptr, q.get());
    EXPECT_FALSE(removed.indexed);
    EXPECT_EQ(removed.ours, removed.theirs);
}

// The temporary font loader brings the index up to date after each slice: a catch-up between
// the changes of the application set must neither miss a font added nor keep one removed.
TEST(FontMatch, CatchUpFollowsApplicationFontsAddedAndRemoved) {
    const QString dir = gmtest::makeTempDir("fontmatch-catchup");
    const QString file = dir + "/Serif.ttf";
    ASSERT_TRUE(QFile::copy("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", file));
    const std::string name = QFile::encodeName(file).toStdString();
    TPattern q = engineQuestion("DejaVu Serif", name, 0, 18);
    FontMatch::catchUp();
    EXPECT_FALSE(ask(nullptr, q.get()).indexed);

    const int id = QFontDatabase::addApplicationFont(file);
    ASSERT_GE(id, 0);
    FontMatch::catchUp();
    FontMatch::catchUp(); // nothing new: the file stays the only one of its name
    const TAnswers loaded = ask(nullptr, q.get());
    EXPECT_TRUE(loaded.indexed);
    EXPECT_EQ(loaded.ours, loaded.theirs);

    ASSERT_TRUE(QFontDatabase::removeApplicationFont(id));
    QFontDatabase::families();
    FontMatch::catchUp();
    const TAnswers removed = ask(nullptr, q.get());
    EXPECT_FALSE(removed.indexed);
    EXPECT_EQ(removed.ours, removed.theirs);

    // Added again: a new entry in the rebuilt set, found after the catch-up.
    ASSERT_GE(QFontDatabase::addApplicationFont(file), 0);
    FontMatch::catchUp();
    const TAnswers again = ask(nullptr, q.get());
    EXPECT_TRUE(again.indexed);
    EXPECT_EQ(again.ours, again.theirs);
}

} // namespace
