// Control characters from font names and file names: escaped for a terminal, shown as visible
// placeholders in one-line displays; file name bytes that are not UTF-8.
#include "fontfiles/SafeText.h"

#include <gtest/gtest.h>

namespace {

// Runs tables of input and expected text through two pairs of functions: EscapeControls and
// ShowControls for decoded text, IsValidUtf8 and NameBytesText for raw file name bytes.
TEST(SafeText, EscapeAndShowControls) {
    struct Case {
        QString text, escaped, shown;
    } cases[] = {
        {"Glyphmoor Sans", "Glyphmoor Sans", "Glyphmoor Sans"},
        {"Łódź 𝒜", "Łódź 𝒜", "Łódź 𝒜"},
        {"a\\b", "a\\\\b", "a\\b"},
        {"a\nb\r", "a\\nb\\r", QString("a") + QChar(0x240A) + "b" + QChar(0x240D)},
        {"a\tb", "a\\tb", QString("a") + QChar(0x2409) + "b"},
        {"\x1b[31mrot", "\\x1B[31mrot", QString(QChar(0x241B)) + "[31mrot"},
        {QString("x") + QChar(0x7f), "x\\x7F", QString("x") + QChar(0x2421)},
        {QString("x") + QChar(0x9b), "x\\x9B", QString("x") + QChar(0xFFFD)},
        {QString("abc") + QChar(0x202E) + "fdp", "abc\\u202Efdp",
         QString("abc") + QChar(0xFFFD) + "fdp"},
        {QString("a") + QChar(0x2066) + QChar(0x200F), "a\\u2066\\u200F",
         QString("a") + QChar(0xFFFD) + QChar(0xFFFD)},
        {QString("a") + QChar(0x2028) + "b", "a\\u2028b", QString("a") + QChar(0xFFFD) + "b"},
    };
    // EscapeControls doubles a backslash, so a name that really contains "\n" as two characters
    // stays distinct from an escaped line feed; ShowControls leaves it alone. The placeholder of a
    // control below 0x20 is 0x2400 plus its code (0x0A gives 0x240A), DEL gets 0x2421, and C1,
    // direction and line separator characters share 0xFFFD.
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeControls(c.text), c.escaped) << c.text.toStdString();
        EXPECT_EQ(ShowControls(c.text), c.shown) << c.text.toStdString();
    }
}

TEST(SafeText, FileNameBytes) {
    struct Case {
        QByteArray bytes;
        bool valid;
        QString text;
    } cases[] = {
        {"schrift.ttf", true, "schrift.ttf"},
        {"sch\xc3\xb6n.ttf", true, "schön.ttf"},
        {"caf\xe9.ttf", false, "caf\\xE9.ttf"},
        {"\xff\xfe", false, "\\xFF\\xFE"},
        {"\xc3\xb6\xc3", false, "ö\\xC3"},
        {"\xed\xa0\x80.ttf", false, "\\xED\\xA0\\x80.ttf"}, // an encoded surrogate
    };
    // Bad bytes are escaped one by one and the good ones around them still decoded: C3 B6 C3 gives
    // "ö" and then "\xC3" for the lead byte without a successor.
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes.toStdString();
        EXPECT_EQ(NameBytesText(c.bytes), c.text) << c.bytes.toStdString();
    }
}

} // namespace
