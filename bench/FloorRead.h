#pragma once
// The floor of any font scan: open each file, read its table directory and its 'name' table,
// close it; nothing is decoded. Run with one thread and with all threads, it says what the
// machine's file calls cost, and the benchmarks print their own figures against it.
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace bench {

// Every font file below the given folders (encoded names, in walk order).
inline std::vector<std::string> floorFiles(const QStringList& folders) {
    std::vector<std::string> files;
    for (const QString& folder : folders) {
        QDirIterator it(folder,
                        {QStringLiteral("*.ttf"), QStringLiteral("*.otf"), QStringLiteral("*.ttc"),
                         QStringLiteral("*.otc")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.push_back(QFile::encodeName(it.next()).toStdString());
    }
    return files;
}

// One file: header and table directory (of the first face of a collection), then the 'name'
// table. The bytes read, or 0.
inline std::size_t floorReadOne(const char* path, std::vector<unsigned char>& buf) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    auto be32 = [](const unsigned char* p) {
        return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
               p[3];
    };
    std::size_t total = 0;
    buf.resize(4096);
    ssize_t n = ::pread(fd, buf.data(), buf.size(), 0);
    std::uint32_t dirAt = 0;
    if (n >= 16 && std::memcmp(buf.data(), "ttcf", 4) == 0) {
        dirAt = be32(buf.data() + 12);
        if (dirAt + 12 > std::uint32_t(n))
            n = ::pread(fd, buf.data(), buf.size(), dirAt), dirAt = 0;
    }
    if (n >= 12 + ssize_t(dirAt)) {
        total += std::size_t(n);
        const unsigned char* d = buf.data() + dirAt;
        const int tables = d[4] << 8 | d[5];
        for (int i = 0; i < tables && dirAt + 12 + 16 * (i + 1) <= std::uint32_t(n); ++i) {
            const unsigned char* rec = d + 12 + 16 * i;
            if (std::memcmp(rec, "name", 4) != 0)
                continue;
            const std::uint32_t off = be32(rec + 8), len = be32(rec + 12);
            std::vector<unsigned char> name(std::min<std::uint32_t>(len, 1u << 20));
            const ssize_t m = ::pread(fd, name.data(), name.size(), off);
            total += m > 0 ? std::size_t(m) : 0;
            break;
        }
    }
    ::close(fd);
    return total;
}

// All files with the given number of threads; wall time in milliseconds.
inline double floorRun(const std::vector<std::string>& files, int threads) {
    const auto t0 = std::chrono::steady_clock::now();
    std::atomic<std::size_t> next{0}, bytes{0};
    auto work = [&] {
        std::vector<unsigned char> buf;
        std::size_t mine = 0;
        for (std::size_t i; (i = next.fetch_add(64)) < files.size();)
            for (std::size_t k = i; k < std::min(files.size(), i + 64); ++k)
                mine += floorReadOne(files[k].c_str(), buf);
        bytes += mine;
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Median of a few runs each with one thread and with all of this process's processors.
struct TFloor {
    double oneThreadMs = 0, allThreadsMs = 0;
    int threads = 0;
    std::size_t files = 0;
};
// beforeEach runs before every run (e.g. dropping the page cache for a cold floor).
inline TFloor measureFloor(const QStringList& folders, int runs = 5,
                           const std::function<void()>& beforeEach = {}) {
    const std::vector<std::string> files = floorFiles(folders);
    TFloor f;
    f.files = files.size();
    f.threads = std::max(1, QThread::idealThreadCount());
    auto median = [&](int threads) {
        std::vector<double> v;
        for (int i = 0; i < runs; ++i) {
            if (beforeEach)
                beforeEach();
            v.push_back(floorRun(files, threads));
        }
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    f.oneThreadMs = median(1);
    f.allThreadsMs = median(f.threads);
    return f;
}

} // namespace bench
