// "Doppelte Schriften": the grouping of 20,000 listed fonts (names in memory, no file read), the
// hashing of 1,000 candidate files of 300 KB (in the page cache: the second of two runs is
// timed) on all cores and on one, the time from "Abbrechen" to the end of the comparison, and
// 20,000 hard links of one file (one group, nothing to hash).
//
//   bench_duplicates [--repeat N] [--threads N]
#include "catalogue/Duplicates.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace Duplicates;

namespace {

double ms(qint64 ns) {
    return double(ns) / 1e6;
}

struct TFigures {
    double median = 0, min = 0, max = 0;
};

// Takes a copy, so sorting leaves the caller's series in order. The series must not be empty. With
// an even count the upper of the two middle values is the median: of four values, the third.
TFigures figures(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

// The verdict compares the median with the target, and equal counts as met. A target of 0 prints
// the figures without a verdict.
void print(const char* name, const TFigures& f, double target) {
    std::printf("  %-52s median %8.1f ms (min %8.1f, max %8.1f)", name, f.median, f.min, f.max);
    if (target > 0)
        std::printf("  target %.0f: %s", target, f.median <= target ? "met" : "MISSED");
    std::printf("\n");
    std::fflush(stdout);
}

// The pointers are borrowed: the vector of owners must stay alive and keep its items while they
// are used.
std::vector<const TFontFileItem*> pointers(const std::vector<std::unique_ptr<TFontFileItem>>& v) {
    std::vector<const TFontFileItem*> out;
    out.reserve(v.size());
    for (const auto& i : v)
        out.push_back(i.get());
    return out;
}

// 20,000 rows as a large collection has them: most faces once, 1,500 twice, 100 five times.
std::vector<std::unique_ptr<TFontFileItem>> listedFonts() {
    std::vector<std::unique_ptr<TFontFileItem>> items;
    // Copies of one face share family, full name and PostScript name, and differ in folder and
    // version. The paths need not exist, because the names and size are filled in by hand.
    auto add = [&](int face, int copy) {
        auto item = std::make_unique<TFontFileItem>(
            QStringLiteral("/fonts/%1/Family%2-Regular.ttf").arg(copy).arg(face));
        const std::string family = "Family " + std::to_string(face);
        item->FFamily = family;
        item->FFontName = family + " Regular";
        item->FPSname = "Family" + std::to_string(face) + "-Regular";
        item->FSubFamily = "Regular";
        item->FVersion = "Version 1." + std::to_string(copy);
        item->FFileSize = 300000;
        items.push_back(std::move(item));
    };
    // face runs on through the three loops, so no two groups share a number. 100 faces of five
    // copies give 500 rows, 1,500 faces of two bring them to 3,500, and 16,500 single faces fill
    // up to 20,000.
    int face = 0;
    for (; items.size() < 500; ++face)
        for (int c = 0; c < 5; ++c)
            add(face, c);
    for (int n = 0; n < 1500; ++n, ++face)
        for (int c = 0; c < 2; ++c)
            add(face, c);
    while (items.size() < 20000)
        add(face++, 0);
    return items;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // A short write counts as failure too.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// 1,000 files of 300 KB in 500 groups of two copies of one size, the contents differing in their
// last block (so every byte is read).
std::vector<std::unique_ptr<TFontFileItem>> candidateFiles(const QString& dir) {
    std::vector<std::unique_ptr<TFontFileItem>> items;
    QByteArray bytes(300 * 1024, '\0');
    // The fixed seed gives the same contents in every run of the program, so timings compare like
    // with like.
    QRandomGenerator rng(42);
    for (int g = 0; g < 500; ++g) {
        // Fills all 307,200 bytes as 76,800 random 32-bit words, new for each group. The two
        // copies then differ just in the last byte, 0 or 1.
        rng.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        for (int c = 0; c < 2; ++c) {
            bytes[bytes.size() - 1] = char(c);
            const QString path = QStringLiteral("%1/g%2-%3.ttf").arg(dir).arg(g).arg(c);
            // An empty result tells main that the files could not be written.
            if (!writeFile(path, bytes))
                return {};
            auto item = std::make_unique<TFontFileItem>(path);
            item->FPSname = "Group" + std::to_string(g);
            item->FFontName = "Group " + std::to_string(g);
            item->FFileSize = bytes.size();
            items.push_back(std::move(item));
        }
    }
    return items;
}

double timeInspect(const std::vector<const TFontFileItem*>& items, int threads, int* hashed) {
    // Grouping happens before the clock starts, so the time returned covers Inspect alone. Each
    // call builds its own groups and inspector, so no result carries over from an earlier run.
    std::vector<TGroup> groups = FindGroups(items);
    TInspector inspector({threads, false});
    QElapsedTimer t;
    t.start();
    inspector.Inspect(groups);
    const double v = ms(t.nsecsElapsed());
    if (hashed)
        *hashed = inspector.filesDone();
    return v;
}

// From cancel() to the end of Inspect, the cancel given after delayMs.
double cancelLatency(const std::vector<const TFontFileItem*>& items, int threads, int delayMs,
                     bool* cancelledInTime) {
    std::vector<TGroup> groups = FindGroups(items);
    TInspector inspector({threads, false});
    QElapsedTimer since;
    // Written by the cancelling thread and read by this one, therefore atomic.
    std::atomic<qint64> cancelledAt{0};
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        // The time is taken before cancel() is called, so the latency includes the call itself.
        cancelledAt.store(since.nsecsElapsed());
        inspector.cancel();
    });
    since.start();
    const bool complete = inspector.Inspect(groups);
    // Taken before the join: when Inspect finishes early, the join still waits out the rest of the
    // delay, and that wait must not count.
    const qint64 end = since.nsecsElapsed();
    // The thread uses the inspector, the clock and cancelledAt by reference, so it has to end
    // before they go out of scope.
    canceller.join();
    *cancelledInTime = !complete;
    // A comparison that ran to its end has no latency. The 0.0 is a placeholder, and the caller
    // tells the cases apart by cancelledInTime.
    return complete ? 0.0 : ms(end - cancelledAt.load());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int repeat = 7;
    int threads = 0;
    // Stops one short of the last argument, so an option without a value is ignored instead of
    // reading past the end.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--repeat") == 0)
            repeat = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--threads") == 0)
            threads = std::atoi(argv[++i]);
    }
    // Without --threads, or with a value of 0 or less, Qt's ideal thread count is used.
    const int cores = threads > 0 ? threads : QThread::idealThreadCount();
    std::printf("bench_duplicates: %d threads for the pool, %d repeats\n", cores, repeat);

    {
        const auto items = listedFonts();
        const auto ptrs = pointers(items);
        std::vector<double> v;
        std::size_t groups = 0;
        for (int r = 0; r < repeat; ++r) {
            QElapsedTimer t;
            t.start();
            groups = FindGroups(ptrs).size();
            v.push_back(ms(t.nsecsElapsed()));
        }
        std::printf("  %zu listed fonts, %zu groups\n", ptrs.size(), groups);
        print("groups of 20,000 listed fonts (no file read)", figures(v), 200);
    }

    // Declared outside the blocks because the candidate files and the hard links both live in it.
    // It is removed with its contents when main returns.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/glyphmoor-bench-dups-XXXXXX"));
    {
        const auto items = candidateFiles(work.path());
        if (items.empty()) {
            std::fprintf(stderr, "cannot write the candidate files\n");
            return 1;
        }
        const auto ptrs = pointers(items);
        int hashed = 0;
        timeInspect(ptrs, cores, &hashed); // into the page cache
        std::vector<double> all, one;
        for (int r = 0; r < repeat; ++r)
            all.push_back(timeInspect(ptrs, cores, &hashed));
        // One thread has to hash every file by itself, so at most three runs are made.
        for (int r = 0; r < std::min(repeat, 3); ++r)
            one.push_back(timeInspect(ptrs, 1, nullptr));
        std::printf("  %d candidate files of 300 KB hashed per run\n", hashed);
        const TFigures fa = figures(all);
        const TFigures fo = figures(one);
        print("hash 1,000 candidates x 300 KB, all threads", fa, 2000);
        print("hash 1,000 candidates x 300 KB, one thread", fo, 0);
        // The speed-up from threading: 1,600 ms on one thread against 200 ms on all prints 8.0.
        std::printf("  ratio one thread / all threads: %.1f\n", fo.median / fa.median);

        // Each pair is a thread count and a delay in milliseconds. The delay has to be long enough
        // for hashing to be under way and short enough to come before its end; a single thread
        // works longer and gets the longer delay.
        for (const auto& [n, delay] : {std::pair{cores, 20}, std::pair{1, 200}}) {
            std::vector<double> lat;
            int inTime = 0;
            for (int r = 0; r < repeat; ++r) {
                bool cancelled = false;
                const double l = cancelLatency(ptrs, n, delay, &cancelled);
                // Runs that finished before the cancel are left out, since their 0.0 would pull
                // the median down.
                if (cancelled) {
                    lat.push_back(l);
                    ++inTime;
                }
            }
            char name[96];
            std::snprintf(name, sizeof name, "cancel -> end, %d thread(s), cancel after %d ms", n,
                          delay);
            // figures() needs at least one value, so a series without a single timely cancel gets
            // its own line.
            if (lat.empty())
                std::printf("  %-52s finished before the cancel\n", name);
            else
                print(name, figures(lat), 200);
        }
    }

    {
        // 20,000 hard links of one file: one group, every copy equal, nothing hashed.
        const QString dir = work.path() + QStringLiteral("/links");
        QDir().mkpath(dir);
        const QString first = dir + QStringLiteral("/f0.ttf");
        writeFile(first, QByteArray(300 * 1024, 'x'));
        std::vector<std::unique_ptr<TFontFileItem>> items;
        for (int i = 0; i < 20000; ++i) {
            const QString path = QStringLiteral("%1/f%2.ttf").arg(dir).arg(i);
            // Item 0 is the file just written, so linking starts at 1 and 19,999 links are made.
            if (i > 0 && ::link(QFile::encodeName(first).constData(),
                                QFile::encodeName(path).constData()) != 0) {
                std::fprintf(stderr, "link failed\n");
                return 1;
            }
            auto item = std::make_unique<TFontFileItem>(path);
            // Equal names and size make all the paths candidates for the same group, although they
            // lead to one file on disk.
            item->FPSname = "Same";
            item->FFontName = "Same";
            item->FFileSize = 300 * 1024;
            items.push_back(std::move(item));
        }
        const auto ptrs = pointers(items);
        std::vector<double> v;
        int hashed = 0;
        for (int r = 0; r < std::min(repeat, 3); ++r) {
            // This clock surrounds the whole call and so includes FindGroups, unlike the hashing
            // figures above, which use the value timeInspect returns.
            QElapsedTimer t;
            t.start();
            timeInspect(ptrs, cores, &hashed);
            v.push_back(ms(t.nsecsElapsed()));
        }
        std::printf("  20,000 hard links: %d files hashed\n", hashed);
        print("group and compare 20,000 hard links of one file", figures(v), 0);
    }
    return 0;
}
