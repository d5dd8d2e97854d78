// The temporary-font loader alone: what it loads, what it skips, what it takes back.
#include "catalogue/TemporaryFontLoader.h"
#include "catalogue/FontDirItem.h"
#include "platform/TemporaryFonts.h"

#include "common/TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The file's existence is not checked here, so a test can pass a name such as "NoSuchFont.ttf" to
// get an item whose loading fails. The type is ftTrueType for the .otf names as well.
std::unique_ptr<TFontFileItem> fixtureItem(const QString& name, bool installed = false) {
    auto item = std::make_unique<TFontFileItem>(gmtest::fixturesDir() + "/" + name);
    item->FFontType = ftTrueType;
    item->FInstalled = installed;
    return item;
}

// Asks TemporaryFonts instead of the loader, under the same resource the loader derives from the
// item. The count therefore checks the loader's effect independently of what isLoaded() reports.
int uses(const TFontFileItem& item) {
    return TemporaryFonts::useCount(TTemporaryFontLoader::resourceOf(item));
}

TEST(TemporaryFontLoader, LoadsManyAndTakesThemBack) {
    QObject context;
    TTemporaryFontLoader loader(&context);
    auto sans = fixtureItem("GlyphmoorSans-Regular.ttf");
    auto serif = fixtureItem("GlyphmoorSerif-Regular.otf");
    auto installed = fixtureItem("GlyphmoorSans-Bold.ttf", true);
    auto missing = fixtureItem("NoSuchFont.ttf");

    // The installed item is skipped, and a skip is no failure: the batch still returns true.
    EXPECT_TRUE(loader.ensureLoaded({sans.get(), serif.get(), installed.get()}));
    EXPECT_EQ(uses(*sans), 1);
    EXPECT_EQ(uses(*serif), 1);
    EXPECT_EQ(uses(*installed), 0) << "installed fonts are never loaded";
    EXPECT_TRUE(loader.isLoaded(sans.get()));
    // Again: nothing loaded twice.
    EXPECT_TRUE(loader.ensureLoaded({sans.get(), serif.get()}));
    EXPECT_EQ(uses(*sans), 1);
    // One that cannot be loaded makes the batch false; the others still load.
    auto italic = fixtureItem("GlyphmoorSans-Italic.ttf");
    // The missing file stands first, so a loader that gave up at the first failure would leave
    // italic at 0 uses.
    EXPECT_FALSE(loader.ensureLoaded({missing.get(), italic.get()}));
    EXPECT_EQ(uses(*italic), 1);
    EXPECT_FALSE(loader.ensureLoaded(missing.get()));
    EXPECT_FALSE(loader.ensureLoaded(nullptr));

    loader.removeAll();
    for (const auto* item : {sans.get(), serif.get(), italic.get()})
        EXPECT_EQ(uses(*item), 0);
    EXPECT_FALSE(loader.isLoaded(sans.get()));
}

TEST(TemporaryFontLoader, ForgottenItemsLeaveTheBackgroundQueue) {
    QObject context;
    TTemporaryFontLoader loader(&context);
    auto a = fixtureItem("GlyphmoorSans-BoldItalic.ttf");
    auto b = fixtureItem("GlyphmoorSerif-Bold.otf");
    // forget() comes before startBackground(), so a is taken out while both items still wait:
    // pending goes from 2 to 1.
    loader.queue({a.get(), b.get()});
    EXPECT_EQ(loader.pending(), 2);
    loader.forget({a.get()});
    EXPECT_EQ(loader.pending(), 1);
    loader.startBackground();
    QElapsedTimer t;
    t.start();
    // The queue is worked off while events are served. After 10 seconds the loop gives up, and the
    // pending check below fails instead of the test hanging.
    while (loader.pending() > 0 && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(loader.pending(), 0);
    EXPECT_EQ(uses(*a), 0);
    EXPECT_EQ(uses(*b), 1);
    loader.removeAll();
    EXPECT_EQ(uses(*b), 0);
}

} // namespace
