/*
 * Sorts raw file names into files, folders and unreadable ones, and builds font sources from
 * paths. classifyOpenedNames checks each name's bytes first, then its stat result, and words a
 * reason for what it rejects. The two factories each fill a scan plan, from a list of files or
 * from one folder, and names() answers from that plan.
 */
#include "catalogue/OpenedFiles.h"

#include "fontfiles/SafeText.h"

#include <QFile>
#include <QSet>

#include <sys/stat.h>

#include <cerrno>

std::unique_ptr<TOpenedFilesSource> TOpenedFilesSource::files(const QStringList& files) {
    auto source = std::make_unique<TOpenedFilesSource>();
    source->m_plan.files = files;
    source->m_names = QSet<QString>(files.begin(), files.end());
    return source;
}

std::unique_ptr<TOpenedFilesSource> TOpenedFilesSource::folder(const QString& folder) {
    auto source = std::make_unique<TOpenedFilesSource>();
    source->m_plan.folder = folder;
    source->m_plan.subFolders = true;
    return source;
}

bool TOpenedFilesSource::names(const QString& path) const {
    // Compares exact text: a file below the walked folder is not named by it, and a trailing slash
    // makes a path differ.
    return path == m_plan.folder || m_names.contains(path);
}

namespace {

// Why a name that stat reached is no font file to read, or an empty text when it is one.
QString kindOfNonFile(mode_t mode) {
    // Folders pass as well, since the caller tells them from files by its own S_ISDIR test.
    if (S_ISREG(mode) || S_ISDIR(mode))
        return {};
    if (S_ISFIFO(mode))
        return QStringLiteral("Das ist eine benannte Pipe (FIFO), keine Schriftdatei.");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("Das ist eine Gerätedatei, keine Schriftdatei.");
    if (S_ISSOCK(mode))
        return QStringLiteral("Das ist ein Socket, keine Schriftdatei.");
    return QStringLiteral("Das ist keine gewöhnliche Datei.");
}

QString statError(int error) {
    switch (error) {
    case ENOENT:
        return QStringLiteral("Die Datei gibt es nicht.");
    case ENOTDIR:
        return QStringLiteral("Ein Teil des Pfades ist kein Ordner.");
    case ELOOP:
        return QStringLiteral("Der Name ist eine Verknüpfung, die (über andere) auf sich selbst "
                              "zeigt.");
    case EACCES:
        return QStringLiteral("Keine Berechtigung, die Datei zu erreichen.");
    case ENAMETOOLONG:
        return QStringLiteral("Der Dateiname ist zu lang.");
    default:
        return QStringLiteral("Die Datei ist nicht erreichbar (Fehler %1).").arg(error);
    }
}

} // namespace

TOpenedNames classifyOpenedNames(const QList<QByteArray>& names) {
    TOpenedNames result;
    QSet<QByteArray> seen;
    for (const QByteArray& name : names) {
        if (name.isEmpty() || seen.contains(name))
            continue;
        // Remembered before the checks, so a bad name given twice is reported once.
        seen.insert(name);
        if (!IsValidUtf8(name)) {
            result.unreadable << NameBytesText(name) + QStringLiteral(" – ") +
                                     QStringLiteral("Der Dateiname ist kein gültiges UTF-8.");
            continue;
        }
        QString path = QFile::decodeName(name);
        // "/fonts/a//" becomes "/fonts/a"; the size check keeps the root "/" from becoming empty.
        while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        struct stat st {};
        // stat takes the original bytes, not the trimmed path, and follows links: a link to a
        // regular file counts as a file, a dangling one gives ENOENT.
        if (::stat(name.constData(), &st) != 0) {
            result.unreadable << path + QStringLiteral(" – ") + statError(errno);
            continue;
        }
        const QString notAFile = kindOfNonFile(st.st_mode);
        if (!notAFile.isEmpty())
            result.unreadable << path + QStringLiteral(" – ") + notAFile;
        else if (S_ISDIR(st.st_mode))
            result.folders << path;
        else
            result.files << path;
    }
    return result;
}
