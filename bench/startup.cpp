// Start-up time of the window program: from process start to the main window shown and painted,
// offscreen, with empty font folders and HOME/XDG folders of its own. Runs the program's start
// (runGui) in a child process 10 times after one warm-up run and prints every run and the median,
// once without the Unicode names list and once with DataNl.dat beside the program (a link to this
// program in a folder of its own). Before that, the names list's own load is timed in this
// process: the median of 20 loads, and the bytes it holds.
//
//   bench_startup            measure (targets: median below 300 ms; names list within 15 ms
//                            and 4 MB)
//   bench_startup --child    one start; prints "shown" once the window has been painted
#include "app/GuiMain.h"
#include "settings/ZvIni.h"
#include "unicode/UnicodeLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

bool g_child = false;

// Watches for the first paint of the main window, then reports and ends the process at once
// (the measured span ends there; closing is not part of it).
class TShownProbe : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_done && event->type() == QEvent::Paint) {
            auto* w = qobject_cast<QWidget*>(watched);
            if (w && w->isWindow() && w->inherits("TMainDlg")) {
                m_done = true;
                QTimer::singleShot(0, [] {
                    std::fputs("shown\n", stdout);
                    std::fflush(stdout);
                    ::_exit(0);
                });
            }
        }
        return false;
    }

private:
    bool m_done = false;
};

void installProbe() {
    if (g_child)
        QCoreApplication::instance()->installEventFilter(new TShownProbe);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)

namespace {

bool writeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// HOME, XDG folders, a fontconfig configuration with one empty font folder plus DejaVu (so the
// widgets have a face), and a settings file whose folder list names only an empty folder.
QProcessEnvironment prepareEnvironment(const QString& root) {
    for (const char* sub : {"home", "config", "data/fonts", "cache", "etc-xdg", "tmp", "empty"})
        QDir().mkpath(root + "/" + sub);
    writeFile(root + "/fonts.conf",
              QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM "
                             "\"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
                             "  <dir>%1/data/fonts</dir>\n"
                             "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                             "  <cachedir>%1/cache/fontconfig</cachedir>\n"
                             "</fontconfig>\n")
                  .arg(root)
                  .toUtf8());
    const QString ini = root + "/config/Tavelin/Glyphmoor/Settings.ini";
    QDir().mkpath(QFileInfo(ini).path());
    {
        TZvIni settings(ini);
        settings.WriteInteger("FontDirs", "Count", 1);
        settings.WriteString("FontDirs0", "Directory", root + "/empty");
        settings.WriteBool("FontDirs0", "Active", true);
        settings.WriteBool("FontDirs0", "SubDirs", false);
        settings.Save();
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", root + "/home");
    env.insert("XDG_CONFIG_HOME", root + "/config");
    env.insert("XDG_DATA_HOME", root + "/data");
    env.insert("XDG_CACHE_HOME", root + "/cache");
    env.insert("XDG_CONFIG_DIRS", root + "/etc-xdg");
    env.insert("XDG_RUNTIME_DIR", root + "/tmp");
    env.insert("TMPDIR", root + "/tmp");
    env.insert("FONTCONFIG_FILE", root + "/fonts.conf");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

// One start; the time from starting the process to its "shown" line, or -1.
double measureOnce(const QString& exe, const QProcessEnvironment& env) {
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    child.start(exe, {"--child"});
    if (!child.waitForStarted(10000))
        return -1;
    QByteArray out;
    while (!out.contains("shown\n")) {
        if (!child.waitForReadyRead(20000))
            break;
        out += child.readAllStandardOutput();
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    child.waitForFinished(5000);
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished(2000);
    }
    return out.contains("shown\n") ? ms : -1;
}

// Resident memory of this process in kB (VmRSS), or -1.
long residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Median of ten starts after one warm-up, every run printed; -1 when a start failed.
double measureStarts(const char* title, const QString& exe, const QProcessEnvironment& env) {
    std::printf("%s\n", title);
    if (measureOnce(exe, env) < 0) { // warm-up: fontconfig cache, page cache
        std::fprintf(stderr, "the child did not show its window\n");
        return -1;
    }
    std::vector<double> runs;
    for (int i = 0; i < 10; ++i) {
        const double ms = measureOnce(exe, env);
        if (ms < 0) {
            std::fprintf(stderr, "run %d failed\n", i + 1);
            return -1;
        }
        runs.push_back(ms);
        std::printf("  run %2d: %7.1f ms\n", i + 1, ms);
    }
    std::vector<double> sorted = runs;
    std::sort(sorted.begin(), sorted.end());
    const double median = (sorted[4] + sorted[5]) / 2;
    std::printf("  start-up to main window shown: median %.1f ms (min %.1f, max %.1f), target "
                "below 300 ms: %s\n",
                median, sorted.front(), sorted.back(), median < 300 ? "met" : "MISSED");
    return median;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0) {
        g_child = true;
        int childArgc = 1;
        return runGui(childArgc, argv);
    }

    QCoreApplication app(argc, argv);
    QTemporaryDir root(QDir::tempPath() + "/glyphmoor-bench-XXXXXX");
    if (!root.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QProcessEnvironment env = prepareEnvironment(root.path());
    const QString exe = QCoreApplication::applicationFilePath();

    // The names list: built beside the program, one folder up from bench/.
    const QString namesList =
        QFileInfo(QFileInfo(exe).absolutePath() + "/../DataNl.dat").canonicalFilePath();
    bool namesOk = false;
    if (namesList.isEmpty()) {
        std::fprintf(stderr, "DataNl.dat not found beside the built program\n");
    } else {
        const long rssBefore = residentKb();
        auto first = std::make_unique<TUnicodeNames>();
        first->LoadNamesListFile(namesList);
        const long rssAfter = residentKb();
        std::vector<double> loads;
        for (int i = 0; i < 20; ++i) {
            TUnicodeNames names;
            QElapsedTimer t;
            t.start();
            names.LoadNamesListFile(namesList);
            loads.push_back(t.nsecsElapsed() / 1e6);
        }
        std::sort(loads.begin(), loads.end());
        const double loadMedian = (loads[9] + loads[10]) / 2;
        const double heldMb = first->memoryBytes() / (1024.0 * 1024.0);
        namesOk = loadMedian <= 15 && heldMb <= 4;
        std::printf("names list %s (%lld bytes, %d lines): load median %.2f ms (min %.2f, max "
                    "%.2f), held %.2f MB (resident growth %.2f MB), target 15 ms and 4 MB: %s\n",
                    qPrintable(namesList), (long long)QFileInfo(namesList).size(),
                    first->lineCount(), loadMedian, loads.front(), loads.back(), heldMb,
                    (rssAfter - rssBefore) / 1024.0, namesOk ? "met" : "MISSED");
    }
    const QString installed = QStringLiteral(GLYPHMOOR_DATADIR "/DataNl.dat");
    if (QFileInfo::exists(installed))
        std::printf("note: %s is installed, so the run \"without\" finds it too\n",
                    qPrintable(installed));

    const double without = measureStarts("without DataNl.dat:", exe, env);
    if (without < 0)
        return 1;
    double with = -1;
    if (!namesList.isEmpty()) {
        // This program once more, in a folder with the names list beside it.
        const QString dir = root.path() + "/with-names";
        QDir().mkpath(dir);
        const QString linked = dir + "/bench_startup";
        if (::link(QFile::encodeName(exe).constData(), QFile::encodeName(linked).constData()) != 0)
            QFile::copy(exe, linked);
        QFile::copy(namesList, dir + "/DataNl.dat");
        with = measureStarts("with DataNl.dat:", linked, env);
        if (with < 0)
            return 1;
        std::printf("with / without the names list: %+.1f ms, ratio %.3f\n", with - without,
                    with / without);
    }
    return 0;
}
