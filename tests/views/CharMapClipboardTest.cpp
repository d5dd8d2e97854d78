// "Kopieren" across processes: under Xvfb a child process (this test program on the xcb
// platform) collects "äöü€", a character beyond the Basic Multilingual Plane as a surrogate pair
// and one unpaired surrogate, presses "Kopieren" and keeps serving the clipboard while xclip
// reads it back. Skipped when Xvfb or xclip is missing or no X display can be started.
#include "views/CharMapPage.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdio>

#include <poll.h>
#include <unistd.h>

namespace {

const char* const kChildVariable = "GM_CLIPBOARD_CHILD";

// What the child collects (one unpaired surrogate at the end) and what the clipboard must hold.
QString collected() {
    return QString::fromUtf16(u"äöü€\xD83D\xDE00\xD800");
}
QString expectedOnClipboard() {
    return QString::fromUtf16(u"äöü€\xD83D\xDE00");
}

// A display number whose socket and lock file are free.
int freeDisplay() {
    for (int n = 87; n < 120; ++n)
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) &&
            !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            return n;
    return -1;
}

bool stdinHasLine() {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

} // namespace

TEST(CharMapClipboardX11, CopiedTextReadsBackThroughXclip) {
    if (qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "child run";
    const QString xvfbExe = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString xclipExe = QStandardPaths::findExecutable(QStringLiteral("xclip"));
    if (xvfbExe.isEmpty() || xclipExe.isEmpty())
        GTEST_SKIP() << "Xvfb or xclip not installed";
    const int display = freeDisplay();
    if (display < 0)
        GTEST_SKIP() << "no free X display number";
    QProcess xvfb;
    xvfb.setProcessChannelMode(QProcess::MergedChannels);
    xvfb.start(xvfbExe,
               {QStringLiteral(":%1").arg(display), QStringLiteral("-screen"), QStringLiteral("0"),
                QStringLiteral("800x600x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    xvfb.waitForStarted(5000);
    const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(display);
    QElapsedTimer wait;
    wait.start();
    while (xvfb.state() == QProcess::Running && !QFileInfo::exists(socket) &&
           wait.elapsed() < 10000)
        xvfb.waitForFinished(50);
    if (xvfb.state() != QProcess::Running || !QFileInfo::exists(socket)) {
        xvfb.kill();
        xvfb.waitForFinished(2000);
        GTEST_SKIP() << "Xvfb did not start: " << xvfb.readAll().toStdString();
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(display));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));

    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=CharMapClipboardX11Child.*")});
    QByteArray out;
    wait.restart();
    while (!out.contains("copied\n") && wait.elapsed() < 30000 &&
           child.state() != QProcess::NotRunning) {
        child.waitForReadyRead(200);
        out += child.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("copied\n"))
        << out.toStdString() << child.readAllStandardError().toStdString();

    QProcess xclip;
    xclip.setProcessEnvironment(env);
    xclip.start(xclipExe,
                {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    ASSERT_TRUE(xclip.waitForFinished(10000));
    const QString read = QString::fromUtf8(xclip.readAllStandardOutput());
    EXPECT_EQ(read.toStdU32String(), expectedOnClipboard().toStdU32String());
    EXPECT_EQ(read, expectedOnClipboard());

    child.write("done\n");
    child.closeWriteChannel();
    EXPECT_TRUE(child.waitForFinished(20000));
    out += child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    xvfb.terminate();
    if (!xvfb.waitForFinished(5000)) {
        xvfb.kill();
        xvfb.waitForFinished(2000);
    }
}

// Runs only inside the child started above.
TEST(CharMapClipboardX11Child, CollectAndCopy) {
    if (!qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "runs in the child of CharMapClipboardX11";
    TCharMapPage page;
    page.SetFontSource([] { return QStringLiteral("DejaVu Sans"); }, [] { return TFontStyles(0); });
    page.PrepareCharMap(false, false);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    for (const QChar c : collected()) {
        page.GoToCharacter(c.unicode());
        page.btnCharmapClipAddClick();
    }
    ASSERT_EQ(page.CharMapClipboard, collected());
    QTest::mouseClick(page.findChild<QPushButton*>(QStringLiteral("btnCharmapClipCopy")),
                      Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), expectedOnClipboard());
    std::fputs("copied\n", stdout);
    std::fflush(stdout);
    // Keep owning the clipboard until the parent has read it.
    QElapsedTimer wait;
    wait.start();
    while (!stdinHasLine() && wait.elapsed() < 25000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}
