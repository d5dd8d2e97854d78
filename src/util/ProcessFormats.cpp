/*
 * Keeps one process-wide format record in a function-local static, built from the German locale at
 * first use and assigned again by fixProcessFormats, which also sets Qt's default locale.
 */
#include "util/ProcessFormats.h"

namespace {

QChar firstChar(const QString& text) {
    return text.isEmpty() ? QChar() : text.front();
}

TProcessFormats fromLocale(const QLocale& locale) {
    return makeProcessFormats(firstChar(locale.decimalPoint()), firstChar(locale.groupSeparator()));
}

TProcessFormats& current() {
    static TProcessFormats formats = fromLocale(programLocale());
    return formats;
}

} // namespace

TProcessFormats makeProcessFormats(QChar systemDecimal, QChar systemThousands) {
    TProcessFormats f;
    f.decimalSeparator = systemDecimal;
    f.thousandSeparator = systemThousands;
    // With equal separators a number could not be read back, so both are replaced; two null
    // characters from empty locale texts end here too.
    if (systemDecimal == systemThousands) {
        f.decimalSeparator = QLatin1Char(',');
        f.thousandSeparator = QLatin1Char('.');
    }
    return f;
}

QLocale programLocale() {
    return QLocale(QLocale::German, QLocale::Germany);
}

void fixProcessFormats() {
    const QLocale german = programLocale();
    QLocale::setDefault(german);
    current() = fromLocale(german);
}

const TProcessFormats& processFormats() {
    return current();
}

QString formatShortDate(const QDate& date) {
    return date.toString(processFormats().shortDateFormat);
}
