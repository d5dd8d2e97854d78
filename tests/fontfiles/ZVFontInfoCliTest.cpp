// `glyphmoor --info` end to end: the built program is run as a separate process.
#include "common/ProgramRun.h"
#include "common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

using gmtest::ProgramRun;
using gmtest::runProgram;

// Starts the built program with varying arguments and judges it from outside, by exit code and by
// what it prints. Most tests go through runProgram and read the ProgramRun it returns; the last
// one drives QProcess itself, because there the program is expected to keep running. The exit
// codes tell three outcomes apart: 0 when the files were read, 1 when a file failed, 2 for wrong
// usage. Records go to standard output and reasons to standard error, so one bad file leaves the
// records of the others usable. Expected messages are compared in German, as the program prints
// them.
QString fixture(const char* name) {
    return gmtest::fixturesDir() + QLatin1Char('/') + name;
}

TEST(ZVFontInfoCli, HelpListsTheOptions) {
    // Help that was asked for goes to standard output with exit code 0; after a usage error it is
    // expected on standard error with code 2.
    const ProgramRun r = runProgram({QStringLiteral("--help")});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* option : {"--info", "--json", "--help"})
        EXPECT_TRUE(r.out.contains(QLatin1String(option))) << option;
}

TEST(ZVFontInfoCli, TextLinesPerFileWithBlankLineBetween) {
    const ProgramRun r = runProgram({QStringLiteral("--info"), fixture("GlyphmoorSans-Regular.ttf"),
                                     fixture("GlyphmoorType1-Bold.pfb")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // An empty line parts the records, so this split gives one block per file. It works only while
    // line feeds inside values are escaped; a raw double line feed in a description would add a
    // block.
    const QStringList blocks = r.out.split(QStringLiteral("\n\n"));
    ASSERT_EQ(blocks.size(), 2);
    const QStringList first = blocks[0].split(QLatin1Char('\n'));
    // The labels in output order. The loop below compares by position, so adding, removing or
    // moving a line in the program's output means changing this list too.
    const QStringList names = {"File",
                               "Result",
                               "FFontName",
                               "FFamily",
                               "FSubFamily",
                               "FIdentifier",
                               "FPSname",
                               "FVersion",
                               "FTrademark",
                               "FCopyright",
                               "FManufacturerName",
                               "FDesigner",
                               "FDescription",
                               "FURLVendor",
                               "FURLDesigner",
                               "FLicenseDescription",
                               "FLicenseInfoURL",
                               "FPreferredFamily",
                               "FPreferredSubfamily",
                               "FSampleText",
                               "FFontStyle",
                               "FFontType",
                               "FNiceName",
                               "FFileSize",
                               "SystemFont",
                               "Index",
                               "FaceCount",
                               "Glyphs",
                               "CodePoints",
                               "WeightClass",
                               "WidthClass",
                               "Embedding",
                               "FixedPitch",
                               "Variable",
                               "ColourTables",
                               "Features"};
    // Asserted before the loop because first is indexed with the positions of names. Each label
    // must be followed by a colon and a blank, even where the value is empty.
    ASSERT_EQ(first.size(), names.size());
    for (int i = 0; i < names.size(); ++i)
        EXPECT_TRUE(first[i].startsWith(names[i] + QStringLiteral(": "))) << first[i].toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("Result: 0")));
    EXPECT_TRUE(first.contains(QStringLiteral("FFontName: Glyphmoor Sans Regular")));
    EXPECT_TRUE(first.contains(
        QStringLiteral("FDescription: Fixture font for the Glyphmoor tests\\nsecond line")))
        << "line breaks in values are escaped";
    EXPECT_TRUE(first.contains(QStringLiteral("FFontStyle: Normal")));
    EXPECT_TRUE(first.contains(QStringLiteral("FFontType: TrueType")));
    EXPECT_TRUE(first.contains(QStringLiteral("SystemFont: false")));
    EXPECT_TRUE(first.contains(
        QStringLiteral("FSampleText: Falsches Üben von Xylophonmusik quält jeden größeren Zwerg")));
    // The second record comes from the Type 1 file: its bold style is reported as "Fett", and
    // FNiceName ends in the same word.
    const QStringList second = blocks[1].split(QLatin1Char('\n'));
    EXPECT_TRUE(second.contains(QStringLiteral("FFontType: Type 1")));
    EXPECT_TRUE(second.contains(QStringLiteral("FFontStyle: Fett")));
    EXPECT_TRUE(second.contains(QStringLiteral("FNiceName: Glyphmoor Type1 Fett")));
}

TEST(ZVFontInfoCli, JsonObjectPerFile) {
    // The switches may come in either order: here --json precedes --info. The three files cover a
    // single face, a collection and a missing file in one run.
    const ProgramRun r = runProgram({QStringLiteral("--json"), QStringLiteral("--info"),
                                     fixture("LodzSans-Regular.ttf"),
                                     fixture("GlyphmoorDuoSerif.otc"), fixture("fehlt.ttf")});
    EXPECT_EQ(r.exitCode, 1) << "a file that cannot be read fails the run";
    EXPECT_EQ(r.err, fixture("fehlt.ttf") + QStringLiteral(": Die Datei wurde nicht gefunden.\n"));
    // Each record is one line of JSON. A line feed at the end of the output would give an empty
    // last entry, hence trimmed().
    const QStringList lines = r.out.trimmed().split(QLatin1Char('\n'));
    // One record per face (the collection has two), none for the missing file.
    ASSERT_EQ(lines.size(), 3) << "no record of empty fields for the missing file";
    const QJsonObject lodz = QJsonDocument::fromJson(lines[0].toUtf8()).object();
    EXPECT_EQ(lodz.value(QStringLiteral("FFontName")).toString(),
              QStringLiteral("Łódź Sans Regular"));
    EXPECT_EQ(lodz.value(QStringLiteral("Result")).toInt(), 0);
    EXPECT_EQ(lodz.value(QStringLiteral("FFontStyle")).toString(), QStringLiteral("Normal"));
    EXPECT_GT(lodz.value(QStringLiteral("FFileSize")).toInteger(), 0);
    // isBool() checks the JSON type; toBool() would also return false for a missing key or for the
    // string "false".
    EXPECT_TRUE(lodz.value(QStringLiteral("SystemFont")).isBool());
    // Only the presence of the keys is checked, since a font may leave some of these texts empty
    // and a reader of the JSON should still find them.
    for (const char* key :
         {"FFamily", "FSubFamily", "FIdentifier", "FPSname", "FVersion", "FTrademark", "FCopyright",
          "FManufacturerName", "FDesigner", "FDescription", "FURLVendor", "FURLDesigner",
          "FLicenseDescription", "FLicenseInfoURL", "FPreferredFamily", "FPreferredSubfamily",
          "FSampleText", "FFontType", "FNiceName"})
        EXPECT_TRUE(lodz.contains(QLatin1String(key))) << key;
    const QJsonObject otc = QJsonDocument::fromJson(lines[1].toUtf8()).object();
    EXPECT_EQ(otc.value(QStringLiteral("FFontType")).toString(), QStringLiteral("OpenType"));
    const QJsonObject otcBold = QJsonDocument::fromJson(lines[2].toUtf8()).object();
    EXPECT_EQ(otc.value(QStringLiteral("Index")).toInt(), 0);
    EXPECT_EQ(otcBold.value(QStringLiteral("Index")).toInt(), 1);
    EXPECT_EQ(otcBold.value(QStringLiteral("FaceCount")).toInt(), 2);
    EXPECT_EQ(otcBold.value(QStringLiteral("FFontName")).toString(),
              QStringLiteral("Glyphmoor Duo Serif Bold"));
    EXPECT_EQ(lodz.value(QStringLiteral("Index")).toInt(), 0);
}

TEST(ZVFontInfoCli, AxesInstancesAndFeatures) {
    const QString var = gmtest::fixturesDir() + QStringLiteral("/tables/GlyphmoorVar.ttf");
    const ProgramRun text = runProgram({QStringLiteral("--info"), var});
    EXPECT_EQ(text.exitCode, 0) << text.err.toStdString();
    // The output is split first, so contains() compares whole lines: the "Features" entry
    // therefore fixes the full list and its order. The literals hold characters beyond ASCII,
    // which is why they go through fromUtf8.
    for (const char* line : {"Variable: true", "Embedding: Bearbeitbar",
                             "Axis: wght „Weight“: 100 bis 900, Standard 400",
                             "Instance: Condensed Bold (wght 700, wdth 75)",
                             "Features: kern, liga, locl, smcp, ss01 „Einstöckiges a“"})
        EXPECT_TRUE(text.out.split(QLatin1Char('\n')).contains(QString::fromUtf8(line))) << line;

    const ProgramRun json = runProgram({QStringLiteral("--json"), QStringLiteral("--info"), var});
    const QJsonObject o = QJsonDocument::fromJson(json.out.trimmed().toUtf8()).object();
    const QJsonArray axes = o.value(QStringLiteral("Axes")).toArray();
    // Asserted before the elements are used; the two axes are expected with "wght" first.
    ASSERT_EQ(axes.size(), 2);
    EXPECT_EQ(axes[0].toObject().value(QStringLiteral("Tag")).toString(), QStringLiteral("wght"));
    EXPECT_EQ(axes[0].toObject().value(QStringLiteral("Max")).toDouble(), 900);
    const QJsonArray instances = o.value(QStringLiteral("Instances")).toArray();
    ASSERT_EQ(instances.size(), 4);
    EXPECT_EQ(instances[0].toObject().value(QStringLiteral("PostScriptName")).toString(),
              QStringLiteral("GlyphmoorVar-Thin"));
    // Coordinates is an object keyed by axis tag, so a position is looked up by "wdth" and does
    // not depend on the order of the axes.
    EXPECT_EQ(instances[3]
                  .toObject()
                  .value(QStringLiteral("Coordinates"))
                  .toObject()
                  .value(QStringLiteral("wdth"))
                  .toDouble(),
              75);
    EXPECT_EQ(o.value(QStringLiteral("FeatureNames")).toObject().value(QStringLiteral("ss01")),
              QStringLiteral("Einstöckiges a"));
    EXPECT_TRUE(o.value(QStringLiteral("Variable")).toBool());

    // A collection header claiming a million faces: an error of that file, at once.
    const ProgramRun million =
        runProgram({QStringLiteral("--info"),
                    gmtest::fixturesDir() + QStringLiteral("/tables/HostileTtcMillion.ttc")});
    // The message must quote the claimed count, 1000000, which shows that the header was read and
    // its number rejected.
    EXPECT_EQ(million.exitCode, 1);
    EXPECT_TRUE(million.err.contains(QStringLiteral("1000000"))) << million.err.toStdString();
}

TEST(ZVFontInfoCli, FilesThatCannotBeReadFailWithTheirGermanReason) {
    const QString dir = gmtest::makeTempDir(QStringLiteral("info-fehler"));
    const QString locked = dir + QStringLiteral("/gesperrt.ttf");
    ASSERT_TRUE(QFile::copy(fixture("GlyphmoorSans-Bold.ttf"), locked));
    const QString folder = dir + QStringLiteral("/ordner.ttf");
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Case {
        QString file, reason;
    } cases[] = {
        {dir + QStringLiteral("/fehlt.ttf"), QStringLiteral("Die Datei wurde nicht gefunden.")},
        {dir + QStringLiteral("/a.fon"),
         QStringLiteral("Bitmap-Schriften (.fon) werden nicht unterstützt.")},
        {dir + QStringLiteral("/a.doc"), QStringLiteral("Die Dateiendung wird nicht unterstützt.")},
        {dir + QStringLiteral("/a.pfa"),
         QStringLiteral("Von Type-1-Schriften werden nur .pfm- und .pfb-Dateien gelesen.")},
    };
    // None of the four files is created in the folder, yet only the .ttf is reported as not found:
    // for the other three the reason about the extension takes precedence over the missing file.
    for (const Case& c : cases) {
        for (const bool json : {false, true}) {
            // The bad file comes before the good one, so the good one's record below proves that
            // the run goes on after a failure. With both output forms this makes eight runs.
            QStringList args = {QStringLiteral("--info"), c.file,
                                fixture("GlyphmoorSans-Bold.ttf")};
            if (json)
                args.prepend(QStringLiteral("--json"));
            const ProgramRun r = runProgram(args);
            EXPECT_EQ(r.exitCode, 1) << c.file.toStdString();
            // Compared as a whole: exactly one line on standard error, made of the path as given
            // and the reason, the same with and without --json.
            EXPECT_EQ(r.err, c.file + QStringLiteral(": ") + c.reason + QLatin1Char('\n'));
            EXPECT_FALSE(r.out.contains(QFileInfo(c.file).fileName())) << "no empty record";
            EXPECT_TRUE(r.out.contains(QStringLiteral("Glyphmoor Sans Bold"))) << "others read";
        }
    }
}

TEST(ZVFontInfoCli, ControlCharactersNeverReachTheTerminal) {
    const QString dir = gmtest::makeTempDir(QStringLiteral("info-steuer"));
    const QString name = QStringLiteral("a\x1b[31mrot\u202Eftt.ttf");
    ASSERT_TRUE(QFile::copy(fixture("GlyphmoorSans-Bold.ttf"), dir + QLatin1Char('/') + name));
    const ProgramRun r = runProgram({QStringLiteral("--info"), dir + QLatin1Char('/') + name});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Absence of the raw characters alone would also hold if the name were dropped, so the escaped
    // spelling is required as well.
    EXPECT_FALSE(r.out.contains(QChar(0x1b)));
    EXPECT_FALSE(r.out.contains(QChar(0x202E)));
    EXPECT_TRUE(r.out.contains(QStringLiteral("a\\x1B[31mrot\\u202Eftt.ttf")))
        << r.out.toStdString();
    // ESC ] 0 ; text BEL is the sequence that sets a terminal's title. The file does not exist, so
    // its name reaches the error line instead of a record.
    const ProgramRun missing =
        runProgram({QStringLiteral("--info"), dir + QStringLiteral("/\x1b]0;x\x07.ttf")});
    EXPECT_FALSE(missing.err.contains(QChar(0x1b))) << "the error line is escaped too";
}

TEST(ZVFontInfoCli, ReadErrorNamesTheFileAndOthersAreStillRead) {
    const ProgramRun r = runProgram({QStringLiteral("--info"), fixture("GlyphmoorNoName.ttf"),
                                     fixture("GlyphmoorSans-Bold.ttf")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(fixture("GlyphmoorNoName.ttf")));
    EXPECT_TRUE(r.err.contains(QStringLiteral("kann nicht gelesen werden")));
    // The first argument failed, yet the output must begin directly with the record of the second,
    // without a leading blank line or a leftover of the failed file.
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("File: ")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("FFontName: Glyphmoor Sans Bold")));
    EXPECT_FALSE(r.out.contains(QStringLiteral("GlyphmoorNoName")));
}

TEST(ZVFontInfoCli, UsageErrors) {
    // In turn: an unknown switch, --info without a file, --json without --info, and --INFO, which
    // shows that capitals are not accepted for this switch.
    const QList<QStringList> cases = {
        {QStringLiteral("--frobnicate")},
        {QStringLiteral("--info")},
        {QStringLiteral("--json"), fixture("GlyphmoorSans-Bold.ttf")},
        {QStringLiteral("--info"), QStringLiteral("--INFO"), fixture("GlyphmoorSans-Bold.ttf")},
    };
    for (const QStringList& args : cases) {
        const ProgramRun r = runProgram(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("--info"))) << "help follows the message";
        // Output stays empty even where a readable font was named: a usage error stops the run
        // before any record is printed.
        EXPECT_TRUE(r.out.isEmpty());
    }
    EXPECT_TRUE(runProgram({QStringLiteral("--frobnicate")})
                    .err.startsWith(QStringLiteral("Unbekannte Option \"--frobnicate\"")));
}

TEST(ZVFontInfoCli, DoubleDashEndsTheOptions) {
    // After "--" the last argument counts as a file name despite its dashes. It therefore fails as
    // a missing file with code 1, and not as an unknown option with code 2.
    const ProgramRun r = runProgram(
        {QStringLiteral("--info"), QStringLiteral("--"), QStringLiteral("--kein-schalter.ttf")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, QStringLiteral("--kein-schalter.ttf: Die Datei wurde nicht gefunden.\n"));
}

TEST(ZVFontInfoCli, GuiSwitchesStartTheWindowInstead) {
    // "debug" in any spelling is the window's switch: no help, no usage error. The window runs
    // until stopped, so a still-running process is the expected outcome.
    for (const char* arg : {"debug", "-DEBUG", "/Debug", "--debug"}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the window start without a display. It is added to a copy of
        // the system environment, so the other variables the program needs stay set.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(GM_BINARY_DIR "/glyphmoor"), {QString::fromLatin1(arg)});
        ASSERT_TRUE(p.waitForStarted());
        // A process still running after 1.5 seconds passes, so the four spellings together take
        // about six seconds. After kill() the second wait lets the process end before p is
        // destroyed; QProcess would otherwise complain about a running process.
        if (!p.waitForFinished(1500)) {
            p.kill();
            p.waitForFinished();
            continue;
        }
        // Reached only when the program ended by itself in time. Code 2 or the help text would
        // mean that the argument was taken for a usage error; other exit codes are accepted here.
        EXPECT_NE(p.exitCode(), 2) << arg;
        EXPECT_FALSE(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("--info")))
            << arg;
    }
}

} // namespace
