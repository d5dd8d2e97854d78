#pragma once
// A small file system of its own for tests of full and read-only disks: a tmpfs of a few
// kilobytes mounted on a fresh folder (needs root, as CI runs; elsewhere available() is false and
// the test skips with the reason). Unmounted when the object goes.
//
//   gmtest::TSmallDisk disk(256 * 1024);
//   if (!disk.available()) GTEST_SKIP() << disk.reason();
//   disk.fill();            // the next write fails with ENOSPC
//   disk.setReadOnly(true); // the next write fails with EROFS
#include <QString>

namespace gmtest {

class TSmallDisk {
public:
    explicit TSmallDisk(qint64 bytes);
    ~TSmallDisk();
    TSmallDisk(const TSmallDisk&) = delete;
    TSmallDisk& operator=(const TSmallDisk&) = delete;

    bool available() const { return m_mounted; }
    // Why the disk is not there (for GTEST_SKIP).
    const QString& reason() const { return m_reason; }
    // The mounted folder.
    const QString& path() const { return m_path; }
    // Takes the free bytes but `leave` with a filler file; releaseFill() gives them back.
    void fill(qint64 leave = 0);
    void releaseFill();
    bool setReadOnly(bool readOnly);

private:
    QString m_path;
    QString m_reason;
    qint64 m_bytes = 0;
    bool m_mounted = false;
};

} // namespace gmtest
