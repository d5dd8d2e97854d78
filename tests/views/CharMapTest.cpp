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

// Built on the first call and kept for the rest of the process, so the pointer that the pages take
// from it stays valid however late they are destroyed, and the names file is read once for the
// whole test program.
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
    // Parent of the page, so destroying the window also destroys the page; the raw pointer below
    // needs no delete.
    QWidget window;
    TCharMapPage* page;
    // The page reads face, style and throwFromFace through the callbacks set in the constructor.
    // Assigning them changes nothing by itself: a test must then make the page ask again, for
    // example with CharMapSetFontStyle() or DisplayCharMapClipboard().
    QString face = QStringLiteral("DejaVu Sans");
    TFontStyles style = 0;
    bool throwFromFace = false;

    // The order matters: the font source is in place before PrepareCharMap and the first painting,
    // which need a face. Both callbacks capture this, so the object has to stay where it was
    // constructed.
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
        // Lets the show and layout events run, so that cell rectangles and widget sizes are final
        // before a test clicks or measures.
        QApplication::processEvents();
    }
    TCharMapGrid* sector() { return page->gridCharmapSector(); }
    TCharMapGrid* chars() { return page->gridCharmapChar(); }
    // Finds a widget of the page by its object name. The name must exist and the type must fit,
    // because callers use the result without a null check.
    template <class T> T* child(const char* name) {
        return page->findChild<T*>(QLatin1String(name));
    }
    QString text(const char* label) { return child<QLabel>(label)->text(); }
    // Columns and rows of both grids count from 1 for the cells with content, so the character
    // with low byte b sits in column (b & 15) + 1 and row (b >> 4) + 1: "A", 0x41, is column 2,
    // row 5.
    void click(TCharMapGrid* grid, int col, int row) {
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(col, row).center());
    }
    // Takes the sector's number inside the shown plane, 0 to 255. Sector 0x2F, for example, has
    // low digit 15 and high digit 2 and so lies in column 16, row 3.
    void clickSector(int sector) { click(this->sector(), (sector & 15) + 1, (sector >> 4) + 1); }
    void key(TCharMapGrid* grid, Qt::Key k) { QTest::keyClick(grid, k); }
    void button(const char* name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }
    QCheckBox* box(const char* name) { return child<QCheckBox>(name); }
    // Cuts the selected code point to 16 bits, which is enough in the first plane. Tests of higher
    // planes call CharMapGetSelChar() directly, since U+1F600 would come back here as 0xF600.
    quint16 current() { return page->CharMapGetSelChar(); }
    // The colour most of a cell shows (its background).
    QRgb cellBackground(TCharMapGrid* grid, int col, int row) {
        // Grabs the cell and counts its pixels by colour; the most frequent colour wins. This
        // works as long as the glyph and border cover less of the cell than the background. The
        // mask drops the alpha byte, so the result compares directly with kWhite and tint().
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
    // Masked like cellBackground(), since QColor::rgb() sets the alpha byte and the two values
    // would otherwise differ.
    QRgb tint() { return page->SelectedBlockColor.rgb() & 0xFFFFFF; }
};

constexpr QRgb kWhite = 0xFFFFFF;

} // namespace

TEST(CharMapColours, BlockTintRoundsTiesToEven) {
    // The expected values fit 85 percent of white plus 15 percent of the input. Input 5 gives
    // 216.75 + 0.75 = 217.5 and goes up to 218, while 25 gives 220.5 and goes down to 220;
    // rounding halves up would give 221 there.
    const struct {
        int in, out;
    } cases[] = {{0, 217}, {5, 218}, {15, 219}, {25, 220}, {120, 235}, {215, 249}, {255, 255}};
    for (const auto& c : cases)
        EXPECT_EQ(CharMapBlockColor(QColor(c.in, c.in, c.in)).red(), c.out) << c.in;
}

TEST(CharMapClipboardText, UnpairedSurrogatesAreLeftOut) {
    // A low surrogate before a high one is no pair, so both go and the result is empty. In the
    // last case the first high and the last low unit have no partner, and just the pair in the
    // middle remains.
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
    // The list has one row per entry of UnicodeBlocks, in the same order; chooseBlock() below
    // relies on this when it uses a table index as a row.
    EXPECT_EQ(m.page->cbCharmapBlock()->count(), int(UnicodeBlocks.size()));
    EXPECT_EQ(m.page->cbCharmapPlane()->currentText(),
              QStringLiteral("Ebene 0: Mehrsprachige Basisebene"));
    EXPECT_EQ(m.page->CharMapPlane, 0);
    EXPECT_EQ(m.page->cbCharmapBlock()->currentText(), QStringLiteral("Basic Latin"));
    EXPECT_EQ(m.page->scCharmapBlock()->value(), 0);
    EXPECT_TRUE(m.page->CharMapClipboard.isEmpty());
    // Clearing and undoing need a collected character, so both buttons start disabled. Copying
    // stays possible with an empty string, which UndoOnOneCharacterEmptiesAndDisables uses.
    EXPECT_FALSE(m.child<QPushButton>("btnCharmapClipClear")->isEnabled());
    EXPECT_FALSE(m.child<QPushButton>("btnCharmapClipBack")->isEnabled());
    EXPECT_TRUE(m.child<QPushButton>("btnCharmapClipCopy")->isEnabled());
    EXPECT_EQ(m.text("lCharmapBlock"),
              QStringLiteral("0000-007F:  C0 Controls and Basic Latin (Basic Latin)"));
    // The first line of the information text is the character's name; further lines may follow,
    // hence the section() call.
    EXPECT_EQ(m.child<QPlainTextEdit>("mCharmapInfo")->toPlainText().section('\n', 0, 0),
              QStringLiteral("LATIN CAPITAL LETTER A"));
    // The sizes of the base layout. CharMapLayout below checks that they grow with a large window
    // and come back afterwards.
    EXPECT_EQ(m.page->SinglePreviewImage().size(), QSize(102, 102));
    EXPECT_EQ(m.page->pCharmap()->size(), QSize(606, 538));
}

TEST(CharMap, SettingsGiveTheCheckBoxes) {
    TMap m(true, true);
    EXPECT_TRUE(m.page->ColorizeCharMapBlock());
    EXPECT_TRUE(m.page->CharMapAutoAdd());
}

TEST(CharMap, ClickOnACharacterOutsideEveryBlock) {
    // The blocks come from Blocks.txt: U+0500 is "Cyrillic Supplement" there; U+2FE0...U+2FEF
    // (between "Kangxi Radicals" and "Ideographic Description Characters") belong to no block.
    TMap m(true);
    // Choosing a sector keeps the cell inside it. The map starts at U+0041, so sector 05 leads to
    // U+0541 and not to U+0500.
    m.clickSector(0x05);
    EXPECT_EQ(m.current(), 0x0541);
    EXPECT_EQ(m.page->cbCharmapBlock()->currentText(), QStringLiteral("Armenian"));
    EXPECT_EQ(m.page->scCharmapBlock()->value(), 5);
    m.click(m.chars(), 1, 1);
    EXPECT_EQ(m.current(), 0x0500);
    EXPECT_EQ(m.page->cbCharmapBlock()->currentText(), QStringLiteral("Cyrillic Supplement"));
    m.clickSector(0x2F);
    // Row 15, column 1 stands for the low byte (15 - 1) * 16 + 0 = 0xE0.
    m.click(m.chars(), 1, 15);
    EXPECT_EQ(m.current(), 0x2FE0);
    // Without a block the list has no current row, and the range to be tinted shrinks to the
    // selected character alone. A range left over from the block before would tint the wrong
    // cells.
    EXPECT_EQ(m.page->cbCharmapBlock()->currentIndex(), -1);
    EXPECT_EQ(m.page->CharMapRangeFrom, 0x2FE0u);
    EXPECT_EQ(m.page->CharMapRangeTo, 0x2FE0u);
    QApplication::processEvents();
    EXPECT_EQ(m.cellBackground(m.sector(), 16, 3), m.tint()) << "sector 2F";
    // The neighbouring sectors hold the blocks on both sides of the gap and must stay white, so
    // the tint covers exactly the one sector of the single-character range.
    EXPECT_EQ(m.cellBackground(m.sector(), 15, 3), kWhite) << "sector 2E";
    EXPECT_EQ(m.cellBackground(m.sector(), 1, 4), kWhite) << "sector 30";
    // Tinting is switched on in this test, so white cells here prove that the range ends at the
    // selected character and does not reach over the rest of the gap.
    for (int col = 2; col <= 16; ++col)
        EXPECT_EQ(m.cellBackground(m.chars(), col, 15), kWhite) << col;
    EXPECT_EQ(m.cellBackground(m.chars(), 1, 14), kWhite);
    // The selected cell is drawn in the highlight colour, which takes the place of the tint even
    // though the character lies in the range.
    EXPECT_EQ(m.cellBackground(m.chars(), 1, 15),
              m.page->palette().color(QPalette::Highlight).rgb() & 0xFFFFFF);
}

TEST(CharMap, BlockTintInTheCharacterGridOnlyWithBlockFaerben) {
    TMap m(false);
    // "Basic Latin": U+0030 (row 4, column 1) lies in the block, yet shows no tint.
    EXPECT_EQ(m.cellBackground(m.chars(), 1, 4), kWhite);
    // The low byte 0x41 is kept, so U+4E41 becomes the selected character. The cell of U+4E00 read
    // below is therefore an ordinary one, without the highlight.
    m.clickSector(0x4E); // CJK Unified Ideographs, sectors 4E...9F
    QApplication::processEvents();
    // The sector grid tints the block's sectors whatever the box says.
    EXPECT_EQ(m.cellBackground(m.sector(), 1, 6), m.tint()) << "sector 50";
    EXPECT_EQ(m.cellBackground(m.chars(), 1, 1), kWhite) << "U+4E00";
    // Clicks the box instead of setting a property, so the whole way from the box to the repainted
    // grid is tested. The same cell must now change from white to the tint.
    QTest::mouseClick(m.box("cbColorizeCharMapBlock"), Qt::LeftButton);
    ASSERT_TRUE(m.page->ColorizeCharMapBlock());
    QApplication::processEvents();
    EXPECT_EQ(m.cellBackground(m.chars(), 1, 1), m.tint()) << "U+4E00";
}

TEST(CharMap, ChoosingCjkUnifiedIdeographs) {
    // Automatic adding is switched on so that the empty string expected further down means
    // something: the choice of a block moves the selection without counting as picking a
    // character.
    TMap m(false, true);
    QComboBox* list = m.page->cbCharmapBlock();
    const int row = list->findText(QStringLiteral("CJK Unified Ideographs"));
    ASSERT_GE(row, 0);
    // setCurrentIndex() from code does not emit activated(), which Qt sends for a choice by the
    // user. The test therefore sends the signal itself to reach the page's handler.
    list->setCurrentIndex(row);
    Q_EMIT list->activated(row);
    EXPECT_EQ(m.current(), 0x4E00);
    // Sector 0x4E has high digit 4 and low digit 14, hence row 5 and column 15. The character grid
    // starts at the block's first code point, low byte 0, hence row 1 and column 1.
    EXPECT_EQ(m.sector()->Row(), 5);
    EXPECT_EQ(m.sector()->Col(), 15);
    EXPECT_EQ(m.chars()->Row(), 1);
    EXPECT_EQ(m.chars()->Col(), 1);
    EXPECT_TRUE(m.page->CharMapClipboard.isEmpty()) << "choosing a block adds nothing";
    QApplication::processEvents();
    EXPECT_EQ(m.cellBackground(m.sector(), 15, 5), // sector 4E is current: its border is tinted
              m.tint());
    // The block ends at U+9FFF, so sector 9F is its last one: column 16, row 10. The checks on A0
    // and 4D pin down both ends of the tinted range.
    EXPECT_EQ(m.cellBackground(m.sector(), 16, 10), m.tint()) << "sector 9F";
    EXPECT_EQ(m.cellBackground(m.sector(), 1, 11), kWhite) << "sector A0";
    EXPECT_EQ(m.cellBackground(m.sector(), 14, 5), kWhite) << "sector 4D";
    EXPECT_EQ(m.text("lCharmapBlock"), QStringLiteral("4E00-9FFF:  CJK Unified Ideographs"));
}

TEST(CharMap, ScrollBarAndSectorFollowEachOther) {
    TMap m;
    m.clickSector(0xFF);
    // The scroll bar's value is the sector number inside the plane, so it runs from 0 to 255.
    EXPECT_EQ(m.page->scCharmapBlock()->value(), 255);
    EXPECT_EQ(m.current() >> 8, 0xFF);
    m.clickSector(0x00);
    EXPECT_EQ(m.page->scCharmapBlock()->value(), 0);
    m.page->scCharmapBlock()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(m.sector()->Col(), 16);
    EXPECT_EQ(m.sector()->Row(), 16);
    EXPECT_EQ(m.text("lCharmapSector"), QStringLiteral("Sektor FF"));
    // A page step is 16 sectors, one row of the sector grid: from FF to EF. A single step moves on
    // by one sector, from EF to F0.
    m.page->scCharmapBlock()->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(m.current() >> 8, 0xEF);
    m.page->scCharmapBlock()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(m.current() >> 8, 0xF0);
    EXPECT_EQ(m.page->scCharmapBlock()->value(), 0xF0);
    // The grid and the scroll bar set each other, and these two flags keep one change from going
    // round in a circle. Both have to be true again once a move is over, or the next one would no
    // longer be passed on.
    EXPECT_TRUE(m.page->AllowSetScCharmapBlock);
    EXPECT_TRUE(m.page->AllowScCharmapBlockChange);
}

TEST(CharMap, KeysAcrossSectorsAddTheCharacterLandedOn) {
    TMap m;
    m.clickSector(0x01);
    // Goes to the first cell while automatic adding is still off, so the collected string is empty
    // when the keys are tested.
    m.click(m.chars(), 1, 1);
    ASSERT_EQ(m.current(), 0x0100);
    m.box("cbCharMapAutoAdd")->setChecked(true);
    // Left from the first cell of sector 01 lands on the last cell of sector 00. Unlike a wrap
    // between rows of one sector, this step adds the character it lands on.
    m.key(m.chars(), Qt::Key_Left);
    EXPECT_EQ(m.current(), 0x00FF);
    EXPECT_EQ(m.page->scCharmapBlock()->value(), 0);
    EXPECT_EQ(m.page->CharMapClipboard, QString(QChar(0x00FF)));
    m.key(m.chars(), Qt::Key_Right);
    EXPECT_EQ(m.current(), 0x0100);
    EXPECT_EQ(m.page->CharMapClipboard, QString(QChar(0x00FF)) + QChar(0x0100));
    // Up and Page Down change the sector, keep the cell and add nothing.
    m.key(m.chars(), Qt::Key_Up);
    // U+0100 is in row 1, so Up goes to the sector before and keeps the cell: 0x0100 becomes
    // 0x0000.
    EXPECT_EQ(m.current(), 0x0000);
    m.key(m.chars(), Qt::Key_PageDown); // grid's own: to row 16
    EXPECT_EQ(m.current(), 0x00F0);
    m.key(m.chars(), Qt::Key_PageDown); // in row 16: next sector
    EXPECT_EQ(m.current(), 0x01F0);
    // The string holds U+00FF, U+0100 and U+00F0. Up to U+0000 and the second Page Down to U+01F0
    // changed the sector and left the string as it was.
    EXPECT_EQ(m.page->CharMapClipboard.size(), 3) << "only the grid's own move added";
}

TEST(CharMap, EdgesOfThePlaneChangeNothing) {
    TMap m(false, true);
    m.click(m.chars(), 5, 1); // U+0004, adds it
    // Empties the string after the click filled it, so that a key wrongly adding a character at
    // the edge would show in the last check.
    m.page->btnCharmapClipClearClick();
    // U+0004 lies in row 1 of sector 00, with no sector above it, and Left in the sector grid has
    // none before it. Both keys must leave the selection alone instead of wrapping to the end of
    // the plane.
    m.key(m.chars(), Qt::Key_Up);
    EXPECT_EQ(m.current(), 0x0004);
    m.key(m.sector(), Qt::Key_Left);
    EXPECT_EQ(m.current(), 0x0004);
    m.clickSector(0xFF);
    m.click(m.chars(), 16, 16);
    ASSERT_EQ(m.current(), 0xFFFF);
    m.page->btnCharmapClipClearClick();
    // At U+FFFF no key may step over into the next plane or wrap round to U+0000; another plane is
    // reached through the plane list, the block list or a search.
    m.key(m.chars(), Qt::Key_Right);
    m.key(m.chars(), Qt::Key_Down);
    m.key(m.sector(), Qt::Key_Right);
    EXPECT_EQ(m.current(), 0xFFFF);
    EXPECT_TRUE(m.page->CharMapClipboard.isEmpty());
}

TEST(CharMap, SectorKeysWrapRows) {
    TMap m;
    // Sector 10 is the first cell of the second row. Left has to go to the end of the row above,
    // sector 0F, and Right has to come back.
    m.clickSector(0x10);
    m.key(m.sector(), Qt::Key_Left);
    EXPECT_EQ(m.current() >> 8, 0x0F);
    EXPECT_EQ(m.page->scCharmapBlock()->value(), 0x0F);
    m.key(m.sector(), Qt::Key_Right);
    EXPECT_EQ(m.current() >> 8, 0x10);
}

TEST(CharMap, ArrowWalkAddsEveryCharacterExceptRowWraps) {
    TMap m(false, true);
    // The walk starts at "A", which is selected but not collected. Adding follows the move, so the
    // string begins with "B".
    for (int i = 0; i < 3; ++i)
        m.key(m.chars(), Qt::Key_Right);
    EXPECT_EQ(m.page->CharMapClipboard, QStringLiteral("BCD"));
    m.click(m.chars(), 16, 5); // U+004F, the click adds it
    EXPECT_EQ(m.page->CharMapClipboard, QStringLiteral("BCDO"));
    m.key(m.chars(), Qt::Key_Right); // wraps to U+0050 in the same sector: nothing added
    EXPECT_EQ(m.current(), 0x0050);
    // Down from U+0050 to U+0060 stays in the sector and is a plain move of the grid, so the grave
    // accent is added although the wrap just before was not.
    m.key(m.chars(), Qt::Key_Down);
    EXPECT_EQ(m.current(), 0x0060);
    EXPECT_EQ(m.page->CharMapClipboard, QStringLiteral("BCDO`"));
}

TEST(CharMap, DoubleClickAddsOnce) {
    // A double click also delivers an ordinary press first. With automatic adding that press has
    // already added "B", and the double click must not add it again; without it, the double click
    // is what adds.
    for (const bool autoAdd : {false, true}) {
        TMap m(false, autoAdd);
        QTest::mouseDClick(m.chars(), Qt::LeftButton, {}, m.chars()->cellRect(3, 5).center());
        EXPECT_EQ(m.page->CharMapClipboard, QStringLiteral("B")) << autoAdd;
    }
}

TEST(CharMap, StripDropsTheOldestAndCopiesWhatIsShown) {
    TMap m;
    m.click(m.chars(), 8, 6); // U+0057 "W"
    // Forty wide letters are far more than the strip can hold, so adding has to drop characters
    // from the front. The lower bound of 3 catches a strip that throws away nearly everything.
    for (int i = 0; i < 40; ++i)
        m.button("btnCharmapClipAdd");
    const QString kept = m.page->CharMapClipboard;
    EXPECT_LT(kept.size(), 40);
    EXPECT_GT(kept.size(), 3);
    // Measures with the strip's own font, at height 24. The two checks together say that as much
    // is kept as fits into 335 pixels: the string fits, and one more "W" would not.
    const QFontMetrics fm(FontForCellHeight(m.face, 24));
    EXPECT_LE(fm.horizontalAdvance(kept), 335);
    EXPECT_GT(fm.horizontalAdvance(kept + QLatin1Char('W')), 335);
    m.button("btnCharmapClipCopy");
    EXPECT_EQ(QApplication::clipboard()->text(), kept);
    EXPECT_EQ(m.page->CharMapClipboard, kept) << "copying leaves the string";
    // A narrower face keeps more: a face change may only shorten, never lengthen it.
    m.face = QStringLiteral("DejaVu Sans Mono");
    // DisplayCharMapClipboard() shortens CharMapClipboard itself, not just what is painted.
    // Characters dropped earlier are therefore gone and cannot return when a narrower face leaves
    // room for them.
    m.page->DisplayCharMapClipboard();
    EXPECT_LE(m.page->CharMapClipboard.size(), kept.size());
}

TEST(CharMap, StripNeverSplitsAPair) {
    TMap m;
    // The pair stands at the front, where dropping begins, and sixty letters "M" force it to
    // begin. Dropping single UTF-16 units could stop between the two halves and leave a low
    // surrogate in first place.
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
    // Copying an empty string replaces what the clipboard held before, so an old text does not
    // stay there and pass for the collected one.
    m.button("btnCharmapClipCopy");
    EXPECT_EQ(QApplication::clipboard()->text(), QString()) << "an empty string copies empty";
}

TEST(CharMap, GuardsComeBackWhenSomethingThrows) {
    TMap m;
    // The face callback now throws, which interrupts the scroll bar's handler in the middle of its
    // work. The flag it cleared must be set again on that way out too, or the map would stop
    // moving the scroll bar.
    m.throwFromFace = true;
    EXPECT_ANY_THROW(m.page->scCharmapBlockChange(7));
    EXPECT_TRUE(m.page->AllowSetScCharmapBlock);
    m.throwFromFace = false;
    // Returns to sector 00, and with it to value 0 on the scroll bar, after the interrupted move.
    m.clickSector(0x00);
    // Moves to sector 01 so that the handler called below has to change the scroll bar from 0 to
    // 1. QScrollBar emits valueChanged just for a real change; with an equal value the throwing
    // slot would not run.
    m.sector()->setCurrentCell(2, 1); // sector 01, moved from code
    const auto conn = QObject::connect(m.page->scCharmapBlock(), &QScrollBar::valueChanged,
                                       [](int) { throw std::runtime_error("scroll"); });
    EXPECT_ANY_THROW(m.page->gridCharmapSectorClick());
    // The throwing slot has to go first, since setValue() below emits the same signal.
    QObject::disconnect(conn);
    EXPECT_TRUE(m.page->AllowScCharmapBlockChange);
    m.page->scCharmapBlock()->setValue(0x30);
    EXPECT_EQ(m.current() >> 8, 0x30) << "the scroll bar works again";
}

TEST(CharMap, PreviewAndInfoWaitWhileTheTabIsHidden) {
    QTabWidget tabs;
    tabs.addTab(new QWidget, QStringLiteral("Einzelansicht"));
    // Created without a parent, because addTab() makes the tab widget its owner. The first tab
    // stays in front, so the page remains hidden until the index changes.
    auto* page = new TCharMapPage(nullptr, &realNames());
    page->SetFontSource([] { return QStringLiteral("DejaVu Sans"); },
                        [] { return TFontStyles(0); });
    tabs.addTab(page, QStringLiteral("Zeichentabelle"));
    tabs.resize(720, 620);
    tabs.show();
    QApplication::processEvents();
    page->PrepareCharMap(false, false);
    // Taken after PrepareCharMap, so the comparison counts what follows. Moving and a full update
    // would both need a new preview, yet neither may render while the page is hidden.
    const int before = page->previewRenders();
    page->GoToCharacter(0x20AC);
    page->UpdateCharMapFull();
    EXPECT_EQ(page->previewRenders(), before);
    // The strip stays eager.
    page->CharMapClipboardAddSel();
    EXPECT_EQ(page->CharMapClipboard, QStringLiteral("€"));
    tabs.setCurrentIndex(1);
    QApplication::processEvents();
    // Showing the tab catches up with one rendering for the two requests made before, and it uses
    // the latest character, as the name and the hex label confirm.
    EXPECT_EQ(page->previewRenders(), before + 1);
    EXPECT_EQ(page->findChild<QPlainTextEdit*>("mCharmapInfo")->toPlainText().section('\n', 0, 0),
              QStringLiteral("EURO SIGN"));
    EXPECT_EQ(page->findChild<QLabel*>("lCharmapHex")->text(), QStringLiteral("20AC"));
}

TEST(CharMap, SearchFieldJumpsToNamesAndCodePoints) {
    TMap m;
    QLineEdit* search = m.child<QLineEdit>("edCharmapSearch");
    // Types key by key, so the search also runs for the unfinished text and the map may pass
    // through other characters. The check applies to the place reached after the last letter.
    QTest::keyClicks(search, QStringLiteral("euro sign"));
    EXPECT_EQ(m.current(), 0x20AC);
    EXPECT_EQ(m.page->cbCharmapBlock()->currentText(), QStringLiteral("Currency Symbols"));
    EXPECT_EQ(m.page->scCharmapBlock()->value(), 0x20);
    EXPECT_TRUE(m.page->CharMapClipboard.isEmpty());
    search->clear();
    QTest::keyClicks(search, QStringLiteral("arrow"));
    // The first match while typing is the starting point. Return and the button both look for the
    // next match after the current character, so the code points must rise.
    const quint16 first = m.current();
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_GT(m.current(), first);
    const quint16 second = m.current();
    m.button("btnCharmapSearchNext");
    EXPECT_GT(m.current(), second);
    search->clear();
    QTest::keyClicks(search, QStringLiteral("U+4E00"));
    EXPECT_EQ(m.current(), 0x4E00);
    // Calls the handler by hand after setting the text from code, so the check does not depend on
    // which of the line edit's signals the page listens to.
    search->setText(QStringLiteral("no such character name"));
    m.page->edCharmapSearchChange();
    EXPECT_EQ(m.current(), 0x4E00) << "no match: the map stays";
    EXPECT_EQ(search->palette().color(QPalette::Text), QColor(Qt::red));
}

TEST(CharMap, InputHelpLinkShowsTheHelp) {
    TMap m;
    QString shown;
    // The hook takes the message in place of a dialog, which would block the test waiting for
    // someone to close it. It refers to the local string shown and is therefore removed right
    // after the click.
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
    EXPECT_TRUE(shown.contains(QStringLiteral("Strg+V, um das Zeichen einzufügen")));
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
    // Selects U+0400 in the first cell, so the cells compared below are drawn without the
    // highlight, which would make their images differ.
    m.page->GoToCharacter(0x0400);
    auto cell = [&m](int col, int row) {
        QApplication::processEvents();
        return m.chars()->grab(m.chars()->cellRect(col, row)).toImage();
    };
    // U+0416 and U+0417 sit in row 2, columns 7 and 8.
    const QImage dejaZhe = cell(7, 2), dejaZe = cell(8, 2);
    // The counterpart to the equality further down: if the two cells looked alike in DejaVu Sans
    // as well, equal images in the other face would prove nothing about its glyphs.
    EXPECT_NE(dejaZhe, dejaZe) << "DejaVu Sans has both";
    m.face = QStringLiteral("Glyphmoor Sans");
    const QFont own = FontForCellHeight(m.face, 19);
    // Qt quietly substitutes another family when the requested one is not found. Without this
    // check, and the next one that the face really lacks U+0416, the image comparisons could run
    // on the wrong font.
    ASSERT_EQ(QFontInfo(own).family(), QStringLiteral("Glyphmoor Sans"));
    ASSERT_FALSE(FaceHasCharacter(own, 0x0416));
    // The page does not notice the new value of m.face; this call makes it fetch the face again
    // and redraw the cells.
    m.page->CharMapSetFontStyle();
    const QImage ownZhe = cell(7, 2), ownZe = cell(8, 2);
    EXPECT_EQ(ownZhe, ownZe) << "both are the face's own .notdef";
    EXPECT_NE(ownZhe, dejaZhe) << "no glyph of another font";
    // Selecting U+0000 puts the highlight on the first cell. Column 2, row 5 is "A", drawn in the
    // normal colours and so comparable with the image of the .notdef cell.
    m.page->GoToCharacter(0x0000);
    EXPECT_NE(cell(2, 5), ownZhe) << "U+0041 is a glyph of the face";
    unloadFont(fixture);
}

TEST(CharMap, CellsFollowTheStyleBoxes) {
    TMap m;
    // Moves the selection away from "A", the start character, so that its cell is compared in its
    // normal look.
    m.page->GoToCharacter(0x0000);
    auto cellA = [&m] {
        QApplication::processEvents();
        return m.chars()->grab(m.chars()->cellRect(2, 5)).toImage();
    };
    const QImage plain = cellA();
    // Sets one style at a time and compares with the plain image, so a style that is ignored shows
    // up by its number and cannot hide behind another.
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
    // (At this size the cells have grown a step: the panel is larger than its base 606 by 538.)
    const QSize panel = m.page->pCharmap()->size();
    // Converts the panel's corner to the page's coordinates, since the panel sits inside the
    // scroll area's own widgets. The tolerance of 1 allows for an odd remainder that cannot be
    // halved.
    const QPoint at = m.page->pCharmap()->mapTo(m.page, QPoint(0, 0));
    EXPECT_NEAR(at.x(), (m.page->width() - panel.width()) / 2, 1);
    EXPECT_NEAR(at.y(), (m.page->height() - panel.height()) / 2, 1);
    // Narrower than the base width of 606, below which the panel does not shrink; the scroll bar
    // has to make up the difference.
    m.window.resize(420, 360);
    QApplication::processEvents();
    auto* area = m.page->findChild<QScrollArea*>(QStringLiteral("sbCharmap"));
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(area->horizontalScrollBar()->isVisible());
    EXPECT_GT(area->horizontalScrollBar()->maximum(), 0);
}

// --- Beyond the first plane, coverage, the tab's size -------------------------------------------

namespace {

// Returns the index in UnicodeBlocks, which serves as the row in the block list and as the index
// into BlockCoverage(). The result is -1 for an unknown name, so a caller must check before using
// it as an index.
int blockRowNamed(const char* name) {
    for (size_t i = 0; i < UnicodeBlocks.size(); ++i)
        if (qstrcmp(UnicodeBlocks[i].BlockName, name) == 0)
            return int(i);
    return -1;
}

// Chooses a block as a user would, with the signal sent by hand because setCurrentIndex() does not
// emit it. A failed ASSERT ends this helper, not the test that called it.
void chooseBlock(TMap& m, const char* name) {
    QComboBox* list = m.page->cbCharmapBlock();
    const int row = blockRowNamed(name);
    ASSERT_GE(row, 0) << name;
    list->setCurrentIndex(row);
    Q_EMIT list->activated(row);
}

void choosePlane(TMap& m, int plane) {
    QComboBox* planes = m.page->cbCharmapPlane();
    // The plane number is looked up in the item data, as it differs from the row: planes 4 to 13
    // are not offered, so plane 14 is in row 4.
    const int i = planes->findData(plane);
    ASSERT_GE(i, 0) << plane;
    planes->setCurrentIndex(i);
    Q_EMIT planes->activated(i);
}

// Counts pixels darker than mid-grey, which tells a drawn glyph from a cell that holds nothing but
// a light background.
int darkPixels(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += qGray(img.pixel(x, y)) < 128;
    return n;
}

} // namespace

TEST(CharMapPlanes, BlockOfAnotherPlaneShowsThatPlane) {
    TMap m;
    chooseBlock(m, "Emoticons");
    EXPECT_EQ(m.page->CharMapGetSelChar(), char32_t(0x1F600));
    EXPECT_EQ(m.page->CharMapPlane, 1);
    EXPECT_EQ(m.page->cbCharmapPlane()->currentData().toInt(), 1);
    EXPECT_EQ(m.text("lCharmapHex"), QStringLiteral("1F600"));
    EXPECT_EQ(m.text("lCharmapDec"), QStringLiteral("128512"));
    // The label shows the code point without its last two hex digits, plane included: 1F600 gives
    // 1F6 and 00. The sector grid shows one plane, so only F6 counts there, which is row 16,
    // column 7.
    EXPECT_EQ(m.text("lCharmapSector"), QStringLiteral("Sektor 1F6"));
    EXPECT_EQ(m.text("lCharmapChar"), QStringLiteral("Zeichen 00"));
    EXPECT_EQ(m.text("lCharmapBlock"), QStringLiteral("1F600-1F64F:  Emoticons"));
    EXPECT_EQ(m.child<QPlainTextEdit>("mCharmapInfo")->toPlainText().section('\n', 0, 0),
              QStringLiteral("GRINNING FACE"));
    EXPECT_EQ(m.sector()->Row(), 16);
    EXPECT_EQ(m.sector()->Col(), 7);
    // Inside the plane the grids work as in the first one.
    m.key(m.chars(), Qt::Key_Right);
    EXPECT_EQ(m.page->CharMapGetSelChar(), char32_t(0x1F601));
    m.key(m.chars(), Qt::Key_Up); // row 1: the sector before, 1F5xx
    EXPECT_EQ(m.page->CharMapGetSelChar(), char32_t(0x1F501));
    EXPECT_EQ(m.page->scCharmapBlock()->value(), 0xF5);
    // The scroll bar changes the middle byte alone. Plane 1 and the low byte 01 are kept, so D4
    // turns U+1F501 into U+1D401.
    m.page->scCharmapBlock()->setValue(0xD4);
    EXPECT_EQ(m.page->CharMapGetSelChar(), char32_t(0x1D401));
    EXPECT_EQ(m.page->cbCharmapBlock()->currentText(),
              QStringLiteral("Mathematical Alphanumeric Symbols"));
}

TEST(CharMapPlanes, PlaneChoice) {
    TMap m;
    QComboBox* planes = m.page->cbCharmapPlane();
    QStringList texts;
    for (int i = 0; i < planes->count(); ++i)
        texts << planes->itemText(i);
    EXPECT_EQ(texts, QStringList({"Ebene 0: Mehrsprachige Basisebene",
                                  "Ebene 1: Ergänzende mehrsprachige Ebene",
                                  "Ebene 2: Ergänzende ideografische Ebene",
                                  "Ebene 3: Tertiäre ideografische Ebene",
                                  "Ebene 14: Ergänzende Ebene für besondere Zwecke",
                                  "Ebene 15: Private Nutzung A", "Ebene 16: Private Nutzung B"}));
    // Ends with plane 0, so the way back from a higher plane is covered too. The planes are taken
    // out of order, which shows that the choice does not depend on the plane shown before.
    const struct {
        int plane;
        char32_t first;
        const char* block;
    } cases[] = {{2, 0x20000, "CJK Unified Ideographs Extension B"},
                 {14, 0xE0000, "Tags"},
                 {16, 0x100000, "Supplementary Private Use Area-B"},
                 {1, 0x10000, "Linear B Syllabary"},
                 {0, 0x0000, "Basic Latin"}};
    for (const auto& c : cases) {
        choosePlane(m, c.plane);
        EXPECT_EQ(m.page->CharMapGetSelChar(), c.first) << c.plane;
        EXPECT_EQ(m.page->cbCharmapBlock()->currentText(), QString::fromLatin1(c.block));
        // Takes the sector inside the plane; the plane itself must not reach the scroll bar.
        // U+100000 shifted by 8 is 0x1000, and the mask leaves 0.
        EXPECT_EQ(m.page->scCharmapBlock()->value(), int((c.first >> 8) & 0xFF)) << c.plane;
        EXPECT_TRUE(m.page->CharMapClipboard.isEmpty()) << "choosing adds nothing";
    }
}

TEST(CharMapPlanes, SearchFindsNamesAndValuesAboveFFFF) {
    TMap m;
    QLineEdit* search = m.child<QLineEdit>("edCharmapSearch");
    // Covers names in either case and hex values with and without "U+". U+10FFFD lies in the last
    // plane, and the final case has to lead back from there to plane 0.
    const struct {
        const char* text;
        char32_t code;
    } cases[] = {{"GRINNING", 0x1F600},  {"U+1F600", 0x1F600},
                 {"1F600", 0x1F600},     {"double-struck capital a", 0x1D538},
                 {"U+10FFFD", 0x10FFFD}, {"euro sign", 0x20AC}};
    for (const auto& c : cases) {
        // Emptied first, because keyClicks() adds to the text already in the field.
        search->clear();
        QTest::keyClicks(search, QString::fromUtf8(c.text));
        EXPECT_EQ(m.page->CharMapGetSelChar(), c.code) << c.text;
        EXPECT_EQ(m.page->CharMapPlane, int(c.code >> 16)) << c.text;
    }
    search->clear();
    QTest::keyClicks(search, QStringLiteral("GRINNING"));
    QTest::keyClick(search, Qt::Key_Return);
    // Return moves on to another name with the same word, in ascending order of code points, just
    // as in the first plane.
    EXPECT_GT(m.page->CharMapGetSelChar(), char32_t(0x1F600));
}

TEST(CharMapPlanes, CollectedStringTakesCharactersAboveFFFFWhole) {
    TMap m;
    m.page->GoToCharacter(0x1F600);
    m.button("btnCharmapClipAdd");
    m.page->GoToCharacter(0x1D538);
    // Double-clicks the cell of U+1D538: low byte 0x38 is column 9, row 4. The cell is already
    // selected, and the character must still be added once, as two UTF-16 units.
    QTest::mouseDClick(m.chars(), Qt::LeftButton, {}, m.chars()->cellRect(9, 4).center());
    ASSERT_EQ(m.page->CharMapGetSelChar(), char32_t(0x1D538));
    EXPECT_EQ(m.page->CharMapClipboard, QStringLiteral("😀𝔸"));
    m.button("btnCharmapClipCopy");
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("😀𝔸"));
    m.button("btnCharmapClipBack"); // the pair goes as a whole
    EXPECT_EQ(m.page->CharMapClipboard, QStringLiteral("😀"));
    m.button("btnCharmapClipBack");
    EXPECT_TRUE(m.page->CharMapClipboard.isEmpty());
    // Many pairs: the strip drops whole characters only.
    for (int i = 0; i < 40; ++i)
        m.button("btnCharmapClipAdd");
    const QString kept = m.page->CharMapClipboard;
    // Forty characters would be 80 units. An even length and a high surrogate in front show that
    // whole pairs were dropped to make the rest fit.
    EXPECT_LT(kept.size(), 80);
    EXPECT_EQ(kept.size() % 2, 0);
    EXPECT_TRUE(kept[0].isHighSurrogate());
}

TEST(CharMapPlanes, FaceWithoutEmojiShowsItsOwnNotdef) {
    const QString fixture = gmtest::fixturesDir() + QStringLiteral("/GlyphmoorSans-Regular.ttf");
    ASSERT_TRUE(loadFont(fixture));
    TMap m;
    m.face = QStringLiteral("Glyphmoor Sans");
    m.page->CharMapSetFontStyle();
    const QFont own = FontForCellHeight(m.face, 19);
    // The comparison makes sense just as long as the face really has no glyph for U+1F601.
    ASSERT_FALSE(FaceHasCharacter(own, 0x1F601));
    auto cell = [&m](int col, int row) {
        QApplication::processEvents();
        return m.chars()->grab(m.chars()->cellRect(col, row)).toImage();
    };
    m.page->GoToCharacter(0x0400);
    const QImage bmpNotdef = cell(7, 2); // U+0416, not in the face
    // Selects the last cell of sector 1F6, so the emoji cells in row 1 are shown without the
    // highlight and can be compared with the cell from the first plane.
    m.page->GoToCharacter(0x1F6FF);
    const QImage grin = cell(2, 1), joy = cell(3, 1); // U+1F601, U+1F602
    EXPECT_EQ(grin, joy);
    EXPECT_EQ(grin, bmpNotdef) << "the face's own .notdef, as in the first plane";
    // Three empty cells would also be equal to each other; dark pixels prove that a glyph was
    // drawn.
    EXPECT_GT(darkPixels(grin), 0) << ".notdef is drawn, not left empty";
    // Its coverage: nothing of the block, the sector hatched; Basic Latin has letters.
    const std::vector<int>& covered = m.page->BlockCoverage();
    EXPECT_EQ(covered[size_t(blockRowNamed("Emoticons"))], 0);
    EXPECT_GT(covered[size_t(blockRowNamed("Basic Latin"))], 20);
    unloadFont(fixture);
}

TEST(CharMapPlanes, BlockListShowsTheFacesCoverage) {
    TMap m; // DejaVu Sans
    // The text goes behind a block's name in the list. For 0 of 0 it is empty, so such a block
    // shows its name alone.
    EXPECT_EQ(CharMapCoverageText(74, 135), QStringLiteral(" – 74 von 135"));
    EXPECT_EQ(CharMapCoverageText(0, 0), QString());
    const QFont font = FontForCellHeight(m.face, 19);
    const std::vector<int>& covered = m.page->BlockCoverage();
    // One count per block in the order of the table, so an index from blockRowNamed() fits both.
    ASSERT_EQ(covered.size(), UnicodeBlocks.size());
    // Each count against the face asked character by character (Qt's own idea of assigned).
    for (const char* name : {"Basic Latin", "Greek and Coptic", "Cyrillic", "Arrows",
                             "Mathematical Alphanumeric Symbols", "Emoticons"}) {
        const TUnicodeBlock& b = UnicodeBlocks[size_t(blockRowNamed(name))];
        // Unassigned code points and control characters do not count, even if the face maps them
        // to a glyph. Both ends of the block belong to it, hence the comparison with <=.
        int expected = 0;
        for (char32_t c = b.StartCode; c <= b.StopCode; ++c)
            expected += QChar::category(c) != QChar::Other_NotAssigned &&
                        QChar::category(c) != QChar::Other_Control && FaceHasCharacter(font, c);
        EXPECT_EQ(covered[size_t(blockRowNamed(name))], expected) << name;
    }
    // Basic Latin has 128 code points, of which 33 are controls (U+0000 to U+001F and U+007F),
    // which leaves 95.
    EXPECT_EQ(covered[0], 95) << "DejaVu Sans has all of Basic Latin";
    // The closed list shows the count behind the name; the item's text stays the name.
    QComboBox* list = m.page->cbCharmapBlock();
    EXPECT_EQ(list->currentText(), QStringLiteral("Basic Latin"));
    // Sectors without a character of the face are hatched; others are not.
    QApplication::processEvents();
    // Recognises the hatching by its exact grey, for which a single pixel is enough. The cell is
    // grabbed as the grid paints it, with the same column and row formula as in clickSector().
    auto hatched = [&m](int sector) {
        const QImage img =
            m.sector()->grab(m.sector()->cellRect((sector & 15) + 1, (sector >> 4) + 1)).toImage();
        int grey = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                grey += (img.pixel(x, y) & 0xFFFFFF) == 0x969696;
        return grey > 0;
    };
    EXPECT_FALSE(hatched(0x03)) << "Greek";
    EXPECT_TRUE(hatched(0xAC)) << "Hangul: not in DejaVu Sans";
}

TEST(CharMapLayout, EveryControlReachableWhenSmallLargerCellsWhenLarge) {
    TMap m;
    EXPECT_EQ(m.chars()->cellSize(), 19) << "the base layout at a medium size";
    m.window.resize(800 - 260, 600 - 120); // the tab of an 800 by 600 window
    QApplication::processEvents();
    auto* area = m.page->findChild<QScrollArea*>(QStringLiteral("sbCharmap"));
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(area->verticalScrollBar()->isVisible());
    for (const char* name : {"btnCharmapClipCopy", "btnCharmapClipAdd", "mCharmapInfo",
                             "imgCharmapClip", "scCharmapBlock", "cbCharmapPlane"}) {
        QWidget* w = m.page->findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(w, nullptr) << name;
        // Scrolls just as far as needed, without a margin. The widget's rectangle is then
        // converted to the viewport's coordinates, where it has to lie inside the visible part.
        area->ensureWidgetVisible(w, 0, 0);
        QApplication::processEvents();
        const QRect inViewport(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
        // (A frame of a few pixels may stay outside.)
        EXPECT_TRUE(area->viewport()->rect().contains(inViewport.adjusted(4, 4, -4, -4)))
            << name << " " << inViewport.x() << "," << inViewport.y() << " " << inViewport.width()
            << "x" << inViewport.height() << " in " << area->viewport()->width() << "x"
            << area->viewport()->height();
    }
    // Keyboard only: the control that gets the focus is scrolled into view.
    area->horizontalScrollBar()->setValue(0);
    // Back to the top left corner, so that the following check can succeed through the change of
    // focus and not through the scrolling done in the loop.
    area->verticalScrollBar()->setValue(0);
    QPushButton* copy = m.child<QPushButton>("btnCharmapClipCopy");
    copy->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_TRUE(area->viewport()->rect().contains(
        QRect(copy->mapTo(area->viewport(), QPoint(0, 0)), copy->size())));
    m.window.resize(1100, 880); // the tab of a 1400 by 1000 window
    QApplication::processEvents();
    EXPECT_GT(m.chars()->cellSize(), 19);
    const QSize panel = m.page->pCharmap()->size();
    EXPECT_LE(panel.width(), m.page->width());
    EXPECT_LE(panel.height(), m.page->height());
    // Compares in whole numbers: the panel has to fill more than 80 percent of the page's height,
    // while the two checks before keep it from growing beyond the page.
    EXPECT_GT(panel.height() * 10, m.page->height() * 8) << "the map uses the space it has";
    // The grid has exactly the size its cells ask for; a layout that stretched or squeezed it
    // would break the match between cells and space.
    EXPECT_EQ(m.chars()->size(), m.chars()->sizeHint());
    EXPECT_FALSE(area->verticalScrollBar()->isVisible());
    // The large rendering grows with the cells.
    EXPECT_GT(m.page->SinglePreviewImage().width(), 102);
    // Growing must be reversible: back at the first window size, the cells and the panel have
    // exactly their base measures again.
    m.window.resize(720, 600);
    QApplication::processEvents();
    EXPECT_EQ(m.chars()->cellSize(), 19);
    EXPECT_EQ(m.page->pCharmap()->size(), QSize(606, 538));
}

TEST(CharMapLayout, BlockLineIsNotCutOff) {
    TMap m;
    // The longest block texts of the names list in full, at the base size.
    for (const char32_t code : {char32_t(0x0041), char32_t(0xFE70), char32_t(0x2FF0),
                                char32_t(0x1F800), char32_t(0x1D400)}) {
        m.page->GoToCharacter(code);
        // Takes the expected text straight from the names list, not from the label, so a text
        // shortened by the page would be noticed.
        const QString full = realNames().GetUnicodeInfo(code).BlockText;
        QLabel* label = m.child<QLabel>("lCharmapBlock");
        EXPECT_EQ(label->text(), full) << std::hex << uint(code);
        // QLabel::text() returns the whole string even when its end is not visible, so the width
        // in pixels has to be compared as well.
        EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(full), label->width());
        EXPECT_EQ(label->toolTip(), full);
    }
}
