/*
 * Compares digit strings by value without converting them: leading zeros are dropped, then the
 * longer string is the larger number, and strings of equal length are compared character by
 * character.
 */
#include "util/NumberText.h"

#include <algorithm>

namespace {

QStringView withoutLeadingZeros(QStringView s) {
    qsizetype i = 0;
    while (i < s.size() && s[i] == QLatin1Char('0'))
        ++i;
    return s.mid(i);
}

} // namespace

int CompareDigitText(QStringView a, QStringView b) {
    const QStringView x = withoutLeadingZeros(a);
    const QStringView y = withoutLeadingZeros(b);
    // With the zeros gone, more digits mean a larger value: "10" beats "9".
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    const int c = x.compare(y);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int CompareNumberParts(const QStringList& a, const QStringList& b) {
    const qsizetype n = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QStringView x = i < a.size() ? QStringView(a[i]) : QStringView();
        const QStringView y = i < b.size() ? QStringView(b[i]) : QStringView();
        if (const int c = CompareDigitText(x, y))
            return c;
    }
    return 0;
}
