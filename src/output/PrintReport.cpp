/*
 * Prints the sample sheet: a header, then a sample and a caption for each item of the job.
 * PrintReport() sends a PDF with a file name through printPdf(), which lets printPages() write to
 * a temporary file, checks it with pdfComplete() and then moves it into place; other output goes
 * to printPages() directly. printPages() keeps the vertical position in y, which header, samples
 * and captions share and which goes back to the top with a new page. Errors come back as German
 * text, success as an empty string.
 */
#include "output/PrintReport.h"

#include "catalogue/FontDirItem.h"
#include "output/PrintLayout.h"
#include "preview/FaceRenderer.h"
#include "preview/FontFace.h"

#include "platform/PendingFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace {

// Draws for PrintLayout::writeLn() in the font set last. setFont() must come before the first
// measuring or drawing, as there are no metrics until then.
class TPrinterCanvas : public PrintLayout::ICanvas {
public:
    TPrinterCanvas(QPainter& painter, QPrinter& printer) : m_painter(painter), m_printer(printer) {}

    void setFont(const QFont& font) {
        m_painter.setFont(font);
        // Measured for the printer rather than the screen; at 600 dpi screen metrics would be far
        // too small and the lines would overlap.
        m_metrics = std::make_unique<QFontMetrics>(font, &m_printer);
    }
    const QFontMetrics& metrics() const { return *m_metrics; }

    int textHeight(const QString&) override { return m_metrics->height(); }
    // The height of "W" is the line height of the font, as for any text.
    int emptyLineHeight() override { return m_metrics->height(); }
    bool newPage() override { return m_printer.newPage(); }
    void drawText(int x, int y, const QString& text) override {
        // The painter expects the baseline, while the callers give the top of the line.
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
    // Without an organization name there is no leading blank.
    return org.isEmpty() ? app : org + QLatin1Char(' ') + app;
}

QString ApplicationTitle() {
    return ProgramName() + QLatin1Char(' ') + QCoreApplication::applicationVersion();
}

QString PdfPrinterName() {
    return QStringLiteral("PDF-Datei");
}

QString PrinterDisplayName(const QPrinter& printer) {
    // For PDF output a fixed name stands in the dialog field, the settings and the header of the
    // sheet.
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return PdfPrinterName();
    return printer.printerName();
}

namespace {

// shownFile: the PDF file as the user named it (the printer writes a temporary file meanwhile).
QString printPages(QPrinter& printer, const TPrintJob& job,
                   const std::function<void(int done)>& progress, const QString& shownFile) {
    // Set before begin(), because the print system takes over the name when the job starts.
    printer.setDocName(PrintLayout::jobName(job.programName, job.title));
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (printer.outputFormat() == QPrinter::PdfFormat)
            return QStringLiteral("Die PDF-Datei \"%1\" kann nicht geschrieben werden. Der Druck "
                                  "wurde nicht ausgeführt.")
                .arg(shownFile);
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
    // After a failed page change ok stays false and further calls draw nothing, so the header
    // lines need no checks of their own.
    auto line = [&](const QString& text) {
        if (ok)
            ok = PrintLayout::writeLn(canvas, text, x, g.top, y, g.bottom);
    };

    canvas.setFont(headerFont(12));
    // Two breaks split into three empty strings, so this moves y down by three lines.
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
    // A caller may set job.when to get a fixed time on the sheet; otherwise the time of printing
    // is used.
    line(PrintLayout::printedLine(job.appTitle,
                                  job.when.isValid() ? job.when : QDateTime::currentDateTime()));
    canvas.setFont(headerFont(12));
    line(QString());

    int done = 0;
    // The items must not be null, as they are used without a test.
    for (const TFontFileItem* item : job.items) {
        if (!ok)
            break;
        // The gap takes its height from the font set last: 12 pt before the first sample, 10 pt
        // after a caption.
        line(QString());
        QString face;
        const bool resolved = GetFontName(*item, face);
        const TFontStyles style = GetFontStyle(item->FFontStyle, job.defaultStyles);
        // A font with variation or feature settings of its own is drawn by the shaping renderer,
        // line by line like the Qt path (broken at spaces to the page's width).
        const TFaceSettings settings = job.faceSettings ? job.faceSettings(item) : TFaceSettings();
        std::shared_ptr<TFaceRenderer> renderer;
        // If no renderer comes back, the sample is drawn by the Qt path below.
        if (!settings.isDefault())
            renderer = TFaceRenderer::ForItem(*item);
        if (renderer) {
            const TShapedText shaped = renderer->Layout(
                job.sampleText, PixelSizeOfPoints(job.pointSize, dpiY), settings, g.width);
            // Rounded up so that steps of whole pixels do not push lines into each other: a height
            // of 57.2 gives steps of 58.
            const int h = int(std::ceil(shaped.lineHeight));
            for (const TShapedLine& l : shaped.lines) {
                if (!ok)
                    break;
                // The page break of writeLn() is repeated here because shaped lines are drawn
                // without it.
                if (y + h > g.bottom) {
                    if (!canvas.newPage()) {
                        ok = false;
                        break;
                    }
                    y = g.top;
                }
                // The line is drawn as a text of its own with its top at y, so its baseline has to
                // count from that top and not from the start of the whole sample.
                TShapedText one = shaped;
                one.lines = {l};
                one.lines[0].baseline = std::ceil(shaped.ascent);
                // Passes on just the styles the font file does not have itself, so a bold font is
                // not made bold a second time.
                TFaceRenderer::Draw(painter, QPointF(x, y), one, Qt::black,
                                    TFontStyles(style & ~item->FFontStyle));
                y += h;
            }
        } else {
            // Set before breakSample(), since the break positions depend on the widths of this
            // font. The reference fm is valid until the next setFont().
            canvas.setFont(OwnFaceFont(face, job.pointSize, style));
            const QFontMetrics& fm = canvas.metrics();
            const QStringList parts =
                PrintLayout::breakSample(job.sampleText, g.width, [&fm](const QString& s) {
                    return fm.horizontalAdvance(s);
                });
            for (const QString& part : parts)
                line(part);
        }
        // Back to a header font, so that the name stays readable beneath a symbol font.
        canvas.setFont(headerFont(10));
        line(PrintLayout::caption(item->FNiceName, resolved, job.printFileName,
                                  item->FullFileName()));
        ++done;
        if (progress)
            progress(done);
    }
    // end() reports whether the document could be finished (a PDF file written, a job sent).
    const bool ended = painter.end();
    // Looked at after end(), so the document is closed on this way too. A failed page change is
    // reported ahead of a failed end().
    if (!ok)
        return kNewPageError;
    if (!ended)
        return QStringLiteral("Der Druck konnte nicht abgeschlossen werden.");
    return {};
}

// Qt's PDF engine does not report failed writes: a PDF counts as written when its end is there
// and its cross-reference table lies where the end says (so no part before it went missing).
bool pdfComplete(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || f.size() < 64)
        return false;
    const qint64 size = f.size();
    // The end mark and the offset before it are looked for in the last 1024 bytes; a shorter file
    // is read from its start.
    f.seek(std::max<qint64>(0, size - 1024));
    const QByteArray tail = f.readAll();
    // A read that returns fewer bytes than expected counts as incomplete. Line ends after the mark
    // are allowed.
    if (tail.size() != std::min<qint64>(size, 1024) || !tail.trimmed().endsWith("%%EOF"))
        return false;
    const qsizetype at = tail.lastIndexOf("startxref");
    if (at < 0)
        return false;
    bool ok = false;
    // Skips the nine letters of "startxref" and takes the next line: if 12345 stands between that
    // word and the end mark, xref is 12345.
    const qint64 xref = tail.mid(at + 9).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    // Text that is not a number fails here, as does an offset outside the file.
    if (!ok || xref <= 0 || xref >= size || !f.seek(xref))
        return false;
    const QByteArray head = f.read(4);
    // A cross-reference table ("xref") or stream ("N 0 obj").
    return head == "xref" || (!head.isEmpty() && head[0] >= '0' && head[0] <= '9');
}

QString pdfWriteError(const QString& pdf, const QString& why) {
    return QStringLiteral("Die PDF-Datei \"%1\" kann nicht geschrieben werden: %2. Der Druck "
                          "wurde nicht ausgeführt; eine vorhandene Datei dieses Namens bleibt "
                          "unverändert.")
        .arg(QDir::toNativeSeparators(pdf), why);
}

// Into a temporary file beside the PDF, which replaces it only when the document is complete.
QString printPdf(QPrinter& printer, const TPrintJob& job,
                 const std::function<void(int done)>& progress) {
    // Kept in absolute form, because the printer's file name changes below while the messages and
    // the final file use this one.
    const QString pdf = QFileInfo(printer.outputFileName()).absoluteFilePath();
    TPendingFile out(pdf);
    QString why;
    if (!out.create(&why))
        return pdfWriteError(pdf, why);
    printer.setOutputFileName(out.path());
    QString error = printPages(printer, job, progress, pdf);
    // Put back before the first return after printing, so the printer does not keep the temporary
    // name after a failure either.
    printer.setOutputFileName(pdf);
    if (!error.isEmpty())
        return error;
    // Possible only now: the painter has ended inside printPages(), so the file has its final
    // length.
    if (!pdfComplete(out.path())) {
        // The cause is asked for afterwards, as the failed write itself was not reported; without
        // an answer a general text is used.
        why = out.probeWriteError();
        return pdfWriteError(pdf, why.isEmpty() ? QStringLiteral("Sie wurde nicht vollständig "
                                                                 "geschrieben")
                                                : why);
    }
    // pdfComplete() has closed the file again by now, so it is not held open while it replaces the
    // target.
    if (!out.commit(&why))
        return pdfWriteError(pdf, why);
    return {};
}

} // namespace

QString PrintReport(QPrinter& printer, const TPrintJob& job,
                    const std::function<void(int done)>& progress) {
    // Without a file name there is no target to keep intact, so such a PDF goes straight to
    // printPages().
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        return printPdf(printer, job, progress);
    return printPages(printer, job, progress, printer.outputFileName());
}
