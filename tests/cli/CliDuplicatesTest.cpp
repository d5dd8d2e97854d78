// `glyphmoor --duplicates` end to end: the built program as a separate process, duplicates made
// from a Debian font (tools/fixtures/make_duplicates.py), fontconfig asked by fc-match.
#include "common/ProgramRun.h"
#include "common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using gmtest::ProgramRun;
using gmtest::runProgram;

QString dupFixture(const char* name) {
    return gmtest::fixturesDir() + "/duplicates/" + QLatin1String(name);
}

// QFile::copy neither creates folders nor overwrites an existing target, so the parent folder is
// made first and each target has to be new. A failed ASSERT_TRUE leaves this helper but not the
// test that called it.
void copyTo(const QString& from, const QString& to) {
    QDir().mkpath(QFileInfo(to).absolutePath());
    ASSERT_TRUE(QFile::copy(from, to)) << to.toStdString();
}

class CliDuplicates : public ::testing::Test {
protected:
    // Skipping here keeps the test bodies from running. The copies come from three different
    // files: a and b are byte-identical, c has another version and d another format, so one group
    // covers the comparison results "gleiche Datei", "anderes Format" and "andere Version".
    void SetUp() override {
        if (!QFileInfo::exists(dupFixture("dup-base.otf")))
            GTEST_SKIP() << "fixtures missing";
        root = gmtest::makeTempDir(QStringLiteral("cli-dups"));
        copyTo(dupFixture("dup-base.ttf"), root + "/a/LiberationSans.ttf");
        copyTo(dupFixture("dup-base.ttf"), root + "/b/LiberationSans.ttf");
        copyTo(dupFixture("dup-old.ttf"), root + "/c/LiberationSans-alt.ttf");
        copyTo(dupFixture("dup-base.otf"), root + "/d/LiberationSans.otf");
        // A face that occurs once is no group.
        copyTo(gmtest::fixturesDir() + "/GlyphmoorSans-Regular.ttf", root + "/a/Single.ttf");
    }
    QString root;
};

TEST_F(CliDuplicates, OneBlockPerGroupNewestFirst) {
    const ProgramRun r = runProgram({QStringLiteral("--duplicates"), root});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    // The whole output is compared, so order, tabs and the empty line closing the block all count.
    // The copies come as a, b, d, c: the three of version 2.1.5 stand before version 1.00,
    // although c precedes d by path. The sizes of the TrueType files are fixed numbers, 10324 and
    // 10320, while that of the CFF file is read from the disk.
    EXPECT_EQ(r.out, "Liberation Sans\t4 Kopien\n" + root +
                         "/a/LiberationSans.ttf\tVersion 2.1.5\tTrueType\t10324\tNein\tNein\t"
                         "gleiche Datei\n" +
                         root +
                         "/b/LiberationSans.ttf\tVersion 2.1.5\tTrueType\t10324\tNein\tNein\t"
                         "gleiche Datei\n" +
                         root + "/d/LiberationSans.otf\tVersion 2.1.5\tCFF\t" +
                         QString::number(QFileInfo(root + "/d/LiberationSans.otf").size()) +
                         "\tNein\tNein\tanderes Format\n" + root +
                         "/c/LiberationSans-alt.ttf\tVersion 1.00\tTrueType\t10320\tNein\tNein\t"
                         "andere Version\n\n");
}

TEST_F(CliDuplicates, JsonGroupsWithTheirCopies) {
    const ProgramRun r =
        runProgram({QStringLiteral("--duplicates"), QStringLiteral("--json"), root});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    // One JSON object per group and line: four copies of one font give a single line.
    ASSERT_EQ(lines.size(), 1);
    const QJsonObject g = QJsonDocument::fromJson(lines[0].toUtf8()).object();
    EXPECT_EQ(g.value("Name").toString(), "Liberation Sans");
    EXPECT_EQ(g.value("Familie").toString(), "Liberation Sans");
    EXPECT_EQ(g.value("Stil").toString(), "Regular");
    const QJsonArray copies = g.value("Kopien").toArray();
    ASSERT_EQ(copies.size(), 4);
    const QJsonObject first = copies[0].toObject();
    EXPECT_EQ(first.value("Datei").toString(), root + "/a/LiberationSans.ttf");
    EXPECT_EQ(first.value("Version").toString(), "Version 2.1.5");
    EXPECT_EQ(first.value("Format").toString(), "TrueType");
    EXPECT_EQ(first.value(QString::fromUtf8("Größe")).toInt(), 10324);
    EXPECT_TRUE(first.value("Neueste").toBool());
    // The default of true makes a missing or non-boolean value fail the check instead of passing
    // as false. The same goes for "Neueste" of the last copy below.
    EXPECT_FALSE(first.value("Verwendet").toBool(true));
    EXPECT_EQ(first.value("Vergleich").toString(), "gleiche Datei");
    // Index 3 is the copy in folder c, the oldest version, which the sorting puts last.
    EXPECT_EQ(copies[3].toObject().value("Vergleich").toString(), "andere Version");
    EXPECT_FALSE(copies[3].toObject().value("Neueste").toBool(true));
}

// Control characters in a file name are escaped as --list does; an unreadable file is reported
// on standard error and fails the run, the groups are still printed.
TEST_F(CliDuplicates, ControlCharactersEscapedAndUnreadableFilesReported) {
    // The name holds a real escape character and a real line break. Printed raw, the first would
    // clear a terminal and the second would split the tab-separated line in two.
    const QString evil = root + QString::fromUtf8("/e/Böse\x1b[2J\nName.ttf");
    copyTo(dupFixture("dup-base.ttf"), evil);
    copyTo(gmtest::fixturesDir() + "/GlyphmoorNoName.ttf", root + "/e/NoName.ttf");
    const ProgramRun r = runProgram({QStringLiteral("--duplicates"), root});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(r.out.contains(QChar(0x1b)));
    // The doubled backslashes stand for visible text, so the byte 0x1b must appear as the four
    // characters \x1B and the line break as \n. The tab at the end shows that the path field stops
    // right after the name.
    EXPECT_TRUE(r.out.contains(root + QString::fromUtf8("/e/Böse\\x1B[2J\\nName.ttf\t")))
        << r.out.toStdString();
    // The four copies of SetUp and the one with the odd name make five. The unreadable file is not
    // counted.
    EXPECT_TRUE(r.out.startsWith("Liberation Sans\t5 Kopien\n")) << r.out.toStdString();
    EXPECT_EQ(r.err, "Schriftdatei nicht lesbar: " + root + "/e/NoName.ttf\n");
}

// Two copies installed: the one fc-match names "wird verwendet", the other not.
TEST_F(CliDuplicates, UsedIsWhatFcMatchNames) {
    const QString fonts = gmtest::userFontsDir() + "/cli-dups";
    copyTo(dupFixture("dup-old.ttf"), fonts + "/alt/LiberationSans.ttf");
    copyTo(dupFixture("dup-base.ttf"), fonts + "/neu/LiberationSans.ttf");
    QProcess fc;
    // The answer depends on the files installed at this moment, so fc-match is asked after both
    // copies are in place and before they are removed.
    fc.start("fc-match", {"--format", "%{file}", "Liberation Sans:style=Regular"});
    fc.waitForFinished(60000);
    const QString chosen =
        QFileInfo(QString::fromUtf8(fc.readAllStandardOutput())).canonicalFilePath();
    const ProgramRun r = runProgram({QStringLiteral("--duplicates"), fonts});
    // The failing ASSERT lines below return from the test at once. The destructor removes the
    // installed copies on that path too, so later tests do not find them among the user's fonts.
    struct TRemove {
        QString dir;
        ~TRemove() { QDir(dir).removeRecursively(); }
    } remove{fonts};
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // A Liberation Sans installed elsewhere on the machine could win the match. Then neither copy
    // would be the used one and the loop below would prove nothing.
    ASSERT_TRUE(chosen.startsWith(QFileInfo(fonts).canonicalFilePath())) << chosen.toStdString();
    int used = 0;
    for (const QString& line : r.out.split('\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split('\t');
        // Lines of copies have seven fields. The header "Liberation Sans", tab, "2 Kopien" has two
        // and is passed over.
        if (f.size() != 7)
            continue;
        // Field 4 says whether the copy is installed, which holds for both, and field 5 whether it
        // is the used one.
        EXPECT_EQ(f[4], "Ja") << line.toStdString();
        if (f[5] == "Ja") {
            ++used;
            EXPECT_EQ(QFileInfo(f[0]).canonicalFilePath().toStdString(), chosen.toStdString());
        }
    }
    // The count also fails when no line had seven fields, in which case the loop would have
    // checked nothing.
    EXPECT_EQ(used, 1) << r.out.toStdString();
}

TEST(CliDuplicatesArgs, UsageErrorsAndHelp) {
    EXPECT_EQ(runProgram({"--duplicates"}).exitCode, 2);
    EXPECT_TRUE(runProgram({"--duplicates"})
                    .err.startsWith("Die Option --duplicates braucht mindestens einen Ordner."));
    // A folder argument is present here, so the exit code 2 comes from the unknown option and not
    // from a missing folder.
    EXPECT_EQ(runProgram({"--duplicates", "--frob", "/x"}).exitCode, 2);
    EXPECT_TRUE(runProgram({"--help"}).out.contains("--duplicates [--json] ORDNER..."));
}

} // namespace
