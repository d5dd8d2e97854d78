/*
 * Returns the sample text for an index: a fixed string, the generated row of characters or the
 * user's own text.
 */
#include "preview/SampleText.h"

QString AllCharactersText() {
    // Unicode values of Windows-1252 0x80...0x9F; the unassigned positions keep their number.
    static const char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString s;
    // 0xFF - 0x21 + 1 makes 223 characters, one QChar each.
    s.reserve(0xFF - 0x21 + 1);
    // Code 0x80 becomes high[0], the euro sign; outside 0x80...0x9F the code is already the
    // Unicode value.
    for (int code = 0x21; code <= 0xFF; ++code)
        s.append(code >= 0x80 && code <= 0x9F ? QChar(high[code - 0x80]) : QChar(code));
    return s;
}

QString SampleText(int index, const QString& userText) {
    switch (index) {
    case 1:
        return QStringLiteral("abcdefghijklmnopqrstuvwxyz äöüß");
    case 2:
        return QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ ÄÖÜ");
    case 3:
        return QStringLiteral("AaBbCcDdEeFfGgHhJjKkLlMmNnOoPpQqRrSsTtUuVvWwXxYyZz ÄäÖöÜüß");
    case 4:
        return AllCharactersText();
    case 5:
        return QStringLiteral("0123456789");
    // Index 0 and any number outside 1...5 end here.
    default:
        return userText;
    }
}
