// The output dialogs when the settings file exists but cannot be read (here a folder stands in
// its place): they open with their defaults, close without an exception and leave it as it is.
#include "OutputTestSupport.h"
#include "output/HTMLExportDlg.h"
#include "output/PrintDlg.h"
#include "settings/PBPathList.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

TEST(OutputUnreadableSettings, DialogsUseTheirDefaultsAndKeepTheFile) {
    outputtest::TTestHost host;
    const QString ini = host.paths().IniName();
    QFile::remove(ini);
    ASSERT_TRUE(QDir().mkpath(ini));
    EXPECT_NO_THROW({
        TPrintDlg dlg(host);
        EXPECT_EQ(dlg.eTitel->text(), QStringLiteral("Font-Report"));
        EXPECT_EQ(dlg.eRandL->value(), 20);
    });
    EXPECT_NO_THROW({
        THTMLExportDlg dlg(host, host.selection);
        EXPECT_EQ(dlg.eFontSize->value(), 35);
        EXPECT_EQ(dlg.eExampleText->text(), QStringLiteral("Beispiel"));
    });
    EXPECT_TRUE(QFileInfo(ini).isDir());
    QDir().rmdir(ini);
}

} // namespace
