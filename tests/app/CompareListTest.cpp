// The tabs "Vergleich" and "Liste" in the real main window offscreen: fonts of a scanned folder of
// fixture fonts, selected through the real font list.
#include "app/MainDlg.h"
#include "catalogue/FontListModel.h"
#include "catalogueui/FontListPanel.h"
#include "platform/TemporaryFonts.h"
#include "preview/FontFace.h"
#include "settings/ZvIni.h"
#include "ui/Messages.h"
#include "views/ComparePage.h"
#include "views/FontViews.h"
#include "views/ListPage.h"
#include "views/PageRegistry.h"
#include "views/SinglePage.h"

#include "common/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWheelEvent>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

QString settingsFile() {
    return gmtest::configHome() + "/Tavelin/Glyphmoor/Settings.ini";
}

struct TKeyValue {
    const char* section;
    const char* key;
    QString value;
};

// The fixture fonts with a name (sfnt files), copied into one folder.
QString fixtureFolder() {
    static QString dir;
    if (dir.isEmpty()) {
        dir = gmtest::makeTempDir("compare-list-fonts");
        const QDir fixtures(gmtest::fixturesDir());
        for (const QString& name :
             fixtures.entryList({"*.ttf", "*.otf"}, QDir::Files, QDir::Name)) {
            if (name.contains("NoName"))
                continue;
            QFile::copy(fixtures.filePath(name), dir + "/" + name);
        }
    }
    return dir;
}

void writeSettings(const std::vector<TKeyValue>& values, const QString& folder) {
    gmtest::resetSettings();
    QDir().mkpath(QFileInfo(settingsFile()).path());
    TZvIni ini(settingsFile());
    ini.WriteInteger("FontDirs", "Count", 1);
    ini.WriteString("FontDirs0", "Directory", folder);
    ini.WriteBool("FontDirs0", "Active", true);
    ini.WriteBool("FontDirs0", "SubDirs", false);
    for (const TKeyValue& kv : values)
        ini.WriteString(kv.section, kv.key, kv.value);
    QString error;
    ASSERT_TRUE(ini.Save(&error)) << error.toStdString();
}

// A shown main window whose scan of the fixture folder has ended. Fonts are loaded only when a
// view needs them (no background loading), so the tests see the loading on demand.
std::unique_ptr<TMainDlg> scannedWindow(const std::vector<TKeyValue>& values = {}) {
    writeSettings(values, fixtureFolder());
    auto dlg = std::make_unique<TMainDlg>();
    dlg->fontList().setBackgroundLoading(false);
    dlg->resize(1100, 800);
    dlg->startUp();
    dlg->show();
    QElapsedTimer clock;
    clock.start();
    while (dlg->fontList().isScanning() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    return dlg;
}

int rowOfFullName(TMainDlg& dlg, const QString& fullName) {
    for (int row = 0; row < dlg.fontList().rowCount(); ++row)
        if (dlg.fontList().itemAt(row)->fontName() == fullName)
            return row;
    return -1;
}

// A click on a row of the font list, as the user selects it.
void selectRow(TMainDlg& dlg, int row) {
    ASSERT_GE(row, 0);
    QTreeView* list = dlg.fontList().lvFonts();
    list->selectionModel()->setCurrentIndex(dlg.fontList().model()->index(row, 0),
                                            QItemSelectionModel::ClearAndSelect |
                                                QItemSelectionModel::Rows);
    QCoreApplication::processEvents();
}

void selectFont(TMainDlg& dlg, const QString& fullName) {
    const int row = rowOfFullName(dlg, fullName);
    ASSERT_GE(row, 0) << fullName.toStdString();
    selectRow(dlg, row);
}

void showPage(TMainDlg& dlg, const char* page) {
    dlg.pages()->setCurrentIndex(ViewPageIndex(QLatin1String(page)));
    QCoreApplication::processEvents();
}

// Sends a drag with `data` over `target` and drops it there; returns whether the drop was
// accepted.
bool dragAndDrop(QWidget* target, QMimeData* data) {
    const QPoint pos = target->rect().center();
    QDragEnterEvent enter(pos, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(pos), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// What the font list puts into a drag of its selected rows.
std::unique_ptr<QMimeData> rowDrag(TMainDlg& dlg) {
    const QModelIndexList rows = dlg.fontList().lvFonts()->selectionModel()->selectedIndexes();
    return std::unique_ptr<QMimeData>(dlg.fontList().model()->mimeData(rows));
}

struct TBoxRecorder {
    std::vector<std::pair<Msg::Kind, QString>> boxes;
    TBoxRecorder() {
        Msg::setHook([this](Msg::Kind kind, const QString& text) {
            boxes.emplace_back(kind, text);
            return false;
        });
    }
    ~TBoxRecorder() { Msg::setHook({}); }
};

bool isDark(QRgb c) {
    return qGray(c) < 128;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Vergleich

TEST(ComparePage, FirstSelectionInSlotOneThenTheClickedSlot) {
    writeSettings({}, gmtest::makeTempDir("compare-empty"));
    {
        TMainDlg fresh;
        TComparePage& cmp = fresh.comparePage();
        // Start-up: slot 1 empty and checked, slots 2 to 5 "Arial". This system has no Arial:
        // the caption names the face the slot really draws.
        EXPECT_EQ(cmp.TargetSlot(), 1);
        EXPECT_TRUE(cmp.cbFont(1)->isChecked());
        EXPECT_TRUE(cmp.cbFont(1)->text().isEmpty());
        EXPECT_TRUE(cmp.FullName(1).isEmpty());
        for (int slot = 2; slot <= 5; ++slot) {
            EXPECT_EQ(cmp.SlotFace(slot), QStringLiteral("Arial")) << slot;
            EXPECT_EQ(cmp.FullName(slot), QStringLiteral("Arial")) << slot;
            const QString drawn = QFontInfo(cmp.Fv(slot)->font()).family();
            ASSERT_NE(drawn, QStringLiteral("Arial")) << "this machine has an Arial";
            EXPECT_EQ(cmp.cbFont(slot)->text(), drawn) << slot;
            EXPECT_TRUE(cmp.cbFont(slot)->toolTip().contains("\"Arial\" ist nicht vorhanden"));
        }
        EXPECT_EQ(cmp.Fv(1)->text(), QStringLiteral("Hamburgefonts"));
    }

    auto dlg = scannedWindow();
    TComparePage& cmp = dlg->comparePage();
    showPage(*dlg, "tsCompare");
    selectFont(*dlg, "Glyphmoor Sans Regular");
    EXPECT_EQ(cmp.SlotFace(1), QStringLiteral("Glyphmoor Sans"));
    EXPECT_EQ(cmp.FullName(1), QStringLiteral("Glyphmoor Sans Regular"));
    EXPECT_EQ(cmp.cbFont(1)->text(), QStringLiteral("Glyphmoor Sans Regular"));
    EXPECT_EQ(QFontInfo(cmp.Fv(1)->font()).family(), QStringLiteral("Glyphmoor Sans"));
    // The label shows the preview text with one space, at the preview size.
    EXPECT_EQ(cmp.Fv(1)->text(), dlg->views().Single()->PreviewText() + " ");
    EXPECT_EQ(cmp.Fv(1)->font().pointSize(), dlg->views().Single()->udSize()->Position());
    EXPECT_EQ(cmp.Fv(1)->font().styleStrategy() & QFont::NoFontMerging, QFont::NoFontMerging);

    QTest::mouseClick(cmp.sb(3)->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(cmp.cbFont(3)->isChecked());
    EXPECT_EQ(cmp.TargetSlot(), 3);
    selectFont(*dlg, "Glyphmoor Serif Regular");
    EXPECT_EQ(cmp.SlotFace(3), QStringLiteral("Glyphmoor Serif"));
    EXPECT_EQ(cmp.cbFont(3)->text(), QStringLiteral("Glyphmoor Serif Regular"));
    EXPECT_EQ(cmp.SlotFace(1), QStringLiteral("Glyphmoor Sans"));
    // A click on the label works like one on its box.
    QTest::mouseClick(cmp.Fv(5), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_EQ(cmp.TargetSlot(), 5);
}

TEST(ComparePage, DropFillsTheSlotItLandsOnWithTheFontSelectedLast) {
    auto dlg = scannedWindow();
    TComparePage& cmp = dlg->comparePage();
    QTreeView* list = dlg->fontList().lvFonts();
    // Rows can be dragged on "Vergleich" only.
    showPage(*dlg, "tsInfo");
    EXPECT_FALSE(list->dragEnabled());
    showPage(*dlg, "tsCompare");
    EXPECT_TRUE(list->dragEnabled());
    EXPECT_TRUE(dlg->fontList().model()->flags(dlg->fontList().model()->index(0, 0)) &
                Qt::ItemIsDragEnabled);

    QTest::mouseClick(cmp.sb(2)->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    ASSERT_EQ(cmp.TargetSlot(), 2);
    selectFont(*dlg, "Glyphmoor Sans Bold");
    const QString slot5Before = cmp.SlotFace(5);

    // A drag of something else is refused: no slot changes.
    QMimeData text;
    text.setText("Glyphmoor Serif");
    EXPECT_FALSE(dragAndDrop(cmp.Fv(5), &text));
    QMimeData foreign;
    foreign.setData("application/x-glyphmoor-font-rows", "1:deadbeef");
    EXPECT_FALSE(dragAndDrop(cmp.sb(5)->viewport(), &foreign));
    EXPECT_EQ(cmp.SlotFace(5), slot5Before);

    // The font list's own drag fills slot 4; slot 2 stays the target.
    const std::unique_ptr<QMimeData> rows = rowDrag(*dlg);
    ASSERT_TRUE(rows);
    EXPECT_TRUE(dragAndDrop(cmp.Fv(4), rows.get()));
    EXPECT_EQ(cmp.SlotFace(4), QStringLiteral("Glyphmoor Sans"));
    EXPECT_EQ(cmp.SlotStyle(4), TFontStyles(fsBold));
    EXPECT_EQ(cmp.SlotCaption(4), QStringLiteral("Glyphmoor Sans Bold (Fett)"));
    EXPECT_TRUE(cmp.Fv(4)->font().bold());
    EXPECT_EQ(cmp.TargetSlot(), 2);
    EXPECT_EQ(cmp.SlotFace(5), slot5Before);
    // Also on the box around the label.
    EXPECT_TRUE(dragAndDrop(cmp.sb(5)->viewport(), rows.get()));
    EXPECT_EQ(cmp.SlotCaption(5), QStringLiteral("Glyphmoor Sans Bold (Fett)"));
}

// The press that starts a drag selects the row first, which fills the target slot: a drop on
// another slot gives the target its font back. A plain click before is a choice of its own.
TEST(ComparePage, ADropFillsOnlyItsSlot) {
    auto dlg = scannedWindow();
    TComparePage& cmp = dlg->comparePage();
    showPage(*dlg, "tsCompare");
    selectFont(*dlg, "Glyphmoor Sans Regular");
    ASSERT_EQ(cmp.SlotCaption(1), QStringLiteral("Glyphmoor Sans Regular"));
    QTreeView* list = dlg->fontList().lvFonts();
    auto rowCentre = [&](const char* name) {
        return list->visualRect(dlg->fontList().model()->index(rowOfFullName(*dlg, name), 0))
            .center();
    };
    // Press on a row (the gesture's start), then the drop on slot 3.
    QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      rowCentre("Glyphmoor Sans Bold"));
    ASSERT_EQ(cmp.SlotCaption(1), QStringLiteral("Glyphmoor Sans Bold (Fett)"));
    const std::unique_ptr<QMimeData> rows = rowDrag(*dlg);
    EXPECT_TRUE(dragAndDrop(cmp.Fv(3), rows.get()));
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                        rowCentre("Glyphmoor Sans Bold"));
    EXPECT_EQ(cmp.SlotCaption(3), QStringLiteral("Glyphmoor Sans Bold (Fett)"));
    EXPECT_EQ(cmp.SlotCaption(1), QStringLiteral("Glyphmoor Sans Regular"));
    EXPECT_EQ(cmp.SlotFace(1), QStringLiteral("Glyphmoor Sans"));
    EXPECT_FALSE(cmp.Fv(1)->font().bold());

    // A click chooses the font for the target; dragging that selected row later leaves it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      rowCentre("Glyphmoor Serif Regular"));
    ASSERT_EQ(cmp.SlotCaption(1), QStringLiteral("Glyphmoor Serif Regular"));
    const std::unique_ptr<QMimeData> serif = rowDrag(*dlg);
    EXPECT_TRUE(dragAndDrop(cmp.Fv(4), serif.get()));
    EXPECT_EQ(cmp.SlotCaption(4), QStringLiteral("Glyphmoor Serif Regular"));
    EXPECT_EQ(cmp.SlotCaption(1), QStringLiteral("Glyphmoor Serif Regular"));
}

// A real drag with the mouse from the font list onto slot 4: under Xvfb (offscreen has no drag
// and drop), in a child process of this test program.
TEST(ComparePage, RealDragFromTheFontListUnderXvfb) {
    if (qEnvironmentVariableIsSet("GM_REAL_DRAG_CHILD")) {
        auto dlg = scannedWindow();
        showPage(*dlg, "tsCompare");
        TComparePage& cmp = dlg->comparePage();
        selectFont(*dlg, "Glyphmoor Sans Regular");
        const QString slot1Before = cmp.SlotCaption(1);
        QTest::qWait(300);
        QTreeView* list = dlg->fontList().lvFonts();
        const QRect r = list->visualRect(
            dlg->fontList().model()->index(rowOfFullName(*dlg, "Glyphmoor Sans Bold"), 0));
        QWindow* win = dlg->windowHandle();
        ASSERT_TRUE(win);
        const QPoint start = list->viewport()->mapTo(dlg.get(), r.center());
        const QPoint target = cmp.Fv(4)->mapTo(dlg.get(), cmp.Fv(4)->rect().center());
        // The drag runs its own loop once started: the rest of the gesture comes from a timer.
        QTimer::singleShot(200, [&] {
            for (int i = 1; i <= 10; ++i)
                QTest::mouseMove(win, start + (target - start) * i / 10, 20);
            QTest::mouseRelease(win, Qt::LeftButton, Qt::NoModifier, target, 50);
        });
        QTest::mousePress(win, Qt::LeftButton, Qt::NoModifier, start);
        QTest::mouseMove(win, start + QPoint(0, 30), 20);
        QTest::mouseMove(win, start + QPoint(40, 30), 20);
        QTest::qWait(1500);
        EXPECT_EQ(cmp.SlotCaption(4), QStringLiteral("Glyphmoor Sans Bold (Fett)"));
        EXPECT_EQ(cmp.TargetSlot(), 1);
        // The drop filled slot 4 only: the target kept its font.
        EXPECT_EQ(cmp.SlotCaption(1), slot1Before);
        return;
    }
    const QString xvfbRun = QStandardPaths::findExecutable("xvfb-run");
    if (xvfbRun.isEmpty() || QStandardPaths::findExecutable("Xvfb").isEmpty())
        GTEST_SKIP() << "xvfb-run or Xvfb missing";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("GM_REAL_DRAG_CHILD", "1");
    env.insert("QT_QPA_PLATFORM", "xcb");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // A display number range of its own, so parallel tests with their own X server do not meet.
    const QString firstDisplay = QString::number(200 + QCoreApplication::applicationPid() % 100);
    child.start(xvfbRun, {"-a", "-n", firstDisplay, "-s", "-screen 0 1280x1024x24",
                          QCoreApplication::applicationFilePath(),
                          "--gtest_filter=ComparePage.RealDragFromTheFontListUnderXvfb"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString out = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

TEST(ComparePage, CaptionNamesTheStyleOnlyWhenThereIsOne) {
    struct Case {
        QString fullName;
        TFontStyles style;
        QString caption;
    } cases[] = {
        {"Glyphmoor Sans Regular", 0, "Glyphmoor Sans Regular"},
        {"Glyphmoor Sans Bold", fsBold, "Glyphmoor Sans Bold (Fett)"},
        {"X", fsBold | fsItalic, "X (Fett, Kursiv)"},
        {"X", fsUnderline | fsStrikeOut, "X (Unterstrichen, Durchgestrichen)"},
        {"", fsItalic, " (Kursiv)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetCmpHint(c.fullName, c.style), c.caption) << c.caption.toStdString();

    auto dlg = scannedWindow();
    TComparePage& cmp = dlg->comparePage();
    selectFont(*dlg, "Glyphmoor Sans Bold");
    EXPECT_EQ(cmp.cbFont(1)->text(), QStringLiteral("Glyphmoor Sans Bold (Fett)"));
    selectFont(*dlg, "Glyphmoor Sans Regular");
    EXPECT_EQ(cmp.cbFont(1)->text(), QStringLiteral("Glyphmoor Sans Regular"));
    // The current-font box "&Fett" puts the bold preview into the target slot.
    auto* bold = dlg->views().Single()->findChild<QCheckBox*>("cbBold");
    ASSERT_TRUE(bold);
    bold->click();
    EXPECT_EQ(cmp.cbFont(1)->text(), QStringLiteral("Glyphmoor Sans Regular (Fett)"));
    EXPECT_TRUE(cmp.Fv(1)->font().bold());

    // "&" in a name or in the sample is shown as it is.
    cmp.SetSlot(2, "Glyphmoor Sans", 0, "Tom & Jerry");
    EXPECT_EQ(cmp.SlotCaption(2), QStringLiteral("Tom & Jerry"));
    EXPECT_EQ(cmp.cbFont(2)->text(), QStringLiteral("Tom && Jerry"));
    dlg->views().SetPreviewText("A & <b>B</b>");
    showPage(*dlg, "tsCompare");
    EXPECT_EQ(cmp.Fv(2)->text(), QStringLiteral("A & <b>B</b> "));
    EXPECT_EQ(cmp.Fv(2)->textFormat(), Qt::PlainText);
}

TEST(ComparePage, SlotsTwoToFiveSurviveARestart) {
    {
        auto dlg = scannedWindow();
        TComparePage& cmp = dlg->comparePage();
        QTest::mouseClick(cmp.sb(2)->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        selectFont(*dlg, "Glyphmoor Sans Bold Italic");
        QTest::mouseClick(cmp.sb(3)->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        selectFont(*dlg, "Glyphmoor Serif Regular");
        QString error;
        ASSERT_TRUE(dlg->WriteToIni(&error)) << error.toStdString();
    }
    {
        TZvIni ini(settingsFile());
        EXPECT_EQ(ini.ReadString("Compare", "Name2", ""), QStringLiteral("Glyphmoor Sans"));
        EXPECT_EQ(ini.ReadString("Compare", "Style2", "-"), QStringLiteral("B, I"));
        EXPECT_EQ(ini.ReadString("Compare", "FullName2", ""),
                  QStringLiteral("Glyphmoor Sans Bold Italic"));
        EXPECT_EQ(ini.ReadString("Compare", "Style3", "-"), QString());
        EXPECT_EQ(ini.ReadString("Compare", "Name4", ""), QStringLiteral("Arial"));
    }
    TMainDlg again;
    TComparePage& cmp = again.comparePage();
    EXPECT_EQ(cmp.SlotFace(2), QStringLiteral("Glyphmoor Sans"));
    EXPECT_EQ(cmp.SlotStyle(2), TFontStyles(fsBold | fsItalic));
    EXPECT_TRUE(cmp.Fv(2)->font().bold());
    EXPECT_TRUE(cmp.Fv(2)->font().italic());
    EXPECT_EQ(cmp.cbFont(2)->text(), QStringLiteral("Glyphmoor Sans Bold Italic (Fett, Kursiv)"));
    EXPECT_EQ(cmp.SlotStyle(3), TFontStyles(0));
    EXPECT_FALSE(cmp.Fv(3)->font().bold());
    EXPECT_FALSE(cmp.Fv(3)->font().italic());
    EXPECT_EQ(cmp.cbFont(3)->text(), QStringLiteral("Glyphmoor Serif Regular"));
    // Slot 1 is not kept.
    EXPECT_TRUE(cmp.FullName(1).isEmpty());
    EXPECT_EQ(cmp.TargetSlot(), 1);

    // Stored letters are looked for anywhere in the text.
    writeSettings({{"Compare", "Style4", "S, B"}, {"Compare", "Style5", "x"}},
                  gmtest::makeTempDir("compare-empty"));
    TMainDlg third;
    EXPECT_EQ(third.comparePage().SlotStyle(4), TFontStyles(fsBold | fsStrikeOut));
    EXPECT_EQ(third.comparePage().SlotStyle(5), TFontStyles(0));
}

TEST(ComparePage, SlotLayoutOfTheTab) {
    struct Case {
        int height, radio, box;
    } cases[] = {
        {600, 17, 91},               // (600 - 85 - 56) div 5
        {141, 17, 0},  {140, 17, 0}, // the formula would give a negative height
        {50, 17, 0},   {756, 20, 120},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareBoxHeight(c.height, c.radio), c.box) << c.height << "/" << c.radio;

    writeSettings({}, gmtest::makeTempDir("compare-empty"));
    TMainDlg dlg;
    dlg.show();
    showPage(dlg, "tsCompare");
    TComparePage& cmp = dlg.comparePage();
    // The page fills the tab.
    EXPECT_EQ(cmp.size(), dlg.pagePlaceholder(ViewPageIndex("tsCompare"))->size());
    for (int slot = 1; slot <= 5; ++slot)
        cmp.cbFont(slot)->resize(cmp.cbFont(slot)->width(), 17);
    cmp.resize(500, 600);
    int top = 8;
    for (int slot = 1; slot <= 5; ++slot) {
        EXPECT_EQ(cmp.cbFont(slot)->geometry(), QRect(8, top, 500 - 16, 17)) << slot;
        EXPECT_EQ(cmp.sb(slot)->geometry(), QRect(8, top + 17 + 2, 500 - 16, 91)) << slot;
        top += 17 + 2 + 91 + 8;
    }
    cmp.resize(400, 120);
    for (int slot = 1; slot <= 5; ++slot)
        EXPECT_EQ(cmp.sb(slot)->height(), 0) << slot;

    // The window's own changes lay the slots out again.
    dlg.resize(1000, 700);
    QCoreApplication::processEvents();
    const int expected = CompareBoxHeight(cmp.height(), cmp.cbFont(1)->height());
    EXPECT_EQ(cmp.sb(1)->height(), expected);
    EXPECT_EQ(cmp.sb(1)->width(), cmp.width() - 16);
}

TEST(ComparePage, SlotOfAFontLoadedLaterIsDrawnAgain) {
    const QString font = gmtest::fixturesDir() + "/GlyphmoorSerif-Bold.otf";
    ASSERT_TRUE(QFileInfo::exists(font));
    // A temporary font of the last run, not loaded yet at start-up.
    const QString copy = gmtest::makeTempDir("compare-later") + "/GlyphmoorSerif-Bold.otf";
    ASSERT_TRUE(QFile::copy(font, copy));
    writeSettings({{"Compare", "Name2", "Glyphmoor Serif"},
                   {"Compare", "Style2", "B"},
                   {"Compare", "FullName2", "Glyphmoor Serif Bold"}},
                  gmtest::makeTempDir("compare-empty"));
    TMainDlg dlg;
    dlg.show();
    showPage(dlg, "tsCompare");
    TComparePage& cmp = dlg.comparePage();
    QLabel* label = cmp.Fv(2);
    ASSERT_NE(QFontInfo(label->font()).family(), QStringLiteral("Glyphmoor Serif"));
    const QImage before = label->grab().toImage();

    ASSERT_TRUE(TemporaryFonts::addFont(copy));
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 400)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(QFontInfo(label->font()).family(), QStringLiteral("Glyphmoor Serif"));
    // Measured again in the real face, and painted again.
    EXPECT_EQ(label->size(), label->sizeHint());
    EXPECT_NE(label->grab().toImage(), before);
    TemporaryFonts::removeFont(copy);
}

// ---------------------------------------------------------------------------------------------
// Liste

TEST(ListPage, ThreeSelectedFontsScrollByEntries) {
    auto dlg = scannedWindow();
    TListPage& list = dlg->listPage();
    showPage(*dlg, "tsListe");
    dlg->fontList().selectRows({1, 2, 3});
    QCoreApplication::processEvents();
    const std::vector<const TFontFileItem*> selected = dlg->fontList().selectedItems();
    ASSERT_EQ(selected.size(), 3u);
    EXPECT_EQ(list.sbList()->minimum(), 0);
    EXPECT_EQ(list.sbList()->maximum(), 2);
    EXPECT_EQ(list.sbList()->pageStep(), 10);
    ASSERT_EQ(list.Entries().size(), 3u);
    list.sbList()->setValue(2);
    ASSERT_EQ(list.Entries().size(), 1u);
    EXPECT_EQ(list.Entries()[0].item, selected[2]);
    EXPECT_EQ(list.Entries()[0].sampleRect.top(), 0);

    // Only the entries that fit are laid out.
    dlg->action("acSelAll")->trigger();
    QCoreApplication::processEvents();
    const int all = dlg->fontList().rowCount();
    EXPECT_EQ(list.sbList()->maximum(), all - 1);
    list.udListFontSize()->SetPosition(200);
    QCoreApplication::processEvents();
    EXPECT_LT(int(list.Entries().size()), all);
    ASSERT_FALSE(list.Entries().empty());
    EXPECT_LT(list.Entries().back().sampleRect.top(), list.pbListe()->height());

    // No font selected: the hint, no entries.
    dlg->action("acSelNone")->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(list.ShowsNoSelectionText());
    EXPECT_TRUE(list.Entries().empty());
    EXPECT_EQ(list.sbList()->maximum(), 0);
}

TEST(ListPage, OnlyAFaceThatCannotBeResolvedIsInvalid) {
    auto dlg = scannedWindow();
    TListPage& list = dlg->listPage();
    showPage(*dlg, "tsListe");
    // A row whose font file is gone: its face is nowhere.
    TFontFileItem lost(gmtest::makeTempDir("gone") + "/Nirgendwo.ttf");
    lost.FFamily = "Nirgendwo Sans";
    lost.FFontName = "Nirgendwo Sans Regular";
    lost.FNiceName = "Nirgendwo Sans Regular";
    lost.FListed = true;
    dlg->fontList().model()->appendItems({&lost});
    const int lostRow = dlg->fontList().rowCount() - 1;
    const int a = rowOfFullName(*dlg, "Glyphmoor Serif Bold");
    const int b = rowOfFullName(*dlg, "Glyphmoor Sans Italic");
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    // Only the first selected font is loaded by the selection itself; the page loads the rest.
    dlg->fontList().selectRows({a, b, lostRow});
    QCoreApplication::processEvents();
    ASSERT_EQ(list.Entries().size(), 3u);
    const QString text = dlg->views().Single()->PreviewText().trimmed();
    for (const TListEntry& e : list.Entries()) {
        if (e.item == &lost) {
            EXPECT_EQ(e.sample, text + "(ungültig)");
            EXPECT_EQ(e.sampleFont.family(), QStringLiteral("Arial"));
        } else {
            EXPECT_EQ(e.sample, text) << e.caption.toStdString();
            EXPECT_EQ(QFontInfo(e.sampleFont).family(), e.item->family());
        }
        EXPECT_EQ(e.sampleFont.styleStrategy() & QFont::NoFontMerging, QFont::NoFontMerging);
        EXPECT_EQ(e.sampleFont.pointSize(), list.ListFontSize());
    }
    // The entry's style: the font's own style (no default styles are checked).
    for (const TListEntry& e : list.Entries()) {
        EXPECT_EQ(e.sampleFont.bold(), bool(e.item->FFontStyle & fsBold))
            << e.caption.toStdString();
        EXPECT_EQ(e.sampleFont.italic(), bool(e.item->FFontStyle & fsItalic))
            << e.caption.toStdString();
    }
    // With a default style it is added.
    dlg->views().Single()->SetDefaultStyles(fsUnderline);
    showPage(*dlg, "tsInfo");
    showPage(*dlg, "tsListe");
    for (const TListEntry& e : list.Entries())
        EXPECT_TRUE(e.sampleFont.underline()) << e.caption.toStdString();
    EXPECT_EQ(list.lListFontStyle()->text(), QStringLiteral("Stil: Unterstrichen"));
    dlg->views().Single()->SetDefaultStyles(0);
    dlg->action("acSelNone")->trigger();
    QCoreApplication::processEvents();
    dlg->fontList().TerminateFontSearchThread(false);
    dlg.reset();
}

TEST(ListPage, CompactCaptionsStandInAColumnWithADottedLine) {
    auto dlg = scannedWindow({{"List", "Compact", "1"}, {"List", "FileNames", "0"}});
    TListPage& list = dlg->listPage();
    EXPECT_TRUE(list.cbListCompact()->isChecked());
    EXPECT_FALSE(list.cbListFileName()->isChecked());
    showPage(*dlg, "tsListe");
    dlg->action("acSelAll")->trigger();
    QCoreApplication::processEvents();
    const std::vector<const TFontFileItem*> selected = dlg->fontList().selectedItems();
    // The caption with the most characters, measured in the caption font.
    const TFontFileItem* widest = selected[std::size_t(WidestCaptionIndex(selected, false))];
    QFont captionFont("Arial");
    captionFont.setPointSize(8);
    const QFontMetrics fm(captionFont, list.pbListe());
    const QRect widestRect =
        fm.boundingRect(QRect(), Qt::AlignLeft | Qt::AlignTop, GetInfoText(*widest, false));
    const int column = widestRect.width() + 10;
    EXPECT_EQ(list.CaptionColumnWidth(), column);
    // Scrolled past the widest caption, the column keeps its width.
    list.sbList()->setValue(1);
    EXPECT_EQ(list.CaptionColumnWidth(), column);
    list.sbList()->setValue(0);

    const QImage image = list.pbListe()->grab().toImage();
    ASSERT_GE(list.Entries().size(), 2u);
    for (const TListEntry& e : list.Entries()) {
        if (e.lineY >= image.height())
            break;
        EXPECT_EQ(e.sampleRect.left(), column + 4);
        // The caption's bottom on the row's bottom, the dotted line right under it.
        EXPECT_EQ(e.captionRect.bottom() + 1, e.lineY);
        EXPECT_EQ(e.lineY,
                  std::max(e.sampleRect.bottom() + 1, e.sampleRect.top() + widestRect.height()));
        EXPECT_EQ(e.lineX1, 4);
        EXPECT_EQ(e.lineX2, column + 4 - 2);
        int dark = 0, changes = 0;
        bool last = isDark(image.pixel(4, e.lineY));
        for (int x = 4; x <= e.lineX2; ++x) {
            const bool d = isDark(image.pixel(x, e.lineY));
            dark += d;
            changes += (d != last);
            last = d;
        }
        const int length = e.lineX2 - 4 + 1;
        EXPECT_GE(dark, length / 2 - 1) << e.caption.toStdString();
        EXPECT_LE(dark, length / 2 + 1) << e.caption.toStdString();
        EXPECT_GE(changes, length - 2) << "dotted, not solid";
        // Nothing of the line in the sample column.
        EXPECT_FALSE(isDark(image.pixel(column + 4 - 1, e.lineY)));
        EXPECT_FALSE(isDark(image.pixel(column + 4 + 1, e.lineY)));
    }

    // Without "Kompakt": no column, captions under their samples.
    list.cbListCompact()->click();
    EXPECT_EQ(list.CaptionColumnWidth(), 0);
    const TListEntry& e = list.Entries()[0];
    EXPECT_EQ(e.sampleRect.left(), 4);
    EXPECT_EQ(e.captionRect.top(), e.sampleRect.bottom() + 1);
    EXPECT_FALSE(e.dottedLine);
    EXPECT_EQ(list.Entries()[1].sampleRect.top(), e.captionRect.bottom() + 1 + 8);
}

// "Kompakt" moves the samples right by the caption column, so the longest samples end at the
// paint box's right edge: the box reaches past the last letter's ink (an italic "f" reaches far
// past its advance), nothing of it is cut off.
TEST(ListPage, CompactSamplesAreNotCutAtTheRightEdge) {
    const QString dir = "/usr/share/fonts/truetype/liberation2/";
    if (!QFileInfo::exists(dir + "LiberationSerif-Italic.ttf"))
        GTEST_SKIP() << "fonts-liberation2 not installed";
    const QString folder = gmtest::makeTempDir("compact-italic");
    for (const char* name : {"LiberationSerif-Italic.ttf", "LiberationSerif-BoldItalic.ttf"})
        ASSERT_TRUE(QFile::copy(dir + name, folder + "/" + name));
    writeSettings({{"List", "Compact", "1"}, {"List", "FileNames", "1"}}, folder);
    TMainDlg dlg;
    dlg.fontList().setBackgroundLoading(false);
    dlg.resize(800, 600);
    dlg.startUp();
    dlg.show();
    QElapsedTimer clock;
    clock.start();
    while (dlg.fontList().isScanning() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    TListPage& list = dlg.listPage();
    dlg.views().SetPreviewText("Der Kapitän steuert das Schiff");
    showPage(dlg, "tsListe");
    dlg.action("acSelAll")->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(list.Entries().size(), 2u);
    const QImage image = list.pbListe()->grab().toImage();
    for (const TListEntry& e : list.Entries()) {
        const QFontMetrics fm(e.sampleFont, list.pbListe());
        const int inkRight = e.sampleRect.left() + fm.boundingRect(e.sample).right();
        EXPECT_LT(inkRight, list.pbListe()->width()) << e.caption.toStdString();
        // No ink in the box's last pixel columns: the letters end before them.
        int dark = 0;
        for (int x = image.width() - 2; x < image.width(); ++x)
            for (int y = e.sampleRect.top(); y <= e.sampleRect.bottom(); ++y)
                dark += isDark(image.pixel(x, y));
        EXPECT_EQ(dark, 0) << e.caption.toStdString() << " cut at " << image.width();
    }
}

// A long one-line sample is drawn only a little beyond the visible part, and the cut is kept
// for the next paint: a new sample, a new size or a scroll to the right draws the new text up
// to the visible edge at once, never the length cut for the one before.
TEST(ListPage, LongSampleCutAtTheVisibleEdgeFollowsTextSizeAndScrolling) {
    auto dlg = scannedWindow();
    dlg->resize(800, 600);
    TListPage& list = dlg->listPage();
    showPage(*dlg, "tsListe");
    selectRow(*dlg, 0); // one entry: its cut is not overwritten by others
    QCoreApplication::processEvents();
    ASSERT_FALSE(list.Entries().empty());
    QWidget* viewport = list.sclListe()->viewport();
    // Dark pixels of the first entry's sample in the last tenth of the visible part.
    auto inkAtTheEdge = [&] {
        QCoreApplication::processEvents();
        const QImage image = viewport->grab().toImage();
        const TListEntry& e = list.Entries().front();
        const QPoint origin = list.pbListe()->mapTo(viewport, QPoint(0, 0));
        int dark = 0;
        for (int x = image.width() * 9 / 10; x < image.width(); ++x)
            for (int y = e.sampleRect.top(); y <= e.sampleRect.bottom(); ++y)
                if (y + origin.y() >= 0 && y + origin.y() < image.height())
                    dark += isDark(image.pixel(x, y + origin.y()));
        return dark;
    };
    const struct {
        const char* text;
        int size;
    } steps[] = {{"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", 20},
                 {"iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii"
                  "iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii"
                  "iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii",
                  20},
                 {"iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii"
                  "iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii"
                  "iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii",
                  12}};
    for (const auto& step : steps) {
        dlg->views().SetPreviewText(QString::fromLatin1(step.text));
        showPage(*dlg, "tsInfo");
        showPage(*dlg, "tsListe");
        list.eListFontSize()->setText(QString::number(step.size));
        QCoreApplication::processEvents();
        ASSERT_GT(list.pbListe()->width(), viewport->width()) << step.text;
        EXPECT_GT(inkAtTheEdge(), 0) << step.text << " at " << step.size << " pt";
        // Scrolled to the right: the sample still reaches the visible edge.
        list.sclListe()->horizontalScrollBar()->setValue(viewport->width() / 2);
        EXPECT_GT(inkAtTheEdge(), 0) << step.text << " scrolled";
        list.sclListe()->horizontalScrollBar()->setValue(0);
        EXPECT_GT(inkAtTheEdge(), 0) << step.text << " scrolled back";
    }
}

TEST(ListPage, SampleIsTrimmedAndCaptionsFollowDateiname) {
    auto dlg = scannedWindow();
    TListPage& list = dlg->listPage();
    EXPECT_TRUE(list.cbListFileName()->isChecked());
    dlg->views().SetPreviewText("  \tZwölf Boxkämpfer \n ");
    showPage(*dlg, "tsListe");
    dlg->action("acSelAll")->trigger();
    QCoreApplication::processEvents();
    ASSERT_FALSE(list.Entries().empty());
    for (const TListEntry& e : list.Entries()) {
        // A face the font database does not know (names only in German) is marked invalid.
        QString face;
        const QString suffix =
            GetFontName(*e.item, face) ? QString() : QStringLiteral("(ungültig)");
        EXPECT_EQ(e.sample, QStringLiteral("Zwölf Boxkämpfer") + suffix);
        EXPECT_EQ(e.caption, e.item->FNiceName + ", " + e.item->FullFileName());
    }
    const int wideWidth = list.pbListe()->width();
    list.cbListFileName()->click();
    for (const TListEntry& e : list.Entries())
        EXPECT_EQ(e.caption, e.item->FNiceName);
    // Shorter captions: the box is back to the scroll box's width.
    EXPECT_LE(list.pbListe()->width(), wideWidth);
    // A multi-line sample gives a higher entry.
    const int oneLine = list.Entries()[0].sampleRect.height();
    dlg->views().SetPreviewText("eins\nzwei");
    showPage(*dlg, "tsInfo");
    showPage(*dlg, "tsListe");
    EXPECT_GT(list.Entries()[0].sampleRect.height(), oneLine);

    // The size field: a new number lays the list out at that size.
    list.eListFontSize()->setText("12");
    EXPECT_EQ(list.ListFontSize(), 12);
    EXPECT_EQ(list.Entries()[0].sampleFont.pointSize(), 12);
    QString error;
    ASSERT_TRUE(dlg->WriteToIni(&error));
    TZvIni ini(settingsFile());
    EXPECT_EQ(ini.ReadInteger("Main", "ListFontSize", 0), 12);
    EXPECT_EQ(ini.ReadString("List", "FileNames", ""), QStringLiteral("0"));
    EXPECT_EQ(ini.ReadString("List", "Compact", ""), QStringLiteral("0"));
}

TEST(ListPage, WheelOverTheScrollBarOrTheBoxMovesByLines) {
    auto dlg = scannedWindow();
    TListPage& list = dlg->listPage();
    showPage(*dlg, "tsListe");
    dlg->action("acSelAll")->trigger();
    QCoreApplication::processEvents();
    QScrollBar* bar = list.sbList();
    ASSERT_GE(bar->maximum(), 2 * QApplication::wheelScrollLines());
    const int lines = QApplication::wheelScrollLines() * bar->singleStep();
    auto wheel = [](QWidget* w, int delta) {
        QWheelEvent ev(QPointF(w->rect().center()), QPointF(w->mapToGlobal(w->rect().center())),
                       QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                       false);
        QCoreApplication::sendEvent(w, &ev);
        return ev.isAccepted();
    };
    bar->setValue(0);
    wheel(bar, -120);
    EXPECT_EQ(bar->value(), lines);
    wheel(list.pbListe(), -120);
    EXPECT_EQ(bar->value(), 2 * lines);
    wheel(list.sclListe()->viewport(), 120);
    EXPECT_EQ(bar->value(), lines);
    // Fine steps add up to a notch.
    wheel(bar, 60);
    EXPECT_EQ(bar->value(), lines);
    wheel(bar, 60);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(list.Entries()[0].item, dlg->fontList().selectedItems()[0]);

    // A click into the list gives the scroll bar the keyboard.
    QTest::mouseClick(list.pbListe(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_TRUE(bar->hasFocus() || QApplication::focusWidget() == bar);
}

TEST(ListPage, StyleLabelAndHelp) {
    writeSettings({{"Font", "StyleDef", "I, U"}}, gmtest::makeTempDir("list-empty"));
    TMainDlg dlg;
    dlg.show();
    showPage(dlg, "tsListe");
    EXPECT_EQ(dlg.listPage().lListFontStyle()->text(),
              QStringLiteral("Stil: Kursiv, Unterstrichen"));
    EXPECT_TRUE(dlg.listPage().ShowsNoSelectionText());
    // The hint is drawn.
    const QImage image = dlg.listPage().pbListe()->grab().toImage();
    bool ink = false;
    for (int y = 20; y < 40 && !ink; ++y)
        for (int x = 20; x < 200 && !ink; ++x)
            ink = isDark(image.pixel(x, y));
    EXPECT_TRUE(ink);
    TBoxRecorder boxes;
    auto* help = dlg.listPage().findChild<QWidget*>("SpeedButton1");
    ASSERT_TRUE(help);
    QTest::mouseClick(help, Qt::LeftButton);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].first, Msg::Kind::Information);
    EXPECT_TRUE(boxes.boxes[0].second.startsWith("In der Liste können mehrere Schriften"));
    EXPECT_TRUE(boxes.boxes[0].second.contains("ausgewählt werden. \n\nMöchten Sie"));
    EXPECT_TRUE(boxes.boxes[0].second.endsWith("der Gruppe anklicken."));
}
