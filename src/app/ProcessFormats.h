#pragma once
// The process-wide date and number formats, fixed once at start: short dates read
// day.month.four-digit year ("31.12.2014"); when the system's decimal and thousands separators
// are the same character, "," becomes the decimal and "." the thousands separator. Later
// changes of the regional settings are not followed.
#include <QChar>
#include <QDate>
#include <QString>

struct TProcessFormats {
    QString shortDateFormat = QStringLiteral("dd.MM.yyyy");
    QChar decimalSeparator = QLatin1Char(',');
    QChar thousandSeparator = QLatin1Char('.');
};

// The formats for the system's separators.
TProcessFormats makeProcessFormats(QChar systemDecimal, QChar systemThousands);
// Takes the system locale's separators, freezes the locale as the default and keeps the formats.
void fixProcessFormats();
const TProcessFormats& processFormats();
// A date in the short date format ("31.12.2014").
QString formatShortDate(const QDate& date);
