// Printing and the HTML page draw a font with the variation and feature settings it has in the
// preview (the shaping renderer), and every other font as before.
#include "OutputTestSupport.h"
#include "output/HtmlExport.h"
#include "output/PrintReport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <gtest/gtest.h>

using namespace outputtest;

namespace {

const QString kInter = QStringLiteral("/usr/share/fonts/truetype/inter-vf/Inter.var.ttf");

// Counts the pixels darker than middle grey, as a rough measure of stroke weight. A null image has
// no pixels and gives 0, so a file that failed to load cannot pass a check for a minimum.
int ink(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128)
                ++n;
    return n;
}

// Settings that change nothing but the weight axis, so differences between two outputs come from
// that value alone.
TFaceSettings weight(double w) {
    TFaceSettings s;
    s.setAxis(QStringLiteral("wght"), w, 400);
    return s;
}

} // namespace

TEST(FaceSettingsOutput, HtmlImagesTakeTheAxisValues) {
    if (!QFile::exists(kInter))
        GTEST_SKIP() << "fonts-inter-variable fehlt";
    TFontFileItem inter(kInter);
    ASSERT_EQ(inter.LoadFromFile(), 0);
    inter.FInstalled = true; // the fontconfig of the tests does not know it: the renderer does
    const std::vector<const TFontFileItem*> items = {&inter};
    QImage images[2];
    // The same text is exported once with weight 100 and once with 900, each into its own folder,
    // so the second run cannot overwrite or reuse the first image.
    const double weights[2] = {100, 900};
    for (int i = 0; i < 2; ++i) {
        const QString dir = gmtest::makeTempDir(QStringLiteral("vf"));
        THtmlExportOptions o;
        o.folder = dir;
        o.pagePath = QDir(dir).filePath(QStringLiteral("p.htm"));
        o.text = QStringLiteral("Hamburg");
        o.pointSize = 40;
        o.createZip = false;
        o.threads = 0;
        const double w = weights[i];
        // The weight is captured by value and returned for whichever item is asked about.
        o.faceSettings = [w](const TFontFileItem*) { return weight(w); };
        THtmlExport exporter;
        const THtmlExportResult r = exporter.run(items, o);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        images[i] = QImage(QDir(dir).filePath(QStringLiteral("img/font1.png")));
        ASSERT_FALSE(images[i].isNull());
    }
    // Comparing the two images with each other avoids fixed pixel counts. If the settings were
    // ignored, both would hold the same ink and the factor of two would fail.
    EXPECT_GT(ink(images[1]), ink(images[0]) * 2);
    EXPECT_GT(images[1].width(), images[0].width()) << "Black is wider than Thin";
}

TEST(FaceSettingsOutput, PrintDrawsTheSampleWithItsSettings) {
    if (!QFile::exists(kInter))
        GTEST_SKIP() << "fonts-inter-variable fehlt";
    TFontFileItem inter(kInter);
    ASSERT_EQ(inter.LoadFromFile(), 0);
    inter.FInstalled = true;
    TPrintJob job;
    job.title = QStringLiteral("Variabel");
    job.pointSize = 30;
    // The word appears nowhere else in the job, so finding it in the extracted text would mean the
    // sample was written as text.
    job.sampleText = QStringLiteral("Hamburg Hamburg Hamburg Hamburg Hamburg Hamburg Hamburg");
    job.items = {&inter};
    job.shownCount = 1;
    job.faceSettings = [](const TFontFileItem*) { return weight(900); };
    const QString pdf = QDir(gmtest::makeTempDir(QStringLiteral("pdf"))).filePath("v.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setOutputFileName(pdf);
    ASSERT_EQ(PrintReport(printer, job), QString());
    // The dash makes pdftotext write to standard output, where the test picks it up.
    const TRun text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_EQ(text.exitCode, 0);
    const QString t = QString::fromUtf8(text.out);
    EXPECT_TRUE(t.contains(QStringLiteral("Variabel")));
    EXPECT_TRUE(t.contains(inter.FNiceName)) << "the caption stays text";
    // The sample is drawn as outlines (no text in the PDF), in lines broken to the page width.
    EXPECT_FALSE(t.contains(QStringLiteral("Hamburg")));
    // Given without an extension: with -singlefile, pdftoppm adds only .png and no page number.
    const QString png = QDir(gmtest::makeTempDir(QStringLiteral("ppm"))).filePath("p");
    // At 40 dpi an A4 page is about 331 by 468 pixels, which is small but enough to count ink.
    const TRun raster = run(QStringLiteral("pdftoppm"),
                            {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"),
                             QStringLiteral("-singlefile"), pdf, png});
    ASSERT_EQ(raster.exitCode, 0);
    // The text check alone would also pass if the sample were missing altogether; the dark pixels
    // show that something substantial was drawn.
    EXPECT_GT(ink(QImage(png + QStringLiteral(".png"))), 2000);
}
