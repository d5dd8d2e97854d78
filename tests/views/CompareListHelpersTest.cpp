// Pure parts of the compare and list tabs: slot geometry, captions, the list's texts.
#include "catalogue/FontDirItem.h"
#include "views/ComparePage.h"
#include "views/ListPage.h"

#include "ViewsTestSupport.h"

#include <gtest/gtest.h>

using viewstest::makeItem;

// Checks the pure helpers against exact values, with no widget involved. The geometry test walks
// five equal slots: 17 + 2 + 91 + 8 = 118 pixels apiece, which after the top margin of 8 use 598
// of the 600. The text tests cover captions with and without the file path, trimmed samples, and
// the index of the longest caption.
TEST(CompareLayout, SlotsRunDownTheTab) {
    const TCompareLayout l = CompareSlotLayout(500, 600, 17, 8);
    int top = 8;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(l.radio[i], QRect(8, top, 484, 17)) << i;
        EXPECT_EQ(l.box[i], QRect(8, top + 19, 484, 91)) << i;
        top += 17 + 2 + 91 + 8;
    }
    // Too small a tab: the boxes get no height, the positions still run down.
    const TCompareLayout tiny = CompareSlotLayout(10, 100, 17, 8);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(tiny.box[i].height(), 0) << i;
        EXPECT_EQ(tiny.box[i].width(), 0) << i;
    }
    // QRect::bottom() is top + height - 1, so the + 1 gives the box's lower edge, also at height
    // 0; the 8 is the gap before the next slot.
    EXPECT_EQ(tiny.radio[1].top(), tiny.box[0].bottom() + 1 + 8);
}

TEST(ListTexts, CaptionsAndSamples) {
    TFontFileItem item = makeItem("Foo", "Foo Bold", fsBold, "foo.ttf");
    item.FNiceName = QStringLiteral("Foo Fett");
    EXPECT_EQ(GetInfoText(item, false), QStringLiteral("Foo Fett"));
    EXPECT_EQ(GetInfoText(item, true), QStringLiteral("Foo Fett, /fonts/foo.ttf"));
    for (bool withFile : {false, true})
        EXPECT_EQ(InfoTextLength(item, withFile), GetInfoText(item, withFile).size());

    // White space goes only at the ends of the preview, and the suffix is joined without a space;
    // a blank preview leaves the suffix alone.
    struct Case {
        QString preview, suffix, sample;
    } cases[] = {
        {"  Abc  ", "", "Abc"},
        {"\tAbc\n", "(ungültig)", "Abc(ungültig)"},
        {"a b", "", "a b"},
        {"   ", "(ungültig)", "(ungültig)"},
        {"eins\nzwei ", "", "eins\nzwei"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListSampleText(c.preview, c.suffix), c.sample) << c.preview.toStdString();
}

TEST(ListTexts, WidestCaptionIsTheFirstWithTheMostCharacters) {
    std::vector<TFontFileItem> items = {
        makeItem("A", "A", 0, "a.ttf"), makeItem("B", "B", 0, "bbbbbb.ttf"),
        makeItem("C", "C", 0, "cccccc.ttf"), makeItem("D", "D", 0, "d.ttf")};
    const char* nice[] = {"Aaaaaaaa", "Bb", "Cc", "Dddddddd"};
    std::vector<const TFontFileItem*> ptrs;
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i].FNiceName = QString::fromLatin1(nice[i]);
        ptrs.push_back(&items[i]);
    }
    EXPECT_EQ(WidestCaptionIndex(ptrs, false), 0); // A and D tie: the first
    EXPECT_EQ(WidestCaptionIndex(ptrs, true), 0);  // 8 + 2 + 12 against 2 + 2 + 17: A again
    // With the path B now counts 6 + 2 + 17 = 25 against 22 for A.
    items[1].FNiceName = QStringLiteral("Bbbbbb");
    EXPECT_EQ(WidestCaptionIndex(ptrs, true), 1);
    EXPECT_EQ(WidestCaptionIndex({}, true), -1);
}
