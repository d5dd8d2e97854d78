#pragma once
// The abstract INI interface every settings store offers: sections, named values and typed
// reads with defaults. Users that only read and write values (folder items, the list sorter, the
// window state saver) take a TCustomIniFile& and work with any store.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>
#include <stdexcept>

// A settings file that exists but cannot be read, or a store used in a way it does not support.
// The message is a German text ready for an error box.
class EZvIniError : public std::runtime_error {
public:
    explicit EZvIniError(const QString& message)
        : std::runtime_error(message.toStdString()), FMessage(message) {}
    const QString& message() const noexcept { return FMessage; }

private:
    QString FMessage;
};

class TCustomIniFile {
public:
    // Where UpdateFile's failures go when the caller takes no text. The settings layer has no
    // windows; the program's start-up installs a reporter that shows the text in an error box.
    // Without one the text goes to standard error. An empty function restores that default.
    using ErrorReporter = std::function<void(const QString& text)>;
    static void setErrorReporter(ErrorReporter reporter);
    // "Fehler beim Speichern der Konfigurationsdatei:" + line break + text, to the reporter.
    static void ReportWriteError(const QString& text);

    explicit TCustomIniFile(const QString& fileName) : FFileName(fileName) {}
    virtual ~TCustomIniFile() = default;
    TCustomIniFile(const TCustomIniFile&) = delete;
    TCustomIniFile& operator=(const TCustomIniFile&) = delete;

    const QString& FileName() const { return FFileName; }

    // The virtual operations of the interface. Section and value names compare without regard
    // to case.
    virtual bool SectionExists(const QString& section) const;
    virtual QString ReadString(const QString& section, const QString& name,
                               const QString& def) const = 0;
    virtual void WriteString(const QString& section, const QString& name, const QString& value) = 0;
    // Value names of a section, in file order.
    virtual QStringList ReadSection(const QString& section) const = 0;
    // Section names, in file order.
    virtual QStringList ReadSections() const = 0;
    // The section's lines, each "name=value".
    virtual QStringList ReadSectionValues(const QString& section) const = 0;
    virtual void EraseSection(const QString& section) = 0;
    virtual void DeleteKey(const QString& section, const QString& name) = 0;
    // Writes the store to its file now; never throws. Every store: false with a German text in
    // *error when writing failed (the old file then stays as it was); without error the text goes
    // to the error reporter instead (ReportError).
    virtual bool UpdateFile(QString* error = nullptr) = 0;
    // An empty name never exists.
    virtual bool ValueExists(const QString& section, const QString& name) const;

    // Typed values, all stored as text (see SettingValues in the .cpp for the encodings).
    virtual int ReadInteger(const QString& section, const QString& name, int def) const;
    virtual void WriteInteger(const QString& section, const QString& name, int value);
    // True exactly when the stored text is "1"; absent gives def. Written as "1"/"0".
    virtual bool ReadBool(const QString& section, const QString& name, bool def) const;
    virtual void WriteBool(const QString& section, const QString& name, bool value);
    // "," is the decimal mark, "." is dropped when reading; written with FloatPrecision() digits.
    virtual double ReadFloat(const QString& section, const QString& name, double def) const;
    virtual void WriteFloat(const QString& section, const QString& name, double value);
    // "yyyy-MM-dd"; the older "dd.MM.yyyy" (or "dd.MM.yy", from 2000) is read too.
    virtual QDate ReadDate(const QString& section, const QString& name, const QDate& def) const;
    virtual void WriteDate(const QString& section, const QString& name, const QDate& value);
    // "hh:mm:ss".
    virtual QTime ReadTime(const QString& section, const QString& name, const QTime& def) const;
    virtual void WriteTime(const QString& section, const QString& name, const QTime& value);
    // "yyyy-MM-dd hh:mm:ss"; the older "dd.MM.yyyy[ hh:mm[:ss]]" is read too.
    virtual QDateTime ReadDateTime(const QString& section, const QString& name,
                                   const QDateTime& def) const;
    virtual void WriteDateTime(const QString& section, const QString& name, const QDateTime& value);
    // Binary values are not supported: reading yields nothing (0 bytes), writing stores nothing
    // readable.
    virtual int ReadBinaryStream(const QString& section, const QString& name,
                                 QByteArray& value) const;
    virtual void WriteBinaryStream(const QString& section, const QString& name,
                                   const QByteArray& value);

    // Digits after the decimal mark when writing floats (default 2).
    int FloatPrecision() const { return FFloatPrecision; }
    void SetFloatPrecision(int digits) { FFloatPrecision = digits < 0 ? 0 : digits; }

protected:
    QString FFileName;
    int FFloatPrecision = 2;
};

// Conversions between typed values and their stored text, shared by every store.
namespace SettingValues {
QString fromInt(int value);
bool toInt(const QString& text, int& value);
QString fromFloat(double value, int precision);
bool toFloat(const QString& text, double& value);
QString fromDate(const QDate& date);
QDate toDate(const QString& text); // invalid when it does not parse
QString fromTime(const QTime& time);
QTime toTime(const QString& text);
QString fromDateTime(const QDateTime& dateTime);
QDateTime toDateTime(const QString& text);
} // namespace SettingValues
