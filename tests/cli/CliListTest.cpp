// `glyphmoor --list` and `--version` end to end: the built program runs as a separate process
// without a display.
#include "common/ProgramRun.h"
#include "common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using gmtest::ProgramRun;
using gmtest::runProgram;

// Keeps the file name and creates the target folder. A copy onto an existing file fails, so a
// fixture can be put into a folder once. As in any void helper, a failed ASSERT_TRUE ends this
// function and not the calling test.
void copyFixture(const char* name, const QString& toFolder) {
    QDir().mkpath(toFolder);
    ASSERT_TRUE(QFile::copy(gmtest::fixturesDir() + QLatin1Char('/') + QLatin1String(name),
                            toFolder + QLatin1Char('/') + QLatin1String(name)))
        << name;
}

class CliList : public ::testing::Test {
protected:
    // Five files make four fonts, since the .pfm and the .pfb are one Type 1 font. They are spread
    // over the top folder, a folder two levels down and a sibling folder, so the tests see whether
    // sub-folders are searched.
    void SetUp() override {
        root = gmtest::makeTempDir(QStringLiteral("cli-list"));
        copyFixture("LodzSans-Regular.ttf", root);
        copyFixture("GlyphmoorSans-Regular.ttf", root);
        copyFixture("GlyphmoorSerif-Bold.otf", root + "/tief/er");
        copyFixture("GlyphmoorType1-Bold.pfm", root + "/t1");
        copyFixture("GlyphmoorType1-Bold.pfb", root + "/t1");
    }
    // Prefix of the expected paths, as the program prints each path beginning with the folder it
    // was given.
    QString root;
};

TEST_F(CliList, OneLinePerFontSortedByDisplayNameWithSubFolders) {
    const ProgramRun r = runProgram({QStringLiteral("--list"), root});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty());
    // The comparison covers order, content and number of the lines. The Type 1 pair appears once,
    // under its .pfm file, and the name with Ł comes last although its file was copied first.
    EXPECT_EQ(
        r.out.split('\n', Qt::SkipEmptyParts),
        QStringList(
            {"Glyphmoor Sans Regular\tTrueType\tNein\t" + root + "/GlyphmoorSans-Regular.ttf",
             "Glyphmoor Serif Bold\tOpenType\tNein\t" + root + "/tief/er/GlyphmoorSerif-Bold.otf",
             "Glyphmoor Type1 Fett\tType 1\tNein\t" + root + "/t1/GlyphmoorType1-Bold.pfm",
             QString::fromUtf8("Łódź Sans Regular\tTrueType\tNein\t") + root +
                 "/LodzSans-Regular.ttf"}));
}

TEST_F(CliList, JsonHasTheSameFields) {
    const ProgramRun r =
        runProgram({QStringLiteral("--list"), QStringLiteral("--json"), root + "/t1"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1);
    const QJsonObject o = QJsonDocument::fromJson(lines[0].toUtf8()).object();
    EXPECT_EQ(o.value("Name").toString(), "Glyphmoor Type1 Fett");
    EXPECT_EQ(o.value("Typ").toString(), "Type 1");
    // With true as the default a missing "Installiert" fails the check, while a plain toBool()
    // would turn it into the expected false.
    EXPECT_EQ(o.value("Installiert").toBool(true), false);
    EXPECT_EQ(o.value("Datei").toString(), root + "/t1/GlyphmoorType1-Bold.pfm");
}

TEST_F(CliList, InstalledFontsSayJa) {
    const QString fonts = gmtest::userFontsDir() + "/cli-list";
    copyFixture("GlyphmoorSans-Bold.ttf", fonts);
    const ProgramRun r = runProgram({QStringLiteral("--list"), fonts});
    // The font is taken out of the user's folder before the first ASSERT, because a failing one
    // would return and leave it installed for the tests that follow.
    QFile::remove(fonts + "/GlyphmoorSans-Bold.ttf");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "Glyphmoor Sans Bold\tTrueType\tJa\t" + fonts + "/GlyphmoorSans-Bold.ttf\n");
}

// The installed column is what fontconfig lists, asked from a process of its own: a folder in
// the user's fonts folder (one font rejected by the user's own configuration, one reached through
// a link into a folder outside) and that folder outside, which fontconfig does not scan.
TEST_F(CliList, InstalledColumnIsWhatFontconfigLists) {
    // Three fonts are reachable in this folder: one plain file, one file that the configuration
    // rejects and one link to a file outside.
    const QString fonts = gmtest::userFontsDir() + "/cli-list-fc";
    const QString outside = gmtest::makeTempDir(QStringLiteral("cli-list-outside"));
    copyFixture("GlyphmoorSans-Bold.ttf", fonts);
    copyFixture("GlyphmoorSans-Regular.ttf", fonts);
    copyFixture("GlyphmoorSerif-Bold.otf", outside);
    copyFixture("LodzSans-Regular.ttf", outside);
    ASSERT_TRUE(QFile::link(outside + "/LodzSans-Regular.ttf", fonts + "/verweis.ttf"));
    // fontconfig reads the files in conf.d whose names begin with a digit and end in .conf, so the
    // name is not arbitrary.
    const QString conf = gmtest::configHome() + "/fontconfig/conf.d/50-cli-list-reject.conf";
    QDir().mkpath(QFileInfo(conf).path());
    {
        // The surrounding block closes the file, and thereby writes it out, before the two
        // processes below read the configuration.
        QFile f(conf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                "<fontconfig><selectfont><rejectfont><glob>" +
                QFile::encodeName(fonts) +
                "/GlyphmoorSans-Regular.ttf</glob></rejectfont></selectfont></fontconfig>\n");
    }
    // Both processes have to see the same fonts and the same configuration, so the program and
    // fc-list run one after the other with no change between them.
    const ProgramRun r = runProgram({QStringLiteral("--list"), fonts, outside});
    QProcess fc;
    fc.start(QStringLiteral("fc-list"), {QStringLiteral("--format"), QStringLiteral("%{file}\n")});
    fc.waitForFinished(60000);
    QSet<QString> listed; // canonical paths, as the installed column compares them
    for (const QString& file :
         QString::fromUtf8(fc.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        listed << QFileInfo(file).canonicalFilePath();
    // Filled while the files still exist, since canonicalFilePath returns an empty string for a
    // path that is gone. For verweis.ttf it gives the path of the file outside, and the listed
    // paths were resolved in the same way, so the link and its target compare as equal.
    QMap<QString, bool> fontconfigHas;
    for (const char* file :
         {"/GlyphmoorSans-Bold.ttf", "/GlyphmoorSans-Regular.ttf", "/verweis.ttf"})
        fontconfigHas[fonts + file] = listed.contains(QFileInfo(fonts + file).canonicalFilePath());
    fontconfigHas[outside + "/GlyphmoorSerif-Bold.otf"] =
        listed.contains(QFileInfo(outside + "/GlyphmoorSerif-Bold.otf").canonicalFilePath());
    // Configuration and fonts are removed before the first check that can end the test, so a
    // failure does not spoil the fonts of later tests.
    QFile::remove(conf);
    QDir(fonts).removeRecursively();
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The font reached through the link and in the folder outside is one font, listed once.
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    // The two folders offer five paths, three in the first and two in the second. Łódź Sans is
    // reached by two of them and counts once, which leaves four.
    ASSERT_EQ(lines.size(), 4) << r.out.toStdString();
    // The values are written out in addition to the comparison with fc-list. If the reject rule
    // had no effect, both programs could agree on "Ja" and only this table would show it.
    const QMap<QString, QString> expected = {{fonts + "/GlyphmoorSans-Bold.ttf", "Ja"},
                                             {fonts + "/GlyphmoorSans-Regular.ttf", "Nein"},
                                             {fonts + "/verweis.ttf", "Ja"},
                                             {outside + "/GlyphmoorSerif-Bold.otf", "Nein"}};
    for (const QString& line : lines) {
        const QStringList fields = line.split('\t');
        ASSERT_EQ(fields.size(), 4) << line.toStdString();
        const QString& file = fields[3];
        SCOPED_TRACE(file.toStdString());
        // A path that is not in the table yields "?", which matches neither "Ja" nor "Nein", so an
        // unexpected line fails.
        EXPECT_EQ(fields[2], expected.value(file, "?"));
        ASSERT_TRUE(fontconfigHas.contains(file));
        EXPECT_EQ(fields[2] == "Ja", fontconfigHas.value(file));
    }
}

TEST_F(CliList, UnreadableFilesGoToStandardErrorAndFailTheRun) {
    copyFixture("GlyphmoorNoName.ttf", root + "/kaputt");
    // The link names itself: its relative target is looked up in its own folder. Following it ends
    // in an error instead of a file.
    ASSERT_EQ(::symlink("kreis.ttf", QFile::encodeName(root + "/kaputt/kreis.ttf").constData()), 0);
    const ProgramRun r = runProgram(
        {QStringLiteral("--list"), root + "/kaputt", root + "/t1", root + "/gibt-es-nicht"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out.count('\n'), 1) << "the readable font is still listed";
    EXPECT_TRUE(r.out.startsWith("Glyphmoor Type1 Fett\t"));
    const QStringList err = r.err.split('\n', Qt::SkipEmptyParts);
    // contains() on a list compares whole entries, so each message has to match its line
    // completely. The damaged font is reported by its path alone, while the circular link carries
    // a reason after the dash.
    EXPECT_TRUE(err.contains("Der Ordner \"" + root + "/gibt-es-nicht\" ist nicht vorhanden."))
        << r.err.toStdString();
    EXPECT_TRUE(err.contains("Schriftdatei nicht lesbar: " + root + "/kaputt/GlyphmoorNoName.ttf"))
        << r.err.toStdString();
    EXPECT_TRUE(err.contains("Schriftdatei nicht lesbar: " + root +
                             QString::fromUtf8("/kaputt/kreis.ttf – Die symbolische Verknüpfung "
                                               "führt im Kreis.")))
        << r.err.toStdString();
}

TEST_F(CliList, FilesAndFoldersWithoutPermissionGoToStandardErrorAndFailTheRun) {
    // Permission bits do not stop root, so the program has to run as another user to meet a
    // refusal. Changing the user in turn requires root, hence both conditions.
    if (::geteuid() != 0 || QStandardPaths::findExecutable("setpriv").isEmpty())
        GTEST_SKIP() << "needs root to run the program as the user nobody (setpriv)";
    // A tree of the user nobody: one readable font, one without read permission, one in a
    // sub-folder nobody may not list.
    QTemporaryDir dir("/tmp/glyphmoor-nobody-XXXXXX");
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path();
    ASSERT_TRUE(gmtest::makeNobodyHome(home));
    const QString tree = home + "/schriften";
    copyFixture("GlyphmoorSans-Regular.ttf", tree);
    copyFixture("GlyphmoorSerif-Bold.otf", tree);
    copyFixture("GlyphmoorSans-Bold.ttf", tree + "/gesperrt");
    // The order matters: the tree is handed over after the last copy, and the permissions are
    // withdrawn after that. With mode 000 even the owner is refused.
    ASSERT_TRUE(gmtest::giveToNobody(home));
    ASSERT_EQ(QProcess::execute("chmod", {"000", tree + "/GlyphmoorSerif-Bold.otf"}), 0);
    ASSERT_EQ(QProcess::execute("chmod", {"000", tree + "/gesperrt"}), 0);

    const ProgramRun r = gmtest::runProgramAsNobody({"--list", tree}, home);
    // The folder is opened again before the checks, so that it is accessible for the removal of
    // the temporary tree whichever check ends the test.
    QProcess::execute("chmod", {"755", tree + "/gesperrt"});
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString();
    // The two locked fonts are missing here, but the readable one is still listed although the run
    // fails.
    EXPECT_EQ(r.out,
              "Glyphmoor Sans Regular\tTrueType\tNein\t" + tree + "/GlyphmoorSans-Regular.ttf\n");
    const QStringList err = r.err.split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(err.contains("Schriftdatei nicht lesbar: " + tree +
                             QString::fromUtf8("/GlyphmoorSerif-Bold.otf – Die Datei kann nicht "
                                               "geöffnet werden: Zugriff verweigert.")))
        << r.err.toStdString();
    // The locked folder is reported as a folder. The font inside it cannot be named, since the
    // folder cannot be listed.
    EXPECT_TRUE(err.contains("Ordner nicht lesbar: " + tree +
                             QString::fromUtf8("/gesperrt – Der Ordner kann nicht gelesen werden: "
                                               "Zugriff verweigert.")))
        << r.err.toStdString();
}

TEST_F(CliList, AFileReachedThroughTwoFoldersIsListedOnce) {
    // The folder inside the other one given before or after it, or one folder given twice.
    struct TCase {
        QStringList folders;
        qsizetype lines;
    };
    // The folder root holds four fonts, one of them in t1. Counting per folder would give 5, 5, 8
    // and 2 lines, so each expected number fails if duplicates are not dropped.
    const TCase cases[] = {{{root, root + "/t1"}, 4},
                           {{root + "/t1", root}, 4},
                           {{root, root}, 4},
                           {{root + "/t1", root + "/t1"}, 1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.folders.join(QLatin1Char(' ')).toStdString());
        const ProgramRun r = runProgram(QStringList{QStringLiteral("--list")} + c.folders);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out.count(QStringLiteral("GlyphmoorType1-Bold.pfm")), 1);
        EXPECT_EQ(r.out.split('\n', Qt::SkipEmptyParts).size(), c.lines) << r.out.toStdString();
    }
}

// The same file under other names: a link to the folder given beside it, a link to a file in the
// tree. Each font is listed once, under the name reached first.
TEST_F(CliList, AFileReachedThroughLinksIsListedOnce) {
    // The link to the folder lies outside root. Inside it, a search of root would meet the link by
    // itself and the cases could not be told apart.
    const QString aliases = gmtest::makeTempDir(QStringLiteral("cli-list-aliases"));
    ASSERT_EQ(::symlink(QFile::encodeName(root).constData(),
                        QFile::encodeName(aliases + "/ordner").constData()),
              0);
    // The target of a relative link is resolved from the folder of the link, here tief, so "../"
    // leads to the font in the top folder. This link is part of all three cases, because each of
    // them searches root in some way.
    ASSERT_EQ(::symlink("../GlyphmoorSans-Regular.ttf",
                        QFile::encodeName(root + "/tief/verweis.ttf").constData()),
              0);
    struct TCase {
        const char* what;
        QStringList folders;
    };
    const TCase cases[] = {
        {"the folder and a link to it", {root, aliases + "/ordner"}},
        {"a link to the folder and the folder", {aliases + "/ordner", root}},
        {"a sub-folder reached through the link", {root, aliases + "/ordner/tief/er"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun r = runProgram(QStringList{QStringLiteral("--list")} + c.folders);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        for (const char* font :
             {"Glyphmoor Sans Regular\t", "Glyphmoor Serif Bold\t", "Glyphmoor Type1 Fett\t"})
            EXPECT_EQ(r.out.count(QString::fromLatin1(font)), 1) << font << r.out.toStdString();
        // This text occurs in Glyphmoor Sans Regular and in Łódź Sans Regular, so the count of 2
        // covers the fourth font, which the Latin-1 names above leave out.
        EXPECT_EQ(r.out.count(QStringLiteral("Sans Regular\t")), 2) << r.out.toStdString();
    }
}

TEST(CliCommands, UsageErrorsAndVersion) {
    // An empty outStart or errStart means that the stream is not checked in that case. Refused
    // command lines end with code 2, and the two requests for information with 0.
    struct Case {
        QStringList args;
        int exitCode;
        QString outStart, errStart;
    } cases[] = {
        {{"--version"}, 0, "Tavelin Glyphmoor 4.5\n", ""},
        {{"--version", "x"}, 2, "", "Die Option --version nimmt keine Argumente."},
        {{"--list"}, 2, "", "Die Option --list braucht mindestens einen Ordner."},
        {{"--list", "--frob", "/"}, 2, "", "Unbekannte Option \"--frob\"."},
        {{"--help"}, 0, "Aufruf: glyphmoor", ""},
    };
    for (const Case& c : cases) {
        const ProgramRun r = runProgram(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(c.outStart.isEmpty() || r.out.startsWith(c.outStart)) << r.out.toStdString();
        EXPECT_TRUE(c.errStart.isEmpty() || r.err.startsWith(c.errStart)) << r.err.toStdString();
    }
    // The table compares the beginning only. This line makes sure that nothing follows the
    // version.
    EXPECT_EQ(runProgram({"--version"}).out, "Tavelin Glyphmoor 4.5\n");
    const QString help = runProgram({"--help"}).out;
    for (const char* option : {"--list [--json] ORDNER...", "--version"})
        EXPECT_TRUE(help.contains(QLatin1String(option))) << option;
}

// The program checks at start that its own FcFontMatch (platform/FontMatch.h) is the one the
// libraries call and warns on standard error when not; switched off, it stays silent too.
// glyphmoor lists on its own; every other call goes on in glyphmoor-main beside it, and
// without that file the start fails with a German message instead of running anything else.
TEST(CliCommands, TheListingRunsWithoutTheWholeProgram) {
    const QString alone = gmtest::makeTempDir(QStringLiteral("cli-launcher"));
    // QFile::copy takes the permissions along, so the copy can be executed. The main program is
    // deliberately not copied.
    ASSERT_TRUE(QFile::copy(gmtest::glyphmoorPath(), alone + "/glyphmoor"));
    const QString fonts = alone + "/fonts";
    copyFixture("GlyphmoorSans-Regular.ttf", fonts);
    // The last argument replaces the program to run, so the lone copy is started and not the built
    // one, which has its companion beside it.
    const ProgramRun list = runProgram({QStringLiteral("--list"), fonts},
                                       gmtest::displayFreeEnvironment(), alone + "/glyphmoor");
    EXPECT_EQ(list.exitCode, 0) << list.err.toStdString();
    EXPECT_EQ(list.out,
              "Glyphmoor Sans Regular\tTrueType\tNein\t" + fonts + "/GlyphmoorSans-Regular.ttf\n");
    const ProgramRun version = runProgram({QStringLiteral("--version")},
                                          gmtest::displayFreeEnvironment(), alone + "/glyphmoor");
    EXPECT_EQ(version.exitCode, 1);
    EXPECT_TRUE(version.out.isEmpty()) << version.out.toStdString();
    // The message names the full path beside the copy. This shows that the main program is looked
    // for in the folder of the started file and not in the place of the build.
    EXPECT_EQ(version.err, QString::fromUtf8("Glyphmoor kann nicht starten: Das Programm \"") +
                               alone +
                               QString::fromUtf8("/glyphmoor-main\" lässt sich nicht ausführen "
                                                 "(die Datei fehlt).\n"));
}

// Runs the program with the variable not added and then with the value "0". In both rounds
// standard error must stay empty, as the start check reports a mismatch there.
TEST(CliCommands, BuiltProgramHasItsOwnFontMatch) {
    for (const char* value : {"", "0"}) {
        QProcessEnvironment env = gmtest::displayFreeEnvironment();
        // The empty string marks the round in which nothing is inserted. Setting the variable to
        // an empty value would be a different case.
        if (*value)
            env.insert(QStringLiteral("GLYPHMOOR_FONTMATCH"), QLatin1String(value));
        const ProgramRun r = runProgram({"--version"}, env);
        EXPECT_EQ(r.exitCode, 0) << value;
        // A null QString compares equal to an empty one, so this demands that nothing was written
        // at all.
        EXPECT_EQ(r.err, QString()) << value;
    }
}

} // namespace
