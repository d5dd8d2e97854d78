// Start-up time of the window program: from process start to the main window shown and painted,
// offscreen, with empty font folders and HOME/XDG folders of its own. First the Unicode names
// list's own load is timed in this process (median of 20 loads, bytes held). Then the program's
// start (runGui) runs in a child process 10 times after one warm-up run per set, and every run
// and the median are printed; the first sets run without the names list, the last with DataNl.dat
// beside the program (a link to this program in a folder of its own),
// twice: with the automatic update check off, and with the check due against a server on
// 127.0.0.1 that accepts the request and never answers. After the first paint the child keeps
// running for 500 ms and reports the longest gap of its event loop, so the second set shows that
// the window is usable at once while the request hangs.
//
//   bench_startup            measure (target: median below 300 ms in both sets, the silent
//                            server's median within 20 % of the first set's, gaps below 50 ms)
//   bench_startup --child    one start; prints "shown" once the window has been painted, then
//                            "stall <ms>" after 500 ms
#include "app/GuiMain.h"
#include "settings/ZvIni.h"
#include "unicode/UnicodeLibrary.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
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
                QTimer::singleShot(0, [this] {
                    std::fputs("shown\n", stdout);
                    std::fflush(stdout);
                    watchEventLoop();
                });
            }
        }
        return false;
    }

private:
    // The longest gap between 5 ms ticks over 500 ms: how long the window would not react.
    void watchEventLoop() {
        m_clock.start();
        m_last = 0;
        auto* tick = new QTimer(this);
        tick->setInterval(5);
        QObject::connect(tick, &QTimer::timeout, [this] {
            const double now = m_clock.nsecsElapsed() / 1e6;
            m_worst = std::max(m_worst, now - m_last);
            m_last = now;
            if (now >= 500) {
                std::printf("stall %.1f\n", m_worst);
                std::fflush(stdout);
                ::_exit(0);
            }
        });
        tick->start();
    }

    bool m_done = false;
    QElapsedTimer m_clock;
    double m_last = 0;
    double m_worst = 0;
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
    for (const char* name : {"http_proxy", "HTTP_PROXY", "no_proxy", "NO_PROXY"})
        env.remove(name);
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

// The update check's values in the machine registry of the child's environment: off with a
// closed loopback port, or due (last check 40 days ago) against the given server.
void writeUpdateCheck(const QString& root, const QString& server, bool due) {
    const QDateTime old = QDateTime::currentDateTime().addDays(-40);
    QByteArray text = "[Software/Tavelin/Common/VKQ/UpdateCheck]\n";
    if (due)
        text += "Interval=aai4Weeks\nFirstCheck=" + old.date().toString(Qt::ISODate).toLatin1() +
                "\nLastCheck=" + old.toString(Qt::ISODate).toLatin1() + "\n";
    else
        text += "Interval=aaiDisabled\n";
    text += "Server=" + server.toLatin1() + "\n";
    writeFile(root + "/etc-xdg/Tavelin/registry.ini", text);
}

struct TRun {
    double shownMs = -1;
    double stallMs = -1;
};

// One start; the time from starting the process to its "shown" line (-1 when it never came),
// and the longest event-loop gap reported after it.
TRun measureOnce(const QString& exe, const QProcessEnvironment& env) {
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    child.start(exe, {"--child"});
    if (!child.waitForStarted(10000))
        return {};
    TRun run;
    QByteArray out;
    while (!out.contains("shown\n")) {
        if (!child.waitForReadyRead(20000))
            break;
        out += child.readAllStandardOutput();
    }
    if (out.contains("shown\n"))
        run.shownMs = timer.nsecsElapsed() / 1e6;
    child.waitForFinished(5000);
    out += child.readAllStandardOutput();
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished(2000);
    }
    const qsizetype at = out.indexOf("stall ");
    if (at >= 0)
        run.stallMs = out.mid(at + 6).split('\n').value(0).toDouble();
    return run;
}

struct TSetFigures {
    double median = 0, min = 0, max = 0, worstStall = 0;
    bool ok = false;
};

// A warm-up and 10 measured starts.
TSetFigures measureSet(const char* title, const QString& exe, const QProcessEnvironment& env,
                       QTcpServer* silent, int* requests) {
    std::printf("%s\n", title);
    TSetFigures f;
    std::vector<QTcpSocket*> held;
    auto collect = [&] {
        // The silent server takes the connections and never answers.
        while (silent && silent->waitForNewConnection(0)) {
            while (QTcpSocket* s = silent->nextPendingConnection()) {
                held.push_back(s);
                if (requests)
                    ++*requests;
            }
        }
    };
    if (measureOnce(exe, env).shownMs < 0) { // warm-up: fontconfig cache, page cache
        std::fprintf(stderr, "the child did not show its window\n");
        return f;
    }
    collect();
    if (requests)
        *requests = 0;
    std::vector<double> runs;
    for (int i = 0; i < 10; ++i) {
        const TRun r = measureOnce(exe, env);
        collect();
        if (r.shownMs < 0) {
            std::fprintf(stderr, "run %d failed\n", i + 1);
            return f;
        }
        runs.push_back(r.shownMs);
        f.worstStall = std::max(f.worstStall, r.stallMs);
        std::printf("  run %2d: %7.1f ms, longest event-loop gap after it %5.1f ms\n", i + 1,
                    r.shownMs, r.stallMs);
    }
    for (QTcpSocket* s : held)
        delete s;
    std::sort(runs.begin(), runs.end());
    f.median = (runs[4] + runs[5]) / 2;
    f.min = runs.front();
    f.max = runs.back();
    f.ok = true;
    std::printf("  start-up to main window shown: median %.1f ms (min %.1f, max %.1f), longest "
                "gap %.1f ms\n",
                f.median, f.min, f.max, f.worstStall);
    return f;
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

// The names list's load in this process; false when it misses 15 ms or 4 MB.
bool measureNamesList(const QString& namesList) {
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
        loads.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(loads.begin(), loads.end());
    const double median = (loads[9] + loads[10]) / 2;
    const double heldMb = double(first->memoryBytes()) / (1024.0 * 1024.0);
    const bool ok = median <= 15 && heldMb <= 4;
    std::printf("names list %s (%lld bytes, %d lines): load median %.2f ms (min %.2f, max %.2f), "
                "held %.2f MB (resident growth %.2f MB), target 15 ms and 4 MB: %s\n",
                qPrintable(namesList), (long long)QFileInfo(namesList).size(), first->lineCount(),
                median, loads.front(), loads.back(), heldMb, double(rssAfter - rssBefore) / 1024.0,
                ok ? "met" : "MISSED");
    return ok;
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
    if (namesList.isEmpty())
        std::fprintf(stderr, "DataNl.dat not found beside the built program\n");
    else
        measureNamesList(namesList);
    if (QFileInfo::exists(QStringLiteral(GLYPHMOOR_DATADIR "/DataNl.dat")))
        std::printf("note: DataNl.dat is installed in %s, so the sets \"without\" find it too\n",
                    GLYPHMOOR_DATADIR);

    writeUpdateCheck(root.path(), QStringLiteral("http://127.0.0.1:9/"), false);
    const TSetFigures off = measureSet("update check off:", exe, env, nullptr, nullptr);
    if (!off.ok)
        return 1;

    QTcpServer silent;
    if (!silent.listen(QHostAddress::LocalHost, 0)) {
        std::fprintf(stderr, "no local server\n");
        return 1;
    }
    writeUpdateCheck(root.path(), QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()),
                     true);
    int requests = 0;
    const TSetFigures hang = measureSet("update check due, server accepts and never answers:", exe,
                                        env, &silent, &requests);
    if (!hang.ok)
        return 1;
    // The update check off again, with the names list beside the program.
    TSetFigures names;
    if (!namesList.isEmpty()) {
        writeUpdateCheck(root.path(), QStringLiteral("http://127.0.0.1:9/"), false);
        const QString dir = root.path() + "/with-names";
        QDir().mkpath(dir);
        const QString linked = dir + "/bench_startup";
        if (::link(QFile::encodeName(exe).constData(), QFile::encodeName(linked).constData()) != 0)
            QFile::copy(exe, linked);
        QFile::copy(namesList, dir + "/DataNl.dat");
        names = measureSet("update check off, DataNl.dat beside the program:", linked, env, nullptr,
                           nullptr);
        if (!names.ok)
            return 1;
        std::printf("with / without the names list: %+.1f ms, ratio %.3f (target below 300 ms: "
                    "%s)\n",
                    names.median - off.median, names.median / off.median,
                    names.median < 300 ? "met" : "MISSED");
    }
    const double ratio = hang.median / off.median;
    std::printf("requests the silent server received: %d of 10\n", requests);
    std::printf("median with the silent server / median with the check off: %.2f\n", ratio);
    std::printf("target: both medians below 300 ms (%s), ratio at most 1.20 (%s), every gap below "
                "50 ms (%s), every start asked the server (%s)\n",
                off.median < 300 && hang.median < 300 ? "met" : "MISSED",
                ratio <= 1.20 ? "met" : "MISSED",
                std::max(off.worstStall, hang.worstStall) < 50 ? "met" : "MISSED",
                requests == 10 ? "met" : "MISSED");
    return 0;
}
