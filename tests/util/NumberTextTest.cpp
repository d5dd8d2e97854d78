/*
 * Checks that digit strings and lists of number parts compare by value instead of as text, even
 * when they are too long for a built-in integer.
 */
#include "util/NumberText.h"

#include <gtest/gtest.h>

TEST(NumberText, DigitStringsOfAnyLengthCompareByValue) {
    struct Case {
        const char* a;
        const char* b;
        int want;
    } cases[] = {
        {"10", "9", 1},
        {"007", "7", 0},
        {"", "0", 0},
        {"123456789012345678901234567890", "99999999999999999999999999999", 1},
        {"123456789012345678901234567890", "123456789012345678901234567891", -1},
        {"0000000000000000000000000000001", "2", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareDigitText(QString(c.a), QString(c.b)), c.want) << c.a << " " << c.b;
        // Swapping the operands must exactly negate the result.
        EXPECT_EQ(CompareDigitText(QString(c.b), QString(c.a)), -c.want) << c.b << " " << c.a;
    }
    // A missing part counts as 0, so 1.2 equals 1.2.0.
    EXPECT_EQ(CompareNumberParts({"1", "2"}, {"1", "2", "0"}), 0);
    EXPECT_EQ(CompareNumberParts({"1", "2"}, {"1", "10"}), -1);
    EXPECT_EQ(CompareNumberParts({"2"}, {"1", "99"}), 1);
}
