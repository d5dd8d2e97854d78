#pragma once
// Small helpers of the settings tests: write and read raw file bytes, UTF-16 text.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringEncoder>

namespace settingstest {

inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

inline QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// UTF-16 LE with byte-order mark, as the settings file is written.
inline QByteArray utf16le(const QString& text) {
    QStringEncoder enc(QStringConverter::Utf16LE);
    return QByteArray("\xFF\xFE", 2) + QByteArray(enc.encode(text));
}

} // namespace settingstest
