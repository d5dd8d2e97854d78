// Fonts opened by name: file arguments of the window, a hand-over from a second start of the
// real program (a separate process under the same runtime folder), and files dropped on the
// list. They are listed as "Geöffnete Dateien" beside the folders and never saved as folders.
#include "app/GuiMain.h"
#include "app/MainDlg.h"
#include "catalogue/FontDirItem.h"
#include "catalogue/FontListModel.h"
#include "catalogueui/BadFontsDlg.h"
#include "catalogueui/FontListPanel.h"
#include "cli/gui/Cli.h"
#include "platform/InstanceChannel.h"
#include "settings/ZvIni.h"

#include "common/ProgramRun.h"
#include "common/FontDirSettings.h"
#include "common/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QProcess>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QString settingsFile() {
    return gmtest::configHome() + "/Tavelin/Glyphmoor/Settings.ini";
}

// Settings whose folder list names one folder with one font.
QString writeSettingsWithOneFolder() {
    const QString folder = gmtest::makeTempDir("opened-listed");
    QFile::copy(gmtest::fixturesDir() + "/GlyphmoorSans-Regular.ttf",
                folder + "/GlyphmoorSans-Regular.ttf");
    QString error;
    EXPECT_TRUE(gmtest::writeFontDirSettings({folder}, false, &error)) << error.toStdString();
    return folder;
}

QString copyFixture(const char* name, const QString& folder) {
    const QString to = folder + "/" + QLatin1String(name);
    QFile::copy(gmtest::fixturesDir() + "/" + QLatin1String(name), to);
    return to;
}

bool waitUntil(const std::function<bool()>& done, int ms = 30000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

bool waitScanned(TMainDlg& dlg) {
    return waitUntil([&] { return !dlg.fontList().isScanning(); });
}

QString currentFile(TMainDlg& dlg) {
    const TFontFileItem* item = dlg.fontList().currentItem();
    return item ? item->FFullFileName : QString();
}

QStringList listedFiles(TMainDlg& dlg) {
    QStringList files;
    for (int row = 0; row < dlg.fontList().rowCount(); ++row)
        files << dlg.fontList().itemAt(row)->FFullFileName;
    return files;
}

// The unreadable-files dialog's lines, recorded instead of shown.
struct TBadFontsRecorder {
    QStringList lines;
    TBadFontsRecorder() {
        TBadFontsDlg::setHook([this](TBadFontsDlg& dlg) {
            lines += dlg.text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        });
    }
    ~TBadFontsRecorder() { TBadFontsDlg::setHook({}); }
};

TEST(OpenFiles, FileArgumentsAreListedAndTheFirstIsShownWithoutBecomingFolders) {
    writeSettingsWithOneFolder();
    const QString opened = gmtest::makeTempDir("opened-args");
    // Given in this order: the second one sorts before the first in the list.
    const QString first = copyFixture("GlyphmoorSerif-Regular.otf", opened);
    const QString second = copyFixture("GlyphmoorSans-Bold.ttf", opened);
    const QString fifo = opened + "/Rohr.ttf";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString missing = opened + "/Fehlt.ttf";
    const QString notAFont = opened + "/Notiz.ttf";
    {
        QFile f(notAFont);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keine Schrift\n");
    }
    const QByteArray notUtf8 = QFile::encodeName(opened) + "/caf\xe9.ttf";

    TBadFontsRecorder bad;
    TMainDlg dlg;
    dlg.resize(1000, 700);
    dlg.startUp({QFile::encodeName(first), QFile::encodeName(second), QFile::encodeName(fifo),
                 QFile::encodeName(missing), QFile::encodeName(notAFont), notUtf8});
    dlg.show();
    ASSERT_TRUE(waitScanned(dlg));
    QCoreApplication::processEvents();

    const QStringList files = listedFiles(dlg);
    EXPECT_TRUE(files.contains(first));
    EXPECT_TRUE(files.contains(second));
    EXPECT_EQ(files.size(), 3) << files.join(", ").toStdString(); // with the folder's font
    EXPECT_EQ(currentFile(dlg), first);
    // The rest is named with the reason, and the window still opened what it could.
    const QString all = bad.lines.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(fifo + QString::fromUtf8(" – Das ist eine benannte Pipe (FIFO)")))
        << all.toStdString();
    EXPECT_TRUE(all.contains(missing + QString::fromUtf8(" – Die Datei gibt es nicht.")))
        << all.toStdString();
    EXPECT_TRUE(all.contains(notAFont)) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("caf\\xE9.ttf")) ||
                all.contains(QStringLiteral("caf\\xe9.ttf")))
        << all.toStdString();

    // Opening again what is listed adds no second row and shows it.
    dlg.openFiles({QFile::encodeName(second)});
    ASSERT_TRUE(waitScanned(dlg));
    EXPECT_EQ(listedFiles(dlg).size(), 3);
    EXPECT_EQ(currentFile(dlg), second);

    // The opened files do not become folders of the folder list.
    QString error;
    ASSERT_TRUE(dlg.WriteToIni(&error)) << error.toStdString();
    TZvIni ini(settingsFile());
    EXPECT_EQ(ini.ReadInteger("FontDirs", "Count", -1), 1);
}

TEST(OpenFiles, TheOpenedRowStaysInViewWhenTheScanSortsTheList) {
    const QString folder = writeSettingsWithOneFolder();
    // Many rows of the folder come first and sort after the opened font, which the end's sort
    // moves from the last row to the second.
    for (int i = 0; i < 60; ++i)
        QFile::copy(gmtest::fixturesDir() + "/LodzSans-Regular.ttf",
                    folder + QStringLiteral("/Kopie%1.ttf").arg(i, 2, 10, QLatin1Char('0')));
    const QString opened = copyFixture("GlyphmoorSans-Bold.ttf", gmtest::makeTempDir("opened-moved"));
    TMainDlg dlg;
    dlg.resize(1000, 500);
    dlg.startUp({QFile::encodeName(opened)});
    dlg.show();
    ASSERT_TRUE(waitScanned(dlg));
    QCoreApplication::processEvents();
    ASSERT_EQ(currentFile(dlg), opened);
    QTreeView* list = dlg.fontList().lvFonts();
    ASSERT_LT(list->currentIndex().row(), 2);
    const QRect row = list->visualRect(list->currentIndex());
    EXPECT_GE(row.top(), 0);
    EXPECT_LE(row.bottom(), list->viewport()->height()) << row.bottom();
}

TEST(OpenFiles, ASecondStartHandsItsFileToTheRunningWindow) {
    writeSettingsWithOneFolder();
    const QString handed = copyFixture("LodzSans-Regular.ttf", gmtest::makeTempDir("opened-2nd"));

    TMainDlg dlg;
    dlg.resize(1000, 700);
    TInstanceChannel channel;
    TInstanceChannel::Start how{};
    QString error;
    ASSERT_TRUE(channel.start({}, &how, &error)) << error.toStdString();
    ASSERT_EQ(how, TInstanceChannel::Start::Listening);
    followInstanceChannel(channel, dlg);
    dlg.startUp();
    dlg.show();
    ASSERT_TRUE(waitScanned(dlg));
    dlg.showMinimized();
    QProcessEnvironment env = gmtest::displayFreeEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    // Started with --neues-fenster, the program opens a window of its own and hands nothing
    // over: it keeps running, and the first window lists nothing new.
    QProcess own;
    own.setProcessEnvironment(env);
    own.start(gmtest::glyphmoorPath(), {QStringLiteral("--neues-fenster"), handed});
    ASSERT_TRUE(own.waitForStarted());
    waitUntil([&] { return own.state() == QProcess::NotRunning; }, 3000);
    EXPECT_EQ(own.state(), QProcess::Running) << own.readAllStandardError().toStdString();
    own.kill();
    own.waitForFinished();
    EXPECT_FALSE(listedFiles(dlg).contains(handed));
    EXPECT_TRUE(dlg.isMinimized());

    // The real program, started again with a file: it hands the file over and ends; the window
    // comes to the front.
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(gmtest::glyphmoorPath(), {handed});
    ASSERT_TRUE(second.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();

    ASSERT_TRUE(waitUntil([&] { return currentFile(dlg) == handed; }));
    EXPECT_TRUE(listedFiles(dlg).contains(handed));
    EXPECT_FALSE(dlg.isMinimized());
}

TEST(OpenFiles, FilesDroppedOnTheListAreOpened) {
    writeSettingsWithOneFolder();
    const QString dropped = copyFixture("GlyphmoorSans-Italic.ttf", gmtest::makeTempDir("dropped"));
    TMainDlg dlg;
    dlg.resize(1000, 700);
    dlg.startUp();
    dlg.show();
    ASSERT_TRUE(waitScanned(dlg));

    QTreeView* list = dlg.fontList().lvFonts();
    // Dragging rows to "Vergleich" is switched on and off with the page; drops stay possible.
    dlg.setFontListDragEnabled(true);
    dlg.setFontListDragEnabled(false);
    EXPECT_TRUE(list->viewport()->acceptDrops());

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dropped)});
    const QPointF at(20, 20);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_TRUE(waitScanned(dlg));
    ASSERT_TRUE(waitUntil([&] { return currentFile(dlg) == dropped; }));
}

TEST(OpenFiles, WindowArgumentsSeparateFilesFromSwitches) {
    struct Case {
        std::vector<const char*> argv;
        QList<QByteArray> files;
        bool newWindow;
    } cases[] = {
        {{"glyphmoor"}, {}, false},
        {{"glyphmoor", "a.ttf", "/x/b.otf"}, {"a.ttf", "/x/b.otf"}, false},
        {{"glyphmoor", "--neues-fenster", "debug", "a.ttf"}, {"a.ttf"}, true},
        // After "--" everything is a name, also one that looks like a switch.
        {{"glyphmoor", "--", "--neues-fenster", "debug"}, {"--neues-fenster", "debug"}, false},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv;
        for (const char* a : c.argv)
            argv.push_back(const_cast<char*>(a));
        const TWindowArguments args = windowArguments(int(argv.size()), argv.data());
        EXPECT_EQ(args.files, c.files) << c.argv.size();
        EXPECT_EQ(args.newWindow, c.newWindow) << c.argv.size();
    }
    // The window's form of a call leaves the command line to the window.
    std::vector<char*> argv = {const_cast<char*>("glyphmoor"), const_cast<char*>("--"),
                               const_cast<char*>("a.ttf")};
    EXPECT_FALSE(runCommandLine(int(argv.size()), argv.data()).has_value());
    argv = {const_cast<char*>("glyphmoor"), const_cast<char*>("--neues-fenster")};
    EXPECT_FALSE(runCommandLine(int(argv.size()), argv.data()).has_value());
}

} // namespace
