// The main window offscreen: first-start defaults, the settings round trip, closing, the frame's
// behaviours (stay on top, error line, hints, splitter limit) and the start-up helpers.
#include "app/MainDlg.h"
#include "app/AppGuard.h"
#include "app/AppSetup.h"
#include "app/MainActions.h"
#include "catalogue/FontDirItem.h"
#include "catalogueui/ListViewSorter.h"
#include "catalogueui/FontListPanel.h"
#include "platform/Shell.h"
#include "preview/FontSettings.h"
#include "settings/ZvIni.h"
#include "ui/Messages.h"
#include "util/ProcessFormats.h"
#include "views/CharMapPage.h"
#include "views/ComparePage.h"
#include "views/FontViews.h"
#include "views/ListPage.h"
#include "views/PageRegistry.h"
#include "views/SinglePage.h"

#include "common/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusTipEvent>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// The tests plant and inspect the settings at this path, so it has to be the one the window itself
// uses. If the two drifted apart, the check in FirstStartDefaults that no file was written would
// pass without proving anything.
QString settingsFile() {
    return gmtest::configHome() + "/Tavelin/Glyphmoor/Settings.ini";
}

// One value to plant in the settings file. The two pointers are not owned; the callers here pass
// string literals, which live long enough.
struct TKeyValue {
    const char* section;
    const char* key;
    QString value;
};

// A settings file with the given values and a folder list that names one empty folder only,
// so nothing of the machine's fonts is involved.
void writeSettings(const std::vector<TKeyValue>& values) {
    // Clears what an earlier test stored before anything is written, so each test starts from just
    // the values it names. The folder must exist before Save below can create the file in it.
    gmtest::resetSettings();
    QDir().mkpath(QFileInfo(settingsFile()).path());
    TZvIni ini(settingsFile());
    // The count goes with sections numbered from zero, so a count of 1 means that "FontDirs0" is
    // the whole list.
    ini.WriteInteger("FontDirs", "Count", 1);
    ini.WriteString("FontDirs0", "Directory", gmtest::makeTempDir("fonts-empty"));
    ini.WriteBool("FontDirs0", "Active", true);
    ini.WriteBool("FontDirs0", "SubDirs", false);
    // The caller's values are written last and so win over the ones above.
    // ScanListsCollectionsAndType1OutlinesWithoutMetrics uses this to swap the empty folder for
    // one with fonts, by passing "FontDirs0", "Directory" again.
    for (const TKeyValue& kv : values)
        ini.WriteString(kv.section, kv.key, kv.value);
    QString error;
    // ASSERT_TRUE returns from the function it stands in, which is why this helper returns void. A
    // failed save is reported, but it ends this helper and not the test that called it.
    ASSERT_TRUE(ini.Save(&error)) << error.toStdString();
}

// Records every message box instead of showing it.
struct TBoxRecorder {
    // Kept in the order of appearance, since the tests check boxes by index and count them to
    // prove that nothing else was reported.
    std::vector<std::pair<Msg::Kind, QString>> boxes;
    // The hook keeps a pointer to this very object, so a recorder must stay where it was built and
    // must not be copied or moved. A test that also wants the boxes from a window's destruction
    // declares the recorder before the window.
    TBoxRecorder() {
        Msg::setHook([this](Msg::Kind kind, const QString& text) {
            boxes.emplace_back(kind, text);
            return false;
        });
    }
    // Without this the hook would go on writing into a destroyed vector as soon as a later test
    // caused a box.
    ~TBoxRecorder() { Msg::setHook({}); }
};

// The expected width depends on the screen the tests run on: a work area 800 wide gives 175, one
// 801 wide gives 350. Taking it from the same function keeps the window tests independent of the
// screen size.
int expectedDefaultLeft() {
    return defaultLeftWidth(QGuiApplication::primaryScreen()->availableGeometry().width());
}

// Searches the whole tree below the widget and gives a null pointer when no child has both this
// name and this type. The names are taken as Latin-1, so they should stay plain ASCII.
template <typename T> T* child(QWidget& w, const char* name) {
    return w.findChild<T*>(QLatin1String(name));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Pure helpers

TEST(MainActions, HintSplitsIntoTooltipAndStatusText) {
    // The split is at the first bar only, so "a|b|c" gives "a" and "b|c". A hint without a bar
    // serves as both parts, and one that starts with a bar has an empty short part.
    struct Case {
        QString hint, shortHint, longHint;
    } cases[] = {
        {"Beenden|Beendet dieses Programm", "Beenden", "Beendet dieses Programm"},
        {"|Wählt alle Schriften aus", "", "Wählt alle Schriften aus"},
        {"Hilfe", "Hilfe", "Hilfe"},
        {"", "", ""},
        {"a|b|c", "a", "b|c"},
    };
    for (const Case& c : cases) {
        const THintParts p = splitHint(c.hint);
        EXPECT_EQ(p.shortHint, c.shortHint) << c.hint.toStdString();
        EXPECT_EQ(p.longHint, c.longHint) << c.hint.toStdString();
    }
}

TEST(MainActions, TableNamesAreUniqueAndComplete) {
    QStringList names;
    for (const TActionDef& s : mainActionDefs())
        names << QString::fromLatin1(s.name);
    EXPECT_EQ(names.size(), 22);
    // removeDuplicates returns how many entries it took out, so 0 means that all names differ. The
    // names must be unique because the window's actions are looked up by them.
    EXPECT_EQ(names.removeDuplicates(), 0);
}

TEST(MainSettingsFormats, DefaultLeftWidthFollowsWorkArea) {
    EXPECT_EQ(defaultLeftWidth(1280), 350);
    // The step lies between these two lines: a work area of exactly 800 still counts as narrow,
    // one pixel more gets the wide default.
    EXPECT_EQ(defaultLeftWidth(801), 350);
    EXPECT_EQ(defaultLeftWidth(800), 175);
    EXPECT_EQ(defaultLeftWidth(640), 175);
}

TEST(ProcessFormats, SeparatorsAndShortDate) {
    // When both separators are the same, numbers could not be read back, so the pair falls back to
    // comma and point whichever sign it was. Two different signs are kept as they are, the
    // no-break space included.
    struct Case {
        QChar dec, group, wantDec, wantGroup;
    } cases[] = {
        {'.', ',', '.', ','},
        {',', '.', ',', '.'},
        {',', ',', ',', '.'},
        {'.', '.', ',', '.'},
        {',', QChar(0x00A0), ',', QChar(0x00A0)},
    };
    for (const Case& c : cases) {
        const TProcessFormats f = makeProcessFormats(c.dec, c.group);
        EXPECT_EQ(f.decimalSeparator, c.wantDec);
        EXPECT_EQ(f.thousandSeparator, c.wantGroup);
    }
    fixProcessFormats();
    // Day and month are padded to two digits, so 5 January 2026 becomes "05.01.2026" and not
    // "5.1.2026".
    EXPECT_EQ(formatShortDate(QDate(2014, 12, 31)), QStringLiteral("31.12.2014"));
    EXPECT_EQ(formatShortDate(QDate(2026, 1, 5)), QStringLiteral("05.01.2026"));
}

TEST(AppGuard, ExceptionBecomesGermanErrorBox) {
    TBoxRecorder rec;
    // The second argument is the result to give when the function throws, and it is false when
    // left out. A std::exception supplies its own text for the box; the thrown int has none and
    // gets the general sentence. The call that does not throw adds no box, so exactly two are
    // expected.
    EXPECT_FALSE(runGuarded([]() -> bool { throw std::runtime_error("Datei fehlt"); }));
    EXPECT_TRUE(runGuarded([]() -> bool { throw 42; }, true));
    EXPECT_TRUE(runGuarded([] { return true; }));
    ASSERT_EQ(rec.boxes.size(), 2u);
    EXPECT_EQ(rec.boxes[0].first, Msg::Kind::Error);
    EXPECT_EQ(rec.boxes[0].second, QStringLiteral("Datei fehlt"));
    EXPECT_EQ(rec.boxes[1].second, QStringLiteral("Ein unerwarteter Fehler ist aufgetreten."));
}

TEST(AppSetup, QtStandardButtonsReadGerman) {
    QTranslator translator;
    ASSERT_TRUE(installQtGermanTranslation(translator)) << "qt6-translations-l10n missing";
    // Qt takes the captions of its standard dialog buttons from the "QPlatformTheme" context.
    // Asking for them directly tests the translation without opening a dialog.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Ja"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&No"), QStringLiteral("&Nein"));
    // The translator is a local object and the application is shared by all tests in this program,
    // so it is taken out again before it goes out of scope.
    QCoreApplication::removeTranslator(&translator);
}

// ---------------------------------------------------------------------------------------------
// The window

TEST(MainDlg, FirstStartDefaults) {
    // Only the reset is wanted here, not writeSettings: a prepared file would make this an
    // ordinary start, with a stored folder list instead of the first-start one.
    gmtest::resetSettings();
    TMainDlg dlg;
    dlg.SetTitle();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Tavelin Glyphmoor 4.5"));

    const TMainSettings& s = dlg.settings();
    EXPECT_EQ(dlg.leftWidth(), expectedDefaultLeft());
    EXPECT_EQ(s.Size, 20);
    EXPECT_EQ(dlg.listPage().ListFontSize(), 20);
    EXPECT_EQ(s.UserText, QStringLiteral("Beispieltext"));
    EXPECT_EQ(s.Color, QColor(Qt::black));
    // The compare slots are numbered 2 to 5, as are their keys in the settings file ("Name2",
    // "Style5"), so the loop does not start at zero.
    for (int slot = 2; slot <= 5; ++slot) {
        EXPECT_EQ(dlg.comparePage().SlotFace(slot), QStringLiteral("Arial"));
        EXPECT_EQ(dlg.comparePage().FullName(slot), QStringLiteral("Arial"));
        EXPECT_EQ(dlg.comparePage().SlotStyle(slot), 0);
    }
    EXPECT_TRUE(dlg.listPage().FileNames());
    EXPECT_FALSE(dlg.listPage().Compact());
    EXPECT_TRUE(dlg.action("SetupSaveExit")->isChecked());
    EXPECT_FALSE(dlg.action("menChooseFontDirAtStart")->isChecked());
    EXPECT_TRUE(dlg.action("acShowFontInfo")->isChecked());
    EXPECT_TRUE(dlg.action("menShowFontInfo")->isChecked());
    EXPECT_TRUE(dlg.fontList().fileColumnShown());
    EXPECT_FALSE(dlg.action("acStayOnTop")->isChecked());
    EXPECT_FALSE(dlg.errorLineVisible());
    EXPECT_EQ(dlg.pages()->currentIndex(), 0);

    // The user's fonts folder is always in the folder list.
    // The user's fonts folder and the program's "Schriften" folder, both active.
    bool hasFontsDir = false, hasProgramFonts = false;
    // Each flag stays set once an entry has matched, so the order of the folder list does not
    // matter here.
    for (const auto& item : dlg.fontList().FontDirList()) {
        hasFontsDir = hasFontsDir || (item->WinFontDir() && item->Active());
        // cleanPath removes a trailing slash, which would otherwise defeat the comparison with the
        // end of the path. Excluding the fonts folder keeps one entry from satisfying both flags.
        hasProgramFonts =
            hasProgramFonts || (QDir::cleanPath(item->Directory()).endsWith("/Schriften") &&
                                item->Active() && !item->WinFontDir());
    }
    EXPECT_TRUE(hasFontsDir);
    EXPECT_TRUE(hasProgramFonts);

    // Creating the window reads and writes nothing.
    EXPECT_FALSE(QFile::exists(settingsFile()));

    dlg.show();
    // Measured again because showing the window lays out the splitter, which could change a width
    // that was right before.
    EXPECT_EQ(dlg.leftWidth(), expectedDefaultLeft());
}

TEST(MainDlg, TabsInOrderWithNamesAndCaptions) {
    writeSettings({});
    TMainDlg dlg;
    // Both arrays run in page order: an entry's index is the page index, so the two must be
    // changed together.
    const char* names[] = {"tsSingle",  "tsSizeList", "tsStylesList", "tsCharMap",
                           "tsCompare", "tsListe",    "tsInfo"};
    const char* captions[] = {"Einzelansicht", "Größe", "Stil", "Zeichentabelle",
                              "Vergleich",     "Liste", "Info"};
    QTabWidget* pc = child<QTabWidget>(dlg, "pcMain");
    ASSERT_NE(pc, nullptr);
    ASSERT_EQ(pc->count(), 7);
    // The position in the tab widget, the placeholder list and ViewPageIndex must agree for each
    // page. The stored page number is such an index, so a tab in another position would reopen the
    // wrong page after a restart.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(pc->widget(i)->objectName(), QLatin1String(names[i]));
        EXPECT_EQ(pc->tabText(i), QString::fromUtf8(captions[i]));
        EXPECT_EQ(dlg.pagePlaceholder(i), pc->widget(i));
        EXPECT_EQ(ViewPageIndex(QLatin1String(names[i])), i);
    }
    // A page placed into its tab replaces the empty-state text.
    auto* page = new QLabel("Seite");
    // setPage puts the page under the tab's widget, as the next check shows. That gives the object
    // created with new an owner, so the test does not delete it.
    dlg.setPage(ViewPageIndex("tsInfo"), page);
    EXPECT_EQ(page->parentWidget(), pc->widget(ViewPageIndex("tsInfo")));
    EXPECT_EQ(pc->widget(ViewPageIndex("tsInfo"))->findChild<QLabel*>("lEmptyPage"), nullptr);
}

// A size change inside a page (new text, new font) stays in the page: the tab widget is not
// laid out and repainted as a whole for it.
TEST(MainDlg, PageContentChangesStayInThePage) {
    writeSettings({});
    TMainDlg dlg;
    dlg.show();
    QTabWidget* pc = child<QTabWidget>(dlg, "pcMain");
    ASSERT_NE(pc, nullptr);
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* label = new QLabel("kurz", page);
    layout->addWidget(label);
    dlg.setPage(ViewPageIndex("tsSingle"), page);
    pc->setCurrentIndex(ViewPageIndex("tsSingle"));
    // Placing the page and switching tabs post layout events of their own. They are worked off
    // here, before the filter is installed, so that they are not counted as caused by the text
    // change.
    QCoreApplication::processEvents();
    EXPECT_EQ(page->geometry(), pc->widget(ViewPageIndex("tsSingle"))->rect())
        << "the content fills its tab";

    // Counts the layout requests that reach the tab widget. Returning false lets each event go on
    // to its receiver, so the filter watches without changing what is being tested.
    struct TLayoutRequests : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            count += e->type() == QEvent::LayoutRequest ? 1 : 0;
            return false;
        }
    } requests;
    pc->installEventFilter(&requests);
    label->setText("ein viel längerer Text als vorher, der mehr Platz braucht");
    QFont big = label->font();
    big.setPointSize(big.pointSize() * 3);
    label->setFont(big);
    // Layout requests are posted, not handled at once. They have to be delivered before the count
    // is read, or 0 would only mean that they were still waiting.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(requests.count, 0);
    pc->removeEventFilter(&requests);
}

// The preview on a hidden tab takes a new face when its tab is shown, not later.
TEST(MainDlg, HiddenPreviewShowsTheFaceSetMeanwhile) {
    writeSettings({});
    TMainDlg dlg;
    dlg.show();
    QTabWidget* pc = child<QTabWidget>(dlg, "pcMain");
    ASSERT_NE(pc, nullptr);
    // Leaving the single view first makes its page a hidden one, which is the case under test.
    pc->setCurrentIndex(ViewPageIndex("tsInfo"));
    QCoreApplication::processEvents();
    dlg.views().Single()->SetPreviewFaceAndStyle(QStringLiteral("DejaVu Serif"), fsBold);
    EXPECT_EQ(dlg.views().Single()->PreviewFace(), QStringLiteral("DejaVu Serif"));
    // No events are processed between this switch and the checks below, so the memo must take the
    // new face during the switch itself. A delayed update would fail here.
    pc->setCurrentIndex(ViewPageIndex("tsSingle"));
    auto* memo = child<QPlainTextEdit>(dlg, "mPrevSingle");
    ASSERT_NE(memo, nullptr);
    // QFontInfo tells which family is really used, while the font itself would just repeat the
    // requested name. The check therefore also needs DejaVu Serif to be available, as a substitute
    // would report another family.
    EXPECT_EQ(QFontInfo(memo->font()).family(), QStringLiteral("DejaVu Serif"));
    EXPECT_TRUE(memo->font().bold());
}

TEST(MainDlg, ActionsCarryCaptionsHintsAndShortcuts) {
    writeSettings({});
    TMainDlg dlg;
    // The expected texts are already split: a hint that starts with a bar gives an empty toolTip
    // here and puts the whole text into statusTip.
    struct Case {
        const char* name;
        QString caption, toolTip, statusTip, shortcut;
    } cases[] = {
        {"acExit", "Beenden", "Beenden", "Beendet dieses Programm", ""},
        {"acPrint", "Drucken...", "", "Druckt die links ausgewählten Schriften aus", "Ctrl+P"},
        {"acSelAll", "Alle", "", "Wählt alle Schriften aus", "Ctrl+A"},
        {"acCopyFontInfo", "Markierte Info-Zeilen kopieren",
         "Kopiert die im Register \"Info\" ausgewählten Zeilen in die Zwischenablage",
         "Kopiert die im Register \"Info\" ausgewählten Zeilen in die Zwischenablage", "Ctrl+C"},
        {"acStayOnTop", "Immer im Vordergrund", "Immer im Vordergrund",
         "Platziert das Programmfenster immer über allen anderen Fenstern", ""},
        {"acExplore", "Ordner im Dateimanager öffnen...",
         "Öffnet den Ordner, in dem sich die ausgewählte Schrift befindet, im Dateimanager",
         "Öffnet den Ordner, in dem sich die ausgewählte Schrift befindet, im Dateimanager",
         ""},
    };
    for (const Case& c : cases) {
        QAction* a = dlg.action(c.name);
        ASSERT_NE(a, nullptr) << c.name;
        EXPECT_EQ(a->objectName(), QLatin1String(c.name));
        EXPECT_EQ(a->text(), c.caption) << c.name;
        EXPECT_EQ(a->statusTip(), c.statusTip) << c.name;
        // The short hint is read from a property because QAction::toolTip falls back to the
        // caption when none is set. For "acPrint" the empty value could not be told apart that
        // way.
        EXPECT_EQ(a->property("gmShortHint").toString(), c.toolTip) << c.name;
        // The portable form reads "Ctrl+P" in any language, while the native form follows the
        // installed translation.
        EXPECT_EQ(a->shortcut().toString(QKeySequence::PortableText), c.shortcut) << c.name;
    }
    // An action runs its bound handler ("Installieren..." with nothing selected only tells so);
    // setting a handler replaces the earlier one.
    int runs = 0;
    {
        TBoxRecorder recorder;
        dlg.action("acInstall")->trigger();
        ASSERT_EQ(recorder.boxes.size(), 1u);
        EXPECT_EQ(recorder.boxes[0].second,
                  QStringLiteral("Bitte wählen Sie in der Liste \"Schriften\" mindestens eine "
                                 "Schrift, die installiert werden soll."));
    }
    // The count proves that the new handler runs exactly once per trigger.
    dlg.setActionHandler("acInstall", [&] { ++runs; });
    dlg.action("acInstall")->trigger();
    EXPECT_EQ(runs, 1);

    // Toolbar: the buttons in order, two with captions of their own.
    QToolBar* tb = child<QToolBar>(dlg, "AdvToolBar1");
    ASSERT_NE(tb, nullptr);
    QStringList order;
    for (QAction* a : tb->actions())
        order << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    // Comparing one joined string, with "-" for a separator, checks order, grouping and
    // completeness at once: an extra or missing button fails as well as a moved one.
    EXPECT_EQ(order.join(' '), QStringLiteral("acAddDir - acInstall acUnInstall acCopyFonts - "
                                              "acPrint - acSelAll acSelNone acSelExtended - "
                                              "acStayOnTop"));
    // The cast gives null if the toolbar made some other widget for the action. The two captions
    // below differ from the action's own text, so they have to be read from the button.
    auto* addDir = qobject_cast<QToolButton*>(tb->widgetForAction(dlg.action("acAddDir")));
    auto* top = qobject_cast<QToolButton*>(tb->widgetForAction(dlg.action("acStayOnTop")));
    ASSERT_TRUE(addDir && top);
    EXPECT_EQ(addDir->text(), QStringLiteral("Ordner..."));
    EXPECT_EQ(top->text(), QStringLiteral("Vordergrund"));
    // Reading the caption as a property works on the plain widget pointer and needs no cast to
    // QToolButton.
    EXPECT_EQ(tb->widgetForAction(dlg.action("acInstall"))->property("text").toString(),
              QStringLiteral("Installieren..."));
    for (QAction* a : tb->actions())
        if (!a->isSeparator())
            EXPECT_FALSE(a->icon().isNull()) << a->objectName().toStdString();

    // Menus: the four menus and the explore item under its own caption.
    QStringList menus;
    for (QAction* a : dlg.menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus, QStringList({"&Datei", "&Auswahl", "&Einstellungen", "E&xtras"}));
    EXPECT_EQ(dlg.action("menExplore")->text(), QStringLiteral("Ordner im Dateimanager öffnen..."));
}

TEST(MainDlg, SettingsRoundTrip) {
    // The first value belongs to the window and is stored without its "Order" key. The second is a
    // key the window does not know, planted to show that saving leaves it alone.
    writeSettings({{"Sort", "pLeft.lvFonts.Col", "1"}, {"Print", "Other", "kept"}});
    {
        // The block ends this window before the second one is built, so the second has to take its
        // state from the file.
        TMainDlg dlg;
        // The sort keys are named after the left column and the list: "pLeft.lvFonts".
        EXPECT_EQ(dlg.fontList().sorter()->SortColumn(), 1);
        dlg.show();
        // The preview's values come from its page, the others from the settings record.
        TFontSettings font;
        // Three different bytes, so that a mix-up of red and blue on the way to the file or back
        // cannot go unnoticed.
        font.Color = QColor(0x12, 0x34, 0x56);
        font.UserText = "Zwölf Boxkämpfer";
        font.Text = 2;
        font.Size = 48;
        font.StyleDef = 1 | 4;
        dlg.views().ApplyFontSettings(font);
        // The compare slots and the list options come from their pages.
        const char* names[] = {"DejaVu Sans", "B", "C", "D"};
        // Styles are bit sets: 1 is stored as "B", 2 as "I" and 4 as "U". The value 3 for slot 5
        // is therefore expected as "B, I" in the file, and the 1 | 4 above as "B, U".
        const TFontStyles styles[] = {2, 0, 8, 3};
        const char* fullNames[] = {"DejaVu Sans Book", "B1", "C1", "D1"};
        for (int slot = 2; slot <= 5; ++slot)
            dlg.comparePage().SetSlot(slot, names[slot - 2], styles[slot - 2], fullNames[slot - 2]);
        // All three differ from the first-start values (file names on, compact off, size 20), so a
        // setting that was lost would show up as its default.
        dlg.listPage().SetOptions(false, true, 11);
        // The character map's check boxes are the page's own: WriteToIni takes their states.
        child<QCheckBox>(dlg, "cbColorizeCharMapBlock")->setChecked(true);
        child<QCheckBox>(dlg, "cbCharMapAutoAdd")->setChecked(true);
        dlg.pages()->setCurrentIndex(ViewPageIndex("tsCompare"));
        // A trigger flips the present state: "acStayOnTop" goes from off to on, "acShowFontInfo"
        // from on to off. The second window must show both in the flipped state.
        dlg.action("acStayOnTop")->trigger();
        dlg.action("acShowFontInfo")->trigger();
        dlg.action("SetupSaveExit")->setChecked(false);
        dlg.action("menChooseFontDirAtStart")->setChecked(true);
        dlg.action("IconImSystemTray1")->setChecked(true);
        child<QSplitter>(dlg, "Splitter1")->setSizes({260, 500});
        QString error;
        ASSERT_TRUE(dlg.WriteToIni(&error)) << error.toStdString();
    }
    TZvIni ini(settingsFile());
    // The colour is stored as hex digits with blue first and red last, so red 12, green 34, blue
    // 56 becomes "563412".
    EXPECT_EQ(ini.ReadString("Font", "Color", ""), QStringLiteral("563412"));
    EXPECT_EQ(ini.ReadString("Font", "StyleDef", ""), QStringLiteral("B, U"));
    EXPECT_EQ(ini.ReadString("Compare", "Style5", ""), QStringLiteral("B, I"));
    // Sections of other parts and the folder list are left as they were.
    EXPECT_EQ(ini.ReadString("Print", "Other", ""), QStringLiteral("kept"));
    // Comparing the whole key list shows that the missing "Order" key was added and that no key
    // under another name was left beside these two.
    EXPECT_EQ(ini.ReadSection("Sort"), QStringList({"pLeft.lvFonts.Col", "pLeft.lvFonts.Order"}));
    EXPECT_EQ(ini.ReadString("Sort", "pLeft.lvFonts.Col", ""), QStringLiteral("1"));
    // The window adds the fonts folder to its own list when it starts, which makes two entries in
    // memory. The stored count stays 1, so WriteToIni does not write that list.
    EXPECT_EQ(ini.ReadInteger("FontDirs", "Count", 0), 1);

    TMainDlg again;
    const TMainSettings& s = again.settings();
    EXPECT_EQ(s.Color, QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(s.UserText, QStringLiteral("Zwölf Boxkämpfer"));
    EXPECT_EQ(s.Text, 2);
    EXPECT_EQ(s.Size, 48);
    EXPECT_EQ(again.listPage().ListFontSize(), 11);
    EXPECT_EQ(s.StyleDef, 1 | 4);
    EXPECT_EQ(again.comparePage().SlotFace(2), QStringLiteral("DejaVu Sans"));
    // The arrays above start at slot 2, so slot 4 holds the third style, 8, and slot 5 the fourth,
    // 3.
    EXPECT_EQ(again.comparePage().SlotStyle(4), 8);
    EXPECT_EQ(again.comparePage().SlotStyle(5), 3);
    EXPECT_EQ(again.comparePage().FullName(5), QStringLiteral("D1"));
    EXPECT_TRUE(again.charMap().ColorizeCharMapBlock());
    EXPECT_TRUE(again.charMap().CharMapAutoAdd());
    EXPECT_TRUE(child<QCheckBox>(again, "cbColorizeCharMapBlock")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(again, "cbCharMapAutoAdd")->isChecked());
    EXPECT_FALSE(again.listPage().FileNames());
    EXPECT_TRUE(again.listPage().Compact());
    EXPECT_EQ(again.pages()->currentIndex(), ViewPageIndex("tsCompare"));
    EXPECT_TRUE(again.action("acStayOnTop")->isChecked());
    EXPECT_FALSE(again.action("acShowFontInfo")->isChecked());
    EXPECT_FALSE(again.fontList().fileColumnShown());
    EXPECT_FALSE(again.action("SetupSaveExit")->isChecked());
    EXPECT_TRUE(again.action("menChooseFontDirAtStart")->isChecked());
    EXPECT_TRUE(again.action("IconImSystemTray1")->isChecked());
    EXPECT_EQ(again.leftWidth(), 260);
}

TEST(MainDlg, SortByTheFileColumnIsKept) {
    // The file column exists before the sort settings are read, so sorting by "Datei" survives
    // a restart.
    writeSettings({{"Main", "ShowFontInfo", "1"},
                   {"Sort", "pLeft.lvFonts.Col", "2"},
                   {"Sort", "pLeft.lvFonts.Order", "0"}});
    TMainDlg dlg;
    ASSERT_TRUE(dlg.fontList().fileColumnShown());
    // Column 2 is the file column. If the sort settings were read before that column was added,
    // the sorter would have no such column to take.
    EXPECT_EQ(dlg.fontList().sorter()->SortColumn(), 2);
    QString error;
    ASSERT_TRUE(dlg.WriteToIni(&error)) << error.toStdString();
    TZvIni ini(settingsFile());
    EXPECT_EQ(ini.ReadString("Sort", "pLeft.lvFonts.Col", ""), QStringLiteral("2"));
    EXPECT_EQ(ini.ReadString("Sort", "pLeft.lvFonts.Order", ""), QStringLiteral("0"));
}

TEST(MainDlg, SaveExitOffWritesNothingOnCloseButSaveNowDoes) {
    // Size 33 is the marker: after closing it must still be in the file although the window shows
    // 70 by then.
    writeSettings({{"Main", "SaveExit", "0"}, {"Font", "Size", "33"}});
    TMainDlg dlg;
    EXPECT_FALSE(dlg.action("SetupSaveExit")->isChecked());
    dlg.show();
    // The present settings are taken over and just the size is changed, since ApplyFontSettings
    // takes the whole record.
    TFontSettings font = dlg.views().CurrentFontSettings();
    font.Size = 70;
    dlg.views().ApplyFontSettings(font);
    QSignalSpy closed(&dlg, &TMainDlg::closed);
    dlg.close();
    EXPECT_EQ(closed.count(), 1);
    // The geometry is the only thing closing writes.
    TZvIni ini(settingsFile());
    EXPECT_EQ(ini.ReadString("Font", "Size", ""), QStringLiteral("33"));
    // writeSettings did not put these two keys into the file, so finding one of them would mean
    // that closing had written the settings after all.
    EXPECT_FALSE(ini.ValueExists("Main", "Register"));
    EXPECT_FALSE(ini.ValueExists("Compare", "Name2"));
    EXPECT_NE(ini.ReadString("WndStates", "TMainDlgWidth", ""), QString());

    // The window is closed but the object still exists, so its actions can be triggered. The
    // explicit command writes even though "SaveExit" is off, and it stores that 0 along with the
    // rest.
    dlg.action("Setupspeichern1")->trigger();
    TZvIni after(settingsFile());
    EXPECT_EQ(after.ReadString("Font", "Size", ""), QStringLiteral("70"));
    EXPECT_EQ(after.ReadString("Main", "SaveExit", ""), QStringLiteral("0"));
}

TEST(MainDlg, CloseWritesSettingsWhenSaveExitIsOn) {
    writeSettings({});
    {
        // No "SaveExit" is stored, so its default applies, which is on. The block destroys the
        // window before the file is read.
        TMainDlg dlg;
        dlg.show();
        TFontSettings font = dlg.views().CurrentFontSettings();
        font.UserText = "Beim Beenden";
        dlg.views().ApplyFontSettings(font);
        dlg.close();
    }
    TZvIni ini(settingsFile());
    EXPECT_EQ(ini.ReadString("Font", "UserText", ""), QStringLiteral("Beim Beenden"));
    EXPECT_EQ(ini.ReadString("Main", "SaveExit", ""), QStringLiteral("1"));
}

TEST(MainDlg, WriteFailureOnCloseIsShownAndTheWindowClosesAnyway) {
    gmtest::resetSettings();
    // A folder where the settings file should be: reading gives the defaults, writing fails.
    QDir().mkpath(settingsFile());
    TBoxRecorder rec;
    {
        TMainDlg dlg;
        EXPECT_EQ(dlg.settings().Size, 20);
        dlg.show();
        QSignalSpy closed(&dlg, &TMainDlg::closed);
        // close() returns true only if the close event was accepted. A window that refused to
        // close because of the write error would leave the user unable to quit.
        EXPECT_TRUE(dlg.close());
        EXPECT_EQ(closed.count(), 1);
        EXPECT_FALSE(dlg.isVisible());
    }
    // At least one box is required, not an exact number, since the check is that the failure is
    // reported first of all as an error.
    ASSERT_FALSE(rec.boxes.empty());
    EXPECT_EQ(rec.boxes.front().first, Msg::Kind::Error);
    EXPECT_FALSE(rec.boxes.front().second.isEmpty());
    // The folder has to go, or it would stand in the way of the file that later tests want to
    // create under the same name.
    QDir(settingsFile()).removeRecursively();
}

TEST(MainDlg, ASettingsFileThatIsADeviceOrFifoIsNotReadAndClosingEnds) {
    // Settings.ini as a link to /dev/zero or as a FIFO: not read (neither endlessly nor waiting
    // for a writer), reported, left in place, and "Beenden" ends the program.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const long peakBefore = usage.ru_maxrss;
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "FIFO" : "link to /dev/zero");
        // Done in both rounds, because mkfifo and symlink fail when something already has the
        // name.
        gmtest::resetSettings();
        QDir().mkpath(QFileInfo(settingsFile()).path());
        // The system calls need the path as bytes in the file system's encoding. The array is kept
        // in a variable because constData points into it.
        const QByteArray path = QFile::encodeName(settingsFile());
        if (fifo)
            ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
        else
            ASSERT_EQ(::symlink("/dev/zero", path.constData()), 0);
        // Declared outside the block so that it outlives the window and also records what is shown
        // while the window closes and is destroyed.
        TBoxRecorder rec;
        {
            TMainDlg dlg;
            // With a settings file that cannot be read the option is set explicitly, so that
            // closing goes through the writing step and not around it.
            dlg.action("SetupSaveExit")->setChecked(true);
            dlg.show();
            QCoreApplication::processEvents();
            QSignalSpy closed(&dlg, &TMainDlg::closed);
            EXPECT_TRUE(dlg.close());
            EXPECT_EQ(closed.count(), 1);
        }
        // One box that names the kind of file is enough. Which box it is and how many there are
        // does not matter.
        bool named = false;
        for (const auto& [kind, text] : rec.boxes)
            named = named || text.contains(fifo ? "FIFO" : "Gerät");
        EXPECT_TRUE(named);
        struct stat st {};
        // lstat looks at the entry itself. stat would follow the link and report the device, and a
        // link replaced by something else could not be recognised.
        ASSERT_EQ(::lstat(path.constData(), &st), 0);
        EXPECT_TRUE(fifo ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode));
        ::unlink(path.constData());
    }
    ::getrusage(RUSAGE_SELF, &usage);
    // 200 * 1024 kilobytes are 200 MB, far more than opening two windows should add and far less
    // than an endless read would take.
    EXPECT_LT(usage.ru_maxrss - peakBefore, 200 * 1024) << "kB more at the peak";
    gmtest::resetSettings();
}

TEST(MainDlg, AFailureWhileClosingIsShownAndTheWindowClosesAnyway) {
    gmtest::resetSettings();
    TBoxRecorder rec;
    {
        TMainDlg dlg;
        // Saving must be on, since the hook set below is called while the settings are written. It
        // throws an int, which a handler for std::exception does not catch, so this passes only if
        // closing catches everything.
        dlg.action("SetupSaveExit")->setChecked(true);
        // Something no step of closing expects (as std::bad_alloc was once).
        dlg.hooks().writeMoreSettings = [](TCustomIniFile&) { throw 42; };
        dlg.show();
        QSignalSpy closed(&dlg, &TMainDlg::closed);
        EXPECT_TRUE(dlg.close());
        EXPECT_EQ(closed.count(), 1);
        EXPECT_FALSE(dlg.isVisible());
    }
    ASSERT_FALSE(rec.boxes.empty());
    EXPECT_EQ(rec.boxes.front().first, Msg::Kind::Error);
}

TEST(MainDlg, ADamagedSettingsFileIsReportedAtStartAndKeptBesideWhenWritten) {
    writeSettings({{"Font", "Size", "33"}});
    // Kept beyond the block because the backup is compared with exactly these bytes at the end.
    QByteArray bytes;
    {
        QFile f(settingsFile());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        bytes = f.readAll();
        // The length is given because the first byte is zero: without it the text would count as
        // empty and nothing would be appended.
        bytes.append("\x00\xD8", 2); // an unpaired surrogate at the end
        // After readAll the position is at the end of the file. Going back to the start overwrites
        // the old content instead of adding a second copy behind it.
        f.seek(0);
        f.write(bytes);
    }
    // A backup left by an earlier run would satisfy the checks below without this run having made
    // one.
    QFile::remove(settingsFile() + ".defekt");
    TBoxRecorder rec;
    {
        TMainDlg dlg;
        EXPECT_EQ(dlg.settings().Size, 33) << "what could be read is used";
        dlg.show();
        // Lets the event loop run for a moment, so that a report shown from a queued event has
        // arrived before the boxes are counted.
        QTest::qWait(20);
        ASSERT_EQ(rec.boxes.size(), 1u);
        EXPECT_EQ(rec.boxes[0].first, Msg::Kind::Warning);
        EXPECT_TRUE(rec.boxes[0].second.contains("beschädigt"))
            << rec.boxes[0].second.toStdString();
        EXPECT_TRUE(dlg.close());
    }
    // The damaged file must survive byte for byte beside the new one, since the new one holds just
    // what could be read from it.
    QFile backup(settingsFile() + ".defekt");
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), bytes);
    TZvIni written(settingsFile());
    // The file written on closing must be readable without complaint. Otherwise the same warning
    // would come back at each start.
    EXPECT_TRUE(written.LoadProblem().isEmpty());
    EXPECT_EQ(written.ReadString("Font", "Size", ""), "33");
    EXPECT_EQ(rec.boxes.size(), 1u) << "written once, no error";
}

namespace {

// Counts how often a file is opened for reading and replaced (written atomically) while it is
// watched, through inotify on its folder.
class TFileAccessCounter {
public:
    // The watch is on the folder because an atomic write puts a new file under the old name: a
    // watch on the file itself would stay with the replaced one. IN_NONBLOCK lets poll end when no
    // event is waiting instead of blocking the test.
    explicit TFileAccessCounter(const QString& file)
        : FName(QFileInfo(file).fileName().toUtf8()), FFd(::inotify_init1(IN_NONBLOCK)) {
        ::inotify_add_watch(FFd, QFile::encodeName(QFileInfo(file).path()).constData(),
                            IN_OPEN | IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    // Closing the descriptor also removes the watch that belongs to it.
    ~TFileAccessCounter() { ::close(FFd); }
    // Reads the events so far.
    void poll() {
        // The events are read in place through a cast pointer, so the buffer needs the alignment
        // of the event structure.
        alignas(inotify_event) char buf[8192];
        for (;;) {
            const ssize_t n = ::read(FFd, buf, sizeof buf);
            // With a non-blocking descriptor an empty queue gives -1, which is the normal way out
            // of this loop.
            if (n <= 0)
                return;
            for (ssize_t i = 0; i < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + i);
                // The folder reports events for all files in it, so each is matched by name. A
                // length of 0 means that the event carries no name and concerns the folder itself.
                if (e->len > 0 && FName == e->name) {
                    if (e->mask & IN_OPEN)
                        ++opens;
                    if (e->mask & IN_MOVED_TO)
                        ++replaced;
                }
                // The records differ in size: len covers the name together with its padding, so
                // the next record starts after the fixed part plus len. Stepping by the fixed part
                // alone would read name bytes as an event.
                i += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
    }
    // Counts opens by anyone, the test's own included, so poll has to run before the test opens
    // the file itself. Public so that a test can set it back between two phases.
    int opens = 0;
    // Counts how often another file was moved onto the watched name, which is the last step of an
    // atomic write.
    int replaced = 0;

private:
    QByteArray FName;
    int FFd;
};

} // namespace

TEST(MainDlg, StartReadsTheSettingsOnceAndClosingWritesThemOnce) {
    writeSettings({{"Font", "Size", "31"}, {"List", "Compact", "1"}});
    {
        // 2000 values of 200 characters make 400,000 characters that the window does not know and
        // has to carry over when it writes. The block ends this object before the counting starts.
        TZvIni more(settingsFile()); // a large file
        for (int i = 0; i < 2000; ++i)
            more.WriteString("Viel", QString("Wert%1").arg(i), QString(200, QChar('x')));
        ASSERT_TRUE(more.Save());
    }
    // Created after the file is complete, so that preparing it is not counted.
    TFileAccessCounter counter(settingsFile());
    {
        TMainDlg dlg;
        dlg.show();
        QTest::qWait(20);
        // The events wait in the kernel until they are read, so the counters are current only
        // right after a poll.
        counter.poll();
        EXPECT_EQ(counter.opens, 1) << "start-up reads the file once";
        EXPECT_EQ(counter.replaced, 0) << "and writes nothing";
        EXPECT_EQ(dlg.settings().Size, 31);
        // Set back after the poll above, so that the count at the end covers closing alone. The
        // replaced counter needs no reset, as it was just checked to be 0.
        counter.opens = 0;
        EXPECT_TRUE(dlg.close());
    }
    // Must come before the file is opened for the checks below, because that opening would be
    // counted too.
    counter.poll();
    EXPECT_EQ(counter.replaced, 1) << "closing writes the file once";
    EXPECT_EQ(counter.opens, 1)
        << "and reads it once (the new file is written under a temporary name)";
    // Settings and geometry are both in it, and the other values are kept.
    TZvIni back(settingsFile());
    EXPECT_EQ(back.ReadString("Font", "Size", ""), "31");
    EXPECT_TRUE(back.SectionExists("WndStates"));
    EXPECT_EQ(back.ReadString("Viel", "Wert1999", "").size(), 200);
}

TEST(MainDlg, FontListContextMenuOffersTheSelectionCommands) {
    writeSettings({});
    TMainDlg dlg;
    // The caller takes ownership of the menu. Being declared after the window it is also destroyed
    // before it, so a menu that is a child of the window is not deleted twice.
    std::unique_ptr<QMenu> menu(dlg.fontList().createContextMenu(&dlg));
    QStringList names;
    for (QAction* a : menu->actions())
        names << (a->isSeparator() ? QString("-") : a->objectName());
    EXPECT_EQ(names, (QStringList{"acInstall", "acUnInstall", "acCopyFonts", "-", "acPrint",
                                  "acHTMLExport", "-", "acCopyFontList", "acExplore", "-",
                                  "acSelAll", "acSelNone", "acSelInvert", "acSelExtended"}));
}

TEST(MainDlg, TopWinStartsOnTop) {
    writeSettings({{"Main", "TopWin", "1"}});
    TMainDlg dlg;
    dlg.show();
    EXPECT_TRUE(dlg.stayOnTop());
    // The native window exists only once the widget has been shown, so show has to come first. The
    // flag is then read from that window and not from the widget's own record.
    ASSERT_NE(dlg.windowHandle(), nullptr);
    EXPECT_TRUE(dlg.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    QToolBar* tb = child<QToolBar>(dlg, "AdvToolBar1");
    auto* button = qobject_cast<QToolButton*>(tb->widgetForAction(dlg.action("acStayOnTop")));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isChecked());

    // Turning it off keeps the window visible.
    dlg.action("acStayOnTop")->trigger();
    EXPECT_FALSE(dlg.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    // Qt hides a widget when its window flags are changed through setWindowFlags, so a visible
    // window after the switch is not a matter of course.
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(button->isChecked());
}

TEST(MainDlg, BadStoredValuesGiveDefaultsOrClamp) {
    // Text that is no number gives the default 20, while a number out of range is moved to the
    // nearest limit: 5000 becomes 999, 0 and -7 become 1. Colours are read with blue first, so
    // "FF0000" is blue; too few digits or letters beyond F give black.
    struct Case {
        const char* section;
        const char* key;
        QString stored;
        int wantSize, wantListSize;
        QColor wantColor;
    } cases[] = {
        {"Font", "Size", "abc", 20, 20, Qt::black},
        {"Font", "Size", "5000", 999, 20, Qt::black},
        {"Font", "Size", "0", 1, 20, Qt::black},
        {"Font", "Size", "-7", 1, 20, Qt::black},
        {"Main", "ListFontSize", "1200", 20, 999, Qt::black},
        {"Main", "ListFontSize", "x1", 20, 20, Qt::black},
        {"Font", "Color", "FF0000", 20, 20, QColor(0, 0, 255)},
        {"Font", "Color", "0000FF", 20, 20, QColor(255, 0, 0)},
        {"Font", "Color", "12", 20, 20, Qt::black},
        {"Font", "Color", "GGHHII", 20, 20, Qt::black},
    };
    for (const Case& c : cases) {
        // Each round gets a file with this single value, so the other two expectations also show
        // that a bad value does not disturb its neighbours.
        writeSettings({{c.section, c.key, c.stored}});
        TMainDlg dlg;
        const std::string what = std::string(c.key) + "=" + c.stored.toStdString();
        EXPECT_EQ(dlg.settings().Size, c.wantSize) << what;
        EXPECT_EQ(dlg.listPage().ListFontSize(), c.wantListSize) << what;
        EXPECT_EQ(dlg.settings().Color, c.wantColor) << what;
    }
    // An out-of-range page index and a non-"1" boolean.
    writeSettings({{"Main", "Register", "42"}, {"Main", "TopWin", "true"}});
    TMainDlg dlg;
    // Page 42 becomes the last page, "tsInfo" with index 6, and not the first one. A boolean
    // counts as set only when it is stored as "1", so "true" reads as off.
    EXPECT_EQ(dlg.pages()->currentIndex(), ViewPageIndex("tsInfo"));
    EXPECT_FALSE(dlg.action("acStayOnTop")->isChecked());
}

TEST(MainDlg, ErrorLineLayoutStep) {
    writeSettings({});
    TMainDlg dlg;
    dlg.show();
    QWidget* bottom = child<QWidget>(dlg, "pBottom");
    ASSERT_NE(bottom, nullptr);
    // Without an error line the panel keeps a height of 8, and hiding the line at the end must
    // bring exactly this value back.
    EXPECT_EQ(bottom->height(), 8);
    QSignalSpy steps(&dlg, &TMainDlg::layoutStepDone);
    dlg.showErrorLine("Die Schrift \"X\" kann nicht angezeigt werden.");
    EXPECT_TRUE(dlg.errorLineVisible());
    EXPECT_TRUE(child<QLabel>(dlg, "iError")->isVisibleTo(&dlg));
    // The limit is compared here and not the height, because a shown widget takes its new height
    // only when the layout runs.
    const int oneLine = bottom->maximumHeight();
    EXPECT_GT(oneLine, 16 + 4);
    dlg.showErrorLine(QString("Sehr langer Fehlertext ").repeated(40));
    EXPECT_GT(bottom->maximumHeight(), oneLine); // wrapped over several lines
    dlg.hideErrorLine();
    EXPECT_FALSE(dlg.errorLineVisible());
    EXPECT_EQ(bottom->maximumHeight(), 8);
    // The error line changes three times, shown twice and hidden once, and each change must
    // announce at least one finished layout step.
    EXPECT_GE(steps.count(), 3);
}

TEST(MainDlg, StatusTipGoesIntoSecondPanel) {
    writeSettings({});
    TMainDlg dlg;
    dlg.show();
    QStatusTipEvent tip(QStringLiteral("Beendet dieses Programm"));
    // Qt passes a status tip event up the parent chain until a widget accepts it. Sent to the menu
    // bar, as when the pointer is over a menu item, it has to reach the window. The text is shown
    // with one leading space.
    QCoreApplication::sendEvent(dlg.menuBar(), &tip);
    EXPECT_EQ(dlg.statusText(), QStringLiteral(" Beendet dieses Programm"));
    EXPECT_EQ(child<QLabel>(dlg, "StatusBarPanel1")->text(), dlg.statusText());
    EXPECT_TRUE(child<QLabel>(dlg, "StatusBarPanel1")->isVisible());
    dlg.setStatusFontName("DejaVu Sans");
    EXPECT_EQ(child<QLabel>(dlg, "StatusBarPanel0")->text(), QStringLiteral("DejaVu Sans"));
    // A name wider than the panel is cut at its end, not at both ends, and shown whole as tip.
    const QString longName = "Noto Sans Canadian Aboriginal Condensed ExtraBold Italic";
    dlg.setStatusFontName(longName);
    auto* panel0 = child<QLabel>(dlg, "StatusBarPanel0");
    EXPECT_TRUE(panel0->text().startsWith("Noto Sans")) << panel0->text().toStdString();
    EXPECT_LE(panel0->fontMetrics().horizontalAdvance(panel0->text()), panel0->width());
    EXPECT_EQ(panel0->toolTip(), longName);
}

TEST(MainDlg, SplitterKeepsRoomForThePages) {
    writeSettings({{"Main", "LeftWidth", "5000"}});
    TMainDlg dlg;
    // Sized before it is shown, so that the stored width of 5000 has to be cut down to fit a
    // window of known size.
    dlg.resize(1000, 750);
    dlg.show();
    QSplitter* sp = child<QSplitter>(dlg, "Splitter1");
    // Taken from the real width of the central widget, which may differ from the requested one. A
    // width of 1000 would give 1000 - 10 - 10 - 8 - 345 = 627 as the most the left side may take.
    const int limit = dlg.centralWidget()->width() - 10 - 10 - 8 - 345;
    EXPECT_LE(dlg.leftWidth(), limit);
    // Extreme proportions push the splitter to each end in turn: the upper limit must hold against
    // this call, and the lower one of 100 against the next.
    sp->setSizes({100000, 1});
    EXPECT_LE(dlg.leftWidth(), limit);
    sp->setSizes({1, 100000});
    EXPECT_GE(dlg.leftWidth(), 100);
}

TEST(MainDlg, TrayOptionNeedsATray) {
    writeSettings({{"Main", "SysIco", "1"}});
    TMainDlg dlg;
    QAction* tray = dlg.action("IconImSystemTray1");
    EXPECT_EQ(tray->isEnabled(), QSystemTrayIcon::isSystemTrayAvailable());
    EXPECT_TRUE(tray->isChecked()); // kept, so it is written back unchanged
    // The rest applies only to a desktop without a tray. There the box stays checked as the stored
    // wish, while trayOptionChecked tells that it has no effect.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        EXPECT_FALSE(dlg.trayOptionChecked());
        // Minimizing must not hide the window for good when there is no tray.
        dlg.show();
        dlg.showMinimized();
        QCoreApplication::processEvents();
        EXPECT_FALSE(dlg.isHidden());
    }
}

// Without an installed printer the set-up dialog still opens and offers the PDF file; its
// choice is the printer that printing uses.
TEST(MainDlg, PrinterSetupWithoutPrinterOffersPdf) {
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "this machine has a printer";
    writeSettings({});
    TMainDlg dlg;
    TBoxRecorder boxes;
    QStringList offered;
    // The trigger below does not return while the dialog is open. The timer is started first and
    // fires inside the dialog's own event loop, where the dialog can be found, examined and
    // closed.
    QTimer::singleShot(0, [&] {
        auto* setup = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(setup, nullptr);
        EXPECT_EQ(setup->objectName(), QStringLiteral("PrinterSetupDialog1"));
        if (auto* box = setup->findChild<QComboBox*>(QStringLiteral("cbPrinter")))
            for (int i = 0; i < box->count(); ++i)
                offered << box->itemText(i);
        // Accepting ends the dialog's event loop and hands its choice to the window's printer,
        // which the last check reads.
        setup->accept();
    });
    dlg.action("acPrinterSetup")->trigger();
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(offered, QStringList{QStringLiteral("PDF-Datei")});
    EXPECT_EQ(dlg.printer().outputFormat(), QPrinter::PdfFormat);
}

TEST(MainDlg, MissingHelpFileNamesItsPath) {
    writeSettings({});
    TMainDlg dlg;
    const QString help = QCoreApplication::applicationDirPath() + "/Hilfe.html";
    // The program looks in two places, its own folder and the data folder, and a file in either
    // would make the message disappear. The message names the first of the two.
    if (QFile::exists(help) || QFile::exists(QStringLiteral(GLYPHMOOR_DATADIR "/Hilfe.html")))
        GTEST_SKIP() << "a help file is installed";
    TBoxRecorder rec;
    dlg.action("acHelp")->trigger();
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].first, Msg::Kind::Error);
    EXPECT_EQ(rec.boxes[0].second,
              QStringLiteral("Die Hilfe-Datei \"%1\" wurde nicht gefunden!").arg(help));
}

TEST(MainDlg, HelpWithoutABrowserSaysSo) {
    writeSettings({});
    TMainDlg dlg;
    const QString help = QCoreApplication::applicationDirPath() + "/Hilfe.html";
    // Remembers whether the file was made here, so that an installed help file is neither
    // overwritten nor deleted.
    const bool made = !QFile::exists(help);
    if (made) {
        QFile f(help);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html><body>Hilfe</body></html>");
    }
    bool opened = false;
    // Sets the flag when the program tries to open an address and reports success by returning the
    // same value.
    Shell::setOpenHook([&](const QUrl&) { return opened = true; });
    Shell::setDefaultProgramHook([](const QString&, bool* known) {
        *known = true;
        return QString(); // the desktop has no program for web pages
    });
    TBoxRecorder rec;
    dlg.action("acHelp")->trigger();
    // Hooks and file are cleared away before the checks, since a failing ASSERT leaves the
    // function at once and the first hook refers to a local variable.
    Shell::setOpenHook({});
    Shell::setDefaultProgramHook({});
    if (made)
        QFile::remove(help);
    // The missing program has to be noticed before anything is opened, not after a failed attempt.
    EXPECT_FALSE(opened);
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].first, Msg::Kind::Error);
    EXPECT_EQ(rec.boxes[0].second,
              "Es wurde kein Programm gefunden, das Dateien des Typs \".html\" "
              "ausführen kann.\n" +
                  help);
}

TEST(MainDlg, FolderDialogAtStartCancelledLeavesEmptyListAndNoScan) {
    writeSettings({{"Main", "ChooseFontDirAtStart", "1"}});
    TMainDlg dlg;
    EXPECT_TRUE(dlg.action("menChooseFontDirAtStart")->isChecked());
    bool dialogSeen = false;
    // As in the printer test, the timer fires inside the modal dialog that startUp opens.
    // Rejecting it lets startUp return.
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialogSeen = true;
            d->reject();
        }
    });
    dlg.startUp();
    EXPECT_TRUE(dialogSeen);
    EXPECT_FALSE(dlg.fontList().isScanning());
    EXPECT_EQ(dlg.fontList().rowCount(), 0);
}

TEST(MainDlg, StartUpScansTheConfiguredFoldersAndCloseStopsIt) {
    writeSettings({});
    TMainDlg dlg;
    // The stored folder is empty, but the window adds the fonts folder to it, so how long the scan
    // runs depends on the machine. Closing must work whether it has ended or not.
    dlg.startUp();
    dlg.show();
    QSignalSpy closed(&dlg, &TMainDlg::closed);
    dlg.close(); // stops and waits for the scan before writing
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(dlg.fontList().isScanning());
}

TEST(MainDlg, ScanListsCollectionsAndType1OutlinesWithoutMetrics) {
    // The window's scan takes the masks of this platform: ".otc" collections and ".pfb" files
    // that have no ".pfm" beside them (the usual Type 1 form here) are fonts too.
    const QString dir = gmtest::makeTempDir("fonts-otc-pfb");
    for (const char* name : {"GlyphmoorDuoSerif.otc", "GlyphmoorType1Afm-BoldItalic.pfb"})
        ASSERT_TRUE(QFile::copy(gmtest::fixturesDir() + "/" + name, dir + "/" + name)) << name;
    writeSettings({{"FontDirs0", "Directory", dir}});
    TMainDlg dlg;
    dlg.startUp();
    QElapsedTimer clock;
    clock.start();
    // The event loop is kept running in slices of at most 20 ms while the scan works. After 20
    // seconds the loop gives up, and the ASSERT that follows turns this into a failure instead of
    // an endless test.
    while (dlg.fontList().isScanning() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(dlg.fontList().isScanning());
    QStringList files;
    for (int row = 0; row < dlg.fontList().rowCount(); ++row)
        files << QFileInfo(dlg.fontList().itemAt(row)->FullFileName()).suffix();
    // Tested with contains because the window also scans the fonts folder, so the list may hold
    // files besides the two copied ones.
    EXPECT_TRUE(files.contains("otc")) << files.join(',').toStdString();
    EXPECT_TRUE(files.contains("pfb")) << files.join(',').toStdString();
}

TEST(MainDlg, DestroyedWhileScanningWithoutClosing) {
    // A folder with a few files, so the scan is still busy when the window goes.
    const QString dir = gmtest::makeTempDir("fonts-some");
    for (const char* name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSerif.ttf"})
        QFile::copy(QStringLiteral("/usr/share/fonts/truetype/dejavu/") + name, dir + "/" + name);
    writeSettings({{"FontDirs0", "Directory", dir}});
    // Repeated three times because the point the scan has reached when the window goes differs
    // from run to run.
    for (int i = 0; i < 3; ++i) {
        auto dlg = std::make_unique<TMainDlg>();
        dlg->startUp();
        dlg->show();
        dlg.reset();
    }
    // There is no value to compare: the test passes if destroying the window stops the scan
    // without a crash or a hang.
    SUCCEED();
}

TEST(MainDlg, StoredFoldersGetTheFontsFolderButNoProgramFolder) {
    writeSettings({});
    TMainDlg dlg;
    const auto& list = dlg.fontList().FontDirList();
    // One entry is the stored folder, the other the fonts folder added behind it. The "Schriften"
    // folder of the first start is missing, as the user already has a list.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_FALSE(list[0]->WinFontDir());
    EXPECT_TRUE(list[1]->WinFontDir());
    EXPECT_TRUE(list[1]->Active());
}

TEST(MainDlg, GarbageSettingsFileGivesDefaults) {
    gmtest::resetSettings();
    QDir().mkpath(QFileInfo(settingsFile()).path());
    QByteArray junk;
    // The bytes look random but are the same in each run. Because 7919 is odd, any 256 bytes in a
    // row contain each value once, so zeros and control characters are covered too.
    for (int i = 0; i < 100000; ++i)
        junk.append(char((i * 7919 + 13) % 256));
    {
        QFile f(settingsFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(junk);
    }
    TMainDlg dlg;
    EXPECT_EQ(dlg.settings().Size, 20);
    EXPECT_EQ(dlg.settings().UserText, QStringLiteral("Beispieltext"));
    EXPECT_TRUE(dlg.action("SetupSaveExit")->isChecked());
}

TEST(MainDlg, CharacterMapTabFollowsThePreview) {
    writeSettings({{"CharMap", "ColorizeCharMapBlock", "1"}, {"CharMap", "CharMapAutoAdd", "0"}});
    TMainDlg dlg;
    dlg.pages()->setCurrentIndex(ViewPageIndex("tsCharMap"));
    dlg.show();
    QApplication::processEvents();
    TCharMapPage& map = dlg.charMap();
    EXPECT_EQ(map.parentWidget(), dlg.pagePlaceholder(ViewPageIndex("tsCharMap")));
    EXPECT_EQ(dlg.pagePlaceholder(ViewPageIndex("tsCharMap"))->findChild<QLabel*>("lEmptyPage"),
              nullptr);
    EXPECT_TRUE(child<QCheckBox>(dlg, "cbColorizeCharMapBlock")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(dlg, "cbCharMapAutoAdd")->isChecked());
    // The map starts with the letter A, code 0x41, as its current cell. The clipboard check
    // further down relies on this.
    EXPECT_EQ(map.CharMapGetSelChar(), 0x0041);
    // No names list beside this test program: the map works without names.
    EXPECT_EQ(child<QLabel>(dlg, "lCharmapBlock")->text(), QStringLiteral("<unknown>"));

    // A face change of the preview repaints the map in that face (and keeps the current cell).
    const QString file = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf");
    ASSERT_TRUE(QFileInfo::exists(file));
    TFontFileItem item(file);
    // LoadFromFile gives 0 on success. The item needs the file's own data here, since the face
    // name checked below has to come from it.
    ASSERT_EQ(item.LoadFromFile(), 0);
    item.FInstalled = true;
    // Taken before the font changes, so that the comparison below proves a repaint.
    const QImage before = map.SinglePreviewImage();
    // Puts the current character into the map's clipboard text before the change, so that the
    // checks afterwards show that a new face keeps both the text and the cell.
    map.btnCharmapClipAddClick();
    dlg.views().UpdateFont(&item, true);
    EXPECT_EQ(dlg.views().PreviewFace(), QStringLiteral("DejaVu Serif"));
    EXPECT_NE(map.SinglePreviewImage(), before);
    EXPECT_EQ(map.CharMapClipboard, QStringLiteral("A"));
    EXPECT_EQ(map.CharMapGetSelChar(), 0x0041);
}

// The output commands are bound: the HTML export refuses an empty selection, printing opens
// its dialog.
TEST(MainDlg, OutputActionsAreBound) {
    writeSettings({});
    TMainDlg dlg;
    TBoxRecorder boxes;
    dlg.action("acHTMLExport")->trigger();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].first, Msg::Kind::Error);
    EXPECT_EQ(boxes.boxes[0].second,
              QStringLiteral("Bitte wählen Sie in der Liste \"Schriften\" mindestens eine Schrift "
                             "aus."));
    QString shown;
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            // Name and title are recorded in one string. It stays empty if no dialog came up, so
            // the comparison at the end covers that case too.
            shown = d->objectName() + QLatin1Char('|') + d->windowTitle();
            d->reject();
        }
    });
    dlg.action("acPrint")->trigger();
    EXPECT_EQ(shown, QStringLiteral("PrintDlg|Drucken"));
}
