// The background scan over real folders: rows, unreadable files, stopping, installed state over
// the isolated fontconfig, the Type 1 pair rule, update scans and the temporary fonts.
#include "catalogue/FontListModel.h"
#include "catalogue/FontSearchThread.h"
#include "catalogue/ScanCache.h"
#include "catalogueui/BadFontsDlg.h"
#include "catalogueui/FontListPanel.h"
#include "catalogueui/ListViewSorter.h"
#include "fontfiles/FontRegistry.h"
#include "platform/TemporaryFonts.h"

#include "common/TestEnv.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>

#include <cstdio>
#include <map>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

const QString kDejaVu = "/usr/share/fonts/truetype/dejavu";

bool copyFont(const QString& from, const QString& to) {
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile::remove(to);
    return QFile::copy(from, to);
}

QString dejaVu(const QString& name) {
    return kDejaVu + "/" + name;
}

bool haveFixtures() {
    return QFileInfo::exists(gmtest::fixturesDir() + "/GlyphmoorType1-Regular.pfm");
}

// Writes a file that claims an sfnt table directory it does not have.
void writeDamagedFont(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const char head[] = {0, 1, 0, 0, 0, 12, 0, (char)0x80, 0, 3, 0, 0x20};
    f.write(head, sizeof head);
}

bool waitIdle(TFontListPanel& panel, int timeoutMs = 30000) {
    QElapsedTimer t;
    t.start();
    while (panel.isScanning() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return !panel.isScanning();
}

std::unique_ptr<TFontDirItem> folder(const QString& dir, bool subDirs, bool active = true) {
    auto d = std::make_unique<TFontDirItem>();
    d->SetDirectory(dir);
    d->SetSubDirs(subDirs);
    d->SetActive(active);
    d->SetWinFontDir(IsWinFontDir(dir));
    return d;
}

QStringList rowPaths(const TFontListPanel& panel) {
    QStringList r;
    for (int i = 0; i < panel.rowCount(); ++i)
        r << panel.itemAt(i)->FullFileName();
    return r;
}

// Catches the unreadable-files dialog instead of showing it.
struct BadFontsCatcher {
    BadFontsCatcher() {
        TBadFontsDlg::setHook([this](TBadFontsDlg& dlg) {
            ++shown;
            text = dlg.text();
            title = dlg.windowTitle();
        });
    }
    ~BadFontsCatcher() { TBadFontsDlg::setHook({}); }
    int shown = 0;
    QString text;
    QString title;
};

class FontScan : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFileInfo::exists(dejaVu("DejaVuSans.ttf")))
            GTEST_SKIP() << "fonts-dejavu not installed";
        root = gmtest::makeTempDir("scan");
        panel = std::make_unique<TFontListPanel>();
        panel->setBackgroundLoading(false);
    }
    void TearDown() override {
        if (panel)
            panel->RemoveFonts();
        panel.reset();
    }
    void useFolders(std::vector<std::unique_ptr<TFontDirItem>> dirs) {
        TFontDirList list;
        for (auto& d : dirs)
            list.push_back(std::move(d));
        panel->replaceFontDirs(std::move(list));
    }
    void scan(bool update = false) {
        panel->FillFontList(update);
        ASSERT_TRUE(waitIdle(*panel));
    }

    QString root;
    std::unique_ptr<TFontListPanel> panel;
};

} // namespace

// One window at a time: a scan that ends while another modal window is open (the update
// assistant at the first start) shows its unreadable files once that window is closed.
TEST_F(FontScan, UnreadableFilesWaitForAnOpenModalWindow) {
    writeDamagedFont(root + "/a/broken.ttf");
    std::vector<std::unique_ptr<TFontDirItem>> dirs;
    dirs.push_back(folder(root + "/a", false));
    useFolders(std::move(dirs));
    BadFontsCatcher bad;
    QDialog other;
    other.setModal(true);
    other.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &other);
    scan();
    QTest::qWait(600);
    EXPECT_EQ(bad.shown, 0) << "shown over the other window";
    other.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return bad.shown == 1; }, 3000));
    EXPECT_TRUE(bad.text.contains("broken.ttf")) << bad.text.toStdString();
    QTest::qWait(300);
    EXPECT_EQ(bad.shown, 1);
}

TEST_F(FontScan, ListsReadableFontsReportsDamagedOnesAndSortsAtTheEnd) {
    ASSERT_TRUE(copyFont(dejaVu("DejaVuSerif.ttf"), root + "/a/DejaVuSerif.ttf"));
    ASSERT_TRUE(copyFont(dejaVu("DejaVuSans.ttf"), root + "/a/DejaVuSans.ttf"));
    ASSERT_TRUE(copyFont(dejaVu("DejaVuSansMono.ttf"), root + "/a/sub/deeper/Mono.TTF"));
    writeDamagedFont(root + "/a/broken.ttf");
    QFile txt(root + "/a/readme.txt");
    ASSERT_TRUE(txt.open(QIODevice::WriteOnly));
    txt.write("not a font");
    txt.close();
    std::vector<std::unique_ptr<TFontDirItem>> dirs;
    dirs.push_back(folder(root + "/a", true));
    useFolders(std::move(dirs));

    std::vector<const TFontFileItem*> found;
    QObject::connect(panel.get(), &TFontListPanel::fontFound,
                     [&](const TFontFileItem* it) { found.push_back(it); });
    int selectedEvents = 0;
    const TFontFileItem* firstShown = nullptr;
    QObject::connect(panel.get(), &TFontListPanel::fontSelected,
                     [&](const TFontFileItem* it, bool sel) {
                         if (sel && !firstShown)
                             firstShown = it;
                         ++selectedEvents;
                     });
    std::vector<bool> enabledStates;
    QObject::connect(panel.get(), &TFontListPanel::threadActionsEnabled,
                     [&](bool on) { enabledStates.push_back(on); });
    BadFontsCatcher bad;
    scan();

    EXPECT_EQ(panel->rowCount(), 3);
    ASSERT_EQ(found.size(), 3u);
    // Rows came in scan order: the folder's own files before its sub-folder.
    EXPECT_TRUE(found[2]->FullFileName().endsWith("/sub/deeper/Mono.TTF"));
    // The first font found was selected and shown at once.
    EXPECT_EQ(firstShown, found[0]);
    EXPECT_TRUE(panel->FontWasSelected());
    EXPECT_GE(selectedEvents, 1);
    // At the end the list is sorted by name.
    QStringList names;
    for (int i = 0; i < panel->rowCount(); ++i)
        names << panel->itemAt(i)->FNiceName;
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return QString::localeAwareCompare(a, b) < 0;
    });
    EXPECT_EQ(names, sorted);
    // The damaged file: in the dialog, no row, not listed.
    EXPECT_EQ(bad.shown, 1);
    EXPECT_EQ(bad.title, "Fehler");
    EXPECT_EQ(bad.text, root + "/a/broken.ttf");
    EXPECT_TRUE(panel->BadFonts().isEmpty());
    const auto& files = panel->FontDirList()[0]->Files();
    EXPECT_EQ(files.size(), 4u); // the .txt does not match the masks
    for (const auto& f : files)
        EXPECT_EQ(f->Listed(), !f->FullFileName().endsWith("broken.ttf"))
            << f->FullFileName().toStdString();
    ASSERT_GE(enabledStates.size(), 2u);
    EXPECT_FALSE(enabledStates.front());
    EXPECT_TRUE(enabledStates.back());
    EXPECT_EQ(panel->fontCountText(), "1/3 Schriftarten");

    // A second scan of the same folders does not select by itself (a font was shown).
    firstShown = nullptr;
    panel->acSelNoneExecute();
    scan();
    EXPECT_EQ(panel->rowCount(), 3);
    EXPECT_EQ(panel->selectedCount(), 0);
    EXPECT_EQ(bad.shown, 2);
}

TEST_F(FontScan, FolderFlagsSubFoldersAndDuplicates) {
    ASSERT_TRUE(copyFont(dejaVu("DejaVuSans.ttf"), root + "/top/Sans.ttf"));
    ASSERT_TRUE(copyFont(dejaVu("DejaVuSerif.ttf"), root + "/top/sub/Serif.ttf"));
    ASSERT_TRUE(copyFont(dejaVu("DejaVuSansMono.ttf"), root + "/off/Mono.ttf"));
    std::vector<std::unique_ptr<TFontDirItem>> dirs;
    dirs.push_back(folder(root + "/top", false));       // without sub-folders
    dirs.push_back(folder(root + "/off", true, false)); // inactive
    dirs.push_back(folder(root + "/missing", true));    // does not exist
    dirs.push_back(folder(root + "/top", true));        // the same files again, deeper
    useFolders(std::move(dirs));
    BadFontsCatcher bad;
    scan();
    const QStringList paths = rowPaths(*panel);
    EXPECT_EQ(paths.count(root + "/top/Sans.ttf"), 2);
    EXPECT_EQ(paths.count(root + "/top/sub/Serif.ttf"), 1);
    EXPECT_FALSE(paths.contains(root + "/off/Mono.ttf"));
    EXPECT_EQ(paths.size(), 3);
    EXPECT_EQ(bad.shown, 0);
    EXPECT_TRUE(panel->FontDirList()[1]->Files().empty());
    EXPECT_TRUE(panel->FontDirList()[2]->Files().empty());
}

TEST(FontScanPairs, PfbBesideAPfmOfTheSameBaseNameIsDropped) {
    struct Case {
        QStringList found;
        QStringList kept;
    } cases[] = {
        {{"/f/X.pfm", "/f/X.pfb"}, {"/f/X.pfm"}},
        {{"/f/X.pfb", "/f/X.pfm"}, {"/f/X.pfm"}},
        {{"/f/Y.pfb"}, {"/f/Y.pfb"}},
        {{"/f/Z.PFB", "/f/Z.Pfm"}, {"/f/Z.Pfm"}}, // partner found whatever the extension case
        {{"/f/z.pfb", "/f/Z.pfm"}, {"/f/z.pfb", "/f/Z.pfm"}},         // base names differ in case
        {{"/f/a/X.pfb", "/f/b/X.pfm"}, {"/f/a/X.pfb", "/f/b/X.pfm"}}, // other folder
        {{"/f/X.ttf", "/f/X.pfb"}, {"/f/X.ttf", "/f/X.pfb"}},
    };
    for (const Case& c : cases) {
        TFontFileList files;
        for (const QString& p : c.found)
            files.push_back(std::make_unique<TFontFileItem>(p));
        TFontSearchThread::dropPairedPfb(files);
        QStringList kept;
        for (const auto& f : files)
            kept << f->FullFileName();
        EXPECT_EQ(kept, c.kept) << c.found.join(",").toStdString();
    }
}

TEST_F(FontScan, Type1FontsAreListedOncePerPair) {
    if (!haveFixtures())
        GTEST_SKIP() << "fixture fonts not built";
    const QString fx = gmtest::fixturesDir();
    const QString dir = root + "/t1";
    ASSERT_TRUE(copyFont(fx + "/GlyphmoorType1-Regular.pfm", dir + "/Reg.pfm"));
    ASSERT_TRUE(copyFont(fx + "/GlyphmoorType1-Regular.pfb", dir + "/Reg.pfb"));
    ASSERT_TRUE(copyFont(fx + "/GlyphmoorType1-Bold.pfm", dir + "/Bold.PFM"));
    ASSERT_TRUE(copyFont(fx + "/GlyphmoorType1-Bold.pfb", dir + "/Bold.pfb"));
    ASSERT_TRUE(copyFont(fx + "/GlyphmoorType1Afm-BoldItalic.pfb", dir + "/Afm.pfb"));
    ASSERT_TRUE(copyFont(fx + "/GlyphmoorType1Afm-BoldItalic.afm", dir + "/Afm.afm"));
    ASSERT_TRUE(copyFont(fx + "/GlyphmoorDuoSerif.otc", dir + "/Duo.otc"));
    std::vector<std::unique_ptr<TFontDirItem>> dirs;
    dirs.push_back(folder(dir, false));
    useFolders(std::move(dirs));
    BadFontsCatcher bad;
    scan();
    QStringList paths = rowPaths(*panel);
    paths.sort();
    // The collection has two faces, each a row of its own.
    EXPECT_EQ(paths, QStringList({dir + "/Afm.pfb", dir + "/Bold.PFM", dir + "/Duo.otc",
                                  dir + "/Duo.otc", dir + "/Reg.pfm"}));
    QStringList duoFaces;
    for (int i = 0; i < panel->rowCount(); ++i) {
        const TFontFileItem* it = panel->itemAt(i);
        if (it->FullFileName().endsWith(".otc")) {
            duoFaces << QString::number(it->FFaceIndex) + ":" + it->FNiceName;
            continue;
        }
        EXPECT_EQ(it->FontType(), ftType1);
        EXPECT_EQ(TFontListModel::typeText(*it), "Type 1");
        EXPECT_EQ(TFontListModel::imageIndex(*it), 32); // not installed
    }
    duoFaces.sort();
    EXPECT_EQ(duoFaces,
              QStringList({"0:Glyphmoor Duo Serif Regular", "1:Glyphmoor Duo Serif Bold"}));
    EXPECT_EQ(bad.shown, 0) << bad.text.toStdString();
}

TEST_F(FontScan, InstalledStateFollowsFontconfig) {
    const QString userFonts = gmtest::userFontsDir();
    const QString installedPath = userFonts + "/scan-test/DejaVuSerifCondensed.ttf";
    ASSERT_TRUE(copyFont(dejaVu("DejaVuSerifCondensed.ttf"), installedPath));
    ASSERT_TRUE(copyFont(dejaVu("DejaVuSerifCondensed.ttf"), root + "/loose/Same.ttf"));
    FontRegistry::refreshFontCache();
    std::vector<std::unique_ptr<TFontDirItem>> dirs;
    dirs.push_back(folder(userFonts, true));
    dirs.push_back(folder(root + "/loose", false));
    ASSERT_TRUE(dirs[0]->WinFontDir());
    useFolders(std::move(dirs));
    BadFontsCatcher bad;

    auto stateOf = [&](const QString& path) -> int {
        for (int i = 0; i < panel->rowCount(); ++i)
            if (panel->itemAt(i)->FullFileName() == path)
                return panel->itemAt(i)->Installed() ? 1 : 0;
        return -1;
    };
    scan();
    EXPECT_EQ(stateOf(installedPath), 1);
    EXPECT_EQ(stateOf(root + "/loose/Same.ttf"), 0);
    for (int i = 0; i < panel->rowCount(); ++i) {
        const TFontFileItem* it = panel->itemAt(i);
        EXPECT_EQ(TFontListModel::imageIndex(*it), it->Installed() ? 15 : 22);
    }

    ASSERT_TRUE(FontRegistry::deregisterFont(installedPath));
    scan();
    EXPECT_EQ(stateOf(installedPath), 0);

    ASSERT_TRUE(FontRegistry::registerFont(installedPath));
    scan();
    EXPECT_EQ(stateOf(installedPath), 1);
    QFile::remove(installedPath);
    FontRegistry::refreshFontCache();
}

TEST_F(FontScan, StopAtAnyMomentLeavesNoThreadAndValidRows) {
    // A tree of hard links: 6 folders of 40 files.
    const QStringList sources = {dejaVu("DejaVuSans.ttf"), dejaVu("DejaVuSerif.ttf"),
                                 dejaVu("DejaVuSansMono.ttf")};
    for (int d = 0; d < 6; ++d) {
        QDir().mkpath(QString("%1/big/d%2").arg(root).arg(d));
        for (int i = 0; i < 40; ++i) {
            const QString to = QString("%1/big/d%2/f%3.ttf").arg(root).arg(d).arg(i);
            const QString from = sources[i % 3];
            if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
                ASSERT_TRUE(QFile::copy(from, to));
        }
    }
    std::vector<std::unique_ptr<TFontDirItem>> dirs;
    dirs.push_back(folder(root + "/big", true));
    dirs.push_back(folder(root + "/big/d1", false));
    useFolders(std::move(dirs));
    BadFontsCatcher bad;
    // What a complete scan finds, per folder item in walk order: a stopped full scan keeps
    // exactly a beginning of it (everything the walk reached, read or not).
    scan();
    std::vector<QStringList> walkOrder;
    for (const auto& d : panel->FontDirList()) {
        walkOrder.emplace_back();
        for (const auto& f : d->Files())
            walkOrder.back() << f->FullFileName();
    }
    QRandomGenerator rng(4711);
    int finishedEvents = 0;
    QObject::connect(panel.get(), &TFontListPanel::scanFinished, [&] { ++finishedEvents; });
    qint64 worstStopMs = 0;
    for (int round = 0; round < 40; ++round) {
        const int before = finishedEvents;
        panel->FillFontList(round % 5 == 4);
        const int delayMs = static_cast<int>(rng.bounded(30));
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < delayMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        QElapsedTimer stop;
        stop.start();
        panel->TerminateFontSearchThread();
        worstStopMs = std::max(worstStopMs, stop.elapsed());
        EXPECT_FALSE(panel->isScanning());
        EXPECT_EQ(finishedEvents, before + 1) << "end handler runs exactly once";
        if (round % 5 != 4) {
            for (std::size_t k = 0; k < walkOrder.size(); ++k) {
                const auto& files = panel->FontDirList()[k]->Files();
                ASSERT_LE(files.size(), static_cast<std::size_t>(walkOrder[k].size()));
                for (std::size_t i = 0; i < files.size(); ++i) {
                    ASSERT_EQ(files[i]->FullFileName(), walkOrder[k][static_cast<int>(i)]);
                    EXPECT_EQ(files[i]->FFolder, panel->FontDirList()[k].get());
                }
            }
        }
        // Every row points at a live, listed item of the folder list.
        std::set<const TFontFileItem*> live;
        for (const auto& d : panel->FontDirList())
            for (const auto& f : d->Files())
                live.insert(f.get());
        for (int i = 0; i < panel->rowCount(); ++i) {
            ASSERT_TRUE(live.count(panel->itemAt(i)));
            EXPECT_TRUE(panel->itemAt(i)->Listed());
        }
        // A listed item with a name has a row (what was read but not handed over is unlisted
        // again, so an update scan lists it later).
        std::set<const TFontFileItem*> rowItems;
        for (int i = 0; i < panel->rowCount(); ++i)
            rowItems.insert(panel->itemAt(i));
        for (const TFontFileItem* it : live)
            if (it->Listed() && it->HasName())
                EXPECT_TRUE(rowItems.count(it)) << it->FullFileName().toStdString();
        // Queued hand-overs of the stopped scan must not add rows afterwards.
        const int rows = panel->rowCount();
        QCoreApplication::processEvents();
        EXPECT_EQ(panel->rowCount(), rows);
    }
    EXPECT_LT(worstStopMs, 2000);
    // A complete scan afterwards lists everything once.
    scan();
    EXPECT_EQ(panel->rowCount(), 240 + 40);
    EXPECT_EQ(bad.shown, 0);
}

TEST_F(FontScan, AStopWhileTheCacheIsReadLetsTheItemsGoAtOnceAndWritesNoCache) {
    // 120 files, and a large scan cache (of other paths) whose reading a stop soon after the
    // start interrupts: the stop does not wait for the reading to give up, and the items may
    // be freed at once meanwhile.
    for (int i = 0; i < 120; ++i) {
        const QString to = QString("%1/c/d%2/f%3.ttf").arg(root).arg(i / 40).arg(i);
        QDir().mkpath(QFileInfo(to).absolutePath());
        if (::link(QFile::encodeName(dejaVu("DejaVuSans.ttf")).constData(),
                   QFile::encodeName(to).constData()) != 0)
            ASSERT_TRUE(QFile::copy(dejaVu("DejaVuSans.ttf"), to));
    }
    const QString cacheFile = root + "/ScanCache.bin";
    {
        std::vector<TZVFontInfo> infos(40000);
        TScanCacheWriter writer;
        for (std::size_t i = 0; i < infos.size(); ++i) {
            infos[i].FNiceName = QString("Anderswo %1").arg(i);
            writer.add(QString("/nirgends/d%1/f%2.ttf").arg(i / 100).arg(i), {1000, 1, i, 1},
                       infos[i]);
        }
        ASSERT_TRUE(writer.save(cacheFile));
    }
    const QByteArray cacheBefore = [&] {
        QFile f(cacheFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    panel->setScanCacheFile(cacheFile);
    auto folders = [&] {
        TFontDirList list;
        list.push_back(folder(root + "/c", true));
        return list;
    };
    panel->replaceFontDirs(folders());
    QRandomGenerator rng(815);
    for (int round = 0; round < 12; ++round) {
        panel->FillFontList(false);
        const int delayMs = static_cast<int>(rng.bounded(20));
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < delayMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        panel->TerminateFontSearchThread(false);
        EXPECT_FALSE(panel->isScanning());
        EXPECT_LE(panel->rowCount(), 120);
        for (int i = 0; i < panel->rowCount(); ++i)
            EXPECT_TRUE(panel->itemAt(i)->Listed());
        // Every item of the stopped scan is freed while its thread may still be ending.
        panel->replaceFontDirs(folders());
        EXPECT_EQ(panel->rowCount(), 0);
    }
    // A stopped scan writes no cache.
    {
        QFile f(cacheFile);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll() == cacheBefore);
    }
    // A complete scan afterwards lists every file; the panel may go right after a stop.
    scan();
    EXPECT_EQ(panel->rowCount(), 120);
    panel->FillFontList(false);
    panel->TerminateFontSearchThread(false);
    panel->RemoveFonts();
    panel.reset();
}

TEST_F(FontScan, NewScanWhileOneRunsStartsWithAnEmptyList) {
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(copyFont(dejaVu("DejaVuSans.ttf"), QString("%1/r/f%2.ttf").arg(root).arg(i)));
    std::vector<std::unique_ptr<TFontDirItem>> dirs;
    dirs.push_back(folder(root + "/r", false));
    useFolders(std::move(dirs));
    panel->FillFontList(false);
    panel->FillFontList(false);
    ASSERT_TRUE(waitIdle(*panel));
    EXPECT_EQ(panel->rowCount(), 30);
}

TEST_F(FontScan, UpdateScanReadsOnlyNewItemsAndKeepsRows) {
    ASSERT_TRUE(copyFont(dejaVu("DejaVuSans.ttf"), root + "/u/Sans.ttf"));
    std::vector<std::unique_ptr<TFontDirItem>> dirs;
    dirs.push_back(folder(root + "/u", false));
    useFolders(std::move(dirs));
    scan();
    ASSERT_EQ(panel->rowCount(), 1);
    TFontFileItem* first = panel->FontDirList()[0]->Files()[0].get();
    first->FNiceName = "marker"; // an update scan must not read it again
    ASSERT_TRUE(copyFont(dejaVu("DejaVuSerif.ttf"), root + "/u/Serif.ttf"));
    panel->FontDirList()[0]->Files().push_back(
        std::make_unique<TFontFileItem>(root + "/u/Serif.ttf"));
    scan(true);
    EXPECT_EQ(panel->rowCount(), 2);
    EXPECT_EQ(first->FNiceName, "marker");
    EXPECT_TRUE(panel->FontDirList()[0]->Files()[1]->Listed());
}

// The GUI thread reads the rows' items while an update scan runs: the scan thread must write
// only items that are not rows yet. Every field of a listed item carries a mark the scan would
// overwrite; after the update scan all marks are still there.
TEST_F(FontScan, UpdateScanNeverWritesItemsThatAreRows) {
    ASSERT_TRUE(copyFont(dejaVu("DejaVuSans.ttf"), root + "/r/a/Sans.ttf"));
    ASSERT_TRUE(copyFont(dejaVu("DejaVuSerif.ttf"), root + "/r/b/Serif.ttf"));
    std::vector<std::unique_ptr<TFontDirItem>> dirs;
    dirs.push_back(folder(root + "/r/a", false));
    dirs.push_back(folder(root + "/r/b", false));
    useFolders(std::move(dirs));
    scan();
    ASSERT_EQ(panel->rowCount(), 2);
    TFontDirItem elsewhere;
    std::vector<TFontFileItem*> rows;
    for (auto& dir : panel->FontDirList())
        for (auto& item : dir->Files()) {
            ASSERT_TRUE(item->Listed());
            item->FFolder = &elsewhere;
            item->FInstalled = true;
            item->FNiceName = "marker";
            item->FFamily = "marker";
            rows.push_back(item.get());
        }
    ASSERT_TRUE(copyFont(dejaVu("DejaVuSansMono.ttf"), root + "/r/b/Mono.ttf"));
    TFontDirItem* b = panel->FontDirList()[1].get();
    b->Files().push_back(std::make_unique<TFontFileItem>(root + "/r/b/Mono.ttf"));
    scan(true);
    EXPECT_EQ(panel->rowCount(), 3);
    for (const TFontFileItem* item : rows) {
        EXPECT_EQ(item->FFolder, &elsewhere);
        EXPECT_TRUE(item->FInstalled);
        EXPECT_EQ(item->FNiceName, "marker");
        EXPECT_EQ(item->FFamily, "marker");
    }
    // The new item got its folder before it became a row.
    EXPECT_EQ(b->Files()[1]->FFolder, b);
    EXPECT_TRUE(b->Files()[1]->Listed());
}

// A shown top-level panel with rows is destroyed: QWidget's destructor hides it after the
// folder list (and so the rows' items) is gone; the rows must be gone by then (found under
// AddressSanitizer, where reading a freed item is reported).
TEST_F(FontScan, DestroyingAShownPanelWithRowsReadsNoFreedItem) {
    ASSERT_TRUE(copyFont(dejaVu("DejaVuSans.ttf"), root + "/d/Sans.ttf"));
    std::vector<std::unique_ptr<TFontDirItem>> dirs;
    dirs.push_back(folder(root + "/d", false));
    useFolders(std::move(dirs));
    panel->show();
    scan();
    ASSERT_EQ(panel->rowCount(), 1);
    QCoreApplication::processEvents();
    panel->RemoveFonts();
    panel.reset();
    SUCCEED();
}

TEST_F(FontScan, TemporaryFontsLoadOnDemandOrInTheBackgroundAndAreRemoved) {
    ASSERT_TRUE(copyFont(dejaVu("DejaVuSans-Bold.ttf"), root + "/tmpf/A.ttf"));
    ASSERT_TRUE(copyFont(dejaVu("DejaVuSerif-Bold.ttf"), root + "/tmpf/B.ttf"));
    const QString winCopy = gmtest::userFontsDir() + "/tmpf-kept/C.ttf";
    std::vector<std::unique_ptr<TFontDirItem>> dirs;
    dirs.push_back(folder(root + "/tmpf", false));
    useFolders(std::move(dirs));
    const int before = TemporaryFonts::count();
    scan();
    ASSERT_EQ(panel->rowCount(), 2);
    // The first font was shown, so it was loaded for the views.
    const TFontFileItem* shown = panel->firstSelectedItem();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(TemporaryFonts::useCount(shown->FullFileName()), 1);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(panel->ensureLoaded(panel->itemAt(i)));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(TemporaryFonts::useCount(panel->itemAt(i)->FullFileName()), 1);
    EXPECT_EQ(TemporaryFonts::count(), before + 2);
    panel->RemoveFonts();
    EXPECT_EQ(TemporaryFonts::count(), before);

    // Background loading after the scan loads the rest; a full rescan removes them first.
    panel->setBackgroundLoading(true);
    scan();
    QElapsedTimer t;
    t.start();
    while (panel->pendingLoads() > 0 && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(panel->pendingLoads(), 0);
    EXPECT_EQ(TemporaryFonts::count(), before + 2);
    scan();
    panel->RemoveFonts();
    EXPECT_EQ(TemporaryFonts::count(), before);

    // Fonts of the user's fonts folder that fontconfig does not list stay loaded.
    ASSERT_TRUE(copyFont(dejaVu("DejaVuSansMono-Bold.ttf"), winCopy));
    ASSERT_TRUE(FontRegistry::deregisterFont(winCopy));
    panel->setBackgroundLoading(false);
    std::vector<std::unique_ptr<TFontDirItem>> win;
    win.push_back(folder(gmtest::userFontsDir() + "/tmpf-kept", false));
    win.back()->SetWinFontDir(true);
    useFolders(std::move(win));
    scan();
    ASSERT_EQ(panel->rowCount(), 1);
    EXPECT_FALSE(panel->itemAt(0)->Installed());
    EXPECT_TRUE(panel->ensureLoaded(panel->itemAt(0)));
    panel->RemoveFonts();
    EXPECT_EQ(TemporaryFonts::useCount(winCopy), 1);
    FontRegistry::registerFont(winCopy);
    QFile::remove(winCopy);
}

TEST_F(FontScan, StopWithoutDialogKeepsBadFontsQuiet) {
    writeDamagedFont(root + "/bad/x.ttf");
    std::vector<std::unique_ptr<TFontDirItem>> dirs;
    dirs.push_back(folder(root + "/bad", false));
    useFolders(std::move(dirs));
    BadFontsCatcher bad;
    panel->FillFontList(false);
    // Closing path: wait without the dialog.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300)
        std::this_thread::yield();
    panel->TerminateFontSearchThread(false);
    EXPECT_EQ(bad.shown, 0);
    EXPECT_FALSE(panel->isScanning());
}

TEST_F(FontScan, RowHandlersMayStopOrRestartTheScan) {
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(copyFont(dejaVu(i % 2 ? "DejaVuSans.ttf" : "DejaVuSerif.ttf"),
                             QString("%1/h/d%2/f%3.ttf").arg(root).arg(i / 3).arg(i)));
    std::vector<std::unique_ptr<TFontDirItem>> dirs;
    dirs.push_back(folder(root + "/h", true));
    useFolders(std::move(dirs));
    BadFontsCatcher bad;
    // Stop from inside the first row handler: no deadlock, the rows handed over stay.
    int calls = 0;
    auto stopConn = QObject::connect(panel.get(), &TFontListPanel::fontFound, [&] {
        if (++calls == 1)
            panel->TerminateFontSearchThread();
    });
    panel->FillFontList(false);
    ASSERT_TRUE(waitIdle(*panel, 5000));
    QObject::disconnect(stopConn);
    EXPECT_FALSE(panel->isScanning());
    EXPECT_GE(panel->rowCount(), 1);
    QCoreApplication::processEvents();

    // Restart from inside a row handler: the old batch is left alone, the new scan completes.
    calls = 0;
    auto restartConn = QObject::connect(panel.get(), &TFontListPanel::fontFound, [&] {
        if (++calls == 1)
            panel->FillFontList(false);
    });
    panel->FillFontList(false);
    ASSERT_TRUE(waitIdle(*panel, 5000));
    QObject::disconnect(restartConn);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->rowCount(), 12);
}

TEST_F(FontScan, BlockingScanForTheCommandLine) {
    ASSERT_TRUE(copyFont(dejaVu("DejaVuSans.ttf"), root + "/cli/a/Sans.ttf"));
    ASSERT_TRUE(copyFont(dejaVu("DejaVuSerif.ttf"), root + "/cli/Serif.ttf"));
    writeDamagedFont(root + "/cli/bad.otf");
    TFontDirList list;
    list.push_back(folder(root + "/cli", true));
    std::vector<TFontFileItem*> listed;
    QStringList badFiles;
    TFontSearchThread::scanBlocking(list, DefaultFontExt(), listed, badFiles);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0]->FullFileName(), root + "/cli/Serif.ttf"); // the folder's own files first
    EXPECT_EQ(listed[1]->FullFileName(), root + "/cli/a/Sans.ttf");
    EXPECT_EQ(badFiles, QStringList({root + "/cli/bad.otf"}));
}

TEST_F(FontScan, FilesQtCannotReachAreNamedAmongTheUnreadableFiles) {
    const QString dir = root + "/bytes";
    QDir().mkpath(dir);
    const QByteArray base = QFile::encodeName(dir);
    QFile src(dejaVu("DejaVuSans.ttf"));
    ASSERT_TRUE(src.open(QIODevice::ReadOnly));
    const QByteArray data = src.readAll();
    auto writeRaw = [&](const QByteArray& path) {
        FILE* f = std::fopen(path.constData(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(data.constData(), 1, static_cast<size_t>(data.size()), f);
        std::fclose(f);
    };
    writeRaw(base + "/caf\xe9-\xff.ttf"); // Latin-1 bytes
    ASSERT_EQ(::mkdir((base + "/Ordner\xe4").constData(), 0755), 0);
    writeRaw(base + "/Ordner\xe4/drin.ttf");
    ASSERT_EQ(::symlink("schleife.ttf", (base + "/schleife.ttf").constData()), 0);
    ASSERT_EQ(::symlink("fehlt.otf", (base + "/leer.ttf").constData()), 0);
    ASSERT_TRUE(copyFont(dejaVu("DejaVuSerif.ttf"), dir + "/ok.ttf"));
    std::vector<std::unique_ptr<TFontDirItem>> dirs;
    dirs.push_back(folder(dir, true));
    useFolders(std::move(dirs));
    BadFontsCatcher bad;
    scan();
    // The readable name is listed; each of the others is named with its reason, and nothing
    // breaks.
    EXPECT_TRUE(rowPaths(*panel).contains(dir + "/ok.ttf"));
    EXPECT_EQ(panel->rowCount(), 1);
    EXPECT_EQ(bad.shown, 1);
    QStringList lines = bad.text.split('\n', Qt::SkipEmptyParts);
    lines.sort();
    EXPECT_EQ(lines,
              QStringList({dir + "/Ordner\\xE4 – Der Ordnername ist kein gültiges UTF-8; die "
                                 "Schriften darin werden nicht gelesen.",
                           dir + "/caf\\xE9-\\xFF.ttf – Der Dateiname ist kein gültiges UTF-8.",
                           dir + "/leer.ttf – Die symbolische Verknüpfung führt ins Leere.",
                           dir + "/schleife.ttf – Die symbolische Verknüpfung führt im Kreis."}))
        << bad.text.toStdString();
    ::unlink((base + "/caf\xe9-\xff.ttf").constData());
    ::unlink((base + "/Ordner\xe4/drin.ttf").constData());
    ::rmdir((base + "/Ordner\xe4").constData());
}

namespace {

// The rows' texts in a column, in list order.
QStringList columnTexts(const TFontListPanel& panel, int column) {
    QStringList r;
    for (int i = 0; i < panel.rowCount(); ++i)
        r << panel.model()->cellText(i, column);
    return r;
}

// What the sorter itself makes of the current rows (its own sort step on the GUI thread).
QStringList resortedTexts(TFontListPanel& panel, int column) {
    panel.resort();
    return columnTexts(panel, column);
}

} // namespace

TEST_F(FontScan, EndOfScanOrderPreparedByTheScanThreadEqualsTheSortersOwn) {
    const QStringList names = {"DejaVuSans.ttf",       "DejaVuSerif.ttf",
                               "DejaVuSansMono.ttf",   "DejaVuSans-Bold.ttf",
                               "DejaVuSerif-Bold.ttf", "DejaVuSans-Oblique.ttf"};
    // Names chosen so that path order and name order differ; two copies share a name.
    const QStringList files = {"z1.ttf", "A2.ttf", "ä3.ttf", "b4.ttf",
                               "Ö5.ttf", "a6.ttf", "c7.ttf"};
    for (int i = 0; i < files.size(); ++i)
        ASSERT_TRUE(copyFont(dejaVu(names[i % names.size()]), root + "/o/" + files[i]));
    std::vector<std::unique_ptr<TFontDirItem>> dirs;
    dirs.push_back(folder(root + "/o", false));
    useFolders(std::move(dirs));
    panel->acShowFontInfoExecute(true);
    BadFontsCatcher bad;

    struct Case {
        int column;
        int clicks; // header clicks on an empty list: the second one reverses
    };
    for (const Case& c : {Case{0, 1}, Case{2, 2}, Case{1, 2}, Case{2, 1}}) {
        SCOPED_TRACE(testing::Message() << "column " << c.column << ", clicks " << c.clicks);
        panel->model()->clear();
        for (int k = 0; k < c.clicks; ++k)
            panel->sortByColumn(c.column);
        const bool ascending = panel->sorter()->SortAscendingNow();
        scan();
        EXPECT_TRUE(panel->lastScanStats().value("sortPrepared").toBool());
        EXPECT_EQ(panel->sorter()->SortColumn(), c.column);
        EXPECT_EQ(panel->sorter()->SortAscendingNow(), ascending) << "the end sort never toggles";
        const QStringList texts = columnTexts(*panel, c.column);
        ASSERT_EQ(texts.size(), files.size());
        EXPECT_EQ(texts, resortedTexts(*panel, c.column));
    }

    // An update scan: the order covers the rows kept from before and the new ones.
    ASSERT_TRUE(copyFont(dejaVu("DejaVuSansMono-Bold.ttf"), root + "/o/0-new.ttf"));
    panel->FontDirList()[0]->Files().push_back(
        std::make_unique<TFontFileItem>(root + "/o/0-new.ttf"));
    scan(true);
    EXPECT_TRUE(panel->lastScanStats().value("sortPrepared").toBool());
    EXPECT_EQ(panel->rowCount(), files.size() + 1);
    EXPECT_EQ(columnTexts(*panel, 2), resortedTexts(*panel, 2));

    // The sort column changes while the scan runs: the prepared order does not fit any more,
    // and the end handler sorts by the new column itself.
    bool changed = false;
    auto conn = QObject::connect(panel.get(), &TFontListPanel::fontFound, [&] {
        if (!changed) {
            changed = true;
            panel->sorter()->Sort(0);
        }
    });
    scan();
    QObject::disconnect(conn);
    ASSERT_TRUE(changed);
    EXPECT_FALSE(panel->lastScanStats().value("sortPrepared").toBool());
    EXPECT_EQ(panel->sorter()->SortColumn(), 0);
    EXPECT_EQ(columnTexts(*panel, 0), resortedTexts(*panel, 0));
    EXPECT_EQ(bad.shown, 0);
}

TEST_F(FontScan, InstalledStateThroughLinks) {
    // An installed font reached through a link to the file, through a linked folder and as a
    // plain copy (not installed: another file).
    const QString userFonts = gmtest::userFontsDir();
    const QString installedPath = userFonts + "/links-test/DejaVuSansMono.ttf";
    ASSERT_TRUE(copyFont(dejaVu("DejaVuSansMono.ttf"), installedPath));
    FontRegistry::refreshFontCache();
    QDir().mkpath(root + "/l");
    ASSERT_TRUE(QFile::link(installedPath, root + "/l/linked.ttf"));
    ASSERT_TRUE(QFile::link(userFonts + "/links-test", root + "/l/folderlink"));
    ASSERT_TRUE(copyFont(installedPath, root + "/l/copy.ttf"));
    std::vector<std::unique_ptr<TFontDirItem>> dirs;
    dirs.push_back(folder(root + "/l", true));
    useFolders(std::move(dirs));
    BadFontsCatcher bad;
    scan();
    std::map<QString, bool> installed;
    for (int i = 0; i < panel->rowCount(); ++i)
        installed[panel->itemAt(i)->FullFileName().mid(root.size() + 3)] =
            panel->itemAt(i)->Installed();
    const std::map<QString, bool> expected = {
        {"linked.ttf", true}, {"folderlink/DejaVuSansMono.ttf", true}, {"copy.ttf", false}};
    EXPECT_EQ(installed, expected);
    QFile::remove(installedPath);
    FontRegistry::refreshFontCache();
}
