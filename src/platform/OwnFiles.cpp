/*
 * Decides by file type whether a path may be written or read, and reads regular files up to a size
 * cap. Writing is judged with lstat(), which sees a link itself, while reading opens the path
 * first and then checks the open descriptor, so the object checked is the object read. Both take
 * their German wording from kindOfMode().
 */
#include "platform/OwnFiles.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OwnFiles {
namespace {

// Gives an empty text for a regular file, which kindOfNonRegular() passes on as its "nothing
// unusual" answer.
QString kindOfMode(mode_t mode) {
    if (S_ISLNK(mode))
        return QStringLiteral("eine symbolische Verknüpfung");
    if (S_ISDIR(mode))
        return QStringLiteral("ein Ordner");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("ein Gerät");
    if (S_ISFIFO(mode))
        return QStringLiteral("eine benannte Pipe (FIFO)");
    if (S_ISSOCK(mode))
        return QStringLiteral("ein Socket");
    if (!S_ISREG(mode))
        return QStringLiteral("keine gewöhnliche Datei");
    return QString();
}

QString readErrorText(int errnum) {
    switch (errnum) {
    case EACCES:
    case EPERM:
        return QStringLiteral("Zugriff verweigert");
    case ELOOP:
        return QStringLiteral("Zu viele symbolische Verknüpfungen (eine Schleife)");
    case EIO:
        return QStringLiteral("Ein- oder Ausgabefehler des Datenträgers");
    case ENOTDIR:
        return QStringLiteral("Ein Teil des Pfades ist kein Ordner");
    case ENAMETOOLONG:
        return QStringLiteral("Der Dateiname ist zu lang");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Zu viele geöffnete Dateien");
    case ENOMEM:
        return QStringLiteral("Nicht genügend Arbeitsspeicher");
    default:
        return QStringLiteral("Fehler beim Lesen (Fehlernummer %1)").arg(errnum);
    }
}

// Closes the descriptor on each of readRegular()'s return paths. Copying is forbidden because two
// guards would close the same number twice, by then perhaps another file's.
class FdGuard {
public:
    explicit FdGuard(int fd) : m_fd(fd) {}
    ~FdGuard() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

QString kindOfNonRegular(const QString& fileName) {
    struct stat st {};
    if (::lstat(QFile::encodeName(fileName).constData(), &st) != 0)
        return QString();
    return kindOfMode(st.st_mode);
}

// Only looks and holds nothing, so the answer describes the moment of the call.
bool checkPlace(const QString& fileName, QString* why) {
    struct stat st {};
    // Nothing there, or no way to look (the write itself then reports its own reason).
    if (::lstat(QFile::encodeName(fileName).constData(), &st) != 0)
        return true;
    if (S_ISREG(st.st_mode))
        return true;
    if (why)
        *why = QStringLiteral("An ihrer Stelle steht %1; sie wird nicht überschrieben")
                   .arg(kindOfMode(st.st_mode));
    return false;
}

ReadStatus readRegular(const QString& fileName, qint64 maxBytes, QByteArray* bytes, QString* why) {
    bytes->clear();
    const QByteArray path = QFile::encodeName(fileName);
    // O_NONBLOCK: opening a FIFO does not wait for a writer; it is refused below.
    FdGuard fd(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) {
        // Saved at once, as later calls may overwrite errno.
        const int err = errno;
        if (err == ENOENT)
            return ReadStatus::Missing;
        // Opening a socket fails with ENXIO, so there is no descriptor to examine and the kind is
        // looked up by name. If that finds nothing unusual, for instance because the object has
        // gone meanwhile, the text is "keine Datei".
        if (err == ENXIO || err == EISDIR) {
            if (why)
                *why = QStringLiteral("Es ist %1")
                           .arg(kindOfNonRegular(fileName).isEmpty() ? QStringLiteral("keine Datei")
                                                                     : kindOfNonRegular(fileName));
            return ReadStatus::NotRegular;
        }
        if (why)
            *why = readErrorText(err);
        return ReadStatus::Failed;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        if (why)
            *why = readErrorText(errno);
        return ReadStatus::Failed;
    }
    // A folder or a FIFO can be opened for reading without an error and is turned away here.
    if (!S_ISREG(st.st_mode)) {
        if (why)
            *why = QStringLiteral("Es ist %1").arg(kindOfMode(st.st_mode));
        return ReadStatus::NotRegular;
    }
    // A file of exactly maxBytes is still accepted.
    if (st.st_size > maxBytes)
        return ReadStatus::TooLarge;
    // A regular file does not block; the flag only mattered for the open.
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    // Collected in a local array and moved out only at the end, so a failure halfway leaves *bytes
    // empty.
    QByteArray data;
    data.reserve(static_cast<qsizetype>(st.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0) {
            // A signal interrupted the call before any data came; the read is simply repeated.
            if (errno == EINTR)
                continue;
            if (why)
                *why = readErrorText(errno);
            return ReadStatus::Failed;
        }
        if (n == 0)
            break;
        // With maxBytes 100000, a first chunk of 65536 is kept; a second of 40000 would make
        // 105536, so the read stops.
        if (data.size() + n > maxBytes)
            return ReadStatus::TooLarge; // it grew while being read
        data.append(chunk, static_cast<qsizetype>(n));
    }
    *bytes = std::move(data);
    return ReadStatus::Read;
}

} // namespace OwnFiles
