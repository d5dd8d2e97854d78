// `glyphmoor --install` and `--uninstall` end to end: the built program runs as a separate
// process in the tests' isolated folders; fontconfig is asked by fc-list.
#include "common/ProgramRun.h"
#include "common/TestEnv.h"
#include "fontfiles/FontRegistry.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using gmtest::ProgramRun;

// The built program; with asNobodyWithHome as the user nobody (setpriv) in that isolated home.
ProgramRun runProgram(const QStringList& args, const QString& asNobodyWithHome = QString()) {
    // Only a non-empty home switches to the user nobody; of the tests here,
    // UnwritableFontsFolderAsAnOrdinaryUser alone passes one.
    return asNobodyWithHome.isEmpty() ? gmtest::runProgram(args)
                                      : gmtest::runProgramAsNobody(args, asNobodyWithHome);
}

// Asks fontconfig itself rather than the program, so the tests compare the program's reports with
// an independent answer. fc-list prints a line per face, so a collection's path may come more than
// once; callers only test whether a path is in the list.
QStringList fcList() {
    QProcess p;
    p.start("fc-list", {"--format", "%{file}\n"});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// A file that cannot be opened gives an empty array, which differs from the 32-byte digest of a
// readable file, even of an empty one.
QByteArray hashOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
               : QByteArray();
}

QString fixture(const QString& name) {
    return gmtest::fixturesDir() + "/" + name;
}

// Gives each test an empty fonts folder and a new source folder. The fonts path is the same for
// the whole program run, so cleaning happens before a test, not after it, and holds even when the
// test before stopped half-way.
class CliManage : public ::testing::Test {
protected:
    void SetUp() override {
        // One fixture stands for the whole set of built fonts. Skipping in SetUp also keeps the
        // test body from running.
        if (!QFileInfo::exists(fixture("GlyphmoorType1-Regular.pfm")))
            GTEST_SKIP() << "fixture fonts not built";
        // A font left by an earlier test would still be listed by fontconfig, and --install
        // without --replace would keep it instead of copying the new one.
        QDir(fonts).removeRecursively();
        QDir().mkpath(fonts);
        // A default uninstall leaves the font file and only ends its listing. The tests use the
        // same paths again, so what an earlier test uninstalled must not stay hidden here.
        QFile::remove(FontRegistry::rejectConfFile());
        src = gmtest::makeTempDir("cli-src");
        for (const char* f : {"GlyphmoorSans-Regular.ttf", "GlyphmoorSerif-Regular.otf",
                              "GlyphmoorType1-Regular.pfm", "GlyphmoorType1-Regular.pfb"})
            QFile::copy(fixture(f), src + "/" + f);
        // One header line is enough, because the tests only check that the .afm travels with its
        // Type 1 pair. The local QFile closes at the end of SetUp, so the text is on disk before
        // the program starts.
        QFile afm(src + "/GlyphmoorType1-Regular.afm");
        afm.open(QIODevice::WriteOnly);
        afm.write("StartFontMetrics 2.0\n");
    }
    const QString fonts = gmtest::userFontsDir();
    QString src;
};

} // namespace

// The steps build on each other: all three fonts are installed first, then Sans is replaced and
// uninstalled, the Type 1 font trashed and Serif moved. A new step has to fit the state the
// earlier ones leave.
TEST_F(CliManage, InstallUninstallAndReplace) {
    // Only the .pfm is named for the Type 1 font; the program has to find the .pfb and .afm beside
    // it. Three arguments thus count as 3 fonts, although five files land in the folder.
    ProgramRun r =
        runProgram({"--install", src + "/GlyphmoorSans-Regular.ttf",
                    src + "/GlyphmoorSerif-Regular.otf", src + "/GlyphmoorType1-Regular.pfm"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("\"" + src + "/GlyphmoorSans-Regular.ttf\": installiert\n"));
    EXPECT_TRUE(r.out.endsWith("Von 3 angegebenen Schriften wurden 3 installiert.\n"))
        << r.out.toStdString();
    QStringList listed = fcList();
    EXPECT_TRUE(listed.contains(fonts + "/GlyphmoorSans-Regular.ttf"));
    EXPECT_TRUE(listed.contains(fonts + "/GlyphmoorSerif-Regular.otf"));
    // The .pfb holds the outlines, so it is the file fontconfig lists for the pair, not the .pfm
    // that was named.
    EXPECT_TRUE(listed.contains(fonts + "/GlyphmoorType1-Regular.pfb"));
    EXPECT_TRUE(QFileInfo::exists(fonts + "/GlyphmoorType1-Regular.afm"));

    // An existing file of the same name is kept unless --replace is given.
    QFile::remove(src + "/GlyphmoorSans-Regular.ttf");
    // QFile::copy does not overwrite, hence the removal before it. Bold's bytes under Regular's
    // name make the two versions differ in their hash, which shows whether the program kept or
    // replaced the file.
    QFile::copy(fixture("GlyphmoorSans-Bold.ttf"), src + "/GlyphmoorSans-Regular.ttf");
    const QByteArray installed = hashOf(fonts + "/GlyphmoorSans-Regular.ttf");
    r = runProgram({"--install", src + "/GlyphmoorSans-Regular.ttf"});
    // Keeping the existing file is no failure: the status is 0 although nothing was copied.
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(hashOf(fonts + "/GlyphmoorSans-Regular.ttf"), installed);
    r = runProgram({"--install", "--replace", src + "/GlyphmoorSans-Regular.ttf"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(hashOf(fonts + "/GlyphmoorSans-Regular.ttf"),
              hashOf(src + "/GlyphmoorSans-Regular.ttf"));

    // Default uninstall: the file stays, fontconfig no longer lists it.
    r = runProgram({"--uninstall", fonts + "/GlyphmoorSans-Regular.ttf"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("GlyphmoorSans-Regular.ttf\": deinstalliert\n"))
        << r.out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(fonts + "/GlyphmoorSans-Regular.ttf"));
    // Together with the line above, this separates the default uninstall from --trash and --move,
    // which take the file out of the folder.
    EXPECT_FALSE(fcList().contains(fonts + "/GlyphmoorSans-Regular.ttf"));

    // Trash: the Type 1 pair with its .afm.
    r = runProgram({"--uninstall", "--trash", fonts + "/GlyphmoorType1-Regular.pfm"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (const char* f : {"GlyphmoorType1-Regular.pfm", "GlyphmoorType1-Regular.pfb",
                          "GlyphmoorType1-Regular.afm"}) {
        EXPECT_FALSE(QFileInfo::exists(fonts + "/" + f)) << f;
        // Trash/files below the data home is where the desktop trash keeps its contents. Checking
        // both places shows that each file was moved, not deleted.
        EXPECT_TRUE(QFileInfo::exists(gmtest::dataHome() + "/Trash/files/" + f)) << f;
    }
    EXPECT_FALSE(fcList().contains(fonts + "/GlyphmoorType1-Regular.pfb"));

    // A move into the fonts folder is refused; a move elsewhere takes the file.
    r = runProgram(
        {"--uninstall", "--move", fonts + "/alt", fonts + "/GlyphmoorSerif-Regular.otf"});
    // The target is tested before anything is touched: the folder "alt" is not created and the
    // font stays where it was. Files moved below the fonts folder would still be within
    // fontconfig's reach.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Der Zielordner")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(fonts + "/alt"));
    EXPECT_TRUE(QFileInfo::exists(fonts + "/GlyphmoorSerif-Regular.otf"));
    // This folder already exists and lies outside the fonts folder, so the same command that was
    // refused above now goes through.
    const QString away = gmtest::makeTempDir("cli-away");
    r = runProgram({"--uninstall", "--move", away, fonts + "/GlyphmoorSerif-Regular.otf"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(away + "/GlyphmoorSerif-Regular.otf"));
    EXPECT_FALSE(fcList().contains(fonts + "/GlyphmoorSerif-Regular.otf"));
}

// fontconfig-visible file names that differ only in case, or hold "*" and "?", are distinct
// files: the installed state, uninstalling and installing again name exactly the file given.
TEST_F(CliManage, CaseAndWildcardNamesAreExactFiles) {
    // Two copies of one font whose names differ in case; fonts whose names a wildcard would take.
    QFile::copy(fixture("GlyphmoorSans-Regular.ttf"), fonts + "/gross.ttf");
    // Needs a file system that tells upper from lower case; on another one this copy would meet
    // the existing gross.ttf and fail.
    QFile::copy(fixture("GlyphmoorSans-Regular.ttf"), fonts + "/GROSS.TTF");
    // Read as a pattern, ST*R.TTF also takes STAR.TTF, and st*r.ttf too if case is ignored. The
    // three files are different fonts, so fontconfig can list each of them.
    QFile::copy(fixture("GlyphmoorSans-Bold.ttf"), fonts + "/ST*R.TTF");
    QFile::copy(fixture("GlyphmoorSans-Italic.ttf"), fonts + "/st*r.ttf");
    QFile::copy(fixture("GlyphmoorSerif-Regular.otf"), fonts + "/STAR.TTF");
    // The files were copied in by the test, not by --install, and must still show "Ja" in the
    // installed column, each under its exact name.
    ProgramRun r = runProgram({"--list", fonts});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (const char* name : {"gross.ttf", "GROSS.TTF", "ST*R.TTF", "st*r.ttf", "STAR.TTF"})
        EXPECT_TRUE(r.out.contains(QString("\tJa\t") + fonts + "/" + name + "\n"))
            << name << "\n"
            << r.out.toStdString();

    // One name of the case pair and one with a wildcard go; the checks below then look at both the
    // named files and their near namesakes.
    r = runProgram({"--uninstall", fonts + "/gross.ttf", fonts + "/ST*R.TTF"});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("\"" + fonts + "/gross.ttf\": deinstalliert\n"))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("\"" + fonts + "/ST*R.TTF\": deinstalliert\n"));
    QStringList listed = fcList();
    EXPECT_FALSE(listed.contains(fonts + "/gross.ttf"));
    // The other spelling of the same font has to stay. A rejection that ignored case would take
    // both away.
    EXPECT_TRUE(listed.contains(fonts + "/GROSS.TTF"));
    EXPECT_FALSE(listed.contains(fonts + "/ST*R.TTF"));
    EXPECT_TRUE(listed.contains(fonts + "/st*r.ttf"));
    EXPECT_TRUE(listed.contains(fonts + "/STAR.TTF"));

    // Source and target are the same file here. Installing has to end the rejection made above
    // without harming the font, and both files count as installed.
    r = runProgram({"--install", fonts + "/gross.ttf", fonts + "/ST*R.TTF"});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith("Von 2 angegebenen Schriften wurden 2 installiert.\n"))
        << r.out.toStdString();
    listed = fcList();
    for (const char* name : {"ST*R.TTF", "st*r.ttf", "STAR.TTF"})
        EXPECT_TRUE(listed.contains(fonts + "/" + name)) << name;
    // fc-list itself names only one of two equal fonts whose names differ in case.
    EXPECT_TRUE(listed.contains(fonts + "/gross.ttf") || listed.contains(fonts + "/GROSS.TTF"));
    // The program's own list must say "Ja" for both spellings, even where fc-list shows just one
    // of them.
    r = runProgram({"--list", fonts});
    for (const char* name : {"gross.ttf", "GROSS.TTF"})
        EXPECT_TRUE(r.out.contains(QString("\tJa\t") + fonts + "/" + name + "\n")) << name;
}

// Good and bad paths in one call: each file is reported as it ended, the good ones count.
TEST_F(CliManage, UninstallReportsEachFileAsItEnded) {
    QStringList good;
    for (const char* f : {"GlyphmoorSans-Regular.ttf", "GlyphmoorSans-Bold.ttf",
                          "GlyphmoorSans-Italic.ttf", "GlyphmoorSerif-Regular.otf"}) {
        QFile::copy(fixture(f), fonts + "/" + f);
        good << fonts + "/" + f;
    }
    // A font whose path fontconfig's file cannot hold, a damaged file, a folder.
    const QString control = fonts + "/Zeilen\numbruch.ttf";
    // The name holds a real line break, so this is a readable font that fails only because of its
    // path.
    QFile::copy(fixture("GlyphmoorSerif-Bold.otf"), control);
    QFile damaged(fonts + "/kaputt.ttf");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("keine Schrift");
    // Closing writes the buffered bytes out, so the program finds the damaged content and not an
    // empty file.
    damaged.close();
    // A folder with a font's suffix: the ending alone must not make it pass as a file.
    QDir().mkpath(fonts + "/ordner.ttf");
    // The four good paths come first, then the three bad ones, which makes the 7 in the summary
    // line.
    const ProgramRun r =
        runProgram(QStringList{"--uninstall"} + good +
                   QStringList{control, fonts + "/kaputt.ttf", fonts + "/ordner.ttf"});
    // One failed path is enough for status 1, even though four of the seven were uninstalled.
    EXPECT_EQ(r.exitCode, 1);
    for (const QString& g : good)
        EXPECT_TRUE(r.out.contains("\"" + g + "\": deinstalliert\n")) << r.out.toStdString();
    // The double backslash in the literal stands for a backslash and the letter n: the line break
    // in the name is printed as two visible characters, so the report stays on one line.
    EXPECT_TRUE(r.out.contains("\"" + fonts + "/Zeilen\\numbruch.ttf\": Fehler: "))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("\"" + fonts +
                               "/ordner.ttf\": nicht lesbar: Das ist ein Ordner, "
                               "keine Datei.\n"))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("Von 7 angegebenen Schriften: 4 deinstalliert"))
        << r.out.toStdString();
    const QStringList listed = fcList();
    for (const QString& g : good)
        EXPECT_FALSE(listed.contains(g)) << g.toStdString();
}

// A font fontconfig does not take is not reported as installed, and the reason is given.
TEST_F(CliManage, InstallCountsOnlyWhatFontconfigLists) {
    // A collection whose header claims 1,000,000 faces, and a name fontconfig never reads.
    QFile duo(fixture("GlyphmoorDuo.ttc"));
    ASSERT_TRUE(duo.open(QIODevice::ReadOnly));
    QByteArray bytes = duo.readAll();
    const quint32 many = 1000000;
    // Overwrites the face count, which follows the 4-byte tag and the 4-byte version, in
    // big-endian order. 1,000,000 is 0x000F4240, so bytes 8 to 11 become 00 0F 42 40.
    for (int i = 0; i < 4; ++i)
        bytes[8 + i] = char((many >> (24 - 8 * i)) & 0xFF);
    QFile claims(src + "/Viele.ttc");
    ASSERT_TRUE(claims.open(QIODevice::WriteOnly));
    claims.write(bytes);
    claims.close();
    // The font data is good; only the name is at fault. It begins with a dot and still ends in
    // ".ttf".
    QFile::copy(fixture("GlyphmoorSans-Bold.ttf"), src + "/..ttf");
    const ProgramRun r = runProgram(
        {"--install", src + "/Viele.ttc", src + "/..ttf", src + "/GlyphmoorSans-Regular.ttf"});
    // One font of three goes in, yet the two refusals decide the status.
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("\"" + src +
                               "/..ttf\": nicht installiert: fontconfig liest keine "
                               "Datei, deren Name mit einem Punkt beginnt\n"))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("\"" + src + "/GlyphmoorSans-Regular.ttf\": installiert\n"));
    // Refused by the reader, or by fontconfig after the copy: never counted.
    EXPECT_TRUE(r.out.contains("\"" + src +
                               "/Viele.ttc\": nicht installiert: fontconfig führt "
                               "die Datei nach dem Einlesen nicht") ||
                r.out.contains("\"" + src + "/Viele.ttc\": nicht lesbar: "))
        << r.out.toStdString();
    EXPECT_FALSE(r.out.contains("\"" + src + "/Viele.ttc\": installiert"));
    // The sentence changes with the number: "wurde 1" here, "wurden 3" in the first test.
    EXPECT_TRUE(r.out.endsWith("Von 3 angegebenen Schriften wurde 1 installiert.\n"))
        << r.out.toStdString();
    const QStringList listed = fcList();
    EXPECT_TRUE(listed.contains(fonts + "/GlyphmoorSans-Regular.ttf"));
    EXPECT_FALSE(listed.contains(fonts + "/Viele.ttc"));
}

// Names with control characters reach the terminal escaped; paths that are no regular file say
// what they are.
TEST_F(CliManage, NamesAreEscapedAndOddPathsSayWhatTheyAre) {
    // The hex escape ends at "[" because that is no hex digit, so the name holds the single byte
    // ESC followed by "[31m", which would turn a terminal's text red if printed raw.
    const QString esc = src + QString::fromUtf8("/Farbe\x1b[31mRot.ttf");
    QFile::copy(fixture("GlyphmoorSans-Bold.ttf"), esc);
    const QString fifo = src + "/rohr.ttf";
    // Opening a FIFO for reading blocks until a writer appears, and none does here. The program
    // therefore has to look at the file type before it opens the path, or this run would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString loop = src + "/kreis.ttf";
    // The link's target is its own name in the same folder, so following it never reaches a file.
    ASSERT_EQ(::symlink("kreis.ttf", QFile::encodeName(loop).constData()), 0);
    QDir().mkpath(src + "/ordner.ttf");
    ProgramRun r =
        runProgram({"--install", esc, fifo, loop, src + "/ordner.ttf", src + "/fehlt.ttf"});
    // Four of the five paths fail, each with its own reason; only the font with the escape
    // character in its name is installed.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(r.out.contains(QChar(0x1b))) << r.out.toStdString();
    EXPECT_FALSE(r.err.contains(QChar(0x1b))) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("\"" + src + "/Farbe\\x1B[31mRot.ttf\": installiert\n"))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("\"" + fifo +
                               "\": nicht lesbar: Das ist eine benannte Pipe (FIFO), "
                               "keine Datei.\n"))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("\"" + loop +
                               "\": nicht lesbar: Die symbolische Verknüpfung führt im Kreis.\n"));
    EXPECT_TRUE(r.out.contains("\"" + src +
                               "/ordner.ttf\": nicht lesbar: Das ist ein Ordner, "
                               "keine Datei.\n"));
    EXPECT_TRUE(r.out.contains("\"" + src +
                               "/fehlt.ttf\": nicht lesbar: Die Datei wurde nicht "
                               "gefunden.\n"));
    // fontconfig's file cannot hold such a path: the failure, escaped too.
    r = runProgram({"--uninstall", fonts + QString::fromUtf8("/Farbe\x1b[31mRot.ttf")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(r.out.contains(QChar(0x1b))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("/Farbe\\x1B[31mRot.ttf\": Fehler: Der Pfad enthält Steuerzeichen"))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("0 deinstalliert, Nicht erledigt: ")) << r.out.toStdString();
    ::unlink(QFile::encodeName(fifo).constData());
    ::unlink(QFile::encodeName(loop).constData());
}

// A killed install leaves its temporary copy: the next install removes it (one that another run
// still writes, and holds locked, stays). A name of 250 bytes installs: the temporary name is
// short.
TEST_F(CliManage, LeftoversOfKilledInstallsGoAndLongNamesInstall) {
    // Two shapes of temporary name are covered: with the font's name in front, and the short one.
    // Both end in "glyphmoor-" and eight hex digits; "notes" does not, so that file must survive.
    const QString old = fonts + "/.GlyphmoorSans-Bold.ttf.glyphmoor-0a1b2c3d";
    const QString newer = fonts + "/.glyphmoor-4e5f6a7b";
    const QString busy = fonts + "/.glyphmoor-89abcdef";
    const QString foreign = fonts + "/.glyphmoor-notes";
    for (const QString& f : {old, newer, busy, foreign}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("halb");
    }
    // The lock belongs to this open file, so it must stay open until the program has ended. The
    // name of "busy" is as good a match as that of "newer"; the lock alone protects it.
    QFile held(busy);
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    ASSERT_EQ(::flock(held.handle(), LOCK_EX), 0);

    // 246 letters and 4 for ".ttf" stay below the usual limit of 255 bytes. A temporary name of
    // the older shape would need 1 + 250 + 11 + 8 = 270 bytes and could not be created.
    const QString longName = QString(246, QLatin1Char('L')) + ".ttf"; // 250 bytes
    ASSERT_TRUE(QFile::copy(fixture("GlyphmoorSans-Bold.ttf"), src + "/" + longName));
    const ProgramRun r = runProgram({"--install", src + "/" + longName});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith("Von 1 angegebenen Schrift wurde 1 installiert.\n"))
        << r.out.toStdString();
    EXPECT_TRUE(fcList().contains(fonts + "/" + longName));
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_FALSE(QFileInfo::exists(newer));
    EXPECT_TRUE(QFileInfo::exists(busy));
    EXPECT_TRUE(QFileInfo::exists(foreign));
    // Closing the file also gives up the lock.
    held.close();
    QFile::remove(busy);
    QFile::remove(foreign);
}

// Status 2 stands for a command line that makes no sense, such as no files, an unknown option, or
// --trash together with --move. Status 1 stands for a valid command whose file is missing.
TEST_F(CliManage, BadArgumentsAndMissingFiles) {
    struct Case {
        QStringList args;
        int exitCode;
    };
    const Case cases[] = {
        {{"--install"}, 2},
        {{"--install", "--bogus", "x.ttf"}, 2},
        {{"--uninstall", "--trash", "--move", "/tmp", "x.ttf"}, 2},
        {{"--uninstall", "--move"}, 2},
        {{"--install", src + "/fehlt.ttf"}, 1},
        {{"--uninstall", src + "/fehlt.ttf"}, 1},
    };
    for (const Case& c : cases) {
        const ProgramRun r = runProgram(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
    }
    // Checked once after all the runs: none of them may leave a file behind, not even a temporary
    // one.
    EXPECT_TRUE(QDir(fonts).isEmpty());
}

TEST_F(CliManage, UnwritableFontsFolderAsAnOrdinaryUser) {
    // Root may write in spite of missing permission bits, so the refusal only shows for an
    // ordinary user; and only root can switch to nobody.
    if (::geteuid() != 0 || QStandardPaths::findExecutable("setpriv").isEmpty())
        GTEST_SKIP() << "needs root to run the program as the user nobody (setpriv)";
    QTemporaryDir dir("/tmp/glyphmoor-nobody-XXXXXX");
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    ASSERT_TRUE(gmtest::makeNobodyHome(root));
    // Copied before giveToNobody, so that the call covers the font as well.
    QFile::copy(fixture("GlyphmoorSans-Regular.ttf"), root + "/GlyphmoorSans-Regular.ttf");
    ASSERT_TRUE(gmtest::giveToNobody(root));
    // 555 leaves reading and entering but takes writing away from everyone, the owner included. It
    // comes last, after all preparation in the folder is done.
    ASSERT_EQ(QProcess::execute("chmod", {"555", root + "/data/fonts"}), 0);

    const ProgramRun r = runProgram({"--install", root + "/GlyphmoorSans-Regular.ttf"}, root);
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Die Installation von Schriften ist nicht möglich: In den "
                               "Schriftenordner \"" +
                               root + "/data/fonts\" kann nicht geschrieben werden."))
        << r.err.toStdString();
    EXPECT_TRUE(QDir(root + "/data/fonts").isEmpty());
    // Gives the owner write permission back before the temporary folder is removed at the end of
    // the test.
    QProcess::execute("chmod", {"755", root + "/data/fonts"});
}

// printf turns \377 into the byte 0xFF, which UTF-8 never uses. A QString cannot carry that name
// to the file system unchanged, so the shell makes the copy and passes the argument. With exec the
// program takes the shell's place, and its exit status is the one read below.
TEST_F(CliManage, NameThatIsNotUtf8IsNeverReportedAsDone) {
    // The shell creates and names the file with a byte that is no UTF-8 (Qt cannot).
    const QString script =
        QString("cp '%1' \"$(printf '%2/Kaputt\\377.ttf')\" && exec '%3' "
                "--install \"$(printf '%2/Kaputt\\377.ttf')\"")
            .arg(fixture("GlyphmoorSans-Regular.ttf"), src, QString(GM_BINARY_DIR "/glyphmoor"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // This run does not go through gmtest::runProgram, so it sets its own environment. Without
    // these two variables the install has to work with no display.
    env.remove("DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    p.setProcessEnvironment(env);
    p.start("/bin/sh", {"-c", script});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 1) << out.toStdString();
    EXPECT_FALSE(out.contains(": installiert")) << out.toStdString();
    EXPECT_TRUE(QDir(fonts).isEmpty());
    // Qt could not remove it with the temporary folder either.
    QProcess::execute("/bin/sh",
                      {"-c", QString("rm -f \"$(printf '%1/Kaputt\\377.ttf')\"").arg(src)});
}
