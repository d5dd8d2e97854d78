#pragma once
// The mounted file systems of this process (/proc/self/mountinfo), for walks that must keep out
// of pseudo and network file systems.
#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <vector>

namespace MountInfo {

struct Mount {
    QByteArray mountPoint; // as the kernel names it, escapes (\040 ...) decoded
    QString fsType;        // "ext4", "proc", "nfs4", "fuse.sshfs" ...
    dev_t device = 0;      // st_dev of files on this mount
};

// Parses the text of a mountinfo file; malformed lines are skipped.
std::vector<Mount> parse(const QByteArray& text);
// The mounts of this process; empty when the file cannot be read.
std::vector<Mount> read();
// Kernel pseudo file systems (proc, sysfs, devtmpfs, cgroup ...) and network file systems
// (nfs, cifs, sshfs ...), which a search for font folders does not enter.
bool isPseudoOrNetworkType(const QString& fsType);

} // namespace MountInfo
