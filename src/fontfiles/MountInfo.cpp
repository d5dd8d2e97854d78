/*
 * Turns the kernel's mountinfo text into mount points, file system types and device numbers, and
 * tells which types a font search keeps out of. read() loads the current process's list and passes
 * it to parse(), which decodes paths through unescape(). Nothing is cached, so later mounts need a
 * new read().
 */
#include "fontfiles/MountInfo.h"

#include <QFile>
#include <QList>
#include <QSet>

#include <sys/sysmacros.h>

namespace MountInfo {

namespace {
// "\040" -> " " and the other octal escapes of mountinfo.
QByteArray unescape(const QByteArray& field) {
    QByteArray out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        // All three digits must be there: "\040" read in base 8 gives 32, a space. Anything else
        // is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const QByteArray oct = field.mid(i + 1, 3);
            bool ok = false;
            const int value = oct.toInt(&ok, 8);
            if (ok && oct.size() == 3) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return out;
}
} // namespace

std::vector<Mount> parse(const QByteArray& text) {
    std::vector<Mount> mounts;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        // id parent major:minor root mountpoint options [optional...] - fstype source super
        const int dash = f.indexOf("-");
        // The number of optional fields varies, so the type is found from the dash: in "25 1 8:2 /
        // /mnt rw - ext4 /dev/sda2 rw" the dash is at 6 and the type at 7. The empty piece after
        // the last line break drops out here.
        if (f.size() < 7 || dash < 6 || dash + 1 >= f.size())
            continue;
        const QList<QByteArray> mm = f[2].split(':');
        bool okMajor = false, okMinor = false;
        const unsigned major = mm.size() == 2 ? mm[0].toUInt(&okMajor) : 0;
        const unsigned minor = mm.size() == 2 ? mm[1].toUInt(&okMinor) : 0;
        if (!okMajor || !okMinor)
            continue;
        Mount m;
        // Decoded only after the split, or a space in the path would make two fields.
        m.mountPoint = unescape(f[4]);
        m.fsType = QString::fromUtf8(f[dash + 1]);
        m.device = makedev(major, minor);
        mounts.push_back(std::move(m));
    }
    return mounts;
}

std::vector<Mount> read() {
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A procfs file reports no size; read until the end.
    return parse(file.readAll());
}

bool isPseudoOrNetworkType(const QString& fsType) {
    // Whole names are compared, case included; an unlisted type counts as an ordinary file system.
    static const QSet<QString> types = {
        // kernel pseudo file systems
        "proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "securityfs", "debugfs",
        "tracefs", "pstore", "bpf", "configfs", "fusectl", "hugetlbfs", "mqueue", "autofs",
        "binfmt_misc", "efivarfs", "selinuxfs", "rpc_pipefs", "nsfs", "nfsd",
        // network file systems
        "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "9p", "afs", "ceph", "glusterfs", "lustre",
        "coda", "davfs", "fuse.sshfs", "fuse.gvfsd-fuse", "fuse.rclone", "fuse.davfs2", "fuse.s3fs",
        "fuse.glusterfs", "fuse.ceph", "fuse.smbnetfs", "fuse.curlftpfs"};
    return types.contains(fsType);
}

} // namespace MountInfo
