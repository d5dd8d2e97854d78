// Scan benchmark: a generated tree of font files (hard links of the installed corpus fonts under
// distinct names, 100 per folder) scanned from FillFontList to the end handler, offscreen, warm
// cache. Prints the time to the first row and to the complete sorted list, the temporary loading
// still running afterwards, the GUI thread's worst stall, memory, fc-scan over the same tree with
// the ratio, the stop latency, and the selection and sort commands on the full list.
//
//   bench_scan [--files N] [--per-folder N] [--tree DIR] [--no-background] [--no-fcscan]
//              [--hidden]   (the list not shown: no painting)
//              [--trace-stalls]   (names every event that holds the GUI thread over 10 ms)
#include "catalogue/FontListModel.h"
#include "catalogueui/FontListPanel.h"

#include <QApplication>
#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// With --trace-stalls: every event that takes the GUI thread longer than 10 ms is printed.
class StallTracer : public QApplication {
public:
    using QApplication::QApplication;
    bool trace = false;
    QElapsedTimer clock;
    bool notify(QObject* receiver, QEvent* event) override {
        if (!trace)
            return QApplication::notify(receiver, event);
        QElapsedTimer t;
        t.start();
        const int type = event->type();
        const bool r = QApplication::notify(receiver, event);
        const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
        if (ms > 10)
            std::fprintf(stderr, "  stall %.1f ms (ending at %.1f ms): event %d to %s \"%s\"\n", ms,
                         static_cast<double>(clock.nsecsElapsed()) / 1e6, type,
                         receiver->metaObject()->className(), qPrintable(receiver->objectName()));
        return r;
    }
};

long rssKb() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    if (parts.size() < 2)
        return 0;
    return parts[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024);
}

long peakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

QStringList corpus() {
    QStringList files;
    QDirIterator it(QStringLiteral("/usr/share/fonts"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        const QString ext = QFileInfo(f).suffix().toLower();
        if (ext == "ttf" || ext == "otf" || ext == "ttc" || ext == "pfb")
            files << f;
    }
    files.sort();
    return files;
}

// Makes the tree unless it already holds the wanted number of files. Returns false on failure.
bool makeTree(const QString& tree, int count, int perFolder) {
    const QString stamp = tree + QStringLiteral("/.complete-%1-%2").arg(count).arg(perFolder);
    if (QFileInfo::exists(stamp))
        return true;
    QDir(tree).removeRecursively();
    const QStringList src = corpus();
    if (src.isEmpty()) {
        std::fprintf(stderr, "no corpus fonts under /usr/share/fonts\n");
        return false;
    }
    int links = 0;
    for (int i = 0; i < count; ++i) {
        const QString dir =
            QStringLiteral("%1/d%2").arg(tree).arg(i / perFolder, 4, 10, QChar('0'));
        if (i % perFolder == 0)
            QDir().mkpath(dir);
        const QString from = src[i % src.size()];
        const QFileInfo fi(from);
        const QString to =
            QStringLiteral("%1/f%2-%3").arg(dir).arg(i, 5, 10, QChar('0')).arg(fi.fileName());
        if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
            ++links;
        else if (!QFile::copy(from, to))
            return false;
    }
    QFile s(stamp);
    s.open(QIODevice::WriteOnly);
    std::printf("tree: %d files in %s (%d hard links, %lld corpus fonts)\n", count,
                qPrintable(tree), links, static_cast<long long>(src.size()));
    return true;
}

void warmCache(const QString& tree) {
    QDirIterator it(tree, QDir::Files, QDirIterator::Subdirectories);
    QByteArray buf;
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            buf = f.readAll();
    }
}

bool waitIdle(TFontListPanel& panel, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (panel.isScanning() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return !panel.isScanning();
}

double ms(qint64 ns) {
    return static_cast<double>(ns) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    int files = 20000;
    int perFolder = 100;
    QString tree = QStringLiteral("/tmp/glyphmoor-scan-tree");
    bool background = true;
    bool fcScan = true;
    bool hidden = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        if (a == "--files" && i + 1 < argc)
            files = std::atoi(argv[++i]);
        else if (a == "--per-folder" && i + 1 < argc)
            perFolder = std::atoi(argv[++i]);
        else if (a == "--tree" && i + 1 < argc)
            tree = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--no-background")
            background = false;
        else if (a == "--no-fcscan")
            fcScan = false;
        else if (a == "--hidden")
            hidden = true;
    }
    // Isolated user folders; the system's fontconfig configuration stays (installed fonts).
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/glyphmoor-bench-XXXXXX"));
    for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString d = home.path() + "/" + v;
        QDir().mkpath(d);
        ::setenv(v, QFile::encodeName(d).constData(), 1);
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    StallTracer app(argc, argv);
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--trace-stalls")
            app.trace = true;

    if (!makeTree(tree, files, perFolder))
        return 1;
    warmCache(tree);

    // fc-scan over the same tree (warm cache as well).
    double fcMs = -1;
    int fcLines = 0;
    if (fcScan) {
        QProcess p;
        QElapsedTimer t;
        t.start();
        p.start(QStringLiteral("fc-scan"),
                {QStringLiteral("--format"), QStringLiteral("%{file}\n"), tree});
        p.waitForFinished(-1);
        fcMs = ms(t.nsecsElapsed());
        fcLines = p.readAllStandardOutput().count('\n');
    }

    TFontListPanel panel;
    panel.resize(400, 800);
    if (!hidden)
        panel.show();
    panel.setBackgroundLoading(background);
    TFontDirList dirs;
    auto d = std::make_unique<TFontDirItem>();
    d->SetDirectory(tree);
    d->SetSubDirs(true);
    d->SetActive(true);
    dirs.push_back(std::move(d));
    panel.replaceFontDirs(std::move(dirs));
    panel.acShowFontInfoExecute(true);

    // GUI stall: the worst lateness of a 10 ms timer while the scan runs.
    QElapsedTimer clock;
    qint64 lastTick = -1;
    qint64 worstLateNs = 0;
    bool measuring = false;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (measuring && lastTick >= 0) {
            worstLateNs = std::max(worstLateNs, now - lastTick - 10'000'000);
            if (app.trace && now - lastTick - 10'000'000 > 20'000'000)
                std::fprintf(stderr, "  late tick by %.1f ms at %.1f ms\n",
                             ms(now - lastTick - 10'000'000), ms(now));
        }
        lastTick = now;
    });

    qint64 firstRowNs = -1;
    qint64 endNs = -1;
    QObject::connect(&panel, &TFontListPanel::fontFound, [&](const TFontFileItem*) {
        if (firstRowNs < 0)
            firstRowNs = clock.nsecsElapsed();
    });
    QObject::connect(&panel, &TFontListPanel::scanFinished, [&] { endNs = clock.nsecsElapsed(); });

    const long rssBefore = rssKb();
    clock.start();
    app.clock.start();
    ticker.start();
    measuring = true;
    panel.FillFontList(false);
    if (!waitIdle(panel, 600000)) {
        std::fprintf(stderr, "scan did not end\n");
        return 1;
    }
    // One more tick after the end handler, so that its own work counts as a stall too.
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 25)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    measuring = false;
    const long rssAfter = rssKb();
    const int rows = panel.rowCount();

    // The temporary loading that still runs after the list is complete.
    QElapsedTimer loadT;
    loadT.start();
    const int pendingAtEnd = panel.pendingLoads();
    const qint64 scanStallNs = worstLateNs;
    worstLateNs = 0;
    lastTick = -1;
    measuring = true;
    while (background && panel.pendingLoads() > 0 && loadT.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    measuring = false;
    const qint64 loadStallNs = worstLateNs;
    worstLateNs = scanStallNs;
    const double loadMs = background ? ms(loadT.nsecsElapsed()) : 0;
    ticker.stop();

    std::printf("files in tree            %d (per folder %d)\n", files, perFolder);
    std::printf("rows listed              %d\n", rows);
    std::printf("first row                %.1f ms   (target 250)\n", ms(firstRowNs));
    std::printf("complete sorted list     %.1f ms   (target 1000)\n", ms(endNs));
    const QVariantMap st = panel.lastScanStats();
    std::printf("  scan thread: %.1f ms walking and reading (of it waiting for the GUI "
                "%.1f ms, %d hand-overs; installed fonts %.1f ms; end-of-scan order %.1f ms), "
                "processor time %.1f ms (in the system %.1f ms)\n",
                st.value("scan").toDouble(), st.value("waitGui").toDouble(),
                st.value("handOvers").toInt(), st.value("installed").toDouble(),
                st.value("sort").toDouble(), st.value("cpu").toDouble(),
                st.value("systemCpu").toDouble());
    std::printf("GUI stall (worst)        %.1f ms   (target 50)\n", ms(worstLateNs));
    if (background)
        std::printf("temporary loading after  %.1f ms for %d fonts (in slices on the GUI thread, "
                    "worst stall meanwhile %.1f ms)\n",
                    loadMs, pendingAtEnd, ms(loadStallNs));
    std::printf("memory: RSS before %ld KB, after scan %ld KB, peak %ld KB\n", rssBefore, rssAfter,
                peakRssKb());
    if (rows > 0)
        std::printf("memory per listed font   %.2f KB   (target 8)\n",
                    static_cast<double>(rssAfter - rssBefore) / rows);
    if (fcScan && endNs > 0)
        std::printf(
            "fc-scan                  %.1f ms (%d files), ratio fc-scan/scan %.2f   (target 5)\n",
            fcMs, fcLines, fcMs / ms(endNs));

    // Commands on the full list.
    auto timeIt = [](const char* name, auto&& fn) {
        QElapsedTimer t;
        t.start();
        fn();
        QCoreApplication::processEvents();
        std::printf("%-24s %.1f ms   (target 100)\n", name, ms(t.nsecsElapsed()));
    };
    timeIt("select all", [&] { panel.acSelAllExecute(); });
    timeIt("select none", [&] { panel.acSelNoneExecute(); });
    panel.selectRows({3, 4, 5, 100, 2000});
    timeIt("invert (5 rows selected)", [&] { panel.acSelInvertExecute(); });
    std::vector<int> half;
    for (int i = 0; i < rows; i += 2)
        half.push_back(i);
    panel.selectRows(half);
    timeIt("invert (every 2nd row)", [&] { panel.acSelInvertExecute(); });
    // Sorting with one selected row (the usual case), then with the alternating selection.
    panel.selectRows({7});
    for (int c = 0; c < panel.model()->columnCount(); ++c) {
        const QByteArray name = "sort by column " + QByteArray::number(c);
        timeIt(name.constData(), [&] { panel.sortByColumn(c); });
    }
    timeIt("sort again (reverse)", [&] { panel.sortByColumn(panel.model()->columnCount() - 1); });
    {
        std::vector<int> identity(static_cast<std::size_t>(rows));
        for (int i = 0; i < rows; ++i)
            identity[static_cast<std::size_t>(i)] = i;
        timeIt("  of it: reorder rows", [&] { panel.model()->reorder(identity); });
        QCollator coll;
        timeIt("  of it: collation keys", [&] {
            std::vector<QCollatorSortKey> keys;
            keys.reserve(identity.size());
            for (int i = 0; i < rows; ++i)
                keys.push_back(coll.sortKey(panel.model()->cellText(i, 0)));
        });
    }
    panel.selectRows(half);
    timeIt("sort, 10000 rows selected", [&] { panel.sortByColumn(0); });
    panel.acSelAllExecute();
    timeIt("sort, all rows selected", [&] { panel.sortByColumn(0); });
    panel.acSelNoneExecute();

    // Stop latency: a second full scan stopped while it reads.
    panel.setBackgroundLoading(false);
    panel.FillFontList(false);
    QElapsedTimer w;
    w.start();
    while (w.elapsed() < 150)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QElapsedTimer stopT;
    stopT.start();
    panel.TerminateFontSearchThread(false);
    std::printf("stop latency             %.1f ms   (target 100), rows kept %d\n",
                ms(stopT.nsecsElapsed()), panel.rowCount());
    panel.RemoveFonts();
    return 0;
}
