// The catalogue without any widget: a scan over a folder and a source of files given one by one
// lists both; the rows, the scan cache, the temporary loading and the end-of-scan sort treat
// the given files as they treat a folder's; taking a source out empties the list.
#include "catalogue/Catalogue.h"
#include "catalogue/FontListModel.h"
#include "catalogue/ListSorter.h"
#include "catalogue/ScanCache.h"
#include "catalogue/TemporaryFontLoader.h"
#include "platform/TemporaryFonts.h"

#include "common/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A source of files given one by one: all a new kind of source needs.
class TGivenFiles : public TFontSource {
public:
    explicit TGivenFiles(QStringList files) : m_files(std::move(files)) {}
    TScanPlan scanPlan() const override { return {QString(), false, m_files}; }

private:
    QStringList m_files;
};

bool haveFixtures() {
    return QFileInfo::exists(gmtest::fixturesDir() + "/GlyphmoorSans-Regular.ttf");
}

QString copyFixture(const QString& name, const QString& dir) {
    const QString to = dir + "/" + name;
    QFile::copy(gmtest::fixturesDir() + "/" + name, to);
    return to;
}

bool waitIdle(const TCatalogue& catalogue, int timeoutMs = 30000) {
    QElapsedTimer t;
    t.start();
    while (catalogue.isScanning() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return !catalogue.isScanning();
}

QStringList rowFiles(const TCatalogue& catalogue) {
    QStringList files;
    for (const TFontFileItem* item : catalogue.model()->items())
        files << QFileInfo(item->FFullFileName).fileName();
    return files;
}

struct TwoSources {
    QString folder = gmtest::makeTempDir("catfolder");
    QString loose = gmtest::makeTempDir("catloose");
    QString damaged = loose + "/Damaged.ttf";
    QString cacheFile = gmtest::tempRoot() + "/CatalogueCache.bin";
    TCatalogue catalogue;
    TListSorter sorter;
    TFontSource* given = nullptr;

    TwoSources() {
        copyFixture("GlyphmoorSans-Regular.ttf", folder);
        copyFixture("GlyphmoorSerif-Regular.otf", folder);
        QFile bad(damaged);
        bad.open(QIODevice::WriteOnly);
        const char head[] = {0, 1, 0, 0, 0, 12, 0, (char)0x80, 0, 3, 0, 0x20};
        bad.write(head, sizeof head);
        bad.close();
        // Given files: two sfnt files, a Type 1 pair named by both its files (one row) and a
        // damaged file.
        const QString bold = copyFixture("GlyphmoorSans-Bold.ttf", loose);
        const QString pfm = copyFixture("GlyphmoorType1-Regular.pfm", loose);
        const QString pfb = copyFixture("GlyphmoorType1-Regular.pfb", loose);
        const QString serifBold = copyFixture("GlyphmoorSerif-Bold.otf", loose);
        auto dir = std::make_unique<TFontDirItem>();
        dir->SetDirectory(folder);
        dir->SetActive(true);
        catalogue.FontDirList().push_back(std::move(dir));
        given = catalogue.addSource(
            std::make_unique<TGivenFiles>(QStringList{bold, pfb, pfm, serifBold, damaged}));
        catalogue.setScanCacheFile(cacheFile);
        catalogue.setBackgroundLoading(false);
        sorter.setRows(catalogue.model());
        sorter.setLocale(QLocale(QLocale::German, QLocale::Germany));
    }
};

TEST(Catalogue, ScansFoldersAndGivenFilesAlike) {
    if (!haveFixtures())
        GTEST_SKIP() << "fixtures not built";
    TwoSources s;
    QStringList bad;
    QObject::connect(&s.catalogue, &TCatalogue::badFontsFound,
                     [&bad](const QStringList& files) { bad += files; });
    ASSERT_EQ(s.catalogue.sources().size(), 2u);
    EXPECT_EQ(s.catalogue.sources()[1], s.given);

    // Without a sorter the rows stay in scan order: the folder's files, then the given ones.
    s.catalogue.FillFontList(false);
    ASSERT_TRUE(waitIdle(s.catalogue));
    QStringList rows = rowFiles(s.catalogue);
    ASSERT_EQ(rows.size(), 5) << rows.join(", ").toStdString();
    std::sort(rows.begin(), rows.begin() + 2); // the folder walk's order is the file system's
    EXPECT_EQ(rows, (QStringList{"GlyphmoorSans-Regular.ttf", "GlyphmoorSerif-Regular.otf",
                                 "GlyphmoorSans-Bold.ttf", "GlyphmoorType1-Regular.pfm",
                                 "GlyphmoorSerif-Bold.otf"}));
    EXPECT_EQ(bad, QStringList({s.damaged}));
    EXPECT_EQ(s.catalogue.lastScanStats().value("filesRead").toInt(), 6);

    // Each item knows its source; only the folder's items have a folder.
    const TFontFileList& givenItems = s.given->Files();
    EXPECT_EQ(givenItems.size(), 4u) << "the damaged file keeps its item, without a row";
    for (const auto& item : givenItems) {
        EXPECT_EQ(item->Source(), s.given);
        EXPECT_EQ(item->Folder(), nullptr);
    }
    for (const auto& item : s.catalogue.FontDirList()[0]->Files())
        EXPECT_EQ(item->Folder(), s.catalogue.FontDirList()[0].get());

    // A given file is loaded for this process like a folder's and taken back with the rest.
    const TFontFileItem* bold = givenItems[0].get();
    ASSERT_TRUE(s.catalogue.ensureLoaded(bold));
    const QString resource = TTemporaryFontLoader::resourceOf(*bold);
    EXPECT_EQ(TemporaryFonts::useCount(resource), 1);
    s.catalogue.RemoveFonts();
    EXPECT_EQ(TemporaryFonts::useCount(resource), 0);

    // The scan cache holds the given sfnt files as it holds the folder's (once the thread has
    // written it behind the complete list).
    QElapsedTimer t;
    t.start();
    while (!s.catalogue.lastScanStats().contains("cacheSave") && t.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    TScanCache cache;
    ASSERT_TRUE(cache.load(s.cacheFile));
    EXPECT_EQ(cache.size(), 4);
    for (const TFontFileItem* item : s.catalogue.model()->items())
        if (ScanCacheable(item->FFullFileName))
            EXPECT_NE(cache.find(item->FFullFileName, ScanFileKey(item->FFullFileName)), nullptr)
                << item->FFullFileName.toStdString();

    // The end of the next scan sorts by the sorter's column.
    s.catalogue.setSorter(&s.sorter);
    bad.clear();
    s.catalogue.FillFontList(false);
    ASSERT_TRUE(waitIdle(s.catalogue));
    EXPECT_TRUE(s.catalogue.lastScanStats().value("sortPrepared").toBool());
    EXPECT_EQ(bad, QStringList({s.damaged}));
    const int n = s.catalogue.model()->rowCount();
    ASSERT_EQ(n, 5);
    for (int r = 1; r < n; ++r)
        EXPECT_LE(s.sorter.Compare(r - 1, r), 0) << r;

    // An update scan lists nothing twice.
    s.catalogue.FillFontList(true);
    ASSERT_TRUE(waitIdle(s.catalogue));
    EXPECT_EQ(s.catalogue.model()->rowCount(), 5);
}

TEST(Catalogue, RemovingASourceEmptiesTheList) {
    if (!haveFixtures())
        GTEST_SKIP() << "fixtures not built";
    TwoSources s;
    s.catalogue.FillFontList(false);
    ASSERT_TRUE(waitIdle(s.catalogue));
    ASSERT_EQ(s.catalogue.model()->rowCount(), 5);
    s.catalogue.removeSource(s.given);
    EXPECT_EQ(s.catalogue.model()->rowCount(), 0);
    ASSERT_EQ(s.catalogue.sources().size(), 1u);
    s.catalogue.FillFontList(false);
    ASSERT_TRUE(waitIdle(s.catalogue));
    EXPECT_EQ(s.catalogue.model()->rowCount(), 2);
}

// Files added to a list that is already shown: their items go into the source unlisted, and an
// update scan reads and lists just them.
TEST(Catalogue, AnUpdateScanListsTheNewItemsOfASource) {
    if (!haveFixtures())
        GTEST_SKIP() << "fixtures not built";
    TwoSources s;
    s.catalogue.removeSource(s.given);
    s.catalogue.FillFontList(false);
    ASSERT_TRUE(waitIdle(s.catalogue));
    ASSERT_EQ(s.catalogue.model()->rowCount(), 2);
    const std::vector<TFontFileItem*> before = s.catalogue.model()->items();

    TFontSource* opened = s.catalogue.addSource(std::make_unique<TGivenFiles>(QStringList{}));
    for (const char* name : {"GlyphmoorSans-Bold.ttf", "GlyphmoorSerif-Bold.otf"}) {
        auto item = std::make_unique<TFontFileItem>(copyFixture(name, s.loose));
        item->SetFolder(opened);
        opened->Files().push_back(std::move(item));
    }
    s.catalogue.FillFontList(true);
    ASSERT_TRUE(waitIdle(s.catalogue));
    const std::vector<TFontFileItem*> after = s.catalogue.model()->items();
    ASSERT_EQ(after.size(), 4u);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin())) << "the rows stay";
    EXPECT_EQ(after[2], opened->Files()[0].get());
    EXPECT_EQ(after[3], opened->Files()[1].get());
    EXPECT_FALSE(after[2]->FFontName.empty()) << "read by the update scan";
}

} // namespace
