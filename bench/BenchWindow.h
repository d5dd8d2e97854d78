#pragma once
// Shared parts of the benchmarks that run the whole main window: isolated user folders with a
// settings file naming the font folders, the window itself (offscreen), the trees of font files,
// figures (median and spread), processor time of all threads, memory, and the page cache.
#include "app/AppSetup.h"
#include "app/MainDlg.h"
#include "settings/ZvIni.h"
#include "util/ProcessFormats.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPaintEvent>
#include <QProcess>
#include <QTimer>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#ifndef GM_BENCH_SOURCE_DIR
#define GM_BENCH_SOURCE_DIR "."
#endif

namespace bench {

inline double ms(qint64 ns) {
    return static_cast<double>(ns) / 1e6;
}

// Median and spread of a series.
struct TFigures {
    double median = 0, min = 0, max = 0, p90 = 0;
    int count = 0;
};
inline TFigures figures(std::vector<double> v) {
    TFigures f;
    if (v.empty())
        return f;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    f.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    f.min = v.front();
    f.max = v.back();
    f.p90 = v[std::min(n - 1, (n * 9) / 10)];
    f.count = static_cast<int>(n);
    return f;
}

// Processor time of the whole process (every thread), milliseconds.
inline double processCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

inline long rssKb() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() < 2 ? 0 : parts[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024);
}

// The process's peak resident memory so far, KiB.
inline long peakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// What the resident memory is made of, KiB: the heap's blocks in use and its free blocks (all of
// glibc's arenas, mapped blocks included), and the resident pages of anonymous memory and of
// mapped files (libraries, fontconfig's caches, mapped font files) from /proc/self/smaps_rollup.
struct TMemoryParts {
    long heapUsedKb = 0;
    long heapFreeKb = 0;
    long anonymousKb = 0;
    long fileKb = 0;
};
inline TMemoryParts memoryParts() {
    TMemoryParts m;
    const struct mallinfo2 mi = mallinfo2();
    m.heapUsedKb = long((mi.uordblks + mi.hblkhd) / 1024);
    m.heapFreeKb = long(mi.fordblks / 1024);
    QFile f(QStringLiteral("/proc/self/smaps_rollup"));
    if (f.open(QIODevice::ReadOnly)) {
        long rss = 0;
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() < 2)
                continue;
            if (parts[0] == "Rss:")
                rss = parts[1].toLong();
            else if (parts[0] == "Anonymous:")
                m.anonymousKb = parts[1].toLong();
        }
        m.fileKb = rss - m.anonymousKb;
    }
    return m;
}

// Drops the page cache (needs root). False when this process may not.
inline bool dropPageCache() {
    ::sync();
    QFile f(QStringLiteral("/proc/sys/vm/drop_caches"));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    return f.write("3\n") == 2 && f.flush();
}

inline void warmCache(const QString& tree) {
    QDirIterator it(tree, QDir::Files, QDirIterator::Subdirectories);
    QByteArray buf;
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            buf = f.readAll();
    }
}

// Tree of hard links: the installed corpus fonts under distinct names, perFolder per folder.
// Only a few hundred different files: Qt, FreeType and the page cache share them.
inline bool makeLinkedTree(const QString& tree, int count, int perFolder) {
    const QString stamp = tree + QStringLiteral("/.complete-%1-%2").arg(count).arg(perFolder);
    if (QFileInfo::exists(stamp))
        return true;
    QDir(tree).removeRecursively();
    QStringList src;
    QDirIterator it(QStringLiteral("/usr/share/fonts"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        const QString ext = QFileInfo(f).suffix().toLower();
        if (ext == "ttf" || ext == "otf" || ext == "ttc" || ext == "pfb")
            src << f;
    }
    src.sort();
    if (src.isEmpty()) {
        std::fprintf(stderr, "no corpus fonts under /usr/share/fonts\n");
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const QString dir =
            QStringLiteral("%1/d%2").arg(tree).arg(i / perFolder, 4, 10, QChar('0'));
        if (i % perFolder == 0)
            QDir().mkpath(dir);
        const QString from = src[i % src.size()];
        const QString to = QStringLiteral("%1/f%2-%3")
                               .arg(dir)
                               .arg(i, 5, 10, QChar('0'))
                               .arg(QFileInfo(from).fileName());
        if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0 &&
            !QFile::copy(from, to))
            return false;
    }
    QFile s(stamp);
    s.open(QIODevice::WriteOnly);
    std::printf("tree: %d hard links of %lld corpus fonts in %s\n", count,
                static_cast<long long>(src.size()), qPrintable(tree));
    return true;
}

// Tree of distinct files (bench/make_scan_tree.py: every file with names of its own).
inline bool makeDistinctTree(const QString& tree, int count, int perFolder) {
    const QString stamp = tree + QStringLiteral("/.complete-%1-%2").arg(count).arg(perFolder);
    if (QFileInfo::exists(stamp))
        return true;
    QDir(tree).removeRecursively();
    std::printf("building %d distinct font files in %s (once)...\n", count, qPrintable(tree));
    std::fflush(stdout);
    const int rc =
        QProcess::execute(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral(GM_BENCH_SOURCE_DIR "/bench/make_scan_tree.py"), tree,
                           QString::number(count), QString::number(perFolder)});
    return rc == 0 && QFileInfo::exists(stamp);
}

// Isolated user folders below root (HOME, XDG, TMPDIR) and a settings file whose folder list
// names the given folders (active, with sub-folders). The system's fontconfig configuration
// stays, so the machine's installed fonts count as installed and the trees' fonts do not.
// The tree and roots-1 further names of it (symbolic links in workDir): the font folders of a
// list that names the same files several times.
inline QStringList treeNamedTimes(const QString& tree, int roots, const QString& workDir) {
    QStringList dirs{tree};
    for (int i = 1; i < roots; ++i) {
        const QString alias = workDir + QStringLiteral("/root%1").arg(i);
        QFile::link(tree, alias);
        dirs << alias;
    }
    return dirs;
}

inline void prepareUser(const QString& root, const QStringList& fontDirs) {
    for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString d = root + "/" + v;
        QDir().mkpath(d);
        ::setenv(v, QFile::encodeName(d).constData(), 1);
    }
    QDir().mkpath(root + "/XDG_CONFIG_DIRS");
    ::setenv("XDG_CONFIG_DIRS", QFile::encodeName(root + "/XDG_CONFIG_DIRS").constData(), 1);
    const QString ini = root + "/XDG_CONFIG_HOME/Tavelin/Glyphmoor/Settings.ini";
    QDir().mkpath(QFileInfo(ini).path());
    TZvIni settings(ini);
    settings.WriteInteger("FontDirs", "Count", static_cast<int>(fontDirs.size()));
    for (int i = 0; i < fontDirs.size(); ++i) {
        const QString section = QStringLiteral("FontDirs%1").arg(i);
        settings.WriteString(section, "Directory", fontDirs[i]);
        settings.WriteBool(section, "Active", true);
        settings.WriteBool(section, "SubDirs", true);
    }
    settings.Save();
}

// The application with a probe that reports the end of every paint event.
class TBenchApp : public QApplication {
public:
    TBenchApp(int& argc, char** argv) : QApplication(argc, argv) {
        setApplicationIdentity();
        fixProcessFormats();
    }
    std::function<void(QObject*)> onPainted;
    // GM_BENCH_TRACE=1: every event that holds the GUI thread over 30 ms is named on stderr
    // (GM_BENCH_TRACE=N with N > 1: over N ms).
    bool trace = qEnvironmentVariableIsSet("GM_BENCH_TRACE");
    qint64 traceNs = qEnvironmentVariableIntValue("GM_BENCH_TRACE") > 1
                         ? qEnvironmentVariableIntValue("GM_BENCH_TRACE") * qint64(1'000'000)
                         : qint64(30'000'000);
    // GM_BENCH_PAINTS=1: every paint event is named on stderr with its region and time.
    bool paints = qEnvironmentVariableIsSet("GM_BENCH_PAINTS");
    bool notify(QObject* receiver, QEvent* event) override {
        const bool paint = event->type() == QEvent::Paint;
        QElapsedTimer t;
        if (trace || paints)
            t.start();
        const int type = event->type();
        const bool r = QApplication::notify(receiver, event);
        if (trace && t.nsecsElapsed() > traceNs && ++m_depthReported < 200)
            std::fprintf(stderr, "  event %d to %s \"%s\" took %.1f ms\n", type,
                         receiver->metaObject()->className(), qPrintable(receiver->objectName()),
                         ms(t.nsecsElapsed()));
        if (paints &&
            (type == QEvent::Resize || type == QEvent::Move || type == QEvent::FontChange ||
             type == QEvent::StyleChange || type == QEvent::UpdateRequest ||
             type == QEvent::PaletteChange || type == QEvent::Show || type == QEvent::Hide))
            std::fprintf(stderr, "  event %d %s \"%s\"\n", type,
                         receiver->metaObject()->className(), qPrintable(receiver->objectName()));
        if (paint && paints) {
            const QRegion& region = static_cast<QPaintEvent*>(event)->region();
            qint64 area = 0;
            for (const QRect& r : region)
                area += qint64(r.width()) * r.height();
            std::fprintf(stderr, "  paint %s \"%s\" %d rects, %lld px, %.2f ms\n",
                         receiver->metaObject()->className(), qPrintable(receiver->objectName()),
                         int(region.rectCount()), static_cast<long long>(area),
                         ms(t.nsecsElapsed()));
        }
        if (paint && onPainted)
            onPainted(receiver);
        return r;
    }

private:
    int m_depthReported = 0;
};

// The main window as the program shows it (offscreen), without starting the scan.
inline std::unique_ptr<TMainDlg> makeMainWindow() {
    auto w = std::make_unique<TMainDlg>();
    w->SetTitle();
    w->resize(1280, 860);
    w->show();
    QApplication::processEvents();
    return w;
}

// The GUI thread's worst stall: how much later than due a 10 ms timer came at most.
class TStallMeter {
public:
    TStallMeter() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (m_last >= 0)
                m_worstNs = std::max(m_worstNs, now - m_last - 10'000'000);
            m_last = now;
        });
    }
    void start() {
        m_clock.start();
        reset();
        m_timer.start();
    }
    // Forgets the stalls so far (the next tick starts a new span).
    void reset() {
        m_last = -1;
        m_worstNs = 0;
    }
    void stop() { m_timer.stop(); }
    qint64 worstNs() const { return m_worstNs; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = -1;
    qint64 m_worstNs = 0;
};

inline void spin(int msTotal) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < msTotal)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace bench
