#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace gmtest {
namespace {

std::unique_ptr<QTemporaryDir>& rootDir() {
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

void setEnv(const char* name, const QString& value) {
    ::setenv(name, QFile::encodeName(value).constData(), 1);
}

} // namespace

// Called by the test main before the application object exists.
void setUpIsolatedEnvironment() {
    auto& dir = rootDir();
    dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/glyphmoor-test-XXXXXX");
    // Without its own folder (a full disk, no /tmp) every path below would start at the root
    // of the machine: HOME=/home, XDG_RUNTIME_DIR=/tmp (which Qt would make private). The
    // tests do not run then.
    const auto refuse = [](const QString& why) {
        std::fprintf(stderr, "The tests' own folder cannot be made (%s): tests not run.\n",
                     qPrintable(why));
        std::exit(1);
    };
    if (!dir->isValid())
        refuse(dir->errorString());
    const QString root = dir->path();
    for (const char* sub : {"home", "config", "data/fonts", "cache", "etc-xdg", "tmp"})
        if (!QDir().mkpath(root + "/" + sub))
            refuse(root + "/" + sub);
    // Qt wants the runtime folder private.
    QFile::setPermissions(root + "/tmp",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setEnv("HOME", root + "/home");
    setEnv("XDG_CONFIG_HOME", root + "/config");
    setEnv("XDG_DATA_HOME", root + "/data");
    setEnv("XDG_CACHE_HOME", root + "/cache");
    setEnv("XDG_CONFIG_DIRS", root + "/etc-xdg");
    setEnv("XDG_RUNTIME_DIR", root + "/tmp");
    setEnv("TMPDIR", root + "/tmp");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);

    const QString conf = root + "/fonts.conf";
    QFile f(conf);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(QStringLiteral(
                    "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM "
                    "\"urn:fontconfig:fonts.dtd\">\n"
                    "<fontconfig>\n"
                    "  <dir>%1/data/fonts</dir>\n"
                    "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                    "  <cachedir>%1/cache/fontconfig</cachedir>\n"
                    "  <include ignore_missing=\"yes\">%1/config/fontconfig/conf.d</include>\n"
                    "</fontconfig>\n")
                    .arg(root)
                    .toUtf8());
    }
    setEnv("FONTCONFIG_FILE", conf);

    // No request of a test leaves the loopback interface: the machine's proxy settings are not
    // inherited, and the update check is off with a loopback server (tests of the check write
    // their own values and call restoreUpdateCheckDefaults afterwards).
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "no_proxy", "NO_PROXY"})
        ::unsetenv(name);
    restoreUpdateCheckDefaults();
}

QString updateCheckRegistryFile() {
    return tempRoot() + "/etc-xdg/Tavelin/registry.ini";
}

namespace {

// The registry layer's file format: one section per key, "name=value" lines. The file without
// the update-check key; other keys are kept.
QByteArray withoutUpdateCheck(const QString& file) {
    QByteArray text;
    QFile in(file);
    if (in.open(QIODevice::ReadOnly)) {
        bool skip = false;
        for (const QByteArray& line : in.readAll().split('\n')) {
            if (line.startsWith('['))
                skip = line.trimmed().toLower() ==
                       QByteArray("[") + QByteArray(kUpdateCheckKey).toLower() + "]";
            if (!skip && !line.isEmpty())
                text += line + '\n';
        }
    }
    return text;
}

void writeFile(const QString& file, const QByteArray& text) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(text);
}

QString userRegistryFile() {
    return configHome() + "/Tavelin/registry.ini";
}

} // namespace

void clearUpdateCheck() {
    writeFile(updateCheckRegistryFile(), withoutUpdateCheck(updateCheckRegistryFile()));
    if (QFileInfo::exists(userRegistryFile()))
        writeFile(userRegistryFile(), withoutUpdateCheck(userRegistryFile()));
}

void restoreUpdateCheckDefaults() {
    clearUpdateCheck();
    writeFile(updateCheckRegistryFile(),
              withoutUpdateCheck(updateCheckRegistryFile()) + "[" + kUpdateCheckKey +
                  "]\nInterval=aaiDisabled\nServer=" + kLoopbackUpdateServer + "\n");
}

QString tempRoot() {
    return rootDir() ? rootDir()->path() : QString();
}
QString configHome() {
    return tempRoot() + "/config";
}
QString dataHome() {
    return tempRoot() + "/data";
}

QString userFontsDir() {
    const QString d = dataHome() + "/fonts";
    QDir().mkpath(d);
    return d;
}

QString makeTempDir(const QString& name) {
    const QString d = tempRoot() + "/tmp/" + name + "-" +
                      QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    QDir().mkpath(d);
    return d;
}

QString fixturesDir() {
    return QStringLiteral(GM_FIXTURES_DIR);
}
QString sourceDir() {
    return QStringLiteral(GM_SOURCE_DIR);
}

void resetSettings() {
    QDir(configHome() + "/Tavelin").removeRecursively();
}

} // namespace gmtest
