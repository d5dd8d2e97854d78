// The character map ("Zeichentabelle") through its real widgets offscreen: start state, mouse,
// keyboard, block list, scroll bar, the collected string, the search field, deferred work while
// hidden, and cells drawn only from the face itself.
#include "ViewsTestSupport.h"
#include "preview/FontFace.h"
#include "ui/Messages.h"
#include "unicode/UnicodeLibrary.h"
#include "views/CharMapGrid.h"
#include "views/CharMapPage.h"

#include "common/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace viewstest;

namespace {

const TUnicodeNames& realNames() {
    static const TUnicodeNames* names = [] {
        auto* n = new TUnicodeNames;
        n->LoadNamesListFile(QStringLiteral(GM_BINARY_DIR) + QStringLiteral("/DataNl.dat"));
        return n;
    }();
    return *names;
}

// A shown window with the page, drawing in DejaVu Sans unless a test names another face.
struct TMap {
    QWidget window;
    TCharMapPage* page;
    QString face = QStringLiteral("DejaVu Sans");
    TFontStyles style = 0;
    bool throwFromFace = false;

    explicit TMap(bool colorize = false, bool autoAdd = false) {
        auto* lay = new QVBoxLayout(&window);
        page = new TCharMapPage(&window, &realNames());
        lay->addWidget(page);
        page->SetFontSource(
            [this] {
                if (throwFromFace)
                    throw std::runtime_error("face");
                return face;
            },
            [this] { return style; });
        page->PrepareCharMap(colorize, autoAdd);
        window.resize(720, 600);
        window.show();
        QApplication::processEvents();
    }
    TCharMapGrid* sector() { return page->gridCharmapSector(); }
    TCharMapGrid* chars() { return page->gridCharmapChar(); }
    template <class T> T* child(const char* name) {
        return page->findChild<T*>(QLatin1String(name));
    }
    QString text(const char* label) { return child<QLabel>(label)->text(); }
    void click(TCharMapGrid* grid, int col, int row) {
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(col, row).center());
    }
    void clickSector(int sector) { click(this->sector(), (sector & 15) + 1, (sector >> 4) + 1); }
    void key(TCharMapGrid* grid, Qt::Key k) { QTest::keyClick(grid, k); }
    void button(const char* name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }
    QCheckBox* box(const char* name) { return child<QCheckBox>(name); }
    quint16 current() { return page->CharMapGetSelChar(); }
    // The colour most of a cell shows (its background).
    QRgb cellBackground(TCharMapGrid* grid, int col, int row) {
        const QImage img = grid->grab(grid->cellRect(col, row)).toImage();
        QHash<QRgb, int> counts;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                ++counts[img.pixel(x, y) & 0xFFFFFF];
        QRgb best = 0;
        int most = -1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > most) {
                most = it.value();
                best = it.key();
            }
        return best;
    }
    QRgb tint() { return page->SelectedBlockColor.rgb() & 0xFFFFFF; }
};

constexpr QRgb kWhite = 0xFFFFFF;

} // namespace

TEST(CharMapColours, BlockTintRoundsTiesToEven) {
    const struct {
        int in, out;
    } cases[] = {{0, 217}, {5, 218}, {15, 219}, {25, 220}, {120, 235}, {215, 249}, {255, 255}};
    for (const auto& c : cases)
        EXPECT_EQ(CharMapBlockColor(QColor(c.in, c.in, c.in)).red(), c.out) << c.in;
}

TEST(CharMapClipboardText, UnpairedSurrogatesAreLeftOut) {
    const struct {
        QString in, out;
    } cases[] = {
        {u"äöü€"_qs, u"äöü€"_qs},
        {QString::fromUtf16(u"\xD83D\xDE00"), QString::fromUtf16(u"\xD83D\xDE00")},
        {QString::fromUtf16(u"a\xD83D"), u"a"_qs},
        {QString::fromUtf16(u"\xDE00\xD83D"), QString()},
        {QString::fromUtf16(u"\xD83D\xD83D\xDE00\xDE00"), QString::fromUtf16(u"\xD83D\xDE00")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithoutLoneSurrogates(c.in), c.out) << c.in;
}

TEST(CharMap, StartState) {
    TMap m;
    EXPECT_EQ(m.current(), 0x0041);
    EXPECT_EQ(m.text("lCharmapHex"), QStringLiteral("0041"));
    EXPECT_EQ(m.text("lCharmapDec"), QStringLiteral("65"));
    EXPECT_EQ(m.text("lCharmapSector"), QStringLiteral("Sektor 00"));
    EXPECT_EQ(m.text("lCharmapChar"), QStringLiteral("Zeichen 41"));
    EXPECT_EQ(m.page->cbCharmapBlock()->count(), 88);
    EXPECT_EQ(m.page->cbCharmapBlock()->currentText(), QStringLiteral("Basic Latin"));
    EXPECT_EQ(m.page->scCharmapBlock()->value(), 0);
    EXPECT_TRUE(m.page->CharMapClipboard.isEmpty());
    EXPECT_FALSE(m.child<QPushButton>("btnCharmapClipClear")->isEnabled());
    EXPECT_FALSE(m.child<QPushButton>("btnCharmapClipBack")->isEnabled());
    EXPECT_TRUE(m.child<QPushButton>("btnCharmapClipCopy")->isEnabled());
    EXPECT_EQ(m.text("lCharmapBlock"),
              QStringLiteral("0000-007F:  C0 Controls and Basic Latin (Basic Latin)"));
    EXPECT_EQ(m.child<QPlainTextEdit>("mCharmapInfo")->toPlainText().section('\n', 0, 0),
              QStringLiteral("LATIN CAPITAL LETTER A"));
    EXPECT_EQ(m.page->SinglePreviewImage().size(), QSize(102, 102));
    EXPECT_EQ(m.page->pCharmap()->size(), QSize(606, 538));
}

TEST(CharMap, SettingsGiveTheCheckBoxes) {
    TMap m(true, true);
    EXPECT_TRUE(m.page->ColorizeCharMapBlock());
    EXPECT_TRUE(m.page->CharMapAutoAdd());
}

TEST(CharMap, ClickOnACharacterOutsideEveryBlock) {
    TMap m(true);
    m.clickSector(0x05);
    EXPECT_EQ(m.current(), 0x0541);
    EXPECT_EQ(m.page->cbCharmapBlock()->currentText(), QStringLiteral("Armenian"));
    EXPECT_EQ(m.page->scCharmapBlock()->value(), 5);
    m.click(m.chars(), 1, 1);
    EXPECT_EQ(m.current(), 0x0500);
    EXPECT_EQ(m.page->cbCharmapBlock()->currentIndex(), -1);
    EXPECT_EQ(m.page->CharMapRangeFrom, 0x0500);
    EXPECT_EQ(m.page->CharMapRangeTo, 0x0500);
    QApplication::processEvents();
    EXPECT_EQ(m.cellBackground(m.sector(), 6, 1), m.tint()) << "sector 05";
    EXPECT_EQ(m.cellBackground(m.sector(), 5, 1), kWhite) << "sector 04";
    EXPECT_EQ(m.cellBackground(m.sector(), 7, 1), kWhite) << "sector 06";
    for (int col = 2; col <= 16; ++col)
        EXPECT_EQ(m.cellBackground(m.chars(), col, 1), kWhite) << col;
    EXPECT_EQ(m.cellBackground(m.chars(), 1, 1),
              m.page->palette().color(QPalette::Highlight).rgb() & 0xFFFFFF);
}

TEST(CharMap, BlockTintInTheCharacterGridOnlyWithBlockFaerben) {
    TMap m(false);
    // "Basic Latin": U+0030 (row 4, column 1) lies in the block, yet shows no tint.
    EXPECT_EQ(m.cellBackground(m.chars(), 1, 4), kWhite);
    m.clickSector(0x4E); // CJK Unified Ideographs, sectors 4E...9F
    QApplication::processEvents();
    // The sector grid tints the block's sectors whatever the box says.
    EXPECT_EQ(m.cellBackground(m.sector(), 1, 6), m.tint()) << "sector 50";
    EXPECT_EQ(m.cellBackground(m.chars(), 1, 1), kWhite) << "U+4E00";
    QTest::mouseClick(m.box("cbColorizeCharMapBlock"), Qt::LeftButton);
    ASSERT_TRUE(m.page->ColorizeCharMapBlock());
    QApplication::processEvents();
    EXPECT_EQ(m.cellBackground(m.chars(), 1, 1), m.tint()) << "U+4E00";
}

TEST(CharMap, ChoosingCjkUnifiedIdeographs) {
    TMap m(false, true);
    QComboBox* list = m.page->cbCharmapBlock();
    list->setCurrentIndex(70);
    Q_EMIT list->activated(70);
    EXPECT_EQ(m.current(), 0x4E00);
    EXPECT_EQ(m.sector()->Row(), 5);
    EXPECT_EQ(m.sector()->Col(), 15);
    EXPECT_EQ(m.chars()->Row(), 1);
    EXPECT_EQ(m.chars()->Col(), 1);
    EXPECT_TRUE(m.page->CharMapClipboard.isEmpty()) << "choosing a block adds nothing";
    QApplication::processEvents();
    EXPECT_EQ(m.cellBackground(m.sector(), 15, 5), // sector 4E is current: its border is tinted
              m.tint());
    EXPECT_EQ(m.cellBackground(m.sector(), 16, 10), m.tint()) << "sector 9F";
    EXPECT_EQ(m.cellBackground(m.sector(), 1, 11), kWhite) << "sector A0";
    EXPECT_EQ(m.cellBackground(m.sector(), 14, 5), kWhite) << "sector 4D";
    EXPECT_EQ(m.text("lCharmapBlock"), QStringLiteral("4E00-9FFF:  CJK Unified Ideographs"));
}

TEST(CharMap, ScrollBarAndSectorFollowEachOther) {
    TMap m;
    m.clickSector(0xFF);
    EXPECT_EQ(m.page->scCharmapBlock()->value(), 255);
    EXPECT_EQ(m.current() >> 8, 0xFF);
    m.clickSector(0x00);
    EXPECT_EQ(m.page->scCharmapBlock()->value(), 0);
    m.page->scCharmapBlock()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(m.sector()->Col(), 16);
    EXPECT_EQ(m.sector()->Row(), 16);
    EXPECT_EQ(m.text("lCharmapSector"), QStringLiteral("Sektor FF"));
    m.page->scCharmapBlock()->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(m.current() >> 8, 0xEF);
    m.page->scCharmapBlock()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(m.current() >> 8, 0xF0);
    EXPECT_EQ(m.page->scCharmapBlock()->value(), 0xF0);
    EXPECT_TRUE(m.page->AllowSetScCharmapBlock);
    EXPECT_TRUE(m.page->AllowScCharmapBlockChange);
}

TEST(CharMap, KeysAcrossSectorsAddTheCharacterLandedOn) {
    TMap m;
    m.clickSector(0x01);
    m.click(m.chars(), 1, 1);
    ASSERT_EQ(m.current(), 0x0100);
    m.box("cbCharMapAutoAdd")->setChecked(true);
    m.key(m.chars(), Qt::Key_Left);
    EXPECT_EQ(m.current(), 0x00FF);
    EXPECT_EQ(m.page->scCharmapBlock()->value(), 0);
    EXPECT_EQ(m.page->CharMapClipboard, QString(QChar(0x00FF)));
    m.key(m.chars(), Qt::Key_Right);
    EXPECT_EQ(m.current(), 0x0100);
    EXPECT_EQ(m.page->CharMapClipboard, QString(QChar(0x00FF)) + QChar(0x0100));
    // Up and Page Down change the sector, keep the cell and add nothing.
    m.key(m.chars(), Qt::Key_Up);
    EXPECT_EQ(m.current(), 0x0000);
    m.key(m.chars(), Qt::Key_PageDown); // grid's own: to row 16
    EXPECT_EQ(m.current(), 0x00F0);
    m.key(m.chars(), Qt::Key_PageDown); // in row 16: next sector
    EXPECT_EQ(m.current(), 0x01F0);
    EXPECT_EQ(m.page->CharMapClipboard.size(), 3) << "only the grid's own move added";
}

TEST(CharMap, EdgesOfThePlaneChangeNothing) {
    TMap m(false, true);
    m.click(m.chars(), 5, 1); // U+0004, adds it
    m.page->btnCharmapClipClearClick();
    m.key(m.chars(), Qt::Key_Up);
    EXPECT_EQ(m.current(), 0x0004);
    m.key(m.sector(), Qt::Key_Left);
    EXPECT_EQ(m.current(), 0x0004);
    m.clickSector(0xFF);
    m.click(m.chars(), 16, 16);
    ASSERT_EQ(m.current(), 0xFFFF);
    m.page->btnCharmapClipClearClick();
    m.key(m.chars(), Qt::Key_Right);
    m.key(m.chars(), Qt::Key_Down);
    m.key(m.sector(), Qt::Key_Right);
    EXPECT_EQ(m.current(), 0xFFFF);
    EXPECT_TRUE(m.page->CharMapClipboard.isEmpty());
}

TEST(CharMap, SectorKeysWrapRows) {
    TMap m;
    m.clickSector(0x10);
    m.key(m.sector(), Qt::Key_Left);
    EXPECT_EQ(m.current() >> 8, 0x0F);
    EXPECT_EQ(m.page->scCharmapBlock()->value(), 0x0F);
    m.key(m.sector(), Qt::Key_Right);
    EXPECT_EQ(m.current() >> 8, 0x10);
}

TEST(CharMap, ArrowWalkAddsEveryCharacterExceptRowWraps) {
    TMap m(false, true);
    for (int i = 0; i < 3; ++i)
        m.key(m.chars(), Qt::Key_Right);
    EXPECT_EQ(m.page->CharMapClipboard, QStringLiteral("BCD"));
    m.click(m.chars(), 16, 5); // U+004F, the click adds it
    EXPECT_EQ(m.page->CharMapClipboard, QStringLiteral("BCDO"));
    m.key(m.chars(), Qt::Key_Right); // wraps to U+0050 in the same sector: nothing added
    EXPECT_EQ(m.current(), 0x0050);
    m.key(m.chars(), Qt::Key_Down);
    EXPECT_EQ(m.current(), 0x0060);
    EXPECT_EQ(m.page->CharMapClipboard, QStringLiteral("BCDO`"));
}

TEST(CharMap, DoubleClickAddsOnce) {
    for (const bool autoAdd : {false, true}) {
        TMap m(false, autoAdd);
        QTest::mouseDClick(m.chars(), Qt::LeftButton, {}, m.chars()->cellRect(3, 5).center());
        EXPECT_EQ(m.page->CharMapClipboard, QStringLiteral("B")) << autoAdd;
    }
}

TEST(CharMap, StripDropsTheOldestAndCopiesWhatIsShown) {
    TMap m;
    m.click(m.chars(), 8, 6); // U+0057 "W"
    for (int i = 0; i < 40; ++i)
        m.button("btnCharmapClipAdd");
    const QString kept = m.page->CharMapClipboard;
    EXPECT_LT(kept.size(), 40);
    EXPECT_GT(kept.size(), 3);
    const QFontMetrics fm(FontForCellHeight(m.face, 24));
    EXPECT_LE(fm.horizontalAdvance(kept), 335);
    EXPECT_GT(fm.horizontalAdvance(kept + QLatin1Char('W')), 335);
    m.button("btnCharmapClipCopy");
    EXPECT_EQ(QApplication::clipboard()->text(), kept);
    EXPECT_EQ(m.page->CharMapClipboard, kept) << "copying leaves the string";
    // A narrower face keeps more: a face change may only shorten, never lengthen it.
    m.face = QStringLiteral("DejaVu Sans Mono");
    m.page->DisplayCharMapClipboard();
    EXPECT_LE(m.page->CharMapClipboard.size(), kept.size());
}

TEST(CharMap, StripNeverSplitsAPair) {
    TMap m;
    m.page->CharMapClipboard = QString::fromUtf16(u"\xD83D\xDE00") + QString(60, QLatin1Char('M'));
    m.page->DisplayCharMapClipboard();
    EXPECT_FALSE(m.page->CharMapClipboard.isEmpty());
    EXPECT_FALSE(m.page->CharMapClipboard[0].isLowSurrogate());
}

TEST(CharMap, UndoOnOneCharacterEmptiesAndDisables) {
    TMap m;
    m.button("btnCharmapClipAdd");
    EXPECT_EQ(m.page->CharMapClipboard, QStringLiteral("A"));
    EXPECT_TRUE(m.child<QPushButton>("btnCharmapClipBack")->isEnabled());
    m.button("btnCharmapClipBack");
    EXPECT_TRUE(m.page->CharMapClipboard.isEmpty());
    EXPECT_FALSE(m.child<QPushButton>("btnCharmapClipBack")->isEnabled());
    EXPECT_FALSE(m.child<QPushButton>("btnCharmapClipClear")->isEnabled());
    m.button("btnCharmapClipCopy");
    EXPECT_EQ(QApplication::clipboard()->text(), QString()) << "an empty string copies empty";
}

TEST(CharMap, GuardsComeBackWhenSomethingThrows) {
    TMap m;
    m.throwFromFace = true;
    EXPECT_ANY_THROW(m.page->scCharmapBlockChange(7));
    EXPECT_TRUE(m.page->AllowSetScCharmapBlock);
    m.throwFromFace = false;
    m.clickSector(0x00);
    m.sector()->setCurrentCell(2, 1); // sector 01, moved from code
    const auto conn = QObject::connect(m.page->scCharmapBlock(), &QScrollBar::valueChanged,
                                       [](int) { throw std::runtime_error("scroll"); });
    EXPECT_ANY_THROW(m.page->gridCharmapSectorClick());
    QObject::disconnect(conn);
    EXPECT_TRUE(m.page->AllowScCharmapBlockChange);
    m.page->scCharmapBlock()->setValue(0x30);
    EXPECT_EQ(m.current() >> 8, 0x30) << "the scroll bar works again";
}

TEST(CharMap, PreviewAndInfoWaitWhileTheTabIsHidden) {
    QTabWidget tabs;
    tabs.addTab(new QWidget, QStringLiteral("Einzelansicht"));
    auto* page = new TCharMapPage(nullptr, &realNames());
    page->SetFontSource([] { return QStringLiteral("DejaVu Sans"); },
                        [] { return TFontStyles(0); });
    tabs.addTab(page, QStringLiteral("Zeichentabelle"));
    tabs.resize(720, 620);
    tabs.show();
    QApplication::processEvents();
    page->PrepareCharMap(false, false);
    const int before = page->previewRenders();
    page->GoToCharacter(0x20AC);
    page->UpdateCharMapFull();
    EXPECT_EQ(page->previewRenders(), before);
    // The strip stays eager.
    page->CharMapClipboardAddSel();
    EXPECT_EQ(page->CharMapClipboard, QStringLiteral("€"));
    tabs.setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_EQ(page->previewRenders(), before + 1);
    EXPECT_EQ(page->findChild<QPlainTextEdit*>("mCharmapInfo")->toPlainText().section('\n', 0, 0),
              QStringLiteral("EURO SIGN"));
    EXPECT_EQ(page->findChild<QLabel*>("lCharmapHex")->text(), QStringLiteral("20AC"));
}

TEST(CharMap, SearchFieldJumpsToNamesAndCodePoints) {
    TMap m;
    QLineEdit* search = m.child<QLineEdit>("edCharmapSearch");
    QTest::keyClicks(search, QStringLiteral("euro sign"));
    EXPECT_EQ(m.current(), 0x20AC);
    EXPECT_EQ(m.page->cbCharmapBlock()->currentText(), QStringLiteral("Currency Symbols"));
    EXPECT_EQ(m.page->scCharmapBlock()->value(), 0x20);
    EXPECT_TRUE(m.page->CharMapClipboard.isEmpty());
    search->clear();
    QTest::keyClicks(search, QStringLiteral("arrow"));
    const quint16 first = m.current();
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_GT(m.current(), first);
    const quint16 second = m.current();
    m.button("btnCharmapSearchNext");
    EXPECT_GT(m.current(), second);
    search->clear();
    QTest::keyClicks(search, QStringLiteral("U+4E00"));
    EXPECT_EQ(m.current(), 0x4E00);
    search->setText(QStringLiteral("no such character name"));
    m.page->edCharmapSearchChange();
    EXPECT_EQ(m.current(), 0x4E00) << "no match: the map stays";
    EXPECT_EQ(search->palette().color(QPalette::Text), QColor(Qt::red));
}

TEST(CharMap, InputHelpLinkShowsTheHelp) {
    TMap m;
    QString shown;
    Msg::setHook([&shown](Msg::Kind kind, const QString& text) {
        EXPECT_EQ(kind, Msg::Kind::Information);
        shown = text;
        return true;
    });
    QTest::mouseClick(m.child<QLabel>("lHowToInput"), Qt::LeftButton);
    Msg::setHook({});
    EXPECT_EQ(shown, CharMapInputHelpText());
    EXPECT_TRUE(shown.startsWith(QStringLiteral(
        "So geben Sie Unicode-Zeichen über die Tastatur in anderen Programmen ein:\n\n")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Strg+Umschalt+U")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Strg+V um das Zeichen einzufügen")));
    EXPECT_FALSE(shown.contains(QStringLiteral("ALT")));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("HINWEIS\nEinige Programme und Schriftarten "
                                              "unterstützen kein Unicode. Daher kann es sein, "
                                              "dass in Ihrem Zielprogramm bestimmte Zeichen "
                                              "nicht dargestellt werden.")));
}

TEST(CharMap, CellsShowOnlyTheFacesOwnGlyphs) {
    const QString fixture = gmtest::fixturesDir() + QStringLiteral("/GlyphmoorSans-Regular.ttf");
    ASSERT_TRUE(loadFont(fixture));
    TMap m;
    m.page->GoToCharacter(0x0400);
    auto cell = [&m](int col, int row) {
        QApplication::processEvents();
        return m.chars()->grab(m.chars()->cellRect(col, row)).toImage();
    };
    // U+0416 and U+0417 sit in row 2, columns 7 and 8.
    const QImage dejaZhe = cell(7, 2), dejaZe = cell(8, 2);
    EXPECT_NE(dejaZhe, dejaZe) << "DejaVu Sans has both";
    m.face = QStringLiteral("Glyphmoor Sans");
    const QFont own = FontForCellHeight(m.face, 19);
    ASSERT_EQ(QFontInfo(own).family(), QStringLiteral("Glyphmoor Sans"));
    ASSERT_FALSE(FaceHasCharacter(own, 0x0416));
    m.page->CharMapSetFontStyle();
    const QImage ownZhe = cell(7, 2), ownZe = cell(8, 2);
    EXPECT_EQ(ownZhe, ownZe) << "both are the face's own .notdef";
    EXPECT_NE(ownZhe, dejaZhe) << "no glyph of another font";
    m.page->GoToCharacter(0x0000);
    EXPECT_NE(cell(2, 5), ownZhe) << "U+0041 is a glyph of the face";
    unloadFont(fixture);
}

TEST(CharMap, CellsFollowTheStyleBoxes) {
    TMap m;
    m.page->GoToCharacter(0x0000);
    auto cellA = [&m] {
        QApplication::processEvents();
        return m.chars()->grab(m.chars()->cellRect(2, 5)).toImage();
    };
    const QImage plain = cellA();
    for (const TFontStyles style : {TFontStyles(fsBold), TFontStyles(fsItalic),
                                    TFontStyles(fsUnderline), TFontStyles(fsStrikeOut)}) {
        m.style = style;
        m.page->CharMapSetFontStyle();
        EXPECT_NE(cellA(), plain) << int(style);
    }
}

TEST(CharMap, PanelStaysCentredAndScrollsWhenTheTabIsSmall) {
    TMap m;
    m.window.resize(900, 700);
    QApplication::processEvents();
    const QPoint at = m.page->pCharmap()->mapTo(m.page, QPoint(0, 0));
    EXPECT_NEAR(at.x(), (m.page->width() - 606) / 2, 1);
    EXPECT_NEAR(at.y(), (m.page->height() - 538) / 2, 1);
    m.window.resize(420, 360);
    QApplication::processEvents();
    auto* area = m.page->findChild<QScrollArea*>(QStringLiteral("sbCharmap"));
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(area->horizontalScrollBar()->isVisible());
    EXPECT_GT(area->horizontalScrollBar()->maximum(), 0);
}
