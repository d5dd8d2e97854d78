// The first preview after the start draws the font's own glyphs, not empty boxes: the face of the
// row selected at start-up is loaded before it is drawn.
#include "app/MainDlg.h"
#include "catalogueui/FontListPanel.h"
#include "settings/ZvIni.h"
#include "views/FontViews.h"
#include "views/SinglePage.h"

#include "common/FontDirSettings.h"
#include "common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Pixels of the sample clearly darker than the white paper.
int darkPixels(QPlainTextEdit* memo) {
    const QImage image = memo->viewport()->grab().toImage();
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return dark;
}

// A settings file that names the folders, in this order, each without subfolders.
void writeFontDirs(const QStringList& folders) {
    QString error;
    ASSERT_TRUE(gmtest::writeFontDirSettings(folders, false, &error)) << error.toStdString();
}

// Starts and shows the window as the program does and waits for the end of its scan.
bool startAndWaitForScan(TMainDlg& dlg) {
    QSignalSpy finished(&dlg.fontList(), &TFontListPanel::scanFinished);
    dlg.startUp();
    dlg.resize(1000, 700);
    dlg.show();
    if (!QTest::qWaitForWindowExposed(&dlg) || !(finished.count() > 0 || finished.wait(20000)))
        return false;
    QTest::qWait(50);
    return true;
}

} // namespace

TEST(FirstPreview, DrawsTheGlyphsOfTheFirstRowAtStart) {
    const QString serif = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
    const QString mono = "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf";
    if (!QFileInfo::exists(serif) || !QFileInfo::exists(mono))
        GTEST_SKIP() << "fonts-liberation2 not installed";
    // Two fonts that are not installed: both are loaded for this process only.
    const QString folder = gmtest::makeTempDir("first-preview");
    ASSERT_TRUE(QFile::copy(serif, folder + "/LiberationSerif-Regular.ttf"));
    ASSERT_TRUE(QFile::copy(mono, folder + "/LiberationMono-Regular.ttf"));
    writeFontDirs({folder});

    // The second start reads the scan cache and lists the rows at once.
    for (int start = 0; start < 2; ++start) {
        TMainDlg dlg;
        ASSERT_TRUE(startAndWaitForScan(dlg));

        const TFontFileItem* first = dlg.fontList().currentItem();
        ASSERT_NE(first, nullptr);
        auto* memo = dlg.findChild<QPlainTextEdit*>("mPrevSingle");
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(QFontInfo(memo->font()).family(), first->family());
        const int atStart = darkPixels(memo);

        // The same row shown again, as a new selection does it.
        dlg.fontList().acSelNoneExecute();
        dlg.fontList().selectRows({dlg.fontList().rowOf(first)});
        QTest::qWait(50);
        const int again = darkPixels(memo);
        EXPECT_GT(again, 0);
        EXPECT_EQ(atStart, again)
            << "start " << start
            << ": the first preview drew other shapes than the same font later";
        dlg.close();
    }
}

// The scan shows the first font it finds at once; that font is any row of the sorted list (the
// walk's order is the file system's), often far below the top and in a script the Latin sample
// has no letters of. Once the rows are sorted the list's first row is shown: here the folder
// walked first holds a Phags-pa font, which sorts after Liberation Serif of the second folder.
TEST(FirstPreview, ShowsTheFirstRowOfTheSortedListAtStart) {
    const QString phagsPa = "/usr/share/fonts/truetype/noto/NotoSansPhagsPa-Regular.ttf";
    const QString serif = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
    if (!QFileInfo::exists(phagsPa) || !QFileInfo::exists(serif))
        GTEST_SKIP() << "fonts-noto-core or fonts-liberation2 not installed";
    const QString walkedFirst = gmtest::makeTempDir("first-preview-walked-first");
    const QString walkedLast = gmtest::makeTempDir("first-preview-walked-last");
    ASSERT_TRUE(QFile::copy(phagsPa, walkedFirst + "/NotoSansPhagsPa-Regular.ttf"));
    ASSERT_TRUE(QFile::copy(serif, walkedLast + "/LiberationSerif-Regular.ttf"));
    writeFontDirs({walkedFirst, walkedLast});

    // Without and with the scan cache.
    for (int start = 0; start < 2; ++start) {
        TMainDlg dlg;
        ASSERT_TRUE(startAndWaitForScan(dlg));

        TFontListPanel& list = dlg.fontList();
        ASSERT_EQ(list.rowCount(), 2);
        const TFontFileItem* shown = list.currentItem();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(list.rowOf(shown), 0)
            << "start " << start << ": shown at start: " << shown->fontName().toStdString();
        EXPECT_EQ(list.selectedCount(), 1);
        auto* memo = dlg.findChild<QPlainTextEdit*>("mPrevSingle");
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(QFontInfo(memo->font()).family().toStdString(),
                  list.itemAt(0)->family().toStdString());
        const int atStart = darkPixels(memo);

        // The first row chosen by hand draws the same.
        list.acSelNoneExecute();
        list.selectRows({0});
        QTest::qWait(50);
        EXPECT_GT(darkPixels(memo), 0);
        EXPECT_EQ(atStart, darkPixels(memo)) << "start " << start;
        dlg.close();
    }
}
