// The sample sheet printed into PDF files and read back by poppler's tools in their own
// processes; the print dialog with a host standing in for the main window.
#include "OutputTestSupport.h"
#include "common/SmallDisk.h"
#include "output/PrintDlg.h"
#include "output/PrintReport.h"
#include "settings/ZvIni.h"
#include "ui/Messages.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <gtest/gtest.h>

using namespace outputtest;

namespace {

// Index into this list matters: the tests pick fonts by position, and the expected captions pair
// kFonts[0] to kFonts[3] with their display names.
const QStringList kFonts = {
    QStringLiteral("GlyphmoorSans-Regular.ttf"), QStringLiteral("GlyphmoorSerif-Regular.otf"),
    QStringLiteral("LodzSans-Regular.ttf"), QStringLiteral("GlyphmoorType1-Bold.pfm")};

// Runs pdftotext with "-" as output, so the text comes back on stdout and is decoded as UTF-8.
// Page 0 means the whole document. A positive number is passed both as first and last page, so
// page 2 becomes "-f 2 -l 2". A failed run is recorded as a test failure, but whatever was read is
// still returned.
QString pdfText(const QString& pdf, int page = 0) {
    QStringList args;
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    args << pdf << QStringLiteral("-");
    const TRun r = run(QStringLiteral("pdftotext"), args);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return QString::fromUtf8(r.out);
}

// Takes the number from the "Pages:" line of pdfinfo. Without such a line the result is -1, which
// no expected page count matches, so a PDF that cannot be read fails the caller's check.
int pdfPages(const QString& pdf) {
    const TRun r = run(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(r.out));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Fills a job with fixed values that the header checks compare literally. The items are plain
// pointers, so the fixture fonts behind them must outlive the job. A test that changes the item
// list should do so before the call, because shownCount is taken from its size here.
TPrintJob baseJob(const std::vector<const TFontFileItem*>& items) {
    TPrintJob job;
    job.title = QStringLiteral("Mein Bericht");
    job.pointSize = 14;
    job.sampleText = QStringLiteral("Falsches Üben von Xylophonmusik");
    job.programName = QStringLiteral("Tavelin Glyphmoor");
    job.appTitle = QStringLiteral("Tavelin Glyphmoor 4.5");
    job.printerName = PdfPrinterName();
    job.items = items;
    job.shownCount = int(items.size());
    // Single-digit hour, minute and second show the padding: 9, 8, 7 must be printed as 09:08:07.
    job.when = QDateTime(QDate(2026, 12, 18), QTime(9, 8, 7));
    return job;
}

// Prints through the real PDF engine and returns the file's path. An empty string from PrintReport
// means success; an error text is recorded as a failure here, so callers need not check it again.
QString printToPdf(const TPrintJob& job, const QString& name) {
    const QString pdf = QDir(gmtest::makeTempDir(QStringLiteral("pdf"))).filePath(name);
    // The header test expects 1200x1200 DPI, which is the resolution this mode gives for PDF
    // output; another mode would change that line.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The paper is fixed because the page counts and the 595 point width checked below hold for
    // A4, whatever the default size may be.
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setOutputFileName(pdf);
    EXPECT_EQ(PrintReport(printer, job), QString());
    return pdf;
}

} // namespace

TEST(Print, HeaderSamplesAndCaptionsInOrder) {
    TFixtureItems fonts(kFonts);
    // A font whose face nothing provides.
    TFontFileItem missing(QStringLiteral("/nirgends/Fehlt.ttf"));
    missing.FFamily = "Nirgends Vorhanden";
    missing.FFontName = "Nirgends Vorhanden Regular";
    missing.FNiceName = QStringLiteral("Nirgends Vorhanden Regular");
    missing.FInstalled = true;
    std::vector<const TFontFileItem*> items = fonts.all();
    // Placed second, between fonts that do load, so the test also shows that printing carries on
    // correctly after the failed one. The four fixtures and this item give the 5 expected in the
    // header.
    items.insert(items.begin() + 1, &missing);
    TPrintJob job = baseJob(items);
    job.printFileName = true;
    const QString text = pdfText(printToPdf(job, QStringLiteral("a.pdf")));
    const QStringList expected = {
        QStringLiteral("Mein Bericht"),
        QStringLiteral("Schriftgröße: 14pt"),
        QStringLiteral("Schriftstil: Normal"),
        QStringLiteral("Ausgewählte Schriften: 5"),
        QStringLiteral("Drucker: PDF-Datei mit 1200x1200 DPI"),
        QStringLiteral("gedruckt mit Tavelin Glyphmoor 4.5 am 18.12.2026 09:08:07"),
        QStringLiteral("Glyphmoor Sans Regular, ") + fixture(kFonts[0]),
        QStringLiteral(">>FEHLER<< Nirgends Vorhanden Regular, /nirgends/Fehlt.ttf"),
        QStringLiteral("Glyphmoor Serif Regular, ") + fixture(kFonts[1]),
        QStringLiteral("Łódź Sans Regular, ") + fixture(kFonts[2]),
        QStringLiteral("Glyphmoor Type1 Fett, ") + fixture(kFonts[3]),
    };
    // Each search starts where the last match ended, so the lines must appear in this order. A
    // line that stands only before an earlier one gives -1 and stops the test with the whole text.
    qsizetype pos = 0;
    for (const QString& line : expected) {
        const qsizetype at = text.indexOf(line, pos);
        ASSERT_GE(at, 0) << "missing or out of order: " << line.toStdString() << "\n"
                         << text.toStdString();
        pos = at + line.size();
    }
    // One sample for each of the five items: the font that could not be found still gets its
    // sample text, in addition to the error mark in its caption.
    EXPECT_EQ(text.count(QStringLiteral("Falsches Üben von Xylophonmusik")), 5);
}

TEST(Print, WithoutFileNameAndEmptyList) {
    TFixtureItems fonts({kFonts[0]});
    TPrintJob job = baseJob(fonts.all());
    job.printFileName = false;
    const QString text = pdfText(printToPdf(job, QStringLiteral("b.pdf")));
    EXPECT_TRUE(text.contains(QStringLiteral("Glyphmoor Sans Regular")));
    // The caption keeps the font's name but must drop the path; the header test covers the
    // opposite setting.
    EXPECT_FALSE(text.contains(fixture(kFonts[0])));
    // A job with no items is not an error: the file is still written, with its header and a count
    // of 0.
    const QString empty = pdfText(printToPdf(baseJob({}), QStringLiteral("c.pdf")));
    EXPECT_TRUE(empty.contains(QStringLiteral("Ausgewählte Schriften: 0")));
}

TEST(Print, LongTextStartsPagesAndEmptyLinesNone) {
    TFixtureItems fonts({kFonts[0]});
    TPrintJob job = baseJob(fonts.all());
    // Large type makes the 400 words run over at least three pages, so breaks inside a single
    // sample are exercised and not just those between fonts.
    job.pointSize = 48;
    QString longText;
    for (int i = 0; i < 400; ++i)
        longText += QStringLiteral("Wort%1 ").arg(i);
    job.sampleText = longText;
    const QString pdf = printToPdf(job, QStringLiteral("long.pdf"));
    const int pages = pdfPages(pdf);
    EXPECT_GE(pages, 3);
    // Each page is read on its own, since a blank page in the middle would go unnoticed in the
    // text of the whole document. The count of at least 3 above keeps this loop from passing
    // without any page.
    for (int p = 1; p <= pages; ++p)
        EXPECT_FALSE(pdfText(pdf, p).trimmed().isEmpty()) << "blank page " << p;

    // Measured with the printer's metrics, every wrapped line stays on the paper (A4 is 595
    // points wide); screen metrics would let lines run several times past it.
    const TRun box =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    ASSERT_EQ(box.exitCode, 0);
    // Captures the left edge as group 1 and the right edge as group 2, in PDF points of 1/72 inch.
    // The vertical positions are matched but not captured.
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\""));
    int words = 0;
    double widest = 0;
    for (auto it = word.globalMatch(QString::fromUtf8(box.out)); it.hasNext();) {
        const auto m = it.next();
        ++words;
        // Despite the name this is the rightmost edge of any word, measured from the left side of
        // the paper, not the width of a word.
        widest = qMax(widest, m.captured(2).toDouble());
        EXPECT_GE(m.captured(1).toDouble(), 56.0); // the 20 mm margin is 56.7 points
    }
    // The sample alone has 400 words, and the header and caption add more; a lower count means
    // text was lost at a line or page break.
    EXPECT_GT(words, 400);
    // A4 is 210 mm wide, and 210 / 25.4 * 72 gives about 595.28 points, so the limit is the
    // paper's edge with a little rounding.
    EXPECT_LE(widest, 595.3);
    EXPECT_GT(widest, 400.0); // the lines do fill the width

    // Thousands of empty lines move y far below the page but start no page; only the caption
    // after them does.
    TPrintJob empties = baseJob(fonts.all());
    empties.sampleText = QString(3000, QLatin1Char('\n'));
    const QString pdf2 = printToPdf(empties, QStringLiteral("empty.pdf"));
    // At 14 points a line, about 60 lines fit on a page, so breaking at every overflow would give
    // some 50 pages. Two are expected: the header's page and the one the caption opens.
    EXPECT_EQ(pdfPages(pdf2), 2);
    EXPECT_TRUE(pdfText(pdf2, 2).contains(QStringLiteral("Glyphmoor Sans Regular")));
}

TEST(Print, FixtureFacesAreEmbedded) {
    TFixtureItems fonts({kFonts[0], kFonts[2]});
    const QString pdf = printToPdf(baseJob(fonts.all()), QStringLiteral("fonts.pdf"));
    const TRun r = run(QStringLiteral("pdffonts"), {pdf});
    ASSERT_EQ(r.exitCode, 0);
    const QStringList lines = QString::fromUtf8(r.out).split(QLatin1Char('\n'));
    for (const char* face : {"GlyphmoorSans-Regular", "LodzSans-Regular"}) {
        bool found = false;
        // The face name is searched for within the line because an embedded subset carries a
        // prefix before its font name. Every line naming the face is checked, as one face can be
        // listed more than once.
        for (const QString& line : lines)
            if (line.contains(QLatin1String(face))) {
                found = true;
                // name, type, encoding, then "emb": yes
                EXPECT_TRUE(line.contains(QRegularExpression(QStringLiteral("\\byes\\b"))))
                    << line.toStdString();
            }
        EXPECT_TRUE(found) << face << "\n" << r.out.toStdString();
    }
}

TEST(Print, UnwritablePdfIsReported) {
    TFixtureItems fonts({kFonts[0]});
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The parent folders do not exist, so opening the file fails whatever rights the user running
    // the test has.
    printer.setOutputFileName(QStringLiteral("/nirgends/gibt/es/x.pdf"));
    const QString error = PrintReport(printer, baseJob(fonts.all()));
    EXPECT_TRUE(error.contains(QStringLiteral("kann nicht geschrieben werden")))
        << error.toStdString();
}

namespace {

// What stands in a folder (the disk's filler not counted).
QStringList entriesOf(const QString& dir) {
    // Hidden and system entries are included so that a leftover temporary file shows up even if
    // its name begins with a dot.
    QStringList names =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.removeAll(QStringLiteral(".filler"));
    return names;
}

// Only compared byte for byte and not opened as a PDF, so it needs no real content. Any truncation
// or partial overwrite changes it.
const QByteArray kOlderPdf = "%PDF-1.4\n% the older report, still wanted\n%%EOF\n";

} // namespace

// Each case prepares a small disk, tries to print onto it and then looks at three things: the
// error text, the printer's file name and the folder's contents. A failed print must leave the
// folder as it was before, with the older report intact or with nothing at all.
TEST(Print, PdfOntoAFullOrReadOnlyDiskFailsAndKeepsTheOlderFile) {
    TFixtureItems fonts(kFonts);
    enum Disk { Full, AlmostFull, ReadOnly };
    const struct {
        const char* name;
        Disk disk;
        bool older;
        const char* says;
    } cases[] = {
        {"full disk, older file", Full, true, "Der Datenträger ist voll"},
        {"full disk, new file", Full, false, "Der Datenträger ist voll"},
        {"room for a part of it, older file", AlmostFull, true, "Der Datenträger ist voll"},
        {"read-only disk, older file", ReadOnly, true, "schreibgeschützt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new disk for each case, so neither the filling nor the read-only state carries over to
        // the next.
        gmtest::TSmallDisk disk(256 * 1024);
        if (!disk.available())
            GTEST_SKIP() << disk.reason().toStdString();
        const QString pdf = QDir(disk.path()).filePath(QStringLiteral("Bericht.pdf"));
        // The older file has to be written before the disk is filled or made read-only, as there
        // would be no way to write it afterwards.
        if (c.older) {
            QFile f(pdf);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(kOlderPdf);
        }
        if (c.disk == Full)
            disk.fill();
        else if (c.disk == AlmostFull)
            disk.fill(8 * 1024);
        else
            ASSERT_TRUE(disk.setReadOnly(true));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        const QString error = PrintReport(printer, baseJob(fonts.all()));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << error.toStdString();
        EXPECT_TRUE(error.contains(pdf)) << error.toStdString();
        // The printer belongs to the caller and must still name the file that was asked for, even
        // after a failure.
        EXPECT_EQ(printer.outputFileName(), pdf);
        if (c.older) {
            QFile f(pdf);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), kOlderPdf);
            // Just the older report may remain; a partly written or temporary file beside it would
            // make this list longer.
            EXPECT_EQ(entriesOf(disk.path()), QStringList{QStringLiteral("Bericht.pdf")});
        } else {
            EXPECT_EQ(entriesOf(disk.path()), QStringList());
        }
    }
    // With room, the same file is replaced by the new report.
    gmtest::TSmallDisk disk(4 * 1024 * 1024);
    const QString pdf = QDir(disk.path()).filePath(QStringLiteral("Bericht.pdf"));
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kOlderPdf);
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    EXPECT_EQ(PrintReport(printer, baseJob(fonts.all())), QString());
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("Mein Bericht")));
    // Success must leave no working file behind either.
    EXPECT_EQ(entriesOf(disk.path()), QStringList{QStringLiteral("Bericht.pdf")});
    // A file created private, as temporary files usually are, keeps its narrow rights when renamed
    // into place. The finished report must be readable by others.
    EXPECT_EQ(QFileInfo(pdf).permissions() & QFileDevice::ReadOther, QFileDevice::ReadOther);
}

TEST(PrintDlg, PdfFileOntoAFullDiskIsReportedAndKeepsTheOlderFile) {
    gmtest::TSmallDisk disk(256 * 1024);
    if (!disk.available())
        GTEST_SKIP() << disk.reason().toStdString();
    TFixtureItems fonts(kFonts);
    TTestHost host;
    // Without a settings file the dialog starts from its defaults, so values saved by another test
    // cannot influence this one.
    QFile::remove(host.paths().IniName());
    host.rows = fonts.all();
    host.selection = fonts.pick({0, 1});
    host.printer().setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = QDir(disk.path()).filePath(QStringLiteral("Font-Report.pdf"));
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kOlderPdf);
    }
    // Filled after the older report is written and before the dialog prints, so the failure comes
    // from the print itself.
    disk.fill();
    QStringList boxes;
    // Collects the message texts in place of showing boxes, which would wait for a user. The hook
    // refers to local variables, so it is removed before the assertions that can leave the test
    // early.
    Msg::setHook([&](Msg::Kind, const QString& text) {
        boxes << text;
        return true;
    });
    // Stands in for the file choice and answers with the path on the full disk.
    TPrintDlg::setPdfFileHook([&](const QString&) { return pdf; });
    TPrintDlg dlg(host);
    dlg.btnDruckClick();
    TPrintDlg::setPdfFileHook({});
    Msg::setHook({});
    EXPECT_FALSE(dlg.printed());
    // Exactly one box: the failure is reported, and not twice.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("Der Datenträger ist voll")))
        << boxes[0].toStdString();
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), kOlderPdf);
    EXPECT_EQ(entriesOf(disk.path()), QStringList{QStringLiteral("Font-Report.pdf")});
}

TEST(PrintDlg, CurrentFontWithoutSelectionPrintsNothing) {
    TTestHost host;
    QFile::remove(host.paths().IniName());
    QStringList boxes;
    Msg::setHook([&](Msg::Kind, const QString& text) {
        boxes << text;
        return true;
    });
    // Records whether a file name was requested; with nothing to print, the dialog must stop
    // before that question.
    bool asked = false;
    TPrintDlg::setPdfFileHook([&](const QString&) {
        asked = true;
        return QString();
    });
    TPrintDlg dlg(host);
    dlg.rbCurrent->setChecked(true);
    dlg.btnDruckClick();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_FALSE(asked);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Sie möchten die aktuell ausgewählte Schrift")));
    // The settings were written all the same.
    TZvIni ini(host.paths().IniName());
    // The default of -1 tells a missing entry from a stored one; 1 is what choosing rbCurrent
    // saves.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Print"), QStringLiteral("Mode"), -1), 1);
    Msg::setHook({});
    TPrintDlg::setPdfFileHook({});
}

TEST(PrintDlg, SelectionIntoPdfFile) {
    TFixtureItems fonts(kFonts);
    TTestHost host;
    QFile::remove(host.paths().IniName());
    host.rows = fonts.all();
    // Picked in reverse, font 2 before font 0, so the order check at the end can tell the
    // selection's order from the order of the rows.
    host.selection = fonts.pick({2, 0});
    host.sample.pointSize = 16;
    host.sample.text = QStringLiteral("Probe");
    host.sample.defaultStyles = fsBold | fsItalic;
    host.printer().setOutputFormat(QPrinter::PdfFormat);
    const QString pdf =
        QDir(gmtest::makeTempDir(QStringLiteral("dlg"))).filePath(QStringLiteral("r.pdf"));
    QString proposed;
    TPrintDlg::setPdfFileHook([&](const QString& p) {
        proposed = p;
        return pdf;
    });
    TPrintDlg dlg(host);
    EXPECT_EQ(dlg.ePrnName->text(), QStringLiteral("PDF-Datei"));
    EXPECT_EQ(dlg.eTitel->text(), QStringLiteral("Font-Report"));
    EXPECT_EQ(dlg.eRandL->value(), 20);
    // With a selection present and no saved settings, the dialog preselects printing the
    // selection, so the test clicks print without choosing a mode.
    EXPECT_TRUE(dlg.rbSelection->isChecked());
    // Changed before the click because the proposed file name is built from the title:
    // "Auswahl-Test" must lead to "/Auswahl-Test.pdf".
    dlg.eTitel->setText(QStringLiteral("Auswahl-Test"));
    dlg.btnDruckClick();
    TPrintDlg::setPdfFileHook({});
    EXPECT_TRUE(dlg.printed()) << dlg.lastError().toStdString();
    EXPECT_TRUE(proposed.endsWith(QStringLiteral("/Auswahl-Test.pdf"))) << proposed.toStdString();
    EXPECT_EQ(host.selectionTaken, 1);
    EXPECT_EQ(host.loadedCount, 2);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Ausgewählte Schriften: 2")));
    EXPECT_TRUE(text.contains(QStringLiteral("Schriftstil: Fett, Kursiv")));
    EXPECT_TRUE(text.contains(QStringLiteral("Schriftgröße: 16pt")));
    EXPECT_LT(text.indexOf(QStringLiteral("Łódź Sans Regular")),
              text.indexOf(QStringLiteral("Glyphmoor Sans Regular")));
    // The serif font is among the host's rows but not in the selection, so its absence shows that
    // the rows were not printed instead.
    EXPECT_FALSE(text.contains(QStringLiteral("Glyphmoor Serif")));
}
