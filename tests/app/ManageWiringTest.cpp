// The main window's "Installieren..." and "Deinstallieren..." run the management commands on the
// font list: the copy appears as an installed row after the update scan, uninstalling it with
// "Löschen" removes its row.
#include "app/MainDlg.h"
#include "catalogueui/FontListPanel.h"
#include "common/TestEnv.h"
#include "fontfiles/FontRegistry.h"
#include "manage/UnInstallDlg.h"
#include "settings/ZvIni.h"
#include "ui/Messages.h"
#include "views/FontViews.h"
#include "views/InfoPage.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Keeps handling events for at least 50 ms even when no scan is running yet, so a scan that only
// starts from the event loop is still waited for. After 30 s it gives up, and the result is then
// false if the panel is still scanning.
bool waitIdle(TFontListPanel& panel) {
    QElapsedTimer t;
    t.start();
    while ((panel.isScanning() || t.elapsed() < 50) && t.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return !panel.isScanning();
}

// Compares the whole path, because the source and its installed copy share one file name. The
// result is -1 when the file is not listed, and a row number holds only until the list changes.
int rowOfFile(const TFontListPanel& panel, const QString& path) {
    for (int r = 0; r < panel.rowCount(); ++r)
        if (panel.itemAt(r)->FullFileName() == path)
            return r;
    return -1;
}

} // namespace

TEST(ManageWiring, InstallThenUninstallFromTheMainWindow) {
    const QString fixture = gmtest::fixturesDir() + "/GlyphmoorSans-Italic.ttf";
    if (!QFileInfo::exists(fixture))
        GTEST_SKIP() << "fixture fonts not built";
    const QString fonts = gmtest::userFontsDir();
    // The fonts folder starts empty, so a copy found there later can only come from the install
    // below.
    QDir(fonts).removeRecursively();
    QDir().mkpath(fonts);
    QFile::remove(FontRegistry::rejectConfFile());
    const QString src = gmtest::makeTempDir("wiring-src");
    ASSERT_TRUE(QFile::copy(fixture, src + "/GlyphmoorSans-Italic.ttf"));

    gmtest::resetSettings();
    const QString ini = gmtest::configHome() + "/Tavelin/Glyphmoor/Settings.ini";
    QDir().mkpath(QFileInfo(ini).path());
    {
        // The inner block ends the settings object before the window is built. One active folder
        // is listed: Count is 1 and its section carries index 0.
        TZvIni s(ini);
        s.WriteInteger("FontDirs", "Count", 1);
        s.WriteString("FontDirs0", "Directory", src);
        s.WriteBool("FontDirs0", "Active", true);
        s.WriteBool("FontDirs0", "SubDirs", false);
        ASSERT_TRUE(s.Save());
    }
    QStringList boxes;
    // Returning true answers each message box, so none waits for a user; the texts are kept for
    // the checks below.
    Msg::setHook([&](Msg::Kind, const QString& text) {
        boxes << text;
        return true;
    });
    {
        TMainDlg dlg;
        TFontListPanel& panel = dlg.fontList();
        panel.setBackgroundLoading(false);
        panel.FillFontList(false);
        ASSERT_TRUE(waitIdle(panel));
        ASSERT_GE(rowOfFile(panel, src + "/GlyphmoorSans-Italic.ttf"), 0);
        panel.selectRows({rowOfFile(panel, src + "/GlyphmoorSans-Italic.ttf")});
        dlg.action("acInstall")->trigger();
        ASSERT_TRUE(waitIdle(panel));
        EXPECT_TRUE(QFileInfo::exists(fonts + "/GlyphmoorSans-Italic.ttf"));
        // last() needs at least one recorded box, so this line also relies on the install having
        // reported its result. Only the start of the text is compared.
        EXPECT_TRUE(boxes.last().startsWith("Von 1 ausgewählten Schrift wurde 1 install"));
        EXPECT_TRUE(dlg.statusText().isEmpty());
        // The row is looked up anew, since the update scan can add and move rows.
        const int copyRow = rowOfFile(panel, fonts + "/GlyphmoorSans-Italic.ttf");
        ASSERT_GE(copyRow, 0) << "the update scan lists the copy";
        EXPECT_TRUE(panel.itemAt(copyRow)->Installed());

        // "Dort belassen": Info says "Nein" at once, without another selection.
        TInfoPage& info = *dlg.views().Info();
        ASSERT_EQ(info.Caption(0), QStringLiteral("Installiert"));
        panel.selectRows({copyRow});
        ASSERT_EQ(info.Value(0), QStringLiteral("Ja"));
        // The timer is set before the trigger because trigger() returns only once the dialog is
        // closed; the click has to come from the event loop running meanwhile.
        QTimer::singleShot(0, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<TUnInstallDlg*>(w); d && d->isVisible()) {
                    d->cbNoAction->click();
                    d->Button1->click();
                }
        });
        dlg.action("acUnInstall")->trigger();
        // No scan is awaited here: the row stays where it was and only its installed state
        // changes.
        EXPECT_FALSE(panel.itemAt(copyRow)->Installed());
        EXPECT_EQ(info.Value(0), QStringLiteral("Nein"));
        // Installed again, for the trash below.
        panel.selectRows({copyRow});
        dlg.action("acInstall")->trigger();
        ASSERT_TRUE(waitIdle(panel));
        ASSERT_TRUE(
            panel.itemAt(rowOfFile(panel, fonts + "/GlyphmoorSans-Italic.ttf"))->Installed());

        // Uninstall the copy with "Löschen": the dialog is answered when it shows.
        panel.selectRows({copyRow});
        QTimer::singleShot(0, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<TUnInstallDlg*>(w); d && d->isVisible()) {
                    d->cbDelete->click();
                    d->Button1->click();
                }
        });
        dlg.action("acUnInstall")->trigger();
        EXPECT_FALSE(QFileInfo::exists(fonts + "/GlyphmoorSans-Italic.ttf"));
        EXPECT_EQ(rowOfFile(panel, fonts + "/GlyphmoorSans-Italic.ttf"), -1);
        // The file went to the trash: Info no longer says it is installed.
        EXPECT_EQ(info.Value(0), QStringLiteral("Nein"));
        EXPECT_EQ(boxes.last(), "Von 1 ausgewählten Schrift:\n\n1 deinstalliert\n1 in "
                                "den Papierkorb verschoben");
        dlg.close();
    }
    // The hook holds a reference to boxes, so it is taken out before that list goes out of scope.
    Msg::setHook({});
}
