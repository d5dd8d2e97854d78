// The sample sheet of 1,000 distinct fonts that are not installed (loaded for this process
// first) printed into a PDF file at 1200 dpi. Prints wall time, peak memory, the PDF's size and
// the longest time one font took (printing does not pump events; this is how long the window
// would stay unanswered per font). Printing draws with one painter on one device, so it has no
// parallel part; the loading of the fonts is shown beside it.
//
//   bench_print [COUNT]     target with 1,000 fonts: <= 15 s and <= 500 MB
#include "OutputBench.h"
#include "output/OutputFonts.h"
#include "output/PrintReport.h"

#include <QApplication>
#include <QFileInfo>
#include <QPageSize>
#include <QPrinter>

using namespace outputbench;

int main(int argc, char** argv) {
    QTemporaryDir tmp;
    setUpEnvironment(tmp.path());
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    const TItems owned = makeFonts(tmp.path(), count);
    const std::vector<const TFontFileItem*> items = view(owned);
    if (items.empty())
        return 1;
    resetPeak();
    QElapsedTimer t;
    t.start();
    OutputFonts::loadTemporary(items);
    const qint64 loadMs = t.elapsed();

    TPrintJob job;
    job.title = QStringLiteral("Font-Report");
    job.pointSize = 20;
    job.sampleText = QStringLiteral("Falsches Üben von Xylophonmusik quält jeden größeren Zwerg");
    job.printFileName = true;
    job.programName = QStringLiteral("Tavelin Glyphmoor");
    job.appTitle = QStringLiteral("Tavelin Glyphmoor 4.5");
    job.printerName = PdfPrinterName();
    job.items = items;
    job.shownCount = count;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    const QString pdf = tmp.path() + QStringLiteral("/report.pdf");
    printer.setOutputFileName(pdf);
    qint64 longest = 0;
    QElapsedTimer gap;
    t.restart();
    gap.start();
    const QString error =
        PrintReport(printer, job, [&](int) { longest = qMax(longest, gap.restart()); });
    const qint64 printMs = t.elapsed();
    if (!error.isEmpty()) {
        std::printf("failed: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("%d fonts: loading %lld ms, printing %lld ms, together %lld ms\n", count, loadMs,
                printMs, loadMs + printMs);
    std::printf("peak memory %.1f MB, PDF %.1f MB, longest font %lld ms\n",
                double(procStatus("VmHWM:")) / 1024.0,
                double(QFileInfo(pdf).size()) / (1024.0 * 1024.0), longest);
    return 0;
}
