// "Sammlung aktivieren / deaktivieren" in the window: the set's faces are shown and selected,
// then the window's one install or uninstall runs over exactly them.
#include "app/MainDlg.h"
#include "catalogue/FontListModel.h"
#include "catalogueui/FontListPanel.h"
#include "catalogueui/FontSetsPane.h"

#include "common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QListWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(SetsActivation, InstallsOrUninstallsExactlyTheSetsFaces) {
    gmtest::resetSettings();
    const QString setsFile = gmtest::configHome() + "/Tavelin/Glyphmoor/Sammlungen.json";
    QDir().mkpath(QFileInfo(setsFile).absolutePath());
    {
        QFile f(setsFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The set names a and c but not b, so a selection of every row or of neighbouring rows
        // would fail the checks.
        f.write("{\"Sammlungen\":[{\"Name\":\"Kunde X\",\"Schriften\":["
                "{\"Datei\":\"/f/a.ttf\"},{\"Datei\":\"/f/c.ttf\"}]}]}");
    }
    TMainDlg dlg;
    TFontListPanel& panel = dlg.fontList();
    ASSERT_NE(panel.fontSets().find("Kunde X"), nullptr);
    std::vector<std::unique_ptr<TFontFileItem>> items;
    std::vector<TFontFileItem*> rows;
    for (const char* name : {"a", "b", "c"}) {
        // The paths need not exist: the items are filled by hand and no scan runs.
        auto item = std::make_unique<TFontFileItem>(QStringLiteral("/f/%1.ttf").arg(name));
        item->FNiceName = QString::fromLatin1(name);
        item->FListed = true;
        rows.push_back(item.get());
        items.push_back(std::move(item));
    }
    panel.model()->appendItems(rows);
    panel.setsPane()->refresh();

    std::vector<const TFontFileItem*> installed, uninstalled;
    // These handlers replace the real commands, so nothing is installed; each records what is
    // selected at the moment it is called.
    dlg.setActionHandler("acInstall", [&] { installed = panel.selectedItems(); });
    dlg.setActionHandler("acUnInstall", [&] { uninstalled = panel.selectedItems(); });
    panel.selectRows({1}); // "b", outside the set
    // Row 1 is the set from the file; the next line makes sure of that.
    panel.setsPane()->lvSets()->setCurrentRow(1);
    ASSERT_EQ(panel.setsPane()->currentSet(), "Kunde X");
    Q_EMIT panel.setsPane()->activateRequested(true);
    EXPECT_EQ(installed, (std::vector<const TFontFileItem*>{rows[0], rows[2]}));
    Q_EMIT panel.setsPane()->activateRequested(false);
    EXPECT_EQ(uninstalled, (std::vector<const TFontFileItem*>{rows[0], rows[2]}));
    // The model holds plain pointers to items owned by the vector, which is destroyed before the
    // window, so the rows are taken out first.
    panel.model()->clear();
}

} // namespace
