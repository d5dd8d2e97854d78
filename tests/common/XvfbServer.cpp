/*
 * Runs an X server as a child process and hands out an environment that points Qt programs at it.
 * start() has to succeed before environment() is used, since the display name is set only at its
 * end; the destructor stops the process.
 */
#include "common/XvfbServer.h"

#include <QElapsedTimer>
#include <QStandardPaths>

namespace gmtest {

TXvfbServer::~TXvfbServer() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks first, so that Xvfb can remove its lock and socket files; it is killed only after five
    // seconds.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

bool TXvfbServer::start(QString* why) {
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (exe.isEmpty()) {
        if (why)
            *why = QStringLiteral("Xvfb not installed");
        return false;
    }
    // -displayfd 1 makes Xvfb write its display number to standard output, which the loop below
    // reads.
    m_process.start(exe,
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                     QStringLiteral("0"), QStringLiteral("800x600x24"), QStringLiteral("-nolisten"),
                     QStringLiteral("tcp")});
    QByteArray out;
    QElapsedTimer wait;
    wait.start();
    // The newline marks the number as complete: without it 12 could be read as 1.
    while (!out.contains('\n') && wait.elapsed() < 15000 &&
           m_process.state() != QProcess::NotRunning) {
        m_process.waitForReadyRead(100);
        out += m_process.readAllStandardOutput();
    }
    bool ok = false;
    const int number = out.trimmed().toInt(&ok);
    if (!ok || m_process.state() != QProcess::Running) {
        if (why)
            *why = QStringLiteral("Xvfb did not start: ") +
                   QString::fromLocal8Bit(m_process.readAllStandardError());
        return false;
    }
    m_display = QStringLiteral(":%1").arg(number);
    return true;
}

QProcessEnvironment TXvfbServer::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

} // namespace gmtest
