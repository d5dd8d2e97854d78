// The update check in the main window: the automatic run when the window is first shown (it never
// blocks the window, and the first run opens the assistant) and "Nach neuer Version suchen...".
// Servers on 127.0.0.1 only; the assistant is answered by its hook.
#include "app/MainOnlineUpdate.h"
#include "app/MainDlg.h"
#include "platform/Registry.h"
#include "services/OnlineUpdateDlg.h"
#include "services/ZVOnlineUpdate.h"
#include "settings/ZvIni.h"

#include "common/LocalHttpServer.h"
#include "common/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using gmtest::kUpdateCheckKey;
using gmtest::THttpResponse;

namespace {

class MainOnlineUpdate : public ::testing::Test {
protected:
    gmtest::TLocalHttpServer server;
    QList<QWidget*> dialogParents;
    QStringList dialogTexts;

    void SetUp() override {
        gmtest::resetSettings();
        const QString ini = gmtest::configHome() + "/Tavelin/Glyphmoor/Settings.ini";
        QDir().mkpath(QFileInfo(ini).path());
        TZvIni settings(ini);
        settings.WriteInteger("FontDirs", "Count", 1);
        settings.WriteString("FontDirs0", "Directory", gmtest::makeTempDir("fonts-empty"));
        settings.WriteBool("FontDirs0", "Active", true);
        ASSERT_TRUE(settings.Save());

        // Neither an administrator's nor the user's values: the program's own defaults.
        gmtest::clearUpdateCheck();
        Registry::RegistryFile reg(Registry::rootFile(Registry::Root::User));
        reg.setValue(kUpdateCheckKey, "Server", QString::fromLatin1(server.baseUrl()));
        ASSERT_TRUE(reg.save());
        TOnlineUpdateDlg::setExecHook([this](TOnlineUpdateDlg& dlg) {
            dialogParents << dlg.parentWidget();
            dialogTexts << dlg.infoHtml();
            return 0;
        });
    }
    void TearDown() override {
        TOnlineUpdateDlg::setExecHook({});
        gmtest::restoreUpdateCheckDefaults();
    }
    static void setValue(const char* name, const QString& v) {
        Registry::RegistryFile reg(Registry::rootFile(Registry::Root::User));
        reg.setValue(kUpdateCheckKey, name, v);
        ASSERT_TRUE(reg.save());
    }
};

} // namespace

TEST_F(MainOnlineUpdate, FirstShowOpensTheAssistantOverTheWindow) {
    TMainDlg window;
    TZVOnlineUpdate* update = wireOnlineUpdate(window);
    ASSERT_NE(update, nullptr);
    QSignalSpy done(update, &TZVOnlineUpdate::automaticRunDone);
    window.startUp();
    window.show();
    ASSERT_TRUE(done.wait(5000));
    ASSERT_EQ(dialogParents.size(), 1);
    EXPECT_EQ(dialogParents[0], &window);
    EXPECT_EQ(dialogTexts[0].toStdString(), "Bitte klicken Sie auf \"Neue Version suchen\".");
    EXPECT_TRUE(server.requests().isEmpty());
    window.close();
}

TEST_F(MainOnlineUpdate, SilentServerLeavesTheWindowUsable) {
    server.route("/updates.txt", THttpResponse::silent());
    const QDateTime old = QDateTime::currentDateTime().addDays(-40);
    setValue("FirstCheck", old.date().toString(Qt::ISODate));
    setValue("LastCheck", old.toString(Qt::ISODate));
    auto window = std::make_unique<TMainDlg>();
    TZVOnlineUpdate* update = wireOnlineUpdate(*window);
    QSignalSpy done(update, &TZVOnlineUpdate::automaticRunDone);
    window->startUp();
    window->show();
    // The request is out and unanswered; the window keeps serving its events.
    QElapsedTimer clock;
    clock.start();
    while (server.connections() == 0 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(server.connections(), 1);
    bool tick = false;
    QTimer::singleShot(10, window.get(), [&] { tick = true; });
    clock.restart();
    while (!tick && clock.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(tick);
    EXPECT_LT(clock.elapsed(), 500);
    EXPECT_EQ(done.count(), 0);
    EXPECT_TRUE(dialogParents.isEmpty());
    window->action("acSelAll")->trigger(); // the window answers commands meanwhile
    // Closing with the request in flight ends it with the window.
    window->close();
    window.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogParents.isEmpty());
}

TEST_F(MainOnlineUpdate, MenuCommandOpensTheAssistantAtOnce) {
    setValue("Interval", "aaiDisabled");
    TMainDlg window;
    TZVOnlineUpdate* update = wireOnlineUpdate(window);
    QSignalSpy done(update, &TZVOnlineUpdate::automaticRunDone);
    window.startUp();
    window.show();
    ASSERT_TRUE(done.count() == 1 || done.wait(5000)); // off: nothing shown
    EXPECT_TRUE(dialogParents.isEmpty());
    window.action("acOnlineUpdate")->trigger();
    ASSERT_EQ(dialogParents.size(), 1);
    EXPECT_EQ(dialogParents[0], &window);
    EXPECT_TRUE(server.requests().isEmpty()); // the user starts the check with the button
    window.close();
}

TEST_F(MainOnlineUpdate, TestDefaultsKeepTheCheckOffAndOnTheLoopback) {
    // What every other window test runs with: no automatic assistant, and even the button asks
    // only a closed port on 127.0.0.1.
    gmtest::restoreUpdateCheckDefaults();
    const Registry::UserRegistry reg;
    EXPECT_EQ(reg.readString(kUpdateCheckKey, "Interval", {}).toStdString(), "aaiDisabled");
    EXPECT_EQ(reg.readString(kUpdateCheckKey, "Server", {}).toStdString(), "http://127.0.0.1:9/");
    TMainDlg window;
    TZVOnlineUpdate* update = wireOnlineUpdate(window);
    QSignalSpy done(update, &TZVOnlineUpdate::automaticRunDone);
    window.startUp();
    window.show();
    ASSERT_TRUE(done.count() == 1 || done.wait(5000));
    EXPECT_EQ(done.at(0).at(0).value<TShowDlg>(), TShowDlg::sdNone);
    EXPECT_TRUE(dialogParents.isEmpty());
    QString answer;
    TOnlineUpdateDlg::setExecHook([&](TOnlineUpdateDlg& dlg) {
        QSignalSpy finished(&dlg, &TOnlineUpdateDlg::checkFinished);
        dlg.btnUpdateClick();
        EXPECT_TRUE(finished.count() == 1 || finished.wait(5000));
        answer = dlg.infoHtml();
        return 0;
    });
    window.action("acOnlineUpdate")->trigger();
    EXPECT_TRUE(answer.contains("127.0.0.1")) << answer.toStdString();
    EXPECT_TRUE(answer.contains("abgelehnt")) << answer.toStdString();
    window.close();
}
