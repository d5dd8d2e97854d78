// `glyphmoor --set` and `--list --set / --filter` end to end: the built program changes the
// user's sets file and lists a set's faces, also from files outside the given folders.
#include "common/ProgramRun.h"
#include "common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using gmtest::ProgramRun;
using gmtest::runProgram;

QString setsFile() {
    return gmtest::configHome() + "/Tavelin/Glyphmoor/Sammlungen.json";
}

// Builds two sibling folders: "ordner" with two Sans fonts is the one given to the program,
// "draussen" with the bold Serif lies outside it. A set can thus be told apart from a plain folder
// listing.
class CliSets : public ::testing::Test {
protected:
    void SetUp() override {
        // Sets left by an earlier test would appear in the output of a bare --set, which the tests
        // compare as a whole.
        QFile::remove(setsFile());
        root = gmtest::makeTempDir(QStringLiteral("cli-sets"));
        QDir().mkpath(root + "/ordner");
        QDir().mkpath(root + "/draussen");
        for (const char* name : {"GlyphmoorSans-Regular.ttf", "GlyphmoorSans-Bold.ttf"})
            ASSERT_TRUE(QFile::copy(gmtest::fixturesDir() + "/" + name,
                                    root + "/ordner/" + QLatin1String(name)));
        ASSERT_TRUE(QFile::copy(gmtest::fixturesDir() + "/GlyphmoorSerif-Bold.otf",
                                root + "/draussen/GlyphmoorSerif-Bold.otf"));
    }
    QString root;
};

// One set goes through its whole life: filled, listed, one file lost and removed, then deleted.
// Each step relies on the one before.
TEST_F(CliSets, AddListRemoveAndMissingFiles) {
    ProgramRun r = runProgram({"--set", "Kunde X", "--add", root + "/ordner/GlyphmoorSans-Bold.ttf",
                               root + "/draussen/GlyphmoorSerif-Bold.otf", root + "/keine.ttf"});
    // The unreadable path gives status 1 but does not undo the call: the two good fonts are in the
    // set, as the next listing shows.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Schriftdatei nicht lesbar: " + root + "/keine.ttf"))
        << r.err.toStdString();
    ASSERT_TRUE(QFileInfo::exists(setsFile()));

    // The set within a folder: the folder's other fonts stay out, the file outside comes in.
    r = runProgram({"--list", "--set", "Kunde X", root + "/ordner"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.split('\n', Qt::SkipEmptyParts),
              QStringList({"Glyphmoor Sans Bold\tTrueType\tNein\t" + root +
                               "/ordner/GlyphmoorSans-Bold.ttf",
                           "Glyphmoor Serif Bold\tOpenType\tNein\t" + root +
                               "/draussen/GlyphmoorSerif-Bold.otf"}));

    // A file gone: listed as missing by --set, named on standard error by --list.
    ASSERT_TRUE(QFile::remove(root + "/draussen/GlyphmoorSerif-Bold.otf"));
    // The row keeps its four columns: the file name stands in for the font name, "Datei fehlt" for
    // the format and "-" for the installed state. A missing file is no failure here, unlike in the
    // --list call below.
    r = runProgram({"--set", "Kunde X", "--list"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.split('\n', Qt::SkipEmptyParts),
              QStringList({"Glyphmoor Sans Bold\tTrueType\tNein\t" + root +
                               "/ordner/GlyphmoorSans-Bold.ttf",
                           "GlyphmoorSerif-Bold.otf\tDatei fehlt\t-\t" + root +
                               "/draussen/GlyphmoorSerif-Bold.otf"}));
    // The lower-case spelling has to find "Kunde X", and with no folder given the set's own files
    // are listed.
    r = runProgram({"--list", "--set", "kunde x"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Datei fehlt: " + root + "/draussen/GlyphmoorSerif-Bold.otf\n");

    // The file is already gone from disk, so the entry must be found by its path alone. The
    // removal takes effect before the listing in the same call, which leaves one line.
    r = runProgram({"--set", "Kunde X", "--remove", root + "/draussen/GlyphmoorSerif-Bold.otf",
                    "--list", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    // Stops the test here if the count is wrong, since lines[0] is read next.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(lines[0].toUtf8()).object().value("Name").toString(),
              "Glyphmoor Sans Bold");

    r = runProgram({"--set"});
    EXPECT_EQ(r.out, "Kunde X\t1\n");
    r = runProgram({"--set", "Kunde X", "--loeschen"});
    EXPECT_EQ(r.exitCode, 0);
    r = runProgram({"--set", "Kunde X"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, QString::fromUtf8("Eine Sammlung \"Kunde X\" gibt es nicht.\n"));
}

TEST_F(CliSets, FilterAndSearchSets) {
    // Two of the three fonts are bold; "typ:ttf" drops the Serif, an OpenType font, and leaves
    // Sans Bold.
    ProgramRun r = runProgram({"--list", "--filter", "fett typ:ttf", root});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out,
              "Glyphmoor Sans Bold\tTrueType\tNein\t" + root + "/ordner/GlyphmoorSans-Bold.ttf\n");

    // This set stores a query instead of files, so its content depends on the folder given when it
    // is listed.
    r = runProgram({"--set", "Fette", "--suche", "fett"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The set's query and the filter both have to match: "fett" finds two fonts, "typ:otf" keeps
    // the Serif.
    r = runProgram({"--list", "--set", "Fette", "--filter", "typ:otf", root});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "Glyphmoor Serif Bold\tOpenType\tNein\t" + root +
                         "/draussen/GlyphmoorSerif-Bold.otf\n");
    // The same set used inside a query; the minus sign excludes OpenType, so the other bold font
    // remains.
    r = runProgram({"--list", "--filter", "sammlung:Fette -typ:otf", root});
    EXPECT_EQ(r.out,
              "Glyphmoor Sans Bold\tTrueType\tNein\t" + root + "/ordner/GlyphmoorSans-Bold.ttf\n");

    // Bad queries: a German message, usage status, nothing listed.
    for (const char* query : {"sprache:\"hu", "farbton:rot", "sammlung:Unbekannt"}) {
        // The three queries fail in different ways: a quotation mark that is not closed, an
        // unknown field, and a set that does not exist.
        r = runProgram({"--list", "--filter", QString::fromUtf8(query), root});
        EXPECT_EQ(r.exitCode, 2) << query;
        EXPECT_TRUE(r.out.isEmpty()) << query;
        EXPECT_FALSE(r.err.isEmpty()) << query;
    }
    // No folder is given and a search set brings none of its own, so this is a usage error and not
    // an empty result.
    r = runProgram({"--list", "--set", "Fette"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.startsWith(QString::fromUtf8(
        "Die Suchsammlung \"Fette\" braucht mindestens einen Ordner, den sie durchsucht.")));
}

} // namespace

// A set counts faces, not files: the one .ttc adds two entries, with the indexes 0 and 1.
TEST_F(CliSets, ACollectionAddsEveryFace) {
    const QString ttc = root + "/draussen/GlyphmoorDuo.ttc";
    ASSERT_TRUE(QFile::copy(gmtest::fixturesDir() + "/GlyphmoorDuo.ttc", ttc));
    ProgramRun r = runProgram({"--set", "Duo", "--add", ttc});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = runProgram({"--set"});
    EXPECT_EQ(r.out, "Duo\t2\n");
    r = runProgram({"--list", "--set", "Duo", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // A missing "Index" becomes -1, which cannot be mistaken for face 0. Sorting keeps the check
    // free of the listing order.
    QList<int> indexes;
    for (const QString& line : r.out.split('\n', Qt::SkipEmptyParts))
        indexes << QJsonDocument::fromJson(line.toUtf8()).object().value("Index").toInt(-1);
    std::sort(indexes.begin(), indexes.end());
    EXPECT_EQ(indexes, QList<int>({0, 1}));
}
