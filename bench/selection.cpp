// Refresh time of the main window after a selection change: the main window as the program
// shows it (offscreen) scans a tree of distinct font files (bench/make_scan_tree.py; by
// default 20,000 rows of 2,000 distinct files, the tree named ten times through links; with
// --distinct 20000 every row its own file),
// waits until its temporary fonts have loaded, then changes the selection 200 times to random
// rows on every tab. Each measured span runs from the selection change (the list's event,
// UpdateFont of the views) until everything that became dirty has been painted (list rows,
// the visible tab, status bar): the pending update requests are served before the clock stops.
//
//   bench_selection [--rows N] [--distinct N] [--changes N] [--before-loading] [--tab N]
//   --distinct N      the rows come from N distinct files, the tree named rows/N times (links)
//   --before-loading  also a pass on "Einzelansicht" before the temporary fonts have loaded
//   --tab N           only the tab with that index (0 = "Einzelansicht"), e.g. for a profile
//
// Prints median, 90th percentile and worst per tab (target: median 8 ms, worst 16 ms, on 16
// processors and on 2: run it once more under `taskset -c 0-1`).
#include "BenchWindow.h"

#include "catalogue/FontListModel.h"
#include "catalogueui/FontListPanel.h"
#include "platform/FontMatch.h"
#include "views/PageRegistry.h"

#include <QItemSelectionModel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>

#include <cstdlib>
#include <ctime>
#include <random>

using namespace bench;

int main(int argc, char** argv) {
    int rows = 20000;
    int distinct = 2000;
    int changes = 200;
    bool beforeLoading = false;
    int onlyTab = -1;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        auto next = [&] { return i + 1 < argc ? std::atoi(argv[++i]) : 0; };
        if (a == "--rows")
            rows = next();
        else if (a == "--distinct")
            distinct = next();
        else if (a == "--changes")
            changes = std::max(1, next());
        else if (a == "--before-loading")
            beforeLoading = true;
        else if (a == "--tab")
            onlyTab = next();
    }
    distinct = std::clamp(distinct, 1, rows);
    const QString tree = QStringLiteral("/tmp/glyphmoor-distinct-%1").arg(distinct);
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/glyphmoor-bench-XXXXXX"));
    {
        QCoreApplication probe(argc, argv);
        if (!makeDistinctTree(tree, distinct, 100))
            return 1;
    }
    // rows/distinct names of the tree: the tree itself and links to it.
    const QStringList dirs = treeNamedTimes(tree, (rows + distinct - 1) / distinct, work.path());
    prepareUser(work.path() + QStringLiteral("/user"), dirs);
    // Offscreen unless the caller names a platform (e.g. xcb under Xvfb, to compare).
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TBenchApp app(argc, argv);
    std::unique_ptr<TMainDlg> win = makeMainWindow();
    TFontListPanel& panel = win->fontList();
    QTabWidget* tabs = win->pages();

    QElapsedTimer t;
    t.start();
    panel.FillFontList(false);
    while (panel.isScanning())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const int listed = panel.rowCount();
    std::printf("%d rows (%d distinct font files, %lld folders named), scan %.0f ms\n", listed,
                distinct, static_cast<long long>(dirs.size()), ms(t.nsecsElapsed()));

    QTreeView* list = panel.lvFonts();
    std::mt19937 rng(20261218u); // fixed random start value: the same picks every run
    std::uniform_int_distribution<int> pick(0, std::max(0, listed - 1));
    // Processor time of the main thread: a change whose wall time is far above it waited
    // (for other threads: Qt's raster engine hands long fills to its thread pool; or for a
    // processor on a busy machine).
    auto threadCpuMs = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    };
    struct TPass {
        QString name;
        TFigures update, painted, cpu;
    };
    std::vector<TPass> passes;
    auto pass = [&](const QString& name, int page) {
        tabs->setCurrentIndex(page);
        spin(30);
        std::vector<double> update, painted, cpu;
        for (int i = 0; i < changes; ++i) {
            const QModelIndex idx = panel.model()->index(pick(rng), 0);
            QElapsedTimer c;
            const double cpu0 = threadCpuMs();
            c.start();
            list->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
            update.push_back(ms(c.nsecsElapsed()));
            // What the change made dirty is painted by the pending update requests.
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            painted.push_back(ms(c.nsecsElapsed()));
            cpu.push_back(threadCpuMs() - cpu0);
            if (app.trace && painted.back() > 16)
                std::fprintf(stderr, "  change %d: UpdateFont %.1f ms, painted %.1f ms (%s)\n", i,
                             update.back(), painted.back(),
                             qPrintable(panel.model()->item(idx.row())->FFullFileName));
        }
        passes.push_back({name, figures(update), figures(painted), figures(cpu)});
        const TPass& p = passes.back();
        std::printf("%-36s UpdateFont median %6.2f ms | + painted median %6.2f, 90%% %6.2f, "
                    "worst %7.2f ms | main thread's processor time median %6.2f, worst %7.2f "
                    "ms\n",
                    qPrintable(name), p.update.median, p.painted.median, p.painted.p90,
                    p.painted.max, p.cpu.median, p.cpu.max);
        std::fflush(stdout);
    };

    if (beforeLoading)
        pass(QStringLiteral("Einzelansicht, before loading"),
             ViewPageIndex(QStringLiteral("tsSingle")));
    t.restart();
    while (panel.pendingLoads() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::printf("temporary loading finished after %.0f ms more\n", ms(t.nsecsElapsed()));
    passes.clear();
    for (int page = 0; page < tabs->count(); ++page)
        if (onlyTab < 0 || page == onlyTab)
            pass(tabs->tabText(page).remove(QLatin1Char('&')), page);
    const FontMatch::TCounts matches = FontMatch::counts();
    std::printf("font engine set-ups answered from the file index: %llu, passed to fontconfig: "
                "%llu (index %s)\n",
                static_cast<unsigned long long>(matches.indexed),
                static_cast<unsigned long long>(matches.forwarded),
                !FontMatch::active()   ? "NOT ACTIVE"
                : FontMatch::enabled() ? "active"
                                       : "switched off by GLYPHMOOR_FONTMATCH=0");
    bool ok = true;
    for (const TPass& p : passes)
        ok = ok && p.painted.median <= 8 && p.painted.max <= 16;
    std::printf("target (every tab: median up to 8 ms, worst up to 16 ms, painting included): "
                "%s\n",
                ok ? "met" : "MISSED");
    std::fflush(stdout);
    ::_exit(ok ? 0 : 2); // closing 20,000 temporary fonts is not measured
}
