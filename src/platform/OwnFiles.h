#pragma once
// The files this program owns under the user's folders (settings, registry files, the rejection
// file, the scan cache, lock files): what may stand where one is written, and how one is read.
//
// A file is written only where nothing is yet or where a regular file is; a symbolic link (even
// one to a regular file), a device, a FIFO, a socket or a folder in its place is reported and
// left alone, so a write never reaches another file through a link. A file is read only when it
// is a regular file (a link to one is followed), and never more than the cap: a device or a FIFO
// put in its place is neither read endlessly nor waited on.
//
//   QByteArray bytes;
//   QString why;
//   switch (OwnFiles::readRegular(fileName, 16 << 20, &bytes, &why)) { ... }
#include <QByteArray>
#include <QString>

namespace OwnFiles {

// Whether a file may be written (replaced) at fileName: nothing there, or a regular file. Else
// false with a German reason in *why ("An ihrer Stelle steht eine symbolische Verknüpfung").
bool checkPlace(const QString& fileName, QString* why = nullptr);

enum class ReadStatus {
    Missing,    // nothing there (bytes empty)
    Read,       // the whole file is in bytes
    TooLarge,   // more than maxBytes: nothing read (bytes empty)
    NotRegular, // a device, FIFO, socket, folder or a dangling link: not read, *why says which
    Failed,     // could not be opened or read: *why says why
};

// Reads a regular file of at most maxBytes. The cap holds while reading: a file that grows
// meanwhile is not read past it. *why gets a German reason (without the file's name) for
// NotRegular and Failed.
ReadStatus readRegular(const QString& fileName, qint64 maxBytes, QByteArray* bytes,
                       QString* why = nullptr);

// "eine symbolische Verknüpfung", "ein Gerät", "ein FIFO", "ein Ordner", ... for the file system
// object at fileName itself (a link is not followed); empty for a regular file or nothing.
QString kindOfNonRegular(const QString& fileName);

} // namespace OwnFiles
