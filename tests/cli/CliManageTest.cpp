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

#include <unistd.h>

namespace {

using gmtest::ProgramRun;

// The built program; with asNobodyWithHome as the user nobody (setpriv) in that isolated home.
ProgramRun runProgram(const QStringList& args, const QString& asNobodyWithHome = QString()) {
    if (asNobodyWithHome.isEmpty())
        return gmtest::runProgram(args);
    QProcessEnvironment env = gmtest::displayFreeEnvironment();
    const QString root = asNobodyWithHome;
    env.insert("HOME", root + "/home");
    env.insert("XDG_CONFIG_HOME", root + "/config");
    env.insert("XDG_DATA_HOME", root + "/data");
    env.insert("XDG_CACHE_HOME", root + "/cache");
    env.insert("XDG_RUNTIME_DIR", root + "/run");
    env.insert("TMPDIR", root + "/tmp");
    env.insert("FONTCONFIG_FILE", root + "/fonts.conf");
    return gmtest::runProgram(
        QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", gmtest::glyphmoorPath()} +
            args,
        env, QStandardPaths::findExecutable("setpriv"));
}

QStringList fcList() {
    QProcess p;
    p.start("fc-list", {"--format", "%{file}\n"});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

QByteArray hashOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
               : QByteArray();
}

QString fixture(const QString& name) {
    return gmtest::fixturesDir() + "/" + name;
}

class CliManage : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFileInfo::exists(fixture("GlyphmoorType1-Regular.pfm")))
            GTEST_SKIP() << "fixture fonts not built";
        QDir(fonts).removeRecursively();
        QDir().mkpath(fonts);
        QFile::remove(FontRegistry::rejectConfFile());
        src = gmtest::makeTempDir("cli-src");
        for (const char* f : {"GlyphmoorSans-Regular.ttf", "GlyphmoorSerif-Regular.otf",
                              "GlyphmoorType1-Regular.pfm", "GlyphmoorType1-Regular.pfb"})
            QFile::copy(fixture(f), src + "/" + f);
        QFile afm(src + "/GlyphmoorType1-Regular.afm");
        afm.open(QIODevice::WriteOnly);
        afm.write("StartFontMetrics 2.0\n");
    }
    const QString fonts = gmtest::userFontsDir();
    QString src;
};

} // namespace

TEST_F(CliManage, InstallUninstallAndReplace) {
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
    EXPECT_TRUE(listed.contains(fonts + "/GlyphmoorType1-Regular.pfb"));
    EXPECT_TRUE(QFileInfo::exists(fonts + "/GlyphmoorType1-Regular.afm"));

    // An existing file of the same name is kept unless --replace is given.
    QFile::remove(src + "/GlyphmoorSans-Regular.ttf");
    QFile::copy(fixture("GlyphmoorSans-Bold.ttf"), src + "/GlyphmoorSans-Regular.ttf");
    const QByteArray installed = hashOf(fonts + "/GlyphmoorSans-Regular.ttf");
    r = runProgram({"--install", src + "/GlyphmoorSans-Regular.ttf"});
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
    EXPECT_FALSE(fcList().contains(fonts + "/GlyphmoorSans-Regular.ttf"));

    // Trash: the Type 1 pair with its .afm.
    r = runProgram({"--uninstall", "--trash", fonts + "/GlyphmoorType1-Regular.pfm"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (const char* f : {"GlyphmoorType1-Regular.pfm", "GlyphmoorType1-Regular.pfb",
                          "GlyphmoorType1-Regular.afm"}) {
        EXPECT_FALSE(QFileInfo::exists(fonts + "/" + f)) << f;
        EXPECT_TRUE(QFileInfo::exists(gmtest::dataHome() + "/Trash/files/" + f)) << f;
    }
    EXPECT_FALSE(fcList().contains(fonts + "/GlyphmoorType1-Regular.pfb"));

    // A move into the fonts folder is refused; a move elsewhere takes the file.
    r = runProgram(
        {"--uninstall", "--move", fonts + "/alt", fonts + "/GlyphmoorSerif-Regular.otf"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Der Zielordner")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(fonts + "/alt"));
    EXPECT_TRUE(QFileInfo::exists(fonts + "/GlyphmoorSerif-Regular.otf"));
    const QString away = gmtest::makeTempDir("cli-away");
    r = runProgram({"--uninstall", "--move", away, fonts + "/GlyphmoorSerif-Regular.otf"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(away + "/GlyphmoorSerif-Regular.otf"));
    EXPECT_FALSE(fcList().contains(fonts + "/GlyphmoorSerif-Regular.otf"));
}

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
    EXPECT_TRUE(QDir(fonts).isEmpty());
}

TEST_F(CliManage, UnwritableFontsFolderAsAnOrdinaryUser) {
    if (::geteuid() != 0 || QStandardPaths::findExecutable("setpriv").isEmpty())
        GTEST_SKIP() << "needs root to run the program as the user nobody (setpriv)";
    QTemporaryDir dir("/tmp/glyphmoor-nobody-XXXXXX");
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    for (const char* sub : {"home", "config", "data/fonts", "cache", "run", "tmp"})
        ASSERT_TRUE(QDir().mkpath(root + "/" + sub));
    QFile conf(root + "/fonts.conf");
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write(QString("<?xml version=\"1.0\"?>\n<fontconfig><dir>%1/data/fonts</dir>"
                       "<cachedir>%1/cache/fc</cachedir></fontconfig>\n")
                   .arg(root)
                   .toUtf8());
    conf.close();
    QFile::copy(fixture("GlyphmoorSans-Regular.ttf"), root + "/GlyphmoorSans-Regular.ttf");
    ASSERT_EQ(QProcess::execute("chown", {"-R", "65534:65534", root}), 0);
    ASSERT_EQ(QProcess::execute("chmod", {"755", root}), 0);
    ASSERT_EQ(QProcess::execute("chmod", {"555", root + "/data/fonts"}), 0);

    const ProgramRun r = runProgram({"--install", root + "/GlyphmoorSans-Regular.ttf"}, root);
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Die Installation von Schriften ist nicht möglich: In den "
                               "Schriftenordner \"" +
                               root + "/data/fonts\" kann nicht geschrieben werden."))
        << r.err.toStdString();
    EXPECT_TRUE(QDir(root + "/data/fonts").isEmpty());
    QProcess::execute("chmod", {"755", root + "/data/fonts"});
}

TEST_F(CliManage, NameThatIsNotUtf8IsNeverReportedAsDone) {
    // The shell creates and names the file with a byte that is no UTF-8 (Qt cannot).
    const QString script =
        QString("cp '%1' \"$(printf '%2/Kaputt\\377.ttf')\" && exec '%3' "
                "--install \"$(printf '%2/Kaputt\\377.ttf')\"")
            .arg(fixture("GlyphmoorSans-Regular.ttf"), src, QString(GM_BINARY_DIR "/glyphmoor"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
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
