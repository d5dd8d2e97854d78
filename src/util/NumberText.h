#pragma once
// Numbers written as digit strings, compared by value whatever their length ("10" > "9",
// "007" == "7", "123456789012345678901234567890" > "99"): version numbers of font files and of
// the program need no int that can overflow.
#include <QStringList>
#include <QStringView>

// -1, 0 or 1 as a < b, a == b, a > b. Both hold ASCII digits only (an empty string counts as 0).
int CompareDigitText(QStringView a, QStringView b);

// Number lists compared part by part (CompareDigitText), a missing part counting as 0
// ("1.2" == "1.2.0" < "1.10").
int CompareNumberParts(const QStringList& a, const QStringList& b);
