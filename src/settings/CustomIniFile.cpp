/*
 * Builds the typed reads and writes of the settings on ReadString and WriteString, which the
 * concrete stores supply, and holds the text conversions they share. A typed read asks for the
 * text with an empty default, lets SettingValues convert it and returns the caller's default when
 * that fails, so missing and malformed values look alike. ReadBool differs: it asks for existence
 * first. Failed saves get their heading here and go to one reporter for the whole process.
 */
#include "settings/CustomIniFile.h"

#include <cmath>
#include <cstdio>
#include <limits>

// A section counts as existing once it holds a value name, so one without values is reported as
// absent unless a store overrides this.
bool TCustomIniFile::SectionExists(const QString& section) const {
    return !ReadSection(section).isEmpty();
}

bool TCustomIniFile::ValueExists(const QString& section, const QString& name) const {
    if (name.isEmpty())
        return false;
    const QStringList names = ReadSection(section);
    for (const QString& n : names)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

int TCustomIniFile::ReadInteger(const QString& section, const QString& name, int def) const {
    int value = def;
    // An absent value, "abc" and a number beyond int all give def.
    return SettingValues::toInt(ReadString(section, name, QString()), value) ? value : def;
}
void TCustomIniFile::WriteInteger(const QString& section, const QString& name, int value) {
    WriteString(section, name, SettingValues::fromInt(value));
}
bool TCustomIniFile::ReadBool(const QString& section, const QString& name, bool def) const {
    // Tells a missing value from an empty one: "Name=" reads as false, not as def, and so does
    // "true".
    if (!ValueExists(section, name))
        return def;
    return ReadString(section, name, QString()) == QLatin1String("1");
}
void TCustomIniFile::WriteBool(const QString& section, const QString& name, bool value) {
    WriteString(section, name, value ? QStringLiteral("1") : QStringLiteral("0"));
}
double TCustomIniFile::ReadFloat(const QString& section, const QString& name, double def) const {
    double value = def;
    return SettingValues::toFloat(ReadString(section, name, QString()), value) ? value : def;
}
void TCustomIniFile::WriteFloat(const QString& section, const QString& name, double value) {
    // The precision limits what is kept: with 2 digits 3.14159 is stored as "3,14" and comes back
    // as 3.14.
    WriteString(section, name, SettingValues::fromFloat(value, FFloatPrecision));
}
QDate TCustomIniFile::ReadDate(const QString& section, const QString& name,
                               const QDate& def) const {
    const QDate d = SettingValues::toDate(ReadString(section, name, QString()));
    return d.isValid() ? d : def;
}
void TCustomIniFile::WriteDate(const QString& section, const QString& name, const QDate& value) {
    // An invalid date is written as empty text, which ReadDate later answers with its default.
    WriteString(section, name, SettingValues::fromDate(value));
}
QTime TCustomIniFile::ReadTime(const QString& section, const QString& name,
                               const QTime& def) const {
    const QTime t = SettingValues::toTime(ReadString(section, name, QString()));
    return t.isValid() ? t : def;
}
void TCustomIniFile::WriteTime(const QString& section, const QString& name, const QTime& value) {
    WriteString(section, name, SettingValues::fromTime(value));
}
QDateTime TCustomIniFile::ReadDateTime(const QString& section, const QString& name,
                                       const QDateTime& def) const {
    const QDateTime dt = SettingValues::toDateTime(ReadString(section, name, QString()));
    return dt.isValid() ? dt : def;
}
void TCustomIniFile::WriteDateTime(const QString& section, const QString& name,
                                   const QDateTime& value) {
    WriteString(section, name, SettingValues::fromDateTime(value));
}
int TCustomIniFile::ReadBinaryStream(const QString&, const QString&, QByteArray& value) const {
    value.clear();
    return 0;
}
void TCustomIniFile::WriteBinaryStream(const QString&, const QString&, const QByteArray&) {
}

namespace SettingValues {

QString fromInt(int value) {
    return QString::number(value);
}

// Leaves value untouched on failure. "$1F" and "0x1F" both give 31.
bool toInt(const QString& text, int& value) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    // Parsed in 64 bits so that the range can be checked before narrowing: "$FFFFFFFF" is
    // 4294967295 and is refused instead of turning into -1.
    qlonglong v = 0;
    // Decimal, or hexadecimal with "$" or "0x" as the older files may hold.
    if (t.startsWith(QLatin1Char('$')))
        v = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    value = static_cast<int>(v);
    return true;
}

QString fromFloat(double value, int precision) {
    // QString::number uses "." whatever the locale and adds no grouping, so one replacement is
    // enough: 1234.5 with 2 digits gives "1234,50".
    QString s = QString::number(value, 'f', precision < 0 ? 0 : precision);
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

bool toFloat(const QString& text, double& value) {
    QString t = text.trimmed();
    // The dots must go before the comma becomes one, or the decimal mark would be lost. "1.234,50"
    // becomes "1234.50"; by the same rule "1.5" reads as 15.
    t.remove(QLatin1Char('.'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.isEmpty())
        return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

QString fromDate(const QDate& date) {
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

namespace {
// Accepts ASCII digits only, which also rules out signs and blanks that toInt would let pass.
// Callers of num check with this first.
bool allDigits(QStringView s) {
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}
int num(QStringView s) {
    return s.toInt();
}

// "yyyy-MM-dd", "yy-MM-dd", "dd.MM.yyyy" or "dd.MM.yy"; a two-digit year counts from 2000.
QDate parseDatePart(QStringView s) {
    // The length is checked before characters 2 and 5 are looked at. "05.03.24" gives year 24 +
    // 2000, month 3, day 5; a three-digit year passes the length test but is refused below.
    if (s.size() >= 8 && s.size() <= 10 && s[2] == QLatin1Char('.') && s[5] == QLatin1Char('.')) {
        const QStringView y = s.mid(6);
        if (!allDigits(s.mid(0, 2)) || !allDigits(s.mid(3, 2)) || !allDigits(y) ||
            (y.size() != 2 && y.size() != 4))
            return {};
        int year = num(y);
        if (y.size() == 2)
            year += 2000;
        // QDate turns an impossible day such as 31.02. into an invalid date, so it counts as text
        // that does not parse.
        return QDate(year, num(s.mid(3, 2)), num(s.mid(0, 2)));
    }
    const auto parts = s.split(QLatin1Char('-'));
    if (parts.size() != 3 || (parts[0].size() != 4 && parts[0].size() != 2) ||
        parts[1].size() != 2 || parts[2].size() != 2)
        return {};
    for (const auto& p : parts)
        if (!allDigits(p))
            return {};
    int year = num(parts[0]);
    if (parts[0].size() == 2)
        year += 2000;
    return QDate(year, num(parts[1]), num(parts[2]));
}

// Parts may have one or two digits: "7:5" gives 07:05:00 when seconds are optional and is invalid
// otherwise. Hours, minutes and seconds out of range make the QTime invalid.
QTime parseTimePart(QStringView s, bool secondsOptional) {
    const auto parts = s.split(QLatin1Char(':'));
    if (parts.size() != 3 && !(secondsOptional && parts.size() == 2))
        return {};
    for (const auto& p : parts)
        if (!allDigits(p) || p.size() > 2)
            return {};
    return QTime(num(parts[0]), num(parts[1]), parts.size() == 3 ? num(parts[2]) : 0);
}
} // namespace

QDate toDate(const QString& text) {
    return parseDatePart(QStringView(text).trimmed());
}

QString fromTime(const QTime& time) {
    return time.toString(QStringLiteral("HH:mm:ss"));
}

QTime toTime(const QString& text) {
    return parseTimePart(QStringView(text).trimmed(), false);
}

QString fromDateTime(const QDateTime& dateTime) {
    return dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime toDateTime(const QString& text) {
    const QStringView t = QStringView(text).trimmed();
    const qsizetype blank = t.indexOf(QLatin1Char(' '));
    const QStringView datePart = blank < 0 ? t : t.left(blank);
    const QDate date = parseDatePart(datePart);
    if (!date.isValid())
        return {};
    // The date has parsed by now, so the character at 2 is enough to tell the two forms apart.
    const bool oldForm = datePart.size() > 2 && datePart[2] == QLatin1Char('.');
    // "05.03.2024" alone means midnight, while "2024-03-05" alone is invalid: the newer form needs
    // its time, with seconds.
    if (blank < 0)
        return oldForm ? QDateTime(date, QTime(0, 0)) : QDateTime();
    const QTime time = parseTimePart(t.mid(blank + 1).trimmed(), oldForm);
    if (!time.isValid())
        return {};
    return QDateTime(date, time);
}

} // namespace SettingValues

namespace {

TCustomIniFile::ErrorReporter& errorReporter() {
    // Created on first use, so setErrorReporter also works while other static objects are still
    // being set up. Access is not locked.
    static TCustomIniFile::ErrorReporter reporter;
    return reporter;
}

} // namespace

void TCustomIniFile::setErrorReporter(ErrorReporter reporter) {
    errorReporter() = std::move(reporter);
}

void TCustomIniFile::ReportWriteError(const QString& text) {
    const QString message =
        QStringLiteral("Fehler beim Speichern der Konfigurationsdatei:\n") + text;
    // An empty std::function tests as false, which is the case before a reporter is installed and
    // after an empty one is set.
    if (errorReporter())
        errorReporter()(message);
    else
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}
