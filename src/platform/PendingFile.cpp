/*
 * Writes output through a temporary file that replaces its target by a rename. The order is
 * create(), writing to path(), then commit(); an object destroyed without a successful commit
 * removes its temporary file. m_path is non-empty just while such a file is pending, and the
 * methods test it to know whether there is work to do. WriteErrorText() supplies the German
 * reasons.
 */
#include "platform/PendingFile.h"

#include "platform/Registry.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The permissions a new file of this process gets (0666 less the umask); read from /proc, as
// umask() can only be read by setting it.
mode_t newFileMode() {
    // Needed because mkostemp() creates files readable by their owner alone. A mask of 022 gives
    // 0644, one of 077 gives 0600; 022 is assumed when the entry cannot be read.
    QFile status(QStringLiteral("/proc/self/status"));
    mode_t mask = 022;
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) {
                bool ok = false;
                // The value is octal: "0022" must become 18, not 22.
                const uint v = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    mask = static_cast<mode_t>(v);
            }
    return 0666 & ~mask;
}

} // namespace

QString WriteErrorText(int errnum) {
    const QString known = Registry::systemWriteErrorText(errnum);
    if (!known.isEmpty())
        return known;
    switch (errnum) {
    case ENOENT:
        return QStringLiteral("Der Ordner existiert nicht");
    case ENOTDIR:
        return QStringLiteral("Ein Teil des Pfades ist kein Ordner");
    case EISDIR:
        return QStringLiteral("Es ist ein Ordner");
    case ENAMETOOLONG:
        return QStringLiteral("Der Dateiname ist zu lang");
    case ELOOP:
        return QStringLiteral("Zu viele symbolische Verknüpfungen (eine Schleife)");
    case EFBIG:
        return QStringLiteral("Die Datei ist für diesen Datenträger zu groß");
    case EXDEV:
        return QStringLiteral("Die Datei liegt auf einem anderen Datenträger");
    default:
        return QStringLiteral("Systemfehler Nummer %1").arg(errnum);
    }
}

// Does not create the file: without O_CREAT a missing one fails with ENOENT. The old content is
// gone once the open succeeds, whatever happens afterwards.
bool WriteAllBytes(const QString& path, const QByteArray& bytes, QString* why) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        if (why)
            *why = WriteErrorText(errno);
        return false;
    }
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    int err = 0;
    while (left > 0) {
        // Cleared so that a write of 0 bytes, which sets no error, is reported as a full disk and
        // not with a stale number.
        errno = 0;
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            err = errno != 0 ? errno : ENOSPC;
            break;
        }
        p += n;
        left -= n;
    }
    // Some file systems report a failed write only at close; an earlier error keeps precedence.
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err != 0 && why)
        *why = WriteErrorText(err);
    return err == 0;
}

TPendingFile::TPendingFile(QString target) : m_target(std::move(target)) {
}

TPendingFile::~TPendingFile() {
    if (!m_committed)
        discard();
}

bool TPendingFile::create(QString* why) {
    // A second create() would otherwise lose the name of the first temporary file and leave it
    // behind.
    discard();
    const QFileInfo info(m_target);
    if (info.isDir()) {
        if (why)
            *why = QStringLiteral("Es ist ein Ordner");
        return false;
    }
    // Staying in the target's folder keeps the later rename on one file system. For a.pdf the
    // pattern is .a.pdf.XXXXXX.
    QByteArray name =
        QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName()) + ".XXXXXX";
    // A long target name: the temporary one must fit the file system's 255 bytes too.
    const qsizetype slash = name.lastIndexOf('/');
    // The dot and the suffix add 8 bytes: a name of 247 bytes just fits, one of 248 gets the short
    // pattern.
    if (name.size() - slash - 1 > 255)
        name = name.left(slash + 1) + ".glyphmoor.XXXXXX";
    // Replaces the X characters inside name itself, so m_path must be taken from it afterwards.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        if (why)
            *why = WriteErrorText(errno);
        return false;
    }
    ::fchmod(fd, newFileMode());
    ::close(fd);
    m_path = QFile::decodeName(name);
    m_committed = false;
    return true;
}

bool TPendingFile::commit(QString* why, bool sync) {
    if (m_path.isEmpty()) {
        if (why)
            *why = QStringLiteral("Die Datei wurde nicht angelegt");
        return false;
    }
    const QByteArray path = QFile::encodeName(m_path);
    // Reopened by name because the writer used a handle of its own; fsync() flushes the file's
    // data whoever wrote it. This comes before the rename, so the target's name does not reach
    // data still unwritten.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    int err = 0;
    if (fd < 0 || (sync && ::fsync(fd) != 0))
        err = errno;
    if (fd >= 0)
        ::close(fd);
    if (err == 0 && ::rename(path.constData(), QFile::encodeName(m_target).constData()) != 0)
        err = errno;
    if (err != 0) {
        if (why)
            *why = WriteErrorText(err);
        discard();
        return false;
    }
    m_committed = true;
    m_path.clear();
    return true;
}

// Clearing the path makes a repeated call harmless and lets a later commit() fail cleanly.
void TPendingFile::discard() {
    if (!m_path.isEmpty())
        ::unlink(QFile::encodeName(m_path).constData());
    m_path.clear();
}

// Appends 65536 zero bytes, so the temporary file is no longer fit for commit() afterwards.
QString TPendingFile::probeWriteError() const {
    if (m_path.isEmpty())
        return QString();
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return WriteErrorText(errno);
    static const char block[65536] = {};
    int err = 0;
    errno = 0;
    if (::write(fd, block, sizeof block) != static_cast<ssize_t>(sizeof block))
        err = errno != 0 ? errno : ENOSPC;
    else if (::fsync(fd) != 0)
        err = errno;
    ::close(fd);
    return err != 0 ? WriteErrorText(err) : QString();
}
