// "Kopieren" across processes: under Xvfb a child process (this test program on the xcb
// platform) collects characters, presses "Kopieren" and keeps serving the clipboard while xclip
// reads it back: "äöü€", a character beyond the Basic Multilingual Plane as a surrogate pair and
// one unpaired surrogate, all picked in the first plane; and "😀𝔸", picked in the first
// supplementary plane. Skipped when Xvfb or xclip is missing or no X display can be started.
#include "views/CharMapPage.h"

#include "common/XvfbServer.h"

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
#include <vector>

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

// What a child collects, by the name in the child variable: code points to pick in the map.
std::vector<char32_t> toPick(const QByteArray& which) {
    std::vector<char32_t> codes;
    if (which == "planes") {
        codes = {0x1F600, 0x1D538};
    } else {
        for (const QChar c : collected())
            codes.push_back(c.unicode()); // the surrogates one by one, as cells of the map
    }
    return codes;
}

QString expectedFor(const QByteArray& which) {
    return which == "planes" ? QStringLiteral("😀𝔸") : expectedOnClipboard();
}

bool stdinHasLine() {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

// The child collects `which`, copies; xclip reads what it holds.
void copyInChildAndReadBack(const QByteArray& which) {
    if (qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "child run";
    const QString xclipExe = QStandardPaths::findExecutable(QStringLiteral("xclip"));
    if (xclipExe.isEmpty())
        GTEST_SKIP() << "xclip not installed";
    gmtest::TXvfbServer xvfb;
    QString why;
    if (!xvfb.start(&why))
        GTEST_SKIP() << why.toStdString();
    QElapsedTimer wait;
    wait.start();
    QProcessEnvironment env = xvfb.environment();
    env.insert(QString::fromLatin1(kChildVariable), QString::fromLatin1(which));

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
    EXPECT_EQ(read.toStdU32String(), expectedFor(which).toStdU32String());
    EXPECT_EQ(read, expectedFor(which));

    child.write("done\n");
    child.closeWriteChannel();
    EXPECT_TRUE(child.waitForFinished(20000));
    out += child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
}

} // namespace

TEST(CharMapClipboardX11, CopiedTextReadsBackThroughXclip) {
    copyInChildAndReadBack("bmp");
}

TEST(CharMapClipboardX11, CharactersBeyondTheFirstPlaneReadBackThroughXclip) {
    copyInChildAndReadBack("planes");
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
    const QByteArray which = qgetenv(kChildVariable);
    for (const char32_t code : toPick(which)) {
        page.GoToCharacter(code);
        page.btnCharmapClipAddClick();
    }
    ASSERT_EQ(page.CharMapClipboard, which == "planes" ? expectedFor(which) : collected());
    QTest::mouseClick(page.findChild<QPushButton*>(QStringLiteral("btnCharmapClipCopy")),
                      Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), expectedFor(which));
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
