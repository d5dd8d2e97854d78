// The files that make Glyphmoor a desktop program (starter, AppStream metainfo), as
// `cmake --install` lays them out under a prefix, checked with the desktop's own validators.
#include "common/ProgramRun.h"
#include "common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

using gmtest::ProgramRun;
using gmtest::runProgram;

// Lays the build out with cmake under a temporary prefix, once per test run, then checks the
// installed files in two ways: as plain text read back by readText, and through outside tools
// started by runTool or runProgram. kMimeTypes is the shared yardstick: the starter's MimeType
// line and the metainfo's mediatype elements are both compared with it, order included, so the two
// files cannot drift apart. A new type has to be entered here and in both files at the same
// position.
const QStringList kMimeTypes = {"font/ttf",
                                "font/otf",
                                "font/collection",
                                "font/sfnt",
                                "application/x-font-ttf",
                                "application/x-font-otf",
                                "application/x-font-type1"};

// A file that cannot be opened and an empty one give the same empty string, so callers check for
// existence or for text before they rely on the content.
QString readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The value of key in the [Desktop Entry] group, as written (no unescaping).
QString desktopValue(const QString& text, const QString& key) {
    // The key is escaped to count literally, and MultilineOption lets ^ and $ match at every line,
    // so the first line that starts with the key wins. The "=" must follow at once: asking for
    // Name does not find Name[de]=.
    const QRegularExpression re(QStringLiteral("^%1=(.*)$").arg(QRegularExpression::escape(key)),
                                QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Installs the build into prefix; false (with the output in why) when cmake failed.
bool installInto(const QString& prefix, QString* why) {
    QProcess p;
    // With one merged channel, the single readAll below brings cmake's errors along with its
    // normal output.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("cmake"),
            {QStringLiteral("--install"), QStringLiteral(GM_BINARY_DIR), QStringLiteral("--prefix"),
             prefix});
    // waitForFinished is also false when cmake could not be started, and then why may stay empty.
    // The exit status is asked before the exit code because the code means nothing after a crash.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *why = QString::fromUtf8(p.readAll());
        return false;
    }
    return true;
}

// A tool that is not on the PATH gives the code -2 and a message with its name. Callers expect 0,
// so a missing validator fails the test instead of skipping it.
ProgramRun runTool(const QString& tool, const QStringList& args) {
    const QString path = QStandardPaths::findExecutable(tool);
    if (path.isEmpty())
        return {-2, {}, tool + QStringLiteral(" fehlt")};
    return runProgram(args, gmtest::displayFreeEnvironment(), path);
}

// Prefixes as users give them: the system's, the user's own, and one whose path needs quoting
// in Exec= (a space and a "%").
class DesktopFiles : public ::testing::TestWithParam<const char*> {};

TEST_P(DesktopFiles, InstalledStarterNamesTheInstalledProgramAndPassesValidation) {
    // The parameter is appended to a temporary folder, so "usr/local" becomes <temp>/usr/local and
    // the real /usr/local is not touched.
    const QString prefix = gmtest::makeTempDir(QStringLiteral("prefix")) + QLatin1Char('/') +
                           QString::fromUtf8(GetParam());
    QString why;
    ASSERT_TRUE(installInto(prefix, &why)) << why.toStdString();

    const QString desktop = prefix + "/share/applications/de.tavelin.Glyphmoor.desktop";
    const QString text = readText(desktop);
    ASSERT_FALSE(text.isEmpty()) << desktop.toStdString();
    const ProgramRun v = runTool(QStringLiteral("desktop-file-validate"), {desktop});
    EXPECT_EQ(v.exitCode, 0) << v.out.toStdString() << v.err.toStdString();
    // The validator can print warnings and still exit with 0, so silence is required as well.
    EXPECT_TRUE(v.out.trimmed().isEmpty()) << v.out.toStdString();

    // Exec names the program under this prefix and takes the files the desktop hands over.
    const QString program = prefix + "/bin/glyphmoor";
    EXPECT_TRUE(QFileInfo(program).isExecutable());
    QString exec = desktopValue(text, QStringLiteral("Exec"));
    // This has to be an ASSERT: the chop(3) below removes exactly the three characters of " %F"
    // and would otherwise cut into the path.
    ASSERT_TRUE(exec.endsWith(QLatin1String(" %F"))) << exec.toStdString();
    exec.chop(3);
    // Undoes the Exec quoting step by step: "/t/Meine Programme 100%%/bin/glyphmoor" in quotes
    // first gets its single "%" back, then loses the first and last character, which leaves the
    // plain path.
    exec.replace(QLatin1String("%%"), QLatin1String("%"));
    if (exec.startsWith(QLatin1Char('"')))
        exec = exec.mid(1, exec.size() - 2);
    EXPECT_EQ(exec, program);
    // TryExec holds a path and not a command line, so it is compared as written, without field
    // codes or quotes to undo.
    EXPECT_EQ(desktopValue(text, QStringLiteral("TryExec")), program);

    // Only the types the reader reads; never every folder.
    EXPECT_EQ(desktopValue(text, QStringLiteral("MimeType")).split(';', Qt::SkipEmptyParts),
              kMimeTypes);
    EXPECT_FALSE(text.contains(QLatin1String("inode/directory")));

    // The icon the starter names is installed.
    EXPECT_TRUE(QFileInfo::exists(prefix + "/share/icons/hicolor/scalable/apps/" +
                                  desktopValue(text, QStringLiteral("Icon")) + ".svg"));
}

INSTANTIATE_TEST_SUITE_P(Prefixes, DesktopFiles,
                         ::testing::Values("usr/local", ".local", "Meine Programme 100%"));

TEST(DesktopMetainfo, ValidatesAndProvidesTheStartersTypes) {
    const QString prefix = gmtest::makeTempDir(QStringLiteral("prefix-metainfo"));
    QString why;
    ASSERT_TRUE(installInto(prefix, &why)) << why.toStdString();
    const QString metainfo = prefix + "/share/metainfo/de.tavelin.Glyphmoor.metainfo.xml";
    ASSERT_TRUE(QFileInfo::exists(metainfo));

    // --no-net keeps the validator from looking up the URLs in the file, so the result does not
    // depend on a connection.
    const ProgramRun v =
        runTool(QStringLiteral("appstreamcli"), {QStringLiteral("validate"),
                                                 QStringLiteral("--no-net"), metainfo});
    EXPECT_EQ(v.exitCode, 0) << v.out.toStdString() << v.err.toStdString();
    EXPECT_TRUE(v.out.contains(QLatin1String("Validation was successful"))) << v.out.toStdString();

    const QString text = readText(metainfo);
    QStringList provided;
    // Collects the types in document order. As whole lists are compared, a type given twice or in
    // another place fails too.
    const QRegularExpression re(QStringLiteral("<mediatype>([^<]+)</mediatype>"));
    for (auto it = re.globalMatch(text); it.hasNext();)
        provided << it.next().captured(1);
    EXPECT_EQ(provided, kMimeTypes);
    // German and English texts, and the starter it describes.
    EXPECT_TRUE(text.contains(QLatin1String("<summary xml:lang=\"de\">")));
    EXPECT_TRUE(text.contains(QLatin1String("<p xml:lang=\"de\">")));
    EXPECT_TRUE(text.contains(QLatin1String(
        "<launchable type=\"desktop-id\">de.tavelin.Glyphmoor.desktop</launchable>")));
}

TEST(DesktopManPage, RendersWithoutWarningsAndNamesEveryOptionOfTheHelp) {
    const QString prefix = gmtest::makeTempDir(QStringLiteral("prefix-man"));
    QString why;
    ASSERT_TRUE(installInto(prefix, &why)) << why.toStdString();
    const QString german = prefix + "/share/man/de/man1/glyphmoor.1";
    const QString page = readText(prefix + "/share/man/man1/glyphmoor.1");
    ASSERT_FALSE(page.isEmpty());
    // Both language folders must hold the same page. The check above that page is not empty
    // matters here, since two missing files would compare as equal.
    EXPECT_EQ(readText(german), page);

    // -ww turns on all warnings and -z suppresses the formatted page, so anything left on either
    // channel is a complaint about the source.
    const ProgramRun groff = runTool(QStringLiteral("groff"),
                                     {QStringLiteral("-ww"), QStringLiteral("-z"),
                                      QStringLiteral("-man"), german});
    EXPECT_EQ(groff.exitCode, 0);
    EXPECT_TRUE(groff.err.isEmpty()) << groff.err.toStdString();
    EXPECT_TRUE(groff.out.isEmpty()) << groff.out.toStdString();

    // What man shows: every option the --help text names, and the sections a user looks for.
    QProcessEnvironment env = gmtest::displayFreeEnvironment();
    // A fixed width keeps the line breaks independent of the terminal the test runs in.
    env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("100"));
    env.insert(QStringLiteral("MAN_KEEP_FORMATTING"), QString());
    // -l reads the given file instead of searching the installed manuals. runTool is not used
    // because it would pass its own environment without the additions above.
    const ProgramRun man = runProgram({QStringLiteral("-l"), german}, env,
                                      QStandardPaths::findExecutable(QStringLiteral("man")));
    ASSERT_EQ(man.exitCode, 0) << man.err.toStdString();
    EXPECT_TRUE(man.err.isEmpty()) << man.err.toStdString();
    QString shown = man.out;
    shown.remove(QRegularExpression(QStringLiteral(".\\x08"))); // overstrike of bold text
    const ProgramRun help = runProgram({QStringLiteral("--help")});
    ASSERT_EQ(help.exitCode, 0);
    // The lookbehind accepts "--" only at the start of a word, so "a--b" gives nothing, and
    // "--name=x" gives "--name".
    const QRegularExpression option(QStringLiteral("(?<![\\w-])--[a-z][a-z-]*"));
    QStringList options;
    for (auto it = option.globalMatch(help.out); it.hasNext();)
        options << it.next().captured(0);
    options.removeDuplicates();
    // Without a lower bound the loop below would pass on an empty list, for example when the help
    // text changes its form. Repeated names are removed first so that they do not count.
    EXPECT_GE(options.size(), 10);
    for (const QString& o : options)
        EXPECT_TRUE(shown.contains(o)) << o.toStdString();
    for (const char* section : {"ÜBERSICHT", "OPTIONEN", "DATEIEN", "UMGEBUNG", "EXIT-STATUS"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(section))) << section;
}

} // namespace
