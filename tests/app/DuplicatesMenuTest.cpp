// "Extras › Doppelte Schriften..." in the main window: the window opens over the listed fonts.
#include "app/MainDlg.h"
#include "catalogueui/FontListPanel.h"
#include "common/FontDirSettings.h"
#include "common/TestEnv.h"
#include "manage/DuplicatesDlg.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

// Starts the main window on a folder with two copies of one font, waits for the scan and opens the
// duplicates window through its menu action. The results are checked right after trigger()
// returns, so a timer started beforehand has to read the open window and close it.
TEST(DuplicatesMenu, ExtrasOpensTheWindowOverTheListedFonts) {
    const QString base = gmtest::fixturesDir() + "/duplicates/dup-base.ttf";
    if (!QFileInfo::exists(base))
        GTEST_SKIP() << "fixtures missing";
    const QString folder = gmtest::makeTempDir("dups-menu");
    ASSERT_TRUE(QFile::copy(base, folder + "/LiberationSans-1.ttf"));
    ASSERT_TRUE(QFile::copy(base, folder + "/LiberationSans-2.ttf"));
    QString error;
    ASSERT_TRUE(gmtest::writeFontDirSettings({folder}, false, &error)) << error.toStdString();
    TMainDlg window;
    window.startUp();
    window.show();
    QElapsedTimer clock;
    clock.start();
    // The limit keeps a hanging scan from blocking the test; running into it is not reported here.
    while (window.fontList().isScanning() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    QAction* action = window.action("acDuplicates");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QString::fromUtf8("Doppelte Schriften..."));
    QMenu* extras = window.menuBar()->findChild<QMenu*>("menExtras");
    ASSERT_NE(extras, nullptr);
    EXPECT_TRUE(extras->actions().contains(action));

    // -1 means that the timer never got to read the window, as opposed to 0 for a window without
    // groups.
    int groups = -1, copies = -1;
    QString name;
    auto* timer = new QTimer(&window);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<TDuplicatesDlg*>(QApplication::activeModalWidget());
        // Tries again 20 ms later until the window is up and its comparison is over; earlier the
        // tree could be incomplete.
        if (!dlg || dlg->comparing())
            return;
        timer->stop();
        name = dlg->objectName();
        groups = dlg->tvGroups->topLevelItemCount();
        copies = groups > 0 ? dlg->tvGroups->topLevelItem(0)->childCount() : 0;
        // Closes the modal window, so that trigger() below can return.
        dlg->reject();
    });
    timer->start();
    action->trigger();
    EXPECT_EQ(name, "DuplicatesDlg");
    EXPECT_EQ(groups, 1);
    EXPECT_EQ(copies, 2);
    window.close();
}
