// The HTML sample page written by the dialog and by the export itself: images, archives read
// back by unzip and Python's zipfile in their own processes, the page against a golden file,
// cancelling, refused inputs and unwritable folders.
#include "output/HtmlExport.h"
#include "OutputTestSupport.h"
#include "common/SmallDisk.h"
#include "output/HTMLExportDlg.h"
#include "services/ProgressDlg.h"
#include "ui/Messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace outputtest;

namespace {

// Ten rows of the font list.
const QStringList kRows = {
    QStringLiteral("GlyphmoorSans-Regular.ttf"),  QStringLiteral("GlyphmoorSans-Bold.ttf"),
    QStringLiteral("GlyphmoorSans-Italic.ttf"),   QStringLiteral("GlyphmoorSerif-Regular.otf"),
    QStringLiteral("GlyphmoorType1-Regular.pfm"), QStringLiteral("GlyphmoorDuo.ttc"),
    QStringLiteral("LodzSans-Regular.ttf"),       QStringLiteral("GlyphmoorMacWin.ttf"),
    QStringLiteral("GlyphmoorSerif-Bold.otf"),    QStringLiteral("GlyphmoorSans-BoldItalic.ttf"),
};

// A file that can't be opened gives an empty array, the same as an empty file, so tests that rely
// on content also check a count, a size or a success flag.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One image as the page's img tag describes it: the number in its file name and the size the
// browser is told to use.
struct TBlock {
    int n, width, height;
};

// Collects the images in page order. The pattern expects src, width and height side by side in
// that order, so src="img/font2.png" width="120" height="47" becomes {2, 120, 47}, and a tag with
// reordered attributes would not be counted.
std::vector<TBlock> blocksOf(const QByteArray& page) {
    std::vector<TBlock> out;
    static const QRegularExpression re(
        QStringLiteral("src=\"img/font(\\d+)\\.png\" width=\"(\\d+)\" height=\"(\\d+)\""));
    // Latin-1 turns each byte into exactly one character, so the page's bytes above 127 can't
    // upset the search.
    auto it = re.globalMatch(QString::fromLatin1(page));
    while (it.hasNext()) {
        const auto m = it.next();
        out.push_back({m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()});
    }
    return out;
}

// Every archive entry as "name|utf8 flag|method|md5" (Python's zipfile).
QStringList zipEntries(const QString& zip) {
    // Bit 0x800 in an entry's flags marks its name as UTF-8. read() unpacks the entry, so the
    // checksum is that of the original file and can be compared with the one on disk.
    const QString script = QStringLiteral(
        "import sys, zipfile, hashlib\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "for i in z.infolist():\n"
        "    print('%s|%d|%d|%s' % (i.filename, 1 if i.flag_bits & 0x800 else 0, i.compress_type,"
        " hashlib.md5(z.read(i.filename)).hexdigest()))\n");
    const TRun r = run(QStringLiteral("python3"), {QStringLiteral("-c"), script, zip});
    // This check doesn't stop the function. After a failed script the caller gets whatever lines
    // were printed, possibly none.
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The output ends with a line break; skipping empty parts avoids a last entry without fields.
    return QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString md5Of(const QString& path) {
    return QString::fromLatin1(
        QCryptographicHash::hash(readAll(path), QCryptographicHash::Md5).toHex());
}

// Answers every box with yes and records it.
struct TBoxes {
    QStringList texts;
    // Read each time a box comes up, so a test can change the answer between two runs of the
    // dialog.
    bool answer = true;
    TBoxes() {
        // The hook keeps a pointer to this object, so the object must not move while it is set.
        // The destructor takes the hook out before the pointer goes stale.
        Msg::setHook([this](Msg::Kind, const QString& text) {
            texts << text;
            return answer;
        });
    }
    ~TBoxes() { Msg::setHook({}); }
};

// Records the pages the dialog wants to open. Its destructor clears the step hook too, although
// the constructor doesn't set it, so a test that installs a step hook needs one of these in scope
// to keep it from reaching later tests.
struct TOpened {
    QStringList pages;
    TOpened() {
        THTMLExportDlg::setOpenHook([this](const QString& p) { pages << p; });
    }
    ~TOpened() {
        THTMLExportDlg::setOpenHook({});
        THTMLExportDlg::setStepHook({});
    }
};

// The dialog over three of the ten rows, filled for a run into folder.
void fill(THTMLExportDlg& dlg, const QString& folder, bool zip) {
    dlg.cbOutDir->setCurrentText(folder);
    // Given without an extension; the tests then look for seite.htm.
    dlg.cbOutFile->setCurrentText(QStringLiteral("seite"));
    dlg.eFontSize->setValue(30);
    dlg.rbText->setChecked(true);
    dlg.eExampleText->setText(QStringLiteral("Probe Ää"));
    dlg.cbCreateZIP->setChecked(zip);
}

// Gives each test ten loaded fonts, a host with rows 1, 4 and 6 selected, and an output folder
// that doesn't exist yet. The host holds bare pointers into the font set. It is declared after the
// set, so it is destroyed first.
class HtmlExportDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        fonts = std::make_unique<TFixtureItems>(kRows);
        // Display names that need the escaping: entities, Latin-1, CJK, beyond the BMP.
        fonts->at(1)->FNiceName = QStringLiteral("a&b<c>\"d Grüße");
        fonts->at(4)->FNiceName = QString::fromUtf8("東京 Type1");
        fonts->at(6)->FNiceName = QString::fromUtf8("Łódź \xF0\x9F\x98\x80");
        host.rows = fonts->all();
        host.selection = fonts->pick({1, 4, 6});
        // Without the settings file, a dialog can't start from values that an earlier test left
        // behind.
        QFile::remove(host.paths().IniName());
        // Only the parent is created. The missing "out" is what makes the dialog ask whether to
        // create the folder.
        folder = QDir(gmtest::makeTempDir(QStringLiteral("html"))).filePath(QStringLiteral("out"));
    }
    std::unique_ptr<TFixtureItems> fonts;
    TTestHost host;
    QString folder;
};

} // namespace

TEST_F(HtmlExportDlgTest, ThreeOfTenRowsWithArchives) {
    TBoxes boxes;
    TOpened opened;
    THTMLExportDlg dlg(host, host.selection);
    // The label shows the size of the selection passed in, not the ten rows of the host.
    EXPECT_EQ(dlg.lSelCount->text(), QStringLiteral("Ausgewählte Schriften im Hauptfenster: 3"));
    fill(dlg, folder, true);
    // The click handler is called directly, without showing the dialog or running its event loop,
    // so result() can be read as soon as it returns.
    dlg.btnOKClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    const QString page = QDir(folder).filePath(QStringLiteral("seite.htm"));
    ASSERT_EQ(opened.pages, QStringList{page});
    EXPECT_EQ(host.statusMessages, QStringList{"3 Schriften als HTML-Seite gespeichert: " + page});
    EXPECT_EQ(dlg.ProgressDlg1->MainPosition(), 3);
    EXPECT_EQ(dlg.ProgressDlg1->MainMax(), 3);

    const QByteArray bytes = readAll(page);
    // Escapes and ISO-8859-1 bytes.
    EXPECT_TRUE(bytes.contains("alt=\"a&amp;b&lt;c&gt;&quot;d Gr\xFC\xDF"
                               "e\""));
    // Characters above 255 have no byte in ISO-8859-1 and appear as decimal references: U+6771 is
    // 26481 and U+4EAC is 20140.
    EXPECT_TRUE(bytes.contains("<p class=\"FontName\">&#26481;&#20140; Type1&nbsp;"));
    // One name mixes three cases: U+0141 and U+017A become references, ó stays the single byte F3,
    // and U+1F600 becomes one reference, 128512. In UTF-16 that last character is a pair starting
    // with 55357, which must not show up by itself.
    EXPECT_TRUE(bytes.contains("&#321;\xF3"
                               "d&#378; &#128512;"));
    EXPECT_FALSE(bytes.contains("&#55357;")); // no surrogate halves
    // Byte-exact against the golden page.
    const QString golden = gmtest::sourceDir() + QStringLiteral("/tests/output/golden/seite.htm");
    // With this variable set, the page just written becomes the new golden file and the comparison
    // below passes by construction. The file object must go out of scope before that comparison,
    // because closing it is what flushes the bytes.
    if (qEnvironmentVariableIsSet("GM_WRITE_GOLDEN")) {
        QFile f(golden);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The page carries the image widths and heights, so a change in font metrics fails here just
    // as a change in the markup does.
    EXPECT_EQ(bytes, readAll(golden));

    // Images decode with the page's sizes.
    const std::vector<TBlock> blocks = blocksOf(bytes);
    // Stops here if the count is off, since a loop over no blocks would pass without checking an
    // image.
    ASSERT_EQ(blocks.size(), 3u);
    for (const TBlock& b : blocks) {
        QImage img(QDir(folder).filePath(QStringLiteral("img/font%1.png").arg(b.n)));
        ASSERT_FALSE(img.isNull()) << b.n;
        EXPECT_EQ(img.width(), b.width) << b.n;
        EXPECT_EQ(img.height(), b.height) << b.n;
    }
    // Files are numbered by place in the selection, not by row in the list: rows 1, 4 and 6 become
    // font1, font2 and font3.
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("img/font4.png"))));

    // Archives: unzip's test, then every entry through zipfile.
    const QStringList expectedNames[] = {{kRows[1]},
                                         {QStringLiteral("GlyphmoorType1-Regular.pfb"),
                                          QStringLiteral("GlyphmoorType1-Regular.pfm")},
                                         {kRows[6]}};
    // The number in the file name starts at 1 and the expected names at 0. The second archive
    // holds two files because the Type 1 metrics file is packed with its outline file.
    for (int n = 1; n <= 3; ++n) {
        const QString zip = QDir(folder).filePath(QStringLiteral("zip/font%1.zip").arg(n));
        const TRun t = run(QStringLiteral("unzip"), {QStringLiteral("-t"), zip});
        EXPECT_EQ(t.exitCode, 0) << t.out.toStdString();
        QStringList names;
        for (const QString& entry : zipEntries(zip)) {
            const QStringList f = entry.split(QLatin1Char('|'));
            // Guards the four field accesses below; a line with missing fields ends the test
            // instead of reading past the list.
            ASSERT_EQ(f.size(), 4);
            names << f[0];
            // The flag is expected even on plain ASCII names such as these.
            EXPECT_EQ(f[1], QStringLiteral("1")) << "UTF-8 flag " << entry.toStdString();
            EXPECT_EQ(f[2], QStringLiteral("8")) << "deflate " << entry.toStdString();
            // The fixture is looked up by the entry's own name, so this also fails if an entry
            // carries a folder in front of the file name.
            EXPECT_EQ(f[3], md5Of(fixture(f[0]))) << entry.toStdString();
        }
        // The order of entries inside an archive is left open; only the set of names counts.
        names.sort();
        EXPECT_EQ(names, expectedNames[n - 1]) << n;
    }
    // The only question: whether the missing folder may be created.
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].endsWith(QStringLiteral("Soll er erstellt werden?")));
}

TEST_F(HtmlExportDlgTest, WithoutArchivesTheFolderStillExists) {
    TBoxes boxes;
    TOpened opened;
    THTMLExportDlg dlg(host, host.selection);
    fill(dlg, folder, false);
    dlg.btnOKClick();
    const QByteArray bytes = readAll(QDir(folder).filePath(QStringLiteral("seite.htm")));
    EXPECT_FALSE(bytes.contains("Download"));
    EXPECT_TRUE(QFileInfo(QDir(folder).filePath(QStringLiteral("zip"))).isDir());
    // The zip folder is created even when no archive is wanted, but nothing may be put into it.
    EXPECT_TRUE(QDir(QDir(folder).filePath(QStringLiteral("zip"))).isEmpty());
}

TEST_F(HtmlExportDlgTest, CancelAfterTheFirstFont) {
    TBoxes boxes;
    TOpened opened;
    // The hook belongs to the class, not to one dialog, so it can be set before the dialog exists.
    // It cancels the first time it is called, and the expected outcome is a page with one finished
    // font.
    THTMLExportDlg::setStepHook([](TProgressDlg& p) { p.SetCancel(true); });
    THTMLExportDlg dlg(host, host.selection);
    fill(dlg, folder, true);
    dlg.btnOKClick();
    // A cancelled run still closes the dialog as accepted. What differs from a full run is that
    // the page isn't opened.
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(opened.pages.isEmpty());
    const QByteArray bytes = readAll(QDir(folder).filePath(QStringLiteral("seite.htm")));
    EXPECT_EQ(blocksOf(bytes).size(), 1u);
    // The cancel must fall between blocks: one opening and one closing tag, then the regular end
    // of the page, so what was written is still a complete document.
    EXPECT_EQ(bytes.count("<div class=\"FontEx\">"), 1);
    EXPECT_EQ(bytes.count("</div>"), 1);
    EXPECT_TRUE(bytes.startsWith("<!DOCTYPE HTML"));
    EXPECT_TRUE(bytes.endsWith("</body>\r\n</html>\r\n"));
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("img/font2.png"))));
}

TEST_F(HtmlExportDlgTest, RefusedInputsKeepTheDialogOpen) {
    TBoxes boxes;
    TOpened opened;
    THTMLExportDlg dlg(host, host.selection);
    fill(dlg, folder, false);
    // Each of the three refusals below starts from otherwise valid input, so the message can only
    // come from the field just changed.
    dlg.eExampleText->clear();
    dlg.btnOKClick();
    ASSERT_FALSE(boxes.texts.isEmpty());
    EXPECT_TRUE(boxes.texts.last().contains(QStringLiteral("Beispieltext")));
    // 255 characters at 999 points need gigabytes.
    dlg.eExampleText->setText(QString(255, QLatin1Char('W')));
    dlg.eFontSize->setValue(999);
    dlg.btnOKClick();
    EXPECT_TRUE(boxes.texts.last().contains(QStringLiteral("kleinere Schriftgröße")))
        << boxes.texts.last().toStdString();
    dlg.eFontSize->setValue(30);
    dlg.eExampleText->setText(QStringLiteral("x"));
    // A colon can't be typed into this field, as the typing test shows, but text set from code
    // gets past the key filter, so the OK handler has to refuse it.
    dlg.cbOutFile->setCurrentText(QStringLiteral("a:b"));
    dlg.btnOKClick();
    // QDialog reports Rejected until it is closed with another result, so after three refused
    // clicks this fits a dialog that was never accepted.
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("seite.htm"))));
    EXPECT_TRUE(opened.pages.isEmpty());
}

TEST_F(HtmlExportDlgTest, AsksOnceBeforeReplacingOlderImages) {
    TBoxes boxes;
    TOpened opened;
    QDir().mkpath(QDir(folder).filePath(QStringLiteral("img")));
    // Only the second of the three image names is taken, which shows that the check looks past the
    // first image.
    QFile old(QDir(folder).filePath(QStringLiteral("img/font2.png")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // These bytes are no PNG. If the file later decodes as an image, it must have been replaced.
    old.write("alt");
    old.close();
    boxes.answer = false;
    {
        THTMLExportDlg dlg(host, host.selection);
        fill(dlg, folder, false);
        dlg.btnOKClick();
        // The folder exists by now, so the question about creating it is not asked and this single
        // box is the one about images.
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("ersetzt")));
        // After a "no", nothing may have changed: the old file keeps its bytes and no page
        // appears.
        EXPECT_EQ(readAll(old.fileName()), QByteArray("alt"));
        EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("seite.htm"))));
    }
    boxes.answer = true;
    boxes.texts.clear();
    THTMLExportDlg dlg(host, host.selection);
    fill(dlg, folder, false);
    dlg.btnOKClick();
    EXPECT_EQ(boxes.texts.size(), 1);
    EXPECT_FALSE(QImage(old.fileName()).isNull());
    // The page exists now: the next run asks the page question only.
    boxes.texts.clear();
    // Now the page and all three images exist. One question has to cover both, so a second box
    // about the images would fail the count below.
    THTMLExportDlg again(host, host.selection);
    fill(again, folder, false);
    again.btnOKClick();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("existiert bereits. Überschreiben?")));
}

TEST_F(HtmlExportDlgTest, ReadOnlyImageFolderLeavesNoPage) {
    // Permission bits don't stop root, so the export would succeed and the checks below would fail
    // for the wrong reason.
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write into read-only folders";
    TBoxes boxes;
    TOpened opened;
    const QString img = QDir(folder).filePath(QStringLiteral("img"));
    QDir().mkpath(img);
    // Without write permission the folder can still be entered and listed, but no file can be
    // created in it.
    QFile::setPermissions(img, QFile::ReadOwner | QFile::ExeOwner);
    THTMLExportDlg dlg(host, host.selection);
    fill(dlg, folder, false);
    dlg.btnOKClick();
    // Restored before the first check, because a failing ASSERT leaves the test at once and would
    // leave behind a folder that can't be emptied.
    QFile::setPermissions(img, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    ASSERT_FALSE(boxes.texts.isEmpty());
    EXPECT_TRUE(boxes.texts.last().contains(QStringLiteral("kann nicht geschrieben werden")));
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("seite.htm"))));
    EXPECT_TRUE(opened.pages.isEmpty());
}

TEST(HtmlExport, SerialAndParallelWriteTheSameFiles) {
    TFixtureItems fonts(kRows);
    QByteArray pages[2];
    QByteArray lastImage[2];
    for (int i = 0; i < 2; ++i) {
        const QString dir = gmtest::makeTempDir(QStringLiteral("par"));
        THtmlExportOptions o;
        o.folder = dir;
        o.pagePath = QDir(dir).filePath(QStringLiteral("p.htm"));
        o.useFontName = true;
        o.createZip = true;
        // The first pass runs with 0 threads and the second with 4; everything else is the same
        // apart from the folder. The folder doesn't affect the comparison, since the page refers
        // to its images by relative path.
        o.threads = i == 0 ? 0 : 4;
        THtmlExport exporter;
        const THtmlExportResult r = exporter.run(fonts.all(), o);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.exported, 10);
        pages[i] = readAll(o.pagePath);
        lastImage[i] = readAll(QDir(dir).filePath(QStringLiteral("img/font10.png")));
    }
    // Threads may finish in any order, but blocks and file numbers have to follow the order of the
    // items.
    EXPECT_EQ(pages[0], pages[1]);
    EXPECT_EQ(lastImage[0], lastImage[1]);
    // Two empty pages would also be equal, so the number of blocks is checked as well.
    EXPECT_EQ(blocksOf(pages[0]).size(), 10u);
}

TEST(HtmlExport, ItalicImageIsWiderByAnI) {
    TFixtureItems fonts({kRows[2]});
    const QFont italic = HtmlSample::sampleFont(*fonts.at(0), 30);
    ASSERT_TRUE(italic.italic());
    QFont upright = italic;
    upright.setItalic(false);
    // A one-pixel image serves only as a device that carries the screen's resolution for the font
    // metrics.
    QImage device(1, 1, QImage::Format_RGB32);
    // An inch is 0.0254 m, so 96 DPI becomes 3780 dots per metre. Both values must be set before
    // the metrics are built, because these take the resolution from the device.
    const int dpm = qRound(HtmlSample::screenDpi() / 0.0254);
    device.setDotsPerMeterX(dpm);
    device.setDotsPerMeterY(dpm);
    const QFontMetrics fm(italic, &device);
    const QSize size = HtmlSample::imageSize(italic, QStringLiteral("Probe"));
    // The slant of an italic reaches beyond the advance width of the last letter. The image gets
    // the width of one "I" as extra room so that the end isn't cut off.
    EXPECT_EQ(size.width(), fm.horizontalAdvance(QStringLiteral("Probe")) +
                                fm.horizontalAdvance(QLatin1Char('I')));
    EXPECT_EQ(size.height(), fm.height());
}

TEST(HtmlExport, UnwritablePageFolderIsAnError) {
    TFixtureItems fonts({kRows[0]});
    THtmlExportOptions o;
    // Folders can't be created under /proc, not even by root, so this case needs no skip.
    o.folder = QStringLiteral("/proc/nicht/da");
    o.pagePath = QStringLiteral("/proc/nicht/da/p.htm");
    THtmlExport exporter;
    const THtmlExportResult r = exporter.run(fonts.all(), o);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
}

TEST_F(HtmlExportDlgTest, TypingSwallowsRefusedCharacters) {
    THTMLExportDlg dlg(host, host.selection);
    // Emptied first, so that the texts below hold only what the key presses let through.
    dlg.cbOutDir->setCurrentText(QString());
    dlg.cbOutFile->setCurrentText(QString());
    // Both fields get the same characters. The folder keeps the backslash and the colon, which the
    // file name drops; both drop the slash, wildcards, quotes and angle brackets.
    QTest::keyClicks(dlg.cbOutDir->lineEdit(), QStringLiteral("a/b*c?d\"e<f>g|h\\i:j"));
    QTest::keyClicks(dlg.cbOutFile->lineEdit(), QStringLiteral("a/b*c?d\"e<f>g|h\\i:j.htm"));
    EXPECT_EQ(dlg.cbOutDir->currentText(), QStringLiteral("abcdefgh\\i:j"));
    EXPECT_EQ(dlg.cbOutFile->currentText(), QStringLiteral("abcdefghij.htm"));
    // Backspace arrives as a key press too and must pass the filter, or a typing error could not
    // be corrected.
    QTest::keyClick(dlg.cbOutFile->lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(dlg.cbOutFile->currentText(), QStringLiteral("abcdefghij.ht"));
    // The text field follows the choice.
    dlg.rbName->setChecked(true);
    EXPECT_FALSE(dlg.eExampleText->isEnabled());
    dlg.rbText->setChecked(true);
    EXPECT_TRUE(dlg.eExampleText->isEnabled());
}

namespace {

// Every file below folder with its MD5, as "relative path=md5" (the disk's filler not counted).
QStringList snapshot(const QString& folder) {
    QStringList out;
    // Hidden and system entries are included so that temporary files left by a failed run show up
    // as a difference.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(folder).relativeFilePath(path);
        if (rel == QLatin1String(".filler"))
            continue;
        // A folder is listed with nothing after the equals sign, such as "img=", so an added or
        // lost empty folder is noticed too.
        out << rel + QLatin1Char('=') + (QFileInfo(path).isDir() ? QString() : md5Of(path));
    }
    // The iterator promises no order; without sorting, two equal trees could compare as different.
    out.sort();
    return out;
}

// Options for runs into the same folder. Pages, images and archives get the same names each time,
// so a second run has to replace the files of the first.
THtmlExportOptions exportInto(const QString& folder, const QString& text) {
    THtmlExportOptions o;
    o.folder = folder;
    o.pagePath = QDir(folder).filePath(QStringLiteral("seite.htm"));
    o.text = text;
    o.createZip = true;
    o.threads = 2;
    return o;
}

} // namespace

TEST(HtmlExport, AFailedRunLeavesTheOlderPageAndEverythingItRefersToAsItWas) {
    TFixtureItems fonts(kRows);
    enum Disk { Full, RoomForAFewFiles, ReadOnly };
    const struct {
        const char* name;
        Disk disk;
        const char* says;
    } cases[] = {
        {"full disk", Full, "Der Datenträger ist voll"},
        {"room for a few files", RoomForAFewFiles, "Der Datenträger ist voll"},
        {"read-only disk", ReadOnly, "schreibgeschützt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh disk, so neither the filler nor the write protection of one
        // reaches the next.
        gmtest::TSmallDisk disk(3 * 1024 * 1024);
        if (!disk.available())
            GTEST_SKIP() << disk.reason().toStdString();
        const QString folder = disk.path();
        {
            THtmlExport first;
            const THtmlExportResult r =
                first.run(fonts.pick({0, 1, 2}), exportInto(folder, QStringLiteral("Alt")));
            ASSERT_TRUE(r.ok) << r.error.toStdString();
        }
        const QStringList before = snapshot(folder);
        // Makes sure there is something to lose: comparing two empty snapshots would prove
        // nothing.
        ASSERT_EQ(before.filter(QStringLiteral("img/font")).size(), 3);
        if (c.disk == Full)
            disk.fill();
        else if (c.disk == RoomForAFewFiles)
            disk.fill(40 * 1024);
        else
            ASSERT_TRUE(disk.setReadOnly(true));
        // Ten fonts with a new text would replace images 1 to 3 and add 4 to 10, so the run could
        // damage old files as well as leave new ones.
        THtmlExport second;
        const THtmlExportResult r =
            second.run(fonts.all(), exportInto(folder, QStringLiteral("Neu und länger, Ää")));
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.says))) << r.error.toStdString();
        // Compares names and checksums, so a replaced file, a missing file and a leftover file all
        // fail.
        EXPECT_EQ(snapshot(folder), before);
    }
}

TEST(HtmlExport, ASecondRunReplacesPageImagesAndArchivesTogether) {
    TFixtureItems fonts(kRows);
    const QString folder = gmtest::makeTempDir(QStringLiteral("html-again"));
    THtmlExport first;
    // Font 1 is row 0 in this run and row 3 in the next, so image and archive number 1 must both
    // change their content.
    ASSERT_TRUE(first.run(fonts.pick({0, 1}), exportInto(folder, QStringLiteral("Alt"))).ok);
    const QByteArray oldImage = readAll(QDir(folder).filePath(QStringLiteral("img/font1.png")));
    THtmlExport second;
    const THtmlExportResult r =
        second.run(fonts.pick({3, 0}), exportInto(folder, QStringLiteral("Neu")));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_NE(readAll(QDir(folder).filePath(QStringLiteral("img/font1.png"))), oldImage);
    EXPECT_TRUE(zipEntries(QDir(folder).filePath(QStringLiteral("zip/font1.zip")))
                    .join(QLatin1Char(' '))
                    .contains(QStringLiteral("GlyphmoorSerif-Regular.otf")));
    // Nothing of the run is left beside the page.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"img", "seite.htm", "zip"}));
}

TEST_F(HtmlExportDlgTest, AnExportOntoAFullDiskIsReportedAndKeepsTheOlderPage) {
    gmtest::TSmallDisk disk(3 * 1024 * 1024);
    if (!disk.available())
        GTEST_SKIP() << disk.reason().toStdString();
    TBoxes boxes;
    TOpened opened;
    const QString out = disk.path();
    {
        THTMLExportDlg dlg(host, host.selection);
        fill(dlg, out, true);
        dlg.btnOKClick();
        ASSERT_EQ(dlg.result(), QDialog::Accepted);
    }
    const QStringList before = snapshot(out);
    ASSERT_TRUE(before.contains(QStringLiteral("seite.htm=") +
                                md5Of(QDir(out).filePath(QStringLiteral("seite.htm")))));
    disk.fill(20 * 1024);
    boxes.texts.clear();
    // The second export takes all ten fonts instead of three, so it needs more room than the files
    // it replaces.
    host.selection = fonts->all();
    THTMLExportDlg dlg(host, host.selection);
    fill(dlg, out, true);
    dlg.eExampleText->setText(QStringLiteral("Ein anderer, längerer Beispieltext"));
    dlg.btnOKClick();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    ASSERT_FALSE(boxes.texts.isEmpty());
    EXPECT_TRUE(boxes.texts.last().contains(QStringLiteral("Der Datenträger ist voll")))
        << boxes.texts.last().toStdString();
    EXPECT_EQ(snapshot(out), before);
}

// Two faces of one collection between two single fonts: each face has its image, the file is
// packed once (the second face links to the first face's archive) and the status line says so.
TEST(HtmlExport, FacesOfOneCollectionShareOneArchive) {
    std::vector<std::unique_ptr<TFontFileItem>> owned;
    auto add = [&](const QString& name, int face) {
        auto item = std::make_unique<TFontFileItem>(fixture(name));
        // The face has to be chosen before loading, since the load reads the names of that face.
        item->FFaceIndex = face;
        EXPECT_EQ(item->LoadFromFile(), 0) << name.toStdString() << face;
        owned.push_back(std::move(item));
    };
    add(QStringLiteral("GlyphmoorSans-Bold.ttf"), 0);
    add(QStringLiteral("GlyphmoorDuo.ttc"), 0);
    add(QStringLiteral("GlyphmoorDuo.ttc"), 1);
    add(QStringLiteral("GlyphmoorSans-Regular.ttf"), 0);
    std::vector<const TFontFileItem*> items;
    // These are bare pointers; the owning list must live until the fonts are unloaded.
    for (const auto& item : owned)
        items.push_back(item.get());
    // Confirms that the second face was really read. With face 0 loaded twice, the rest of the
    // test would say little.
    ASSERT_EQ(items[2]->FNiceName, QStringLiteral("Glyphmoor Duo Bold"));
    OutputFonts::loadTemporary(items);
    const QString dir = gmtest::makeTempDir(QStringLiteral("duo"));
    THtmlExportOptions o;
    o.folder = dir;
    o.pagePath = QDir(dir).filePath(QStringLiteral("p.htm"));
    o.useFontName = true;
    o.createZip = true;
    THtmlExport exporter;
    const THtmlExportResult r = exporter.run(items, o);
    // Unloaded before the result is checked, so a failed run can't leave the fonts loaded for
    // other tests.
    OutputFonts::unloadTemporary(items);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.exported, 4);
    EXPECT_EQ(r.sharedArchives, 1);
    const QByteArray page = readAll(o.pagePath);
    EXPECT_EQ(blocksOf(page).size(), 4u);
    EXPECT_EQ(page.count("href=\"zip/font2.zip\""), 2) << page.toStdString();
    EXPECT_EQ(page.count("href=\"zip/font3.zip\""), 0);
    QStringList zips = QDir(dir + "/zip").entryList(QDir::Files);
    zips.sort();
    // Archive numbers follow the items, so the shared file leaves a gap at 3 instead of moving the
    // last font up.
    EXPECT_EQ(zips, QStringList({"font1.zip", "font2.zip", "font4.zip"}));
    EXPECT_TRUE(QFileInfo::exists(dir + "/img/font3.png"));
    EXPECT_EQ(HtmlExportStatusText(r, o.pagePath),
              "4 Schriften als HTML-Seite gespeichert: " + o.pagePath +
                  "; 1 der ausgewählten Schriften ist eine Schrift derselben Sammlungsdatei wie "
                  "eine andere; jede Datei wurde einmal in ein ZIP-Archiv gepackt.");
}
