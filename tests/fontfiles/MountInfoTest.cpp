// Reading the mount table: fields, escapes, device numbers and the kinds of file system a
// folder search keeps out of.
#include "fontfiles/MountInfo.h"

#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

// Checks mount table handling in three steps: parsing a hand-written table, sorting file system
// types into searched and avoided, and finding the real /proc among the mounts of the running
// process. Only the last depends on the machine, so it is skipped where /proc/self/mountinfo does
// not exist.
TEST(MountInfo, ParsesFieldsEscapesAndSkipsBadLines) {
    const QByteArray text =
        "22 1 0:21 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw\n"
        "25 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n"
        "40 25 0:45 / /mnt/my\\040share rw,relatime shared:20 master:3 - cifs //srv/x rw\n"
        "garbage line\n"
        "41 25 x:y / /broken rw - ext4 /dev/sdb rw\n";
    // Five lines go in and three come out: "garbage line" lacks the fields and "x:y" is no device
    // number, yet neither ends the parse or disturbs its neighbours.
    const auto mounts = MountInfo::parse(text);
    ASSERT_EQ(mounts.size(), 3u);
    EXPECT_EQ(mounts[0].mountPoint, "/proc");
    EXPECT_EQ(mounts[0].fsType, "proc");
    EXPECT_EQ(mounts[0].device, makedev(0, 21));
    EXPECT_EQ(mounts[1].fsType, "ext4");
    EXPECT_EQ(mounts[1].device, makedev(8, 1));
    // Optional fields before the "-" and an escaped blank in the mount point.
    EXPECT_EQ(mounts[2].mountPoint, "/mnt/my share");
    EXPECT_EQ(mounts[2].fsType, "cifs");
}

TEST(MountInfo, KindsOfFileSystem) {
    for (const char* type : {"proc", "sysfs", "devtmpfs", "cgroup2", "nfs4", "cifs", "fuse.sshfs"})
        EXPECT_TRUE(MountInfo::isPseudoOrNetworkType(type)) << type;
    // "fuseblk" must pass while "fuse.sshfs" above is kept out, so a bare test for the prefix
    // "fuse" would be wrong.
    for (const char* type : {"ext4", "btrfs", "xfs", "tmpfs", "vfat", "overlay", "fuseblk"})
        EXPECT_FALSE(MountInfo::isPseudoOrNetworkType(type)) << type;
}

TEST(MountInfo, ThisProcessHasProcMountedWithItsDevice) {
    if (!QFile::exists("/proc/self/mountinfo"))
        GTEST_SKIP() << "no /proc";
    struct stat st {};
    ASSERT_EQ(::stat("/proc/self", &st), 0);
    bool found = false;
    // st_dev of a path under /proc is the device of that mount, so it must equal the parsed
    // major:minor pair.
    for (const auto& m : MountInfo::read())
        found = found || (m.mountPoint == "/proc" && m.fsType == "proc" && m.device == st.st_dev);
    EXPECT_TRUE(found);
}
