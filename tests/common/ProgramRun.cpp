#include "common/ProgramRun.h"

#include <QProcess>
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

} // namespace gmtest
