#include "output/PrintReport.h"

#include "catalogue/FontDirItem.h"
#include "output/PrintLayout.h"
#include "preview/FontFace.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

namespace {

class TPrinterCanvas : public PrintLayout::ICanvas {
public:
    TPrinterCanvas(QPainter& painter, QPrinter& printer) : m_painter(painter), m_printer(printer) {}

    void setFont(const QFont& font) {
        m_painter.setFont(font);
        m_metrics = std::make_unique<QFontMetrics>(font, &m_printer);
    }
    const QFontMetrics& metrics() const { return *m_metrics; }

    int textHeight(const QString&) override { return m_metrics->height(); }
    // The height of "W" is the line height of the font, as for any text.
    int emptyLineHeight() override { return m_metrics->height(); }
    bool newPage() override { return m_printer.newPage(); }
    void drawText(int x, int y, const QString& text) override {
        m_painter.drawText(x, y + m_metrics->ascent(), text);
    }

private:
    QPainter& m_painter;
    QPrinter& m_printer;
    std::unique_ptr<QFontMetrics> m_metrics;
};

QFont headerFont(int pointSize) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(pointSize);
    return font;
}

const QString kNewPageError =
    QStringLiteral("Der Drucker konnte keine neue Seite beginnen. Der Druck wurde abgebrochen.");

} // namespace

QString ProgramName() {
    const QString org = QCoreApplication::organizationName();
    const QString app = QCoreApplication::applicationName();
    return org.isEmpty() ? app : org + QLatin1Char(' ') + app;
}

QString ApplicationTitle() {
    return ProgramName() + QLatin1Char(' ') + QCoreApplication::applicationVersion();
}

QString PdfPrinterName() {
    return QStringLiteral("PDF-Datei");
}

QString PrinterDisplayName(const QPrinter& printer) {
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return PdfPrinterName();
    return printer.printerName();
}

QString PrintReport(QPrinter& printer, const TPrintJob& job,
                    const std::function<void(int done)>& progress) {
    printer.setDocName(PrintLayout::jobName(job.programName, job.title));
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (printer.outputFormat() == QPrinter::PdfFormat)
            return QStringLiteral("Die PDF-Datei \"%1\" kann nicht geschrieben werden. Der Druck "
                                  "wurde nicht ausgeführt.")
                .arg(printer.outputFileName());
        return QStringLiteral("Der Drucker \"%1\" kann nicht benutzt werden. Der Druck wurde "
                              "nicht ausgeführt.")
            .arg(printer.printerName());
    }
    const int dpiX = printer.logicalDpiX();
    const int dpiY = printer.logicalDpiY();
    const PrintLayout::TPageGeometry g =
        PrintLayout::pageGeometry(dpiX, printer.width(), printer.height(), job.marginMm);
    TPrinterCanvas canvas(painter, printer);
    painter.setPen(Qt::black);
    int y = g.top;
    const int x = g.left;
    bool ok = true;
    auto line = [&](const QString& text) {
        if (ok)
            ok = PrintLayout::writeLn(canvas, text, x, g.top, y, g.bottom);
    };

    canvas.setFont(headerFont(12));
    line(QStringLiteral("\r\n\r\n"));
    canvas.setFont(headerFont(24));
    line(job.title);
    canvas.setFont(headerFont(12));
    line(QString());
    line(PrintLayout::sizeLine(job.pointSize));
    line(PrintLayout::styleLine(GetDefStyleString(job.defaultStyles)));
    line(PrintLayout::countLine(job.shownCount));
    line(PrintLayout::printerLine(job.printerName, dpiX, dpiY));
    canvas.setFont(headerFont(8));
    line(PrintLayout::printedLine(job.appTitle,
                                  job.when.isValid() ? job.when : QDateTime::currentDateTime()));
    canvas.setFont(headerFont(12));
    line(QString());

    int done = 0;
    for (const TFontFileItem* item : job.items) {
        if (!ok)
            break;
        line(QString());
        QString face;
        const bool resolved = GetFontName(*item, face);
        canvas.setFont(
            OwnFaceFont(face, job.pointSize, GetFontStyle(item->FFontStyle, job.defaultStyles)));
        const QFontMetrics& fm = canvas.metrics();
        const QStringList parts = PrintLayout::breakSample(
            job.sampleText, g.width, [&fm](const QString& s) { return fm.horizontalAdvance(s); });
        for (const QString& part : parts)
            line(part);
        canvas.setFont(headerFont(10));
        line(PrintLayout::caption(item->FNiceName, resolved, job.printFileName,
                                  item->FullFileName()));
        ++done;
        if (progress)
            progress(done);
    }
    // end() reports whether the document could be finished (a PDF file written, a job sent).
    const bool ended = painter.end();
    if (!ok)
        return kNewPageError;
    if (!ended)
        return QStringLiteral("Der Druck konnte nicht abgeschlossen werden.");
    return {};
}
