// Style IDs and BBGGRR colours in the settings file.
#include "settings/SettingFormats.h"

#include <gtest/gtest.h>

using namespace SettingFormats;

// Checks how font styles and colours are turned into text and back. Writing gives one fixed form,
// with style letters in the order B, I, U, S. Reading is looser about order and extra text, but
// falls back to no style or to the caller's default colour.
TEST(SettingFormats, StyleId) {
    struct Case {
        TFontStyles styles;
        const char* id;
    } cases[] = {{0, ""},
                 {fsBold, "B"},
                 {fsBold | fsItalic, "B, I"},
                 {fsStrikeOut | fsUnderline, "U, S"},
                 {fsBold | fsItalic | fsUnderline | fsStrikeOut, "B, I, U, S"}};
    for (const Case& c : cases) {
        EXPECT_EQ(styleToId(c.styles), c.id);
        EXPECT_EQ(idToStyle(c.id), c.styles) << c.id;
    }
    // Reading looks for each upper-case letter anywhere.
    EXPECT_EQ(idToStyle("SIB"), fsBold | fsItalic | fsStrikeOut);
    // Lower-case letters do not count.
    EXPECT_EQ(idToStyle("b, i"), 0);
    EXPECT_EQ(idToStyle("Bold"), fsBold);
}

TEST(SettingFormats, BgrColour) {
    EXPECT_EQ(colorToBgr(QColor(0x12, 0x34, 0xAB)), "AB3412");
    EXPECT_EQ(colorToBgr(QColor(Qt::red)), "0000FF");
    EXPECT_EQ(colorToBgr(QColor::fromHsv(0, 0, 255)), "FFFFFF");
    const QColor def(1, 2, 3);
    // The first six characters must all be hex digits: "AB3412" gives blue AB, green 34 and red
    // 12. Later text is ignored, but a sign, a blank or a missing digit gives the default.
    struct Case {
        const char* text;
        QColor expected;
    } cases[] = {{"AB3412", QColor(0x12, 0x34, 0xAB)},
                 {"ab3412", QColor(0x12, 0x34, 0xAB)},
                 {"0000FFtrailing", QColor(0xFF, 0, 0)},
                 {"00FF0", def},
                 {"", def},
                 {"GG0000", def},
                 {"-1FFFF", def},
                 {" 1FFFF", def}};
    for (const Case& c : cases)
        EXPECT_EQ(bgrToColor(c.text, def), c.expected) << c.text;
}
