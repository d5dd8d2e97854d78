// The font list's sort and selection commands as the user meets them: the main window
// (offscreen) scans a tree of distinct font files (bench/make_scan_tree.py), waits until
// the temporary fonts have loaded, then times header clicks (the sorter on the real model with
// its selection kept, the repaint included), select all, none and invert, at 20,000 rows and at
// 80,000 rows (the tree named four times, through links). Each command runs --repeat times;
// median and spread are printed. Afterwards the folder walker and the installed-font reader.
//
//   bench_sorter [--rows N[,N...]] [--distinct N] [--repeat N] [--before-loading]
//   --before-loading  the sorts also before the temporary fonts have loaded
#include "BenchWindow.h"

#include "catalogue/FontListModel.h"
#include "catalogueui/ListViewSorter.h"
#include "catalogueui/FontListPanel.h"
#include "fontfiles/FindFile.h"
#include "fontfiles/FontRegistry.h"

#include <QTemporaryDir>
#include <QTreeView>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

using namespace bench;

namespace {

// One command, repeated; each span includes serving what it made dirty (the repaint).
TFigures timeCommand(int repeat, const std::function<void()>& prepare,
                     const std::function<void()>& command) {
    // One span in ms per run. The figures come from the whole set, so a single slow run shows in
    // the maximum without deciding the median.
    std::vector<double> v;
    for (int i = 0; i < repeat; ++i) {
        if (prepare)
            prepare();
        // Serves whatever prepare() made dirty before the clock starts. Without this, the repaint
        // of the preparing selection would be charged to the command.
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        command();
        // Handling events can post new ones, so a further send and a second pass follow inside the
        // span to catch repaints queued by the first pass.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        v.push_back(ms(t.nsecsElapsed()));
    }
    return figures(v);
}

// The median alone decides between "met" and "MISSED"; a maximum above the target still counts as
// met.
void print(const char* name, const TFigures& f, double target) {
    std::printf("  %-40s median %7.1f ms (min %7.1f, max %7.1f)  target %.0f: %s\n", name, f.median,
                f.min, f.max, target, f.median <= target ? "met" : "MISSED");
    std::fflush(stdout);
}

// Runs in a child process and ends it through _exit, so control does not come back to main() after
// the last figure.
int runRows(int argc, char** argv, int rows, int distinct, int repeat, bool beforeLoading) {
    // Must be the same path that main() passes to makeDistinctTree(), which has filled the tree
    // before this process starts.
    const QString tree = QStringLiteral("/tmp/glyphmoor-distinct-%1").arg(distinct);
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/glyphmoor-bench-XXXXXX"));
    // Rounds up so that the named folders cover at least the wanted rows: 80,000 rows of 20,000
    // distinct files give 4 names, 50,000 give 3.
    const QStringList dirs = treeNamedTimes(tree, (rows + distinct - 1) / distinct, work.path());
    prepareUser(work.path() + QStringLiteral("/user"), dirs);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt picks its platform plugin while the application object is constructed, so QT_QPA_PLATFORM
    // has to be set before this line.
    TBenchApp app(argc, argv);
    std::unique_ptr<TMainDlg> win = makeMainWindow();
    TFontListPanel& panel = win->fontList();
    panel.FillFontList(false);
    while (panel.isScanning())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The targets and row lists below follow the count the panel really holds, which can differ
    // from the requested one because of the rounding above.
    const int n = panel.rowCount();
    const double sortTarget = n > 20000 ? 400 : 100;

    auto sorts = [&](const char* when) {
        std::printf("%d rows, %s:\n", n, when);
        // Gives every timed sort the same small selection to carry along. It runs as the
        // preparation, outside the span.
        auto one = [&] { panel.selectRows({7}); };
        print("sort by name (header click)",
              timeCommand(repeat, one, [&] { panel.sortByColumn(TFontListModel::colName); }),
              sortTarget);
        print("sort by type",
              timeCommand(repeat, one, [&] { panel.sortByColumn(TFontListModel::colType); }),
              sortTarget);
        // colFile is a column index, so it exists only when the column count is greater than it.
        if (panel.model()->columnCount() > TFontListModel::colFile)
            print("sort by file",
                  timeCommand(repeat, one, [&] { panel.sortByColumn(TFontListModel::colFile); }),
                  sortTarget);
        // The heavy case for keeping a selection: 20,000 rows give the indices 0, 2, ... 19998,
        // which is 10,000 selected rows.
        std::vector<int> half;
        for (int i = 0; i < n; i += 2)
            half.push_back(i);
        print("sort by name, every 2nd row selected",
              timeCommand(
                  repeat, [&] { panel.selectRows(half); },
                  [&] { panel.sortByColumn(TFontListModel::colName); }),
              sortTarget);
    };
    if (beforeLoading)
        sorts("before the temporary fonts have loaded");
    while (panel.pendingLoads() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    spin(50);
    sorts("after the temporary fonts have loaded");
    const double selTarget = n > 20000 ? 400 : 100;
    // Each command starts from the opposite state, restored untimed before every run. Otherwise
    // the second run would select what is already selected.
    print("select all",
          timeCommand(
              repeat, [&] { panel.acSelNoneExecute(); }, [&] { panel.acSelAllExecute(); }),
          selTarget);
    print("select none",
          timeCommand(
              repeat, [&] { panel.acSelAllExecute(); }, [&] { panel.acSelNoneExecute(); }),
          selTarget);
    print("invert (5 rows selected)",
          timeCommand(
              repeat,
              [&] {
                  // Set again before each run, since an invert leaves all the other rows selected:
                  // with 20,000 rows the next run would start from 19,995. Index 2000 needs a list
                  // of at least 2,001 rows.
                  panel.selectRows({3, 4, 5, 100, 2000});
              },
              [&] { panel.acSelInvertExecute(); }),
          selTarget);
    std::vector<int> half;
    for (int i = 0; i < n; i += 2)
        half.push_back(i);
    print("invert (every 2nd row selected)",
          timeCommand(
              repeat, [&] { panel.selectRows(half); }, [&] { panel.acSelInvertExecute(); }),
          selTarget);
    // _exit does not flush the stdio buffers, so pending output has to go out here.
    std::fflush(stdout);
    ::_exit(0); // closing the temporary fonts is not measured
}

void walkerAndRegistry() {
    const int n = 20000;
    QTemporaryDir tmp;
    for (int d = 0; d < 200; ++d) {
        const QString dir = QString("%1/d%2").arg(tmp.path()).arg(d);
        QDir().mkpath(dir);
        // 100 empty files in each of the 200 folders. The walk is measured by names and stat
        // calls, so content is not needed.
        for (int f = 0; f < n / 200; ++f) {
            QFile file(QString("%1/f%2.ttf").arg(dir).arg(f));
            file.open(QIODevice::WriteOnly);
        }
    }
    TFindFile finder;
    finder.setLocation(tmp.path());
    finder.setSubDirs(true);
    finder.setFileMask("*.ttf;*.ttc;*.otf;*.otc;*.pfm;*.pfb");
    int found = 0;
    finder.OnFound = [&](TFindFile&, const QString&, qint64, const TFindEntry&) { ++found; };
    // Passes 0 and 1 walk with stat, 2 and 3 without. "first" means the first walk in that mode;
    // pass 2 already follows two walks of the same tree.
    for (int pass = 0; pass < 4; ++pass) {
        finder.setStatFiles(pass < 2);
        found = 0;
        QElapsedTimer t;
        t.start();
        finder.Execute();
        std::printf("walk %d files (%s cache, %s): %.1f ms\n", found, pass % 2 ? "warm" : "first",
                    pass < 2 ? "with stat" : "without stat", t.nsecsElapsed() / 1e6);
    }
    {
        std::atomic<bool> stop{false};
        finder.setStatFiles(true);
        finder.setExternalAbortFlag(&stop);
        QElapsedTimer sinceStop;
        std::atomic<bool> started{false};
        // Replaces the counting callback and refers to a local of this block, so the finder must
        // not execute again after the block without a new callback.
        finder.OnFound = [&](TFindFile&, const QString&, qint64, const TFindEntry&) {
            started = true;
        };
        std::thread walker([&] { finder.Execute(); });
        // Waits for the first file found, so that starting the thread is not part of the figure.
        // This relies on the tree holding at least one matching file.
        while (!started)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The clock starts before the flag is set and is read after the join, so the figure covers
        // noticing the flag, unwinding the walk and ending the thread.
        sinceStop.start();
        stop = true;
        walker.join();
        std::printf("walk stopped %.3f ms after the request\n", sinceStop.nsecsElapsed() / 1e6);
        // The finder outlives the flag, so its pointer is cleared before the flag goes out of
        // scope.
        finder.setExternalAbortFlag(nullptr);
    }
    for (int pass = 0; pass < 2; ++pass) {
        QElapsedTimer t;
        t.start();
        bool ok = false;
        const FontRegistry::InstalledFonts inst = FontRegistry::installedFonts(&ok);
        std::printf("installed fonts: %zu files (%s), %.1f ms\n", inst.all.size(),
                    ok ? "ok" : "fontconfig failed", t.nsecsElapsed() / 1e6);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 6 && std::strcmp(argv[1], "--child") == 0) {
        // Hides the --child arguments from Qt. The application keeps a reference to this variable,
        // so it has to live as long as runRows().
        int childArgc = 1;
        return runRows(childArgc, argv, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                       std::strcmp(argv[5], "1") == 0);
    }
    QList<int> rowCounts{20000, 80000};
    int distinct = 20000;
    int repeat = 7;
    bool beforeLoading = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        // Takes the following argument and moves i past it. At the end of the line it yields an
        // empty value, which toInt() turns into 0.
        auto next = [&] { return i + 1 < argc ? QByteArray(argv[++i]) : QByteArray(); };
        if (a == "--rows") {
            rowCounts.clear();
            for (const QByteArray& r : next().split(','))
                rowCounts << r.toInt();
        } else if (a == "--distinct")
            distinct = next().toInt();
        else if (a == "--repeat")
            repeat = std::max(1, next().toInt());
        else if (a == "--before-loading")
            beforeLoading = true;
    }
    QCoreApplication app(argc, argv);
    if (!makeDistinctTree(QStringLiteral("/tmp/glyphmoor-distinct-%1").arg(distinct), distinct,
                          100))
        return 1;
    // Each row count in a process of its own (a fresh start of the window).
    for (int rows : rowCounts) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--child"), QString::number(rows), QString::number(distinct),
                     QString::number(repeat), beforeLoading ? "1" : "0"});
        // Waits without a time limit, so the children run one after another and neither they nor
        // the walker below compete for the machine.
        child.waitForFinished(-1);
    }
    walkerAndRegistry();
    return 0;
}
