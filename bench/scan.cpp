// Scan benchmark: the main window as the program shows it (offscreen) scans a tree of 20,000
// font files, from the scan's start to the complete sorted list and on to the end of the
// temporary loading. Each run is a process of its own (a fresh start); the figures are the
// median and spread over the runs.
//
// Per run: first row (the first row of the list painted and the preview of its font painted),
// the complete sorted list, the temporary loading after it, the GUI thread's worst stall, the
// processor time of all threads of the process (scan, readers, GUI, loading), memory per font
// after the temporary fonts have loaded, the scan cache's share (files read and taken from it),
// the first preview's dark pixels against those of the same row chosen again (a preview of
// empty boxes has far fewer), and the latency of a stop. The floor program (bench/FloorRead.h)
// runs on the same tree first; the complete list is printed as a multiple of it.
//
// Trees: "distinct" (bench/make_scan_tree.py: every file other bytes and names of its own)
// and "linked" (hard links of the few hundred installed corpus fonts, which share Qt's, FreeType's
// and the page cache's work). With --cold the page cache is dropped before each run (needs root;
// without it the runs are warm and the output says so). With --cache each run finds the scan
// cache of the run before (a second start); without it every run starts without one.
//
//   bench_scan [--tree distinct|linked|both] [--runs N] [--files N] [--cold] [--cache]
//              [--cores N] [--no-loading] [--roots N]
//   --cores N   the process runs on the first N processors only (as on a small machine)
//   --roots N   the tree is named N times in the folder list (through N links to it): N x files
//               rows, for the stop latency at 80,000 files
//   GM_BENCH_DUMP=FILE writes the complete list of each run to FILE (the last run's stays)
//   GM_BENCH_TRACE=1 names every event that holds the GUI thread over 30 ms (on stderr);
//   GM_BENCH_TRACE=N (N > 1) over N ms
#include "BenchWindow.h"
#include "FloorRead.h"

#include "catalogue/FontListModel.h"
#include "catalogue/ScanCache.h"
#include "catalogueui/FontListPanel.h"

#include <QFileInfo>
#include <QImage>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTreeView>

#include <sched.h>

#include <cstdlib>
#include <cstring>
#include <map>

using namespace bench;

namespace {

// The scan cache file and what it would be without what the reader records for the filters and
// the faces of collections (the format before them: the same entries without the face index and
// count, the facts and the table of coverages), so the growth is measured on the same entries.
void printCacheSize(const QString& cacheFile) {
    TScanCache cache;
    if (!cache.load(cacheFile)) {
        std::printf("  scan cache file unreadable\n");
        return;
    }
    const qint64 size = QFileInfo(cacheFile).size();
    // The same entries with empty facts: the coverage table holds nothing.
    TScanCacheWriter stripped;
    std::vector<TZVFontInfo> infos(std::size_t(cache.size()));
    std::size_t n = 0;
    for (const TScanCache::Entry& e : cache.entries()) {
        cache.apply(e, infos[n]);
        infos[n].FFacts = TFontFacts();
        stripped.add(e.path, e.key, infos[n]);
        ++n;
    }
    const QString strippedFile = cacheFile + QStringLiteral(".stripped");
    stripped.save(strippedFile);
    const qint64 perEntry = 2 + 2 + 21; // face index, face count, facts (kFaceAndFactsBytes)
    const qint64 before =
        QFileInfo(strippedFile).size() - 4 /* coverage count */ - perEntry * cache.size();
    QFile::remove(strippedFile);
    std::printf("  scan cache file                    %lld bytes for %d entries; without faces and "
                "filter facts %lld bytes: +%.1f %%\n",
                static_cast<long long>(size), cache.size(), static_cast<long long>(before),
                before > 0 ? 100.0 * double(size - before) / double(before) : 0.0);
}

struct TOptions {
    QString treeKind = QStringLiteral("both");
    int runs = 5;
    int files = 20000;
    int perFolder = 100;
    int cores = 0;
    int roots = 1;
    bool cold = false;
    bool cache = false;
    bool loading = true;
};

// ---------------------------------------------------------------------------------------------
// One measured start (child process). Prints one "RESULT key=value ..." line.

int runChild(int argc, char** argv, const QString& userRoot, const QStringList& dirs,
             bool loading) {
    prepareUser(userRoot, dirs);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    TBenchApp app(argc, argv);
    // From here: the window is built (reading ahead what the first scan needs may overlap it),
    // then the scan runs.
    QElapsedTimer sinceWindow;
    sinceWindow.start();
    std::unique_ptr<TMainDlg> win = makeMainWindow();
    const qint64 windowNs = sinceWindow.nsecsElapsed();
    TFontListPanel& panel = win->fontList();
    panel.setBackgroundLoading(loading);
    QWidget* listViewport = panel.lvFonts()->viewport();
    auto* memo = win->findChild<QPlainTextEdit*>(QStringLiteral("mPrevSingle"));
    QWidget* previewViewport = memo ? memo->viewport() : nullptr;

    QElapsedTimer clock;
    qint64 listPaintedNs = -1, previewPaintedNs = -1, endNs = -1;
    app.onPainted = [&](QObject* receiver) {
        if (!clock.isValid())
            return;
        if (listPaintedNs < 0 && receiver == listViewport && panel.rowCount() > 0)
            listPaintedNs = clock.nsecsElapsed();
        if (previewPaintedNs < 0 && receiver == previewViewport && panel.FontWasSelected())
            previewPaintedNs = clock.nsecsElapsed();
    };
    QObject::connect(&panel, &TFontListPanel::scanFinished, [&] {
        if (endNs < 0)
            endNs = clock.nsecsElapsed();
    });

    TStallMeter stall;

    const long rssBefore = rssKb();
    const double cpuBefore = processCpuMs();
    clock.start();
    stall.start();
    panel.FillFontList(false);
    // The GUI thread sleeps between events as in the program's own event loop (a loop that
    // polls would keep one processor busy beside the scan); the stall meter's timer wakes it.
    constexpr auto kWait = QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents;
    while (panel.isScanning() || listPaintedNs < 0 || previewPaintedNs < 0) {
        QCoreApplication::processEvents(kWait);
        if (clock.elapsed() > 600000) {
            std::fprintf(stderr, "scan did not end\n");
            return 1;
        }
    }
    spin(25); // the end handler's own work counts as a stall too
    const double cpuScan = processCpuMs() - cpuBefore;
    const long rssScan = rssKb();
    const qint64 scanStallNs = stall.worstNs();
    const int rows = panel.rowCount();
    // GM_BENCH_DUMP=FILE: the complete list, one row a line (name, type, installed state, face,
    // file), to compare the rows and their order of two builds.
    if (const QString dump = qEnvironmentVariable("GM_BENCH_DUMP"); !dump.isEmpty()) {
        QFile out(dump);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            for (int r = 0; r < rows; ++r) {
                const TFontFileItem* item = panel.itemAt(r);
                out.write(QStringLiteral("%1\t%2\t%3\t%4\t%5\n")
                              .arg(item->FNiceName, TFontListModel::typeText(*item),
                                   item->FInstalled ? QStringLiteral("1") : QStringLiteral("0"),
                                   QString::number(item->FFaceIndex), item->FFullFileName)
                              .toUtf8());
            }
        }
    }
    // The scan cache is written after the list is complete; its figure comes with the thread's
    // end.
    for (QElapsedTimer w; !w.isValid() || w.elapsed() < 3000;) {
        if (!w.isValid())
            w.start();
        if (panel.lastScanStats().contains(QStringLiteral("cacheSave")))
            break;
        QCoreApplication::processEvents(kWait);
    }
    const QVariantMap st = panel.lastScanStats();

    // Temporary loading after the list is complete.
    stall.reset();
    QElapsedTimer loadT;
    loadT.start();
    while (loading && panel.pendingLoads() > 0 && loadT.elapsed() < 600000)
        QCoreApplication::processEvents(kWait);
    spin(25);
    const double loadMs = loading ? ms(loadT.nsecsElapsed()) : 0;
    const qint64 loadStallNs = stall.worstNs();
    const double cpuAll = processCpuMs() - cpuBefore;
    const long rssLoaded = rssKb();
    const long peakLoaded = peakRssKb();
    const TMemoryParts partsLoaded = memoryParts();

    // The first row's preview must show the font's glyphs, not empty boxes: its dark pixels now
    // and after the same row is chosen again (as a new selection draws it).
    auto darkPixels = [&] {
        if (!previewViewport)
            return -1;
        const QImage image = previewViewport->grab().toImage();
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        return dark;
    };
    const int inkFirst = darkPixels();
    int inkAgain = -1;
    if (const TFontFileItem* first = panel.currentItem()) {
        panel.acSelNoneExecute();
        panel.selectRows({panel.rowOf(first)});
        spin(50);
        inkAgain = darkPixels();
    }

    // Stop latency: a second full scan stopped while it reads.
    panel.setBackgroundLoading(false);
    stall.reset();
    panel.FillFontList(false);
    spin(20); // the scan of 20,000 files takes about 60 ms: the stop comes while it reads
    QElapsedTimer stopT;
    stopT.start();
    panel.TerminateFontSearchThread(false);
    const double stopMs = ms(stopT.nsecsElapsed());
    spin(25);
    const qint64 stopStallNs = stall.worstNs();
    stall.stop();

    std::printf(
        "RESULT rows=%d firstRow=%.2f listPainted=%.2f previewPainted=%.2f "
        "complete=%.2f stall=%.2f cpuScan=%.2f scanThread=%.2f cpuScanThread=%.2f "
        "waitGui=%.2f handOvers=%d fromCache=%d read=%d cacheLoad=%.2f cacheSave=%.2f "
        "loading=%.2f loadStall=%.2f cpuAll=%.2f kbBefore=%ld kbScan=%ld kbLoaded=%ld "
        "kbPerFontScan=%.3f kbPerFontLoaded=%.3f stop=%.2f stopStall=%.2f inkFirst=%d "
        "inkAgain=%d mbPeakLoaded=%.1f mbLoaded=%.1f mbHeapUsed=%.1f mbHeapFree=%.1f "
        "mbAnonymous=%.1f mbFiles=%.1f window=%.2f windowToComplete=%.2f\n",
        rows, ms(std::max(listPaintedNs, previewPaintedNs)), ms(listPaintedNs),
        ms(previewPaintedNs), ms(endNs), ms(scanStallNs), cpuScan, st.value("scan").toDouble(),
        st.value("cpu").toDouble(), st.value("waitGui").toDouble(), st.value("handOvers").toInt(),
        st.value("filesFromCache").toInt(), st.value("filesRead").toInt(),
        st.value("cacheLoad").toDouble(), st.value("cacheSave").toDouble(), loadMs, ms(loadStallNs),
        cpuAll, rssBefore, rssScan, rssLoaded, rows ? double(rssScan - rssBefore) / rows : 0.0,
        rows ? double(rssLoaded - rssBefore) / rows : 0.0, stopMs, ms(stopStallNs), inkFirst,
        inkAgain, peakLoaded / 1024.0, rssLoaded / 1024.0, partsLoaded.heapUsedKb / 1024.0,
        partsLoaded.heapFreeKb / 1024.0, partsLoaded.anonymousKb / 1024.0,
        partsLoaded.fileKb / 1024.0, ms(windowNs), ms(windowNs + endNs));
    std::fflush(stdout);
    // The figures are out; closing (and removing 20,000 temporary fonts) is not measured.
    ::_exit(0);
}

// ---------------------------------------------------------------------------------------------
// The parent: trees, runs, figures.

std::map<QString, double> parseResult(const QByteArray& out) {
    std::map<QString, double> r;
    for (const QByteArray& line : out.split('\n')) {
        if (!line.startsWith("RESULT "))
            continue;
        for (const QByteArray& kv : line.mid(7).split(' ')) {
            const int eq = kv.indexOf('=');
            if (eq > 0)
                r[QString::fromLatin1(kv.left(eq))] = kv.mid(eq + 1).toDouble();
        }
    }
    return r;
}

void printRow(const char* label, const std::vector<std::map<QString, double>>& runs,
              const char* key, const char* unit, const char* target = "") {
    std::vector<double> v;
    for (const auto& r : runs) {
        const auto it = r.find(QString::fromLatin1(key));
        if (it != r.end())
            v.push_back(it->second);
    }
    const TFigures f = figures(v);
    std::printf("  %-34s median %9.1f %-3s (min %9.1f, max %9.1f)  %s\n", label, f.median, unit,
                f.min, f.max, target);
}

int runTree(const TOptions& o, const QString& kind, const QString& exe) {
    const QString tree = QStringLiteral("/tmp/glyphmoor-%1-%2").arg(kind).arg(o.files);
    const bool made = kind == QLatin1String("distinct")
                          ? makeDistinctTree(tree, o.files, o.perFolder)
                          : makeLinkedTree(tree, o.files, o.perFolder);
    if (!made) {
        std::fprintf(stderr, "could not make the tree %s\n", qPrintable(tree));
        return 1;
    }
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/glyphmoor-bench-XXXXXX"));
    const QStringList dirs = treeNamedTimes(tree, o.roots, work.path());
    // One user folder for every run, so the scan cache of one run is there for the next.
    const QString user = work.path() + QStringLiteral("/user");
    const QString cacheFile =
        user + QStringLiteral("/XDG_CACHE_HOME/Tavelin/Glyphmoor/ScanCache.bin");
    // The floor program on the same tree before the runs (bench/FloorRead.h): warm, or with
    // --cold the page cache dropped before each of its runs too.
    // With --cores N it runs on the same N processors as the measured runs (and with N
    // threads), so that the ratio compares like with like.
    bool floorCold = o.cold;
    cpu_set_t allCpus;
    CPU_ZERO(&allCpus);
    const bool pinned = o.cores > 0 && sched_getaffinity(0, sizeof allCpus, &allCpus) == 0;
    if (pinned) {
        cpu_set_t few;
        CPU_ZERO(&few);
        for (int c = 0; c < o.cores; ++c)
            CPU_SET(c, &few);
        sched_setaffinity(0, sizeof few, &few);
    }
    const TFloor floor =
        o.cold ? measureFloor(dirs, 3, [&] { floorCold = dropPageCache() && floorCold; })
               : measureFloor(dirs);
    if (pinned)
        sched_setaffinity(0, sizeof allCpus, &allCpus);
    if (o.cold)
        for (const QString& d : dirs)
            warmCache(d); // the first run (with --cache: the one that fills it) starts warm
    bool dropped = false;
    bool coldRefused = false;
    std::vector<std::map<QString, double>> runs;
    const int total = o.runs + (o.cache ? 1 : 0);
    for (int i = 0; i < total; ++i) {
        const bool measured = !(o.cache && i == 0); // with --cache the first run fills it
        if (!o.cache)
            QFile::remove(cacheFile);
        if (o.cold && measured) {
            dropped = dropPageCache();
            coldRefused = coldRefused || !dropped;
        } else {
            for (const QString& d : dirs)
                warmCache(d);
        }
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList args{QStringLiteral("--child"), user, o.loading ? "1" : "0"};
        args += dirs;
        QString program = exe;
        if (o.cores > 0) {
            args.prepend(exe);
            args.prepend(QStringLiteral("0-%1").arg(o.cores - 1));
            args.prepend(QStringLiteral("-c"));
            program = QStringLiteral("taskset");
        }
        child.start(program, args);
        child.waitForFinished(-1);
        const auto r = parseResult(child.readAllStandardOutput());
        if (r.empty()) {
            std::fprintf(stderr, "run %d gave no figures\n", i + 1);
            return 1;
        }
        if (!measured)
            continue;
        runs.push_back(r);
        std::printf("  run %d: first row %.1f ms, complete %.1f ms, loading %.1f ms, stall %.1f "
                    "ms, %d from cache\n",
                    int(runs.size()), r.at("firstRow"), r.at("complete"), r.at("loading"),
                    r.at("stall"), int(r.at("fromCache")));
        std::fflush(stdout);
    }
    const int rows = int(runs.front().at("rows"));
    std::printf("\n%s tree, %d files x %d roots, %d rows; %s; %s; %s cores; %d runs\n",
                qPrintable(kind), o.files, o.roots, rows,
                o.cold ? (coldRefused ? "COLD REQUESTED BUT NOT POSSIBLE (page cache not "
                                        "dropped: needs root) - figures are warm"
                                      : "cold (page cache dropped before each run)")
                       : "warm (tree read once before each run)",
                o.cache ? "scan cache of the run before" : "no scan cache",
                o.cores > 0 ? qPrintable(QString::number(o.cores))
                            : qPrintable(QString::number(QThread::idealThreadCount())),
                int(runs.size()));
    printRow("first row painted (list+preview)", runs, "firstRow", "ms", "(target 100)");
    printRow("  list row painted", runs, "listPainted", "ms");
    printRow("  preview painted", runs, "previewPainted", "ms");
    printRow("complete sorted list", runs, "complete", "ms",
             o.cache ? (o.cold ? "(target <= 300 cold with the cache)"
                               : "(target <= 150 warm with the cache)")
                     : "(target: against the floor below)");
    {
        std::vector<double> complete;
        for (const auto& r : runs)
            complete.push_back(r.at("complete"));
        const double c = figures(complete).median;
        std::printf("  floor program (%zu files), 1 thread %7.1f ms, %d threads %7.1f ms (%s)\n",
                    floor.files, floor.oneThreadMs, floor.threads, floor.allThreadsMs,
                    floorCold ? "cold" : "warm");
        // The goal: warm within twice the floor, cold (without the cache) within 1.5 times.
        std::printf("  complete list / floor %d threads   %7.2f x   (target <= %s)\n",
                    floor.threads, c / floor.allThreadsMs, o.cold && !o.cache ? "1.5 cold" : "2");
        std::printf("  complete list / floor 1 thread     %7.2f x\n", c / floor.oneThreadMs);
    }
    // The goal: no turn of the GUI thread over one frame at 20,000 rows, two at 80,000.
    printRow("  window built", runs, "window", "ms");
    printRow("  window built and list complete", runs, "windowToComplete", "ms");
    printRow("GUI stall during scan (worst)", runs, "stall", "ms",
             rows <= 20000   ? "(target <= 16 at 20,000 rows)"
             : rows >= 80000 ? "(target <= 33 at 80,000 rows)"
                             : "(target <= 16 at 20,000 rows, <= 33 at 80,000)");
    printRow("processor time, all threads", runs, "cpuScan", "ms");
    printRow("  scan thread walking+reading", runs, "scanThread", "ms");
    printRow("  scan thread's own CPU", runs, "cpuScanThread", "ms");
    printRow("  waiting for the GUI", runs, "waitGui", "ms");
    printRow("  files from the scan cache", runs, "fromCache", "");
    printRow("  files read", runs, "read", "");
    std::printf("  (every file of the tree unchanged: %s all %d rows from the cache)\n",
                o.cache ? "target" : "no cache, so not", rows);
    printRow("  scan cache read", runs, "cacheLoad", "ms");
    printRow("  scan cache written", runs, "cacheSave", "ms");
    if (o.loading) {
        printRow("temporary loading after the list", runs, "loading", "ms");
        printRow("  GUI stall meanwhile (worst)", runs, "loadStall", "ms", "(target 50)");
        printRow("processor time incl. loading", runs, "cpuAll", "ms");
        printRow("memory per font after loading", runs, "kbPerFontLoaded", "KB", "(target 8)");
        printRow("memory after loading", runs, "mbLoaded", "MB");
        printRow("peak memory up to the end of loading", runs, "mbPeakLoaded", "MB",
                 "(target 150 at 20,000 fonts)");
        printRow("  heap in use after loading", runs, "mbHeapUsed", "MB");
        printRow("  heap free (kept by malloc)", runs, "mbHeapFree", "MB");
        printRow("  resident anonymous memory", runs, "mbAnonymous", "MB");
        printRow("  resident mapped files", runs, "mbFiles", "MB");
    }
    printRow("memory per font after the scan", runs, "kbPerFontScan", "KB");
    printRow("first preview: dark pixels", runs, "inkFirst", "px");
    printRow("  same row chosen again", runs, "inkAgain", "px");
    {
        int empty = 0;
        for (const auto& r : runs)
            empty += r.at("inkFirst") < 0.5 * r.at("inkAgain") ? 1 : 0;
        std::printf("  %s\n", empty ? "FIRST PREVIEW WITHOUT ITS GLYPHS in some runs (under half "
                                      "the ink of the same row chosen again)"
                                    : "first preview draws its glyphs in every run");
    }
    printRow("stop latency", runs, "stop", "ms", "(target 100)");
    printRow("  GUI stall around the stop", runs, "stopStall", "ms", "(target 50)");
    if (o.cache)
        printCacheSize(cacheFile);
    std::printf("\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "--child") == 0) {
        QStringList dirs;
        for (int i = 4; i < argc; ++i)
            dirs << QString::fromLocal8Bit(argv[i]);
        int childArgc = 1;
        return runChild(childArgc, argv, QString::fromLocal8Bit(argv[2]), dirs,
                        std::strcmp(argv[3], "1") == 0);
    }
    TOptions o;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        auto next = [&] { return i + 1 < argc ? QByteArray(argv[++i]) : QByteArray(); };
        if (a == "--tree")
            o.treeKind = QString::fromLatin1(next());
        else if (a == "--runs")
            o.runs = std::max(1, next().toInt());
        else if (a == "--files")
            o.files = next().toInt();
        else if (a == "--per-folder")
            o.perFolder = next().toInt();
        else if (a == "--cores")
            o.cores = next().toInt();
        else if (a == "--roots")
            o.roots = std::max(1, next().toInt());
        else if (a == "--cold")
            o.cold = true;
        else if (a == "--cache")
            o.cache = true;
        else if (a == "--no-loading")
            o.loading = false;
        else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    QCoreApplication app(argc, argv);
    const QString exe = QCoreApplication::applicationFilePath();
    int rc = 0;
    for (const QString kind : {QStringLiteral("distinct"), QStringLiteral("linked")})
        if (o.treeKind == QLatin1String("both") || o.treeKind == kind)
            rc |= runTree(o, kind, exe);
    return rc;
}
