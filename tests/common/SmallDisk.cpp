/*
 * Mounts a size-limited tmpfs on a fresh temporary folder and lets a test exhaust it or switch it
 * to read-only. The constructor records whether the mount worked; on failure it leaves a reason,
 * and the destructor and setReadOnly() then touch no mount. fill() and releaseFill() share one
 * filler file inside the folder.
 */
#include "SmallDisk.h"

#include "TestEnv.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace gmtest {

namespace {

QByteArray options(qint64 bytes) {
    return QByteArray("size=") + QByteArray::number(bytes);
}

} // namespace

TSmallDisk::TSmallDisk(qint64 bytes) : m_bytes(bytes) {
    m_path = makeTempDir(QStringLiteral("smalldisk"));
    const QByteArray target = QFile::encodeName(m_path);
    if (::geteuid() != 0) {
        m_reason = QStringLiteral("needs root to mount a small tmpfs (CI runs as root)");
        return;
    }
    if (::mount("tmpfs", target.constData(), "tmpfs", 0, options(bytes).constData()) != 0) {
        m_reason = QStringLiteral("mount of a tmpfs failed: ") +
                   QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_mounted = true;
}

TSmallDisk::~TSmallDisk() {
    // MNT_DETACH lets the unmount succeed even while files on it are still open.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
}

// Needs a mounted disk: the filler goes to whatever file system holds m_path.
void TSmallDisk::fill(qint64 leave) {
    const int fd = ::open(QFile::encodeName(m_path + QStringLiteral("/.filler")).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    struct statvfs vfs {};
    qint64 room = ::fstatvfs(fd, &vfs) == 0 ? qint64(vfs.f_bavail) * qint64(vfs.f_frsize) : 0;
    const QByteArray block(4096, '\0');
    if (leave > 0) {
        room -= leave;
        // The last piece is cut to fit: a room of 5000 gives writes of 4096 and 904 bytes.
        for (; room > 0; room -= block.size())
            if (::write(fd, block.constData(), size_t(std::min<qint64>(room, block.size()))) <= 0)
                break;
    } else {
        while (::write(fd, block.constData(), static_cast<size_t>(block.size())) > 0) {
        }
        // The last partial block too.
        while (::write(fd, block.constData(), 1) > 0) {
        }
    }
    ::close(fd);
}

void TSmallDisk::releaseFill() {
    QFile::remove(m_path + QStringLiteral("/.filler"));
}

bool TSmallDisk::setReadOnly(bool readOnly) {
    if (!m_mounted)
        return false;
    // The size is passed again so that the remount states the same limit as the first mount.
    return ::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs",
                   MS_REMOUNT | (readOnly ? MS_RDONLY : 0), options(m_bytes).constData()) == 0;
}

} // namespace gmtest
