// Opening many fonts by name, as a file manager hands them to the window (`glyphmoor DATEI...`
// or a later start's hand-over): 10,000 files of the distinct tree (bench/make_scan_tree.py) are
// opened in the running window, which lists only an empty folder. Measured: the GUI thread's
// time inside the opening call, the worst stall of a 10 ms timer until the list is complete,
// and the time until every file is listed.
//
//   bench_open_files [--files N] [--runs N]
#include "BenchWindow.h"

#include "catalogueui/FontListPanel.h"

#include <QTemporaryDir>

using namespace bench;

int main(int argc, char** argv) {
    int files = 10000;
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        auto next = [&] { return i + 1 < argc ? std::atoi(argv[++i]) : 0; };
        if (a == "--files")
            files = std::max(1, next());
        else if (a == "--runs")
            runs = std::max(1, next());
    }
    const QString tree = QStringLiteral("/tmp/glyphmoor-distinct-20000");
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/glyphmoor-bench-XXXXXX"));
    {
        QCoreApplication probe(argc, argv);
        if (!makeDistinctTree(tree, 20000, 100))
            return 1;
    }
    QList<QByteArray> names;
    QDirIterator it(tree, {QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext() && names.size() < files)
        names << QFile::encodeName(it.next());
    std::sort(names.begin(), names.end());
    prepareUser(work.path(), {work.path() + QStringLiteral("/leer")});
    QDir().mkpath(work.path() + QStringLiteral("/leer"));
    TBenchApp app(argc, argv);

    std::vector<double> callMs, stallMs, listedMs;
    for (int run = 0; run < runs; ++run) {
        auto window = makeMainWindow();
        TFontListPanel& panel = window->fontList();
        panel.setScanCacheFile(QString()); // every file read, as on a first start
        window->startUp();
        while (panel.isScanning())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

        QElapsedTimer clock;
        TStallMeter stall;
        clock.start();
        stall.start();
        window->openFiles(names);
        const qint64 callNs = clock.nsecsElapsed();
        while (panel.isScanning())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const qint64 listedNs = clock.nsecsElapsed();
        spin(25);
        const qint64 worstLateNs = stall.worstNs();
        callMs.push_back(ms(callNs));
        stallMs.push_back(ms(worstLateNs));
        listedMs.push_back(ms(listedNs));
        std::printf("  run %d: %d rows, opening call %.1f ms, all listed %.1f ms, worst stall "
                    "%.1f ms\n",
                    run + 1, panel.rowCount(), ms(callNs), ms(listedNs), ms(worstLateNs));
    }
    const TFigures call = figures(callMs), stall = figures(stallMs), listed = figures(listedMs);
    std::printf("%d files opened: opening call median %.1f ms, worst GUI stall median %.1f ms "
                "(max %.1f), all listed median %.1f ms\n",
                int(names.size()), call.median, stall.median, stall.max, listed.median);
    return 0;
}
