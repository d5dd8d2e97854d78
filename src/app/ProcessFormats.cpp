/*
 * Keeps one record of formats for the process, built from the system locale on first use and
 * overwritten by fixProcessFormats.
 */
#include "app/ProcessFormats.h"

#include <QLocale>

namespace {

// Only the first character counts; an empty text gives a null QChar.
QChar firstChar(const QString& text) {
    return text.isEmpty() ? QChar() : text.front();
}

TProcessFormats fromLocale(const QLocale& locale) {
    return makeProcessFormats(firstChar(locale.decimalPoint()), firstChar(locale.groupSeparator()));
}

TProcessFormats& current() {
    static TProcessFormats formats = fromLocale(QLocale::system());
    return formats;
}

} // namespace

// With "." for both, the result is "," and "."; two null characters are equal too and end the same
// way.
TProcessFormats makeProcessFormats(QChar systemDecimal, QChar systemThousands) {
    TProcessFormats f;
    f.decimalSeparator = systemDecimal;
    f.thousandSeparator = systemThousands;
    if (systemDecimal == systemThousands) {
        f.decimalSeparator = QLatin1Char(',');
        f.thousandSeparator = QLatin1Char('.');
    }
    return f;
}

void fixProcessFormats() {
    const QLocale system = QLocale::system();
    // The default locale is a copy taken now, so it does not follow later changes.
    QLocale::setDefault(system);
    // Assigns into the same static object, so references from processFormats() stay valid.
    current() = fromLocale(system);
}

const TProcessFormats& processFormats() {
    return current();
}

QString formatShortDate(const QDate& date) {
    return date.toString(processFormats().shortDateFormat);
}
