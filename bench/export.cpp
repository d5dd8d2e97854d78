// The HTML sample page of 1,000 selected fonts (distinct, not installed, loaded for this process
// first): without and with ZIP archives, PNG encoding and ZIP compression on the calling thread
// (serial) and in the thread pool (parallel). Prints wall time, peak memory and the longest gap
// between two event pumps (the export pumps after each font; cancel reacts within that gap).
//
//   bench_export [COUNT]     targets with 1,000 fonts: with ZIP <= 15 s, without <= 5 s,
//                            longest gap <= 200 ms
#include "OutputBench.h"
#include "output/HtmlExport.h"
#include "output/OutputFonts.h"

#include <QApplication>
#include <QThread>

using namespace outputbench;

int main(int argc, char** argv) {
    QTemporaryDir tmp;
    setUpEnvironment(tmp.path());
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    QElapsedTimer t;
    t.start();
    const TItems owned = makeFonts(tmp.path(), count);
    const std::vector<const TFontFileItem*> items = view(owned);
    if (items.empty())
        return 1;
    std::printf("%d distinct fonts made and read in %lld ms\n", count, t.elapsed());
    t.restart();
    OutputFonts::loadTemporary(items);
    std::printf("loaded for this process in %lld ms\n\n", t.elapsed());
    std::printf("%-22s %9s %11s %13s %9s\n", "run", "wall ms", "peak MB", "longest gap", "ms/font");

    double wall[2][2] = {};
    for (int zip = 0; zip < 2; ++zip) {
        for (int parallel = 0; parallel < 2; ++parallel) {
            const QString dir = tmp.path() + QStringLiteral("/out%1%2").arg(zip).arg(parallel);
            THtmlExportOptions o;
            o.folder = dir;
            o.pagePath = dir + QStringLiteral("/fonts.htm");
            o.pointSize = 35;
            o.text = QStringLiteral("Beispiel");
            o.createZip = zip == 1;
            o.threads = parallel ? -1 : 0;
            THtmlExport exporter;
            exporter.afterFont = [] {
                QCoreApplication::processEvents();
                return false;
            };
            resetPeak();
            t.restart();
            const THtmlExportResult r = exporter.run(items, o);
            const qint64 ms = t.elapsed();
            wall[zip][parallel] = double(ms);
            if (!r.ok) {
                std::printf("failed: %s\n", qPrintable(r.error));
                return 1;
            }
            const QString name = QStringLiteral("%1, %2").arg(
                zip ? QStringLiteral("ZIP") : QStringLiteral("ohne ZIP"),
                parallel ? QStringLiteral("parallel") : QStringLiteral("seriell"));
            std::printf("%-22s %9lld %11.1f %10lld ms %9.2f\n", qPrintable(name), ms,
                        double(procStatus("VmHWM:")) / 1024.0, r.longestGapMs,
                        double(ms) / double(count));
        }
    }
    std::printf("\nthreads: %d; serial / parallel: without ZIP %.2f, with ZIP %.2f\n",
                QThread::idealThreadCount(), wall[0][0] / wall[0][1], wall[1][0] / wall[1][1]);
    return 0;
}
