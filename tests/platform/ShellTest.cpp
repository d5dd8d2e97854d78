/*
 * Checks two answers of Shell: the desktop entry reported for a file's type, and the error text
 * for a path that does not exist. The first test writes a MIME association and its desktop entry
 * into the test's own config and data folders, asks, then deletes both. The second swaps the real
 * opener for a hook and takes it out again at the end.
 */
#include "platform/Shell.h"

#include "common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// A failing assertion leaves only this helper: the failure is recorded, but the calling test goes
// on.
void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(Shell, DesktopDefaultProgramFromMimeApps) {
    // xdg-mime reads the isolated $XDG_CONFIG_HOME/mimeapps.list.
    const QString list = gmtest::configHome() + "/mimeapps.list";
    const QString desktop = gmtest::dataHome() + "/applications/glyphmoor-test.desktop";
    QDir().mkpath(QFileInfo(desktop).absolutePath());
    QFile f(list);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Default Applications]\ntext/html=glyphmoor-test.desktop\n");
    // QFile buffers its writes; closing puts the bytes on disk before the question is asked.
    f.close();
    QFile d(desktop);
    ASSERT_TRUE(d.open(QIODevice::WriteOnly));
    d.write("[Desktop Entry]\nType=Application\nName=T\nExec=true %f\nMimeType=text/html;\n");
    d.close();
    const QString root = gmtest::makeTempDir("mime");
    touch(root + "/a.html");
    bool known = false;
    const QString program = Shell::defaultProgramFor(root + "/a.html", &known);
    if (known)
        EXPECT_EQ(program, "glyphmoor-test.desktop");
    touch(root + "/a.glyphmoor-unknown");
    EXPECT_TRUE(Shell::defaultProgramFor(root + "/a.glyphmoor-unknown").isEmpty());
    QFile::remove(list);
    QFile::remove(desktop);
}

// The areas above get false and the German text with the path, not the shell's result code;
// nothing is started for a path that is not there.
TEST(Shell, OpenWithDesktopGivesTheGermanText) {
    const QString root = gmtest::makeTempDir("shell-open");
    bool started = false;
    // The assignment also is the return value, so a call would count as a successful start. The
    // hook holds a reference to a local and must be reset before the test ends.
    Shell::setOpenHook([&](const QUrl&) { return started = true; });
    struct Case {
        QString path, verb;
        const char* error;
    } cases[] = {
        {root + "/fehlt.html", "", "Die Datei wurde nicht gefunden."},
        {root + "/fehlt", "explore", "Das Verzeichnis wurde nicht gefunden."},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(Shell::openWithDesktop(c.path, c.verb, &error)) << c.path.toStdString();
        EXPECT_EQ(error, QString::fromUtf8(c.error) + QLatin1Char('\n') + c.path);
    }
    EXPECT_FALSE(started);
    Shell::setOpenHook({});
}

} // namespace
