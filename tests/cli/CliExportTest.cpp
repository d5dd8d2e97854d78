// "glyphmoor --html" and "glyphmoor --pdf" run as their own processes (offscreen, no display).
#include "common/SmallDisk.h"
#include "output/OutputTestSupport.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

using namespace outputtest;

namespace {

// Blocks until the program ends and collects its exit code and both output streams. The display
// variables are taken out, and so is QT_QPA_PLATFORM, so the program has to manage without a
// display and without being told which platform plugin to load.
TRun cli(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(glyphmoor(), args);
    TRun r;
    // After two minutes the process is killed and waited for again, so that the QProcess is not
    // destroyed while its child still runs. The caller then gets a TRun that holds no result of
    // the program.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

} // namespace

TEST(CliExport, HtmlPageOfFilesAndFolders) {
    const QString fonts = gmtest::makeTempDir(QStringLiteral("clifonts"));
    for (const char* f :
         {"GlyphmoorSerif-Regular.otf", "GlyphmoorType1-Bold.pfm", "GlyphmoorType1-Bold.pfb"})
        ASSERT_TRUE(QFile::copy(fixture(QLatin1String(f)), QDir(fonts).filePath(QLatin1String(f))));
    // The folder "web" does not exist yet inside the new temporary folder, so the run has to
    // create it.
    const QString out =
        QDir(gmtest::makeTempDir(QStringLiteral("cliout"))).filePath(QStringLiteral("web"));
    // The folder and the single file are mixed on purpose of coverage: three files in the folder
    // plus one outside give three fonts, because the .pfm and .pfb belong to one Type 1 font.
    const TRun r =
        cli({QStringLiteral("--html"), out, QStringLiteral("--datei"), QStringLiteral("liste"),
             QStringLiteral("--groesse"), QStringLiteral("20"), QStringLiteral("--name"),
             QStringLiteral("--zip"), fonts, fixture(QStringLiteral("GlyphmoorSans-Bold.ttf"))});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QFile page(QDir(out).filePath(QStringLiteral("liste.htm")));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QByteArray bytes = page.readAll();
    // Sorted by display name as the font list sorts.
    const qsizetype sans = bytes.indexOf("alt=\"Glyphmoor Sans Bold\"");
    const qsizetype serif = bytes.indexOf("alt=\"Glyphmoor Serif Regular\"");
    const qsizetype type1 = bytes.indexOf("alt=\"Glyphmoor Type1 Fett\"");
    // indexOf returns -1 for text it does not find. Since sans is at least 0 and the other two
    // have to be larger in turn, this chain proves that all three names are present as well as
    // sorted.
    EXPECT_GE(sans, 0);
    EXPECT_LT(sans, serif);
    EXPECT_LT(serif, type1);
    EXPECT_TRUE(bytes.endsWith("</html>\r\n"));
    EXPECT_TRUE(QFileInfo::exists(QDir(out).filePath(QStringLiteral("zip/font3.zip"))));
    // The archives are numbered in page order, so font3 is the Type 1 font, the third by name. Its
    // archive has to hold both files of the pair, the outlines and the metrics.
    const TRun t = run(QStringLiteral("unzip"),
                       {QStringLiteral("-l"), QDir(out).filePath(QStringLiteral("zip/font3.zip"))});
    EXPECT_TRUE(t.out.contains("GlyphmoorType1-Bold.pfb")) << t.out.toStdString();
    EXPECT_TRUE(t.out.contains("GlyphmoorType1-Bold.pfm"));
}

TEST(CliExport, PdfReport) {
    const QString pdf =
        QDir(gmtest::makeTempDir(QStringLiteral("clipdf"))).filePath(QStringLiteral("r.pdf"));
    const TRun r = cli({QStringLiteral("--pdf"), pdf, QStringLiteral("--titel"),
                        QStringLiteral("Kommandozeile"), QStringLiteral("--dateiname"),
                        fixture(QStringLiteral("LodzSans-Regular.ttf")),
                        fixture(QStringLiteral("GlyphmoorSans-Regular.ttf"))});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The dash makes pdftotext write the text to standard output, where run() picks it up.
    const TRun t = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    const QString text = QString::fromUtf8(t.out);
    EXPECT_TRUE(text.contains(QStringLiteral("Kommandozeile")));
    EXPECT_TRUE(text.contains(QStringLiteral("Ausgewählte Schriften: 2")));
    EXPECT_TRUE(text.contains(QStringLiteral("Drucker: PDF-Datei")));
    EXPECT_TRUE(text.contains(fixture(QStringLiteral("LodzSans-Regular.ttf"))));
    // The fonts were given in the opposite order, so this shows that the report sorts them by
    // display name. Ł comes after G.
    EXPECT_LT(text.indexOf(QStringLiteral("Glyphmoor Sans Regular")),
              text.indexOf(QStringLiteral("Łódź Sans Regular")));
}

TEST(CliExport, Failures) {
    const QString dir = gmtest::makeTempDir(QStringLiteral("clibad"));
    // Each case pairs arguments with the exit code and a piece of the message. Code 2 stands for a
    // command line that is refused, such as size 0 outside 1 to 999, and code 1 for a run that
    // fails on its input or target. An empty sample text counts among the latter.
    const struct {
        QStringList args;
        int code;
        const char* message;
    } cases[] = {
        {{QStringLiteral("--html")}, 2, "Zielordner"},
        {{QStringLiteral("--html"), dir, QStringLiteral("--groesse"), QStringLiteral("0"),
          fixture(QStringLiteral("GlyphmoorSans-Regular.ttf"))},
         2,
         "1 bis 999"},
        {{QStringLiteral("--html"), dir, QStringLiteral("--name"), QStringLiteral("--text"),
          QStringLiteral("x"), fixture(QStringLiteral("GlyphmoorSans-Regular.ttf"))},
         2,
         "schließen einander aus"},
        {{QStringLiteral("--html"), dir, QStringLiteral("/nirgends.ttf")}, 1, "nicht gefunden"},
        {{QStringLiteral("--html"), dir, QStringLiteral("--text"), QString(),
          fixture(QStringLiteral("GlyphmoorSans-Regular.ttf"))},
         1,
         "Beispieltext"},
        {{QStringLiteral("--pdf"), QStringLiteral("/nirgends/x.pdf"),
          fixture(QStringLiteral("GlyphmoorSans-Regular.ttf"))},
         1,
         "kann nicht geschrieben werden"},
        {{QStringLiteral("--pdf"), dir + QStringLiteral("/y.pdf"),
          fixture(QStringLiteral("GlyphmoorNoName.ttf"))},
         1,
         "kann nicht gelesen werden"},
    };
    for (const auto& c : cases) {
        const TRun r = cli(c.args);
        EXPECT_EQ(r.exitCode, c.code) << c.args.join(QLatin1Char(' ')).toStdString();
        // The messages contain umlauts, so both sides are decoded from UTF-8 before they are
        // compared. A fragment is enough, as the full text also names paths.
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8(c.message)))
            << r.err.toStdString();
    }
}

// Names with control characters reach the terminal escaped, and a path that is no file says
// what it is.
TEST(CliExport, NamesAreEscapedAndOddPathsSayWhatTheyAre) {
    const QString dir = gmtest::makeTempDir(QStringLiteral("cliesc"));
    // A hexadecimal escape in a C++ literal takes as many hex digits as follow it. Here it ends
    // correctly because "]" and "." are no hex digits.
    const QString esc = dir + QString::fromUtf8("/Farbe\x1b]0;Titel\x07.ttf");
    QFile bad(esc);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The file exists and can be opened, but its content is no font, which makes it a different
    // failure from the missing file and the pipe.
    bad.write("keine Schrift");
    bad.close();
    const QString missing = dir + QString::fromUtf8("/fehlt\x1b[2J.ttf");
    const QString fifo = dir + QStringLiteral("/rohr.ttf");
    // Opening a pipe for reading normally blocks until a writer appears, and none does here. The
    // program therefore has to notice the file type beforehand, or cli() would run into its time
    // limit.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& command : {QStringLiteral("--html"), QStringLiteral("--pdf")}) {
        const QString target = command == QLatin1String("--html") ? dir + QStringLiteral("/seite")
                                                                  : dir + QStringLiteral("/r.pdf");
        const TRun r = cli({command, target, esc, missing, fifo,
                            fixture(QStringLiteral("GlyphmoorSans-Regular.ttf"))});
        const QString err = QString::fromUtf8(r.err);
        // One readable font is among the arguments, yet the three bad ones make the whole run
        // fail.
        EXPECT_EQ(r.exitCode, 1) << err.toStdString();
        EXPECT_FALSE(err.contains(QChar(0x1b))) << err.toStdString();
        EXPECT_FALSE(err.contains(QChar(0x07))) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("/Farbe\\x1B]0;Titel\\x07.ttf")))
            << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("/fehlt\\x1B[2J.ttf\" wurde nicht gefunden.")))
            << err.toStdString();
        // The reason is part of the expected text, so a pipe must be told apart from a file with
        // damaged content.
        EXPECT_TRUE(err.contains(QStringLiteral("/rohr.ttf\" kann nicht gelesen werden: Das ist "
                                                "eine benannte Pipe (FIFO), keine Datei.")))
            << err.toStdString();
    }
}

TEST(CliExport, PdfOntoAFullDiskExitsWithAMessageAndKeepsTheOlderFile) {
    const QByteArray older = "%PDF-1.4\n% the older report\n%%EOF\n";
    for (const bool withOlder : {true, false}) {
        SCOPED_TRACE(withOlder ? "older file" : "new file");
        // Each round gets a disk of its own, because the previous one has been filled up and may
        // hold a report. 256 * 1024 is 262144 bytes.
        gmtest::TSmallDisk disk(256 * 1024);
        if (!disk.available())
            GTEST_SKIP() << disk.reason().toStdString();
        const QString pdf = QDir(disk.path()).filePath(QStringLiteral("r.pdf"));
        // The older report is written before fill(), while there is still room. The inner block
        // closes the file, which flushes its buffer to the disk before the space is taken away.
        if (withOlder) {
            QFile f(pdf);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(older);
        }
        disk.fill();
        const TRun r =
            cli({QStringLiteral("--pdf"), pdf, fixture(QStringLiteral("GlyphmoorSans-Regular.ttf")),
                 fixture(QStringLiteral("LodzSans-Regular.ttf"))});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("Der Datenträger ist voll")))
            << r.err.toStdString();
        // With an older report its content must be unchanged byte for byte. Without one no file
        // may exist under the target name, not even a partly written or empty one.
        QFile f(pdf);
        if (withOlder) {
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), older);
        } else {
            EXPECT_FALSE(f.exists());
        }
        // Hidden entries are listed too, so a temporary file with a leading dot that the failed
        // run left behind would be found. The .filler entry is taken out first because it is not
        // output of the program.
        QStringList left =
            QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        left.removeAll(QStringLiteral(".filler"));
        EXPECT_EQ(left, withOlder ? QStringList{QStringLiteral("r.pdf")} : QStringList());
    }
}

namespace {

// A font file of `bytes` bytes: a real font followed by a hole (a sparse file, so it takes no
// room on the disk). The reader reads its tables; an archive of it must copy every byte.
QString sparseFont(const QString& dir, const QString& name, qint64 bytes) {
    const QString path = QDir(dir).filePath(name);
    EXPECT_TRUE(QFile::copy(fixture(QStringLiteral("GlyphmoorSans-Regular.ttf")), path));
    QFile f(path);
    // ReadWrite keeps the content. WriteOnly alone would cut the file to zero bytes and lose the
    // font that was just copied. EXPECT is used throughout because a function that returns a value
    // cannot contain ASSERT.
    EXPECT_TRUE(f.open(QIODevice::ReadWrite));
    // Growing the file leaves the font at its start untouched. The added range reads as zeros.
    EXPECT_TRUE(f.resize(bytes));
    return path;
}

// Runs the program as cli() does and returns its exit code and peak resident memory (kB).
std::pair<int, long> runMeasured(const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // argv and envp hold bare pointers into these byte arrays. The list is therefore filled
    // completely before a pointer is taken, and it has to live until posix_spawn has returned.
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(glyphmoor()));
    for (const QString& a : args)
        storage.push_back(a.toLocal8Bit());
    // Marks where the arguments end and the environment begins. With two arguments the program
    // path makes it 3, so entries 0 to 2 go to argv and those from 3 on to envp.
    const qsizetype argCount = qsizetype(storage.size());
    for (const QString& e : env.toStringList())
        storage.push_back(e.toLocal8Bit());
    std::vector<char*> argv, envp;
    for (qsizetype i = 0; i < qsizetype(storage.size()); ++i)
        (i < argCount ? argv : envp).push_back(storage[size_t(i)].data());
    // posix_spawn finds the end of both arrays by a null pointer, since it is given no lengths.
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The output goes to /dev/null instead of a pipe, so nobody has to read it and the child
    // cannot block on a full pipe.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so argv[0] has to be a usable path. It reports errors by
    // its return value and not through errno.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return {-1, 0};
    int status = 0;
    rusage usage{};
    // wait4 returns the resource usage along with the status of this particular child. getrusage
    // with RUSAGE_CHILDREN would mix in the children of earlier tests, whose peak could be the
    // larger one.
    if (::wait4(pid, &status, 0, &usage) != pid)
        return {-1, 0};
    // An end by a signal gives -1, like a failed start, so it cannot be mistaken for success. On
    // Linux ru_maxrss counts in kB.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss};
}

// Describes a folder tree as sorted lines of relative path, equals sign and MD5 sum, so that two
// states can be compared as lists. A sub-folder cannot be opened as a file and gives a line with
// nothing after the sign, for example "img=", which means added or lost folders are noticed too.
QStringList snapshotBut(const QString& folder, const QString& skipPrefix) {
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString rel = QDir(folder).relativeFilePath(it.next());
        // The prefix is tested against the path relative to the folder, so a skipped top folder
        // takes its whole content with it.
        if (rel.startsWith(skipPrefix))
            continue;
        QFile f(it.filePath());
        out << rel + QLatin1Char('=') +
                   (f.open(QIODevice::ReadOnly)
                        ? QString::fromLatin1(
                              QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5)
                                  .toHex())
                        : QString());
    }
    // QDirIterator promises no order, so without sorting two equal trees could give different
    // lists.
    out.sort();
    return out;
}

} // namespace

TEST(CliExport, ArchivesAreStreamedWhateverTheSizeOfTheFonts) {
    // A font of 1 GB (sparse): read whole it would take a gigabyte; streamed the export stays
    // far below 200 MB at its peak.
    const QString fonts = gmtest::makeTempDir(QStringLiteral("clibig"));
    const QString big = sparseFont(fonts, QStringLiteral("Gross.ttf"), qint64(1) << 30);
    const QString out = gmtest::makeTempDir(QStringLiteral("clibigout"));
    // The sparse file is a copy of Glyphmoor Sans Regular, which sorts before Łódź Sans Regular.
    // Its archive is therefore font1.zip, the one looked into below.
    const auto [code, peakKb] = runMeasured({QStringLiteral("--html"), out, QStringLiteral("--zip"),
                                             big, fixture(QStringLiteral("LodzSans-Regular.ttf"))});
    // The peak of a run that failed or did not start says nothing about streaming, so the test
    // stops here in that case.
    ASSERT_EQ(code, 0);
    EXPECT_LT(peakKb, 200 * 1024) << "peak resident memory in kB";
    // The archive holds the whole file.
    const TRun t = run(QStringLiteral("unzip"),
                       {QStringLiteral("-l"), QDir(out).filePath(QStringLiteral("zip/font1.zip"))});
    // unzip -l prints the unpacked size, and 1073741824 is 2 to the power of 30, the size the font
    // was grown to.
    EXPECT_TRUE(t.out.contains("1073741824")) << t.out.toStdString();
}

TEST(CliExport, AKilledHtmlRunLeavesTheOlderPageAndItsFiles) {
    const QString fonts = gmtest::makeTempDir(QStringLiteral("clikill"));
    const QString small = fixture(QStringLiteral("LodzSans-Regular.ttf"));
    const QString out = gmtest::makeTempDir(QStringLiteral("clikillout"));
    // This first run has to finish, since its page, pictures and archives are the older state that
    // must survive.
    ASSERT_EQ(cli({QStringLiteral("--html"), out, QStringLiteral("--zip"), small}).exitCode, 0);
    // Prefix of the entries in the target folder that a run works in before its result is in
    // place. They are left out of the comparison because a killed run may leave one behind.
    const QString staging = QStringLiteral(".glyphmoor-export-");
    const QStringList before = snapshotBut(out, staging);
    // Guards the later comparison: two empty snapshots would be equal as well.
    ASSERT_EQ(before.filter(QStringLiteral("img/font1.png")).size(), 1);

    // The second run's archive of a large font takes a while: it is killed meanwhile.
    const QString big = sparseFont(fonts, QStringLiteral("Gross.ttf"), qint64(1) << 30);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    // Started directly and not by cli(), which returns only after the program has ended. The other
    // text "Neu" and the additional font would change the page if this run got through.
    p.start(glyphmoor(), {QStringLiteral("--html"), out, QStringLiteral("--zip"),
                          QStringLiteral("--text"), QStringLiteral("Neu"), big, small});
    ASSERT_TRUE(p.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    bool writing = false;
    // Polls until an archive turns up in the staging area, which is the moment when the new export
    // is half done. The limit of 60 seconds keeps the test from hanging.
    while (!writing && clock.elapsed() < 60000 && p.state() == QProcess::Running) {
        // The pattern ends in a star so that an archive still carrying a temporary suffix matches.
        // Hidden is needed because the staging name begins with a dot.
        QDirIterator it(out, {QStringLiteral("*.zip*")}, QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            if (it.next().contains(staging))
                writing = true;
        QThread::msleep(5);
    }
    // A run that had already ended would make the comparison below meaningless, so the test fails
    // here instead of passing by accident.
    ASSERT_TRUE(writing) << "the run ended before it could be killed";
    ::kill(pid_t(p.processId()), SIGKILL);
    // SIGKILL cannot be caught, so the program has no chance to clean up. Waiting makes sure that
    // it writes nothing more while the snapshot is taken.
    p.waitForFinished();
    // Equal lists mean that no file of the older export was changed, removed or added outside the
    // staging area.
    EXPECT_EQ(snapshotBut(out, staging), before);

    // The next run removes what the killed one left.
    ASSERT_EQ(cli({QStringLiteral("--html"), out, small}).exitCode, 0);
    // QDir leaves out names with a leading dot unless Hidden is set. Without it the list would be
    // empty even if a staging folder were still there.
    EXPECT_TRUE(QDir(out)
                    .entryList({staging + QLatin1Char('*')}, QDir::AllEntries | QDir::Hidden)
                    .isEmpty());
}

// A collection given on the command line is a font per face; with --zip its file is packed once
// and the run says so on standard output.
TEST(CliExport, HtmlPageOfACollectionPacksItsFileOnce) {
    const QString out =
        QDir(gmtest::makeTempDir(QStringLiteral("cliduo"))).filePath(QStringLiteral("web"));
    const TRun r = cli({QStringLiteral("--html"), out, QStringLiteral("--name"),
                        QStringLiteral("--zip"), fixture(QStringLiteral("GlyphmoorDuo.ttc"))});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QFile page(QDir(out).filePath(QStringLiteral("index.htm")));
    // No --datei was given, so the name of the page is taken from the folder and not assumed. The
    // check below that exactly one page exists makes pages[0] valid.
    QStringList pages = QDir(out).entryList({QStringLiteral("*.htm")}, QDir::Files);
    ASSERT_EQ(pages.size(), 1);
    page.setFileName(QDir(out).filePath(pages[0]));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QByteArray bytes = page.readAll();
    EXPECT_TRUE(bytes.contains("alt=\"Glyphmoor Duo Regular\"")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("alt=\"Glyphmoor Duo Bold\""));
    // Both faces keep their own entry on the page but link to the same archive. Together with the
    // next check, which allows one file in the zip folder, this shows that the collection was
    // packed once.
    EXPECT_EQ(bytes.count("href=\"zip/font1.zip\""), 2);
    EXPECT_EQ(QDir(out + "/zip").entryList(QDir::Files), QStringList{"font1.zip"});
    // Two faces share one file, so one of them is counted as belonging to a file that is already
    // packed.
    EXPECT_EQ(QString::fromUtf8(r.out),
              QStringLiteral("1 der angegebenen Schriften ist eine Schrift derselben "
                             "Sammlungsdatei wie eine andere; jede Datei wurde einmal in ein "
                             "ZIP-Archiv gepackt.\n"));
}
