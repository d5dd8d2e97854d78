/*
 * Starts a program as a child process and returns its exit code and both output streams, either in
 * the caller's account or as user 65534. For the second way the order is makeNobodyHome(), then
 * giveToNobody() once the files are in place, then runProgramAsNobody(), which points the
 * environment at those folders and goes through runProgram().
 */
#include "common/ProgramRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace gmtest {

QString glyphmoorPath() {
    return QStringLiteral(GM_BINARY_DIR "/glyphmoor");
}

QProcessEnvironment displayFreeEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return env;
}

ProgramRun runProgram(const QStringList& args, const QProcessEnvironment& env,
                      const QString& program) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << args.join(' ').toStdString();
    ProgramRun r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

bool makeNobodyHome(const QString& root) {
    for (const char* sub : {"home", "config", "data/fonts", "cache", "run", "tmp"})
        if (!QDir().mkpath(root + "/" + sub))
            return false;
    QFile conf(root + "/fonts.conf");
    if (!conf.open(QIODevice::WriteOnly))
        return false;
    // %1 occurs twice and one arg() call fills both, so fonts and cache stay below root.
    return conf.write(QString("<?xml version=\"1.0\"?>\n<fontconfig><dir>%1/data/fonts</dir>"
                              "<cachedir>%1/cache/fc</cachedir></fontconfig>\n")
                          .arg(root)
                          .toUtf8()) > 0;
}

bool giveToNobody(const QString& root) {
    // The same id is given to setpriv in runProgramAsNobody(); chmod runs only after chown
    // succeeded.
    return QProcess::execute("chown", {"-R", "65534:65534", root}) == 0 &&
           QProcess::execute("chmod", {"755", root}) == 0;
}

ProgramRun runProgramAsNobody(const QStringList& args, const QString& root) {
    QProcessEnvironment env = displayFreeEnvironment();
    env.insert("HOME", root + "/home");
    env.insert("XDG_CONFIG_HOME", root + "/config");
    env.insert("XDG_DATA_HOME", root + "/data");
    env.insert("XDG_CACHE_HOME", root + "/cache");
    env.insert("XDG_RUNTIME_DIR", root + "/run");
    env.insert("TMPDIR", root + "/tmp");
    env.insert("FONTCONFIG_FILE", root + "/fonts.conf");
    // setpriv changes the ids and drops the supplementary groups, then runs what follows its
    // options, so the program's path must come before args.
    return runProgram(
        QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", glyphmoorPath()} + args,
        env, QStandardPaths::findExecutable("setpriv"));
}

} // namespace gmtest
