/*
 * These tests drive the uninstall dialog through its public controls, without running its event
 * loop: they set the widgets, call the OK handler directly and read result() and the recorded
 * message texts. Settings are reset first, because the dialog restores its last choice and its
 * recent target folders from earlier use. The first test closes one dialog and opens a second to
 * see what was kept; the other covers targets that the OK check turns down.
 */
#include "manage/UnInstallDlg.h"
#include "common/TestEnv.h"
#include "fontfiles/FontRegistry.h"
#include "settings/PBPathList.h"
#include "settings/ZvIni.h"
#include "ui/Messages.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

// Records every message text and answers true, so no real box can block the test. The hook holds
// this, so the destructor must clear it before the object goes.
struct Boxes {
    Boxes() {
        Msg::setHook([this](Msg::Kind, const QString& text) {
            texts << text;
            return true;
        });
    }
    ~Boxes() { Msg::setHook({}); }
    QStringList texts;
};

} // namespace

TEST(UnInstallDlg, ControlsSettingsAndRecentFolders) {
    gmtest::resetSettings();
    TPBPathList paths;
    Boxes boxes;
    {
        TUnInstallDlg dlg(&paths);
        EXPECT_EQ(dlg.windowTitle(), "Schriften deinstallieren");
        EXPECT_TRUE(dlg.cbNoAction->isChecked());
        EXPECT_FALSE(dlg.cbMoveDir->isEnabled());
        EXPECT_FALSE(dlg.btnSetMoveDir->isEnabled());
        EXPECT_EQ(dlg.lWinFontDir->text(),
                  "Schriften aus \"" + FontRegistry::fontsDir() +
                      "\" sind erst nach einem Neustart vollständig deinstalliert.");
        EXPECT_EQ(dlg.cbDelete->text(), "In den Papierkorb verschieben");
        dlg.cbMove->click();
        EXPECT_TRUE(dlg.cbMoveDir->isEnabled());
        EXPECT_TRUE(dlg.btnSetMoveDir->isEnabled());
        // Ten folders chosen one after the other: the eight newest stay, newest first.
        for (int i = 0; i < 10; ++i) {
            // The names run from ziel0- to ziel9-, so with eight kept the list ends as ziel9- down
            // to ziel2-.
            dlg.cbMoveDir->setEditText(gmtest::makeTempDir(QString("ziel%1-").arg(i)));
            dlg.Button1Click();
        }
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    // The first dialog is already destroyed, so the action and folders seen here can only come
    // from what it stored.
    TUnInstallDlg again(&paths);
    EXPECT_TRUE(again.cbMove->isChecked());
    EXPECT_EQ(again.cbMoveDir->count(), 8);
    EXPECT_TRUE(again.cbMoveDir->currentText().contains("ziel9-"));
    // Choosing an existing entry moves it to the top.
    const QString older = again.cbMoveDir->itemText(3);
    again.cbMoveDir->setEditText(older);
    again.Button1Click();
    // Entry 3 moves rather than being added a second time, hence still eight entries.
    EXPECT_EQ(again.cbMoveDir->itemText(0), older);
    EXPECT_EQ(again.cbMoveDir->count(), 8);
    EXPECT_TRUE(boxes.texts.isEmpty());
}

TEST(UnInstallDlg, MoveIntoTheFontsFolderIsRefusedInTheOkCheck) {
    gmtest::resetSettings();
    TPBPathList paths;
    Boxes boxes;
    TUnInstallDlg dlg(&paths);
    dlg.cbMove->click();
    dlg.cbMoveDir->setEditText(gmtest::userFontsDir() + "/alt");
    dlg.Button1Click();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].startsWith("Der Zielordner")) << boxes.texts[0].toStdString();
    // Declining to create a missing folder keeps the dialog open with the hint.
    Msg::setHook([&](Msg::Kind kind, const QString& text) {
        // This hook replaces the one set by Boxes: false for the confirmation declines it, true
        // for other kinds lets the hint through. The text is still recorded, so the last one is
        // the hint.
        boxes.texts << text;
        return kind != Msg::Kind::Confirmation;
    });
    dlg.cbMoveDir->setEditText(gmtest::tempRoot() + "/gibt-es-nicht");
    dlg.Button1Click();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(boxes.texts.last(),
              "Bitte geben Sie einen gültigen Zielordner an oder wählen eine andere Aktion.");
}
