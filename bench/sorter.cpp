// Figures for the list sorter, the folder walker and the installed-font reader: 20,000 rows
// sorted by each column, a walk over a generated tree of 20,000 files, and one read of the
// installed fonts with a fresh fontconfig configuration. Prints milliseconds.
#include "catalogue/ListViewSorter.h"
#include "fontfiles/FindFile.h"
#include "fontfiles/FontRegistry.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTreeView>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

class BenchRows : public ISortableRows {
public:
    std::vector<QStringList> rows;
    int sortRowCount() const override { return int(rows.size()); }
    int sortColumnCount() const override { return 3; }
    QString sortText(int row, int column) const override { return rows[size_t(row)][column]; }
    void applyOrder(const std::vector<int>& order) override {
        std::vector<QStringList> sorted;
        sorted.reserve(order.size());
        for (int i : order)
            sorted.push_back(std::move(rows[size_t(i)]));
        rows = std::move(sorted);
    }
};

QString word(QRandomGenerator& rng) {
    static const QStringList parts = {"Ari", "al",  "Dé", "ja",  "Vu", "Sans", "Öko", "grotesk",
                                      "Nim", "bus", "Ro", "man", "ß",  "Hel",  "ve",  "tica"};
    QString w;
    const int n = 2 + int(rng.bounded(4));
    for (int i = 0; i < n; ++i)
        w += parts[int(rng.bounded(parts.size()))];
    return w;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = 20000;

    // Sorting 20,000 rows by each column, both directions.
    QRandomGenerator rng(12345); // fixed random start value: the same rows every run
    BenchRows rows;
    static const QStringList types = {"TrueType", "OpenType", "Type 1"};
    for (int i = 0; i < n; ++i)
        rows.rows.push_back({word(rng) + " " + word(rng), types[i % 3],
                             QString("/usr/share/fonts/%1/%2.ttf").arg(i % 200).arg(word(rng))});
    QTreeView view;
    TListViewSorter sorter;
    sorter.setListView(&view, &rows);
    sorter.setToggleDirection(true);
    for (int column = 0; column < 3; ++column)
        for (int pass = 0; pass < 2; ++pass) {
            QElapsedTimer t;
            t.start();
            sorter.Sort(column);
            std::printf("sort %d rows by column %d (%s): %.1f ms\n", n, column,
                        sorter.SortDirection() == TSortDirection::sdAscending ? "ascending"
                                                                              : "descending",
                        t.nsecsElapsed() / 1e6);
        }

    // Walking a tree of 20,000 files in 200 folders.
    QTemporaryDir tmp;
    for (int d = 0; d < 200; ++d) {
        const QString dir = QString("%1/d%2").arg(tmp.path()).arg(d);
        QDir().mkpath(dir);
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
    for (int pass = 0; pass < 4; ++pass) {
        finder.setStatFiles(pass < 2);
        found = 0;
        QElapsedTimer t;
        t.start();
        finder.Execute();
        std::printf("walk %d files (%s cache, %s): %.1f ms\n", found, pass % 2 ? "warm" : "first",
                    pass < 2 ? "with stat" : "without stat", t.nsecsElapsed() / 1e6);
    }

    // Latency of a stop requested from another thread while the walk runs (with stat).
    {
        std::atomic<bool> stop{false};
        finder.setStatFiles(true);
        finder.setExternalAbortFlag(&stop);
        QElapsedTimer sinceStop;
        std::atomic<bool> started{false};
        finder.OnFound = [&](TFindFile&, const QString&, qint64, const TFindEntry&) {
            started = true;
        };
        std::thread walker([&] { finder.Execute(); });
        while (!started)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        sinceStop.start();
        stop = true;
        walker.join();
        std::printf("walk stopped %.3f ms after the request\n", sinceStop.nsecsElapsed() / 1e6);
        finder.setExternalAbortFlag(nullptr);
    }

    // One read of the installed fonts of this machine's fontconfig configuration.
    for (int pass = 0; pass < 2; ++pass) {
        QElapsedTimer t;
        t.start();
        bool ok = false;
        const FontRegistry::InstalledFonts inst = FontRegistry::installedFonts(&ok);
        std::printf("installed fonts: %zu files (%s), %.1f ms\n", inst.all.size(),
                    ok ? "ok" : "fontconfig failed", t.nsecsElapsed() / 1e6);
    }
    return 0;
}
