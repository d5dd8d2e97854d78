#pragma once
// The process-wide date and number formats, fixed once at start: the program is German, so the
// default locale is German (Germany) whatever the system's locale (LANG unset or "C" would give
// "158.4 KB (162,216 Bytes)" instead of "158,4 KB (162.216 Bytes)"); short dates read
// day.month.four-digit year ("31.12.2014"). Numbers and dates are formatted through QLocale()
// (the default). When given separators are the same character, "," becomes the decimal and "."
// the thousands separator.
#include <QChar>
#include <QDate>
#include <QLocale>
#include <QString>

struct TProcessFormats {
    QString shortDateFormat = QStringLiteral("dd.MM.yyyy");
    QChar decimalSeparator = QLatin1Char(',');
    QChar thousandSeparator = QLatin1Char('.');
};

// The formats for the system's separators.
TProcessFormats makeProcessFormats(QChar systemDecimal, QChar systemThousands);
// The locale every number and date of the program is formatted with: German (Germany).
QLocale programLocale();
// Makes programLocale() the default locale and keeps its formats. GUI and command line call it
// at start-up.
void fixProcessFormats();
const TProcessFormats& processFormats();
// A date in the short date format ("31.12.2014").
QString formatShortDate(const QDate& date);
