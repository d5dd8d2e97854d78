// Speed of the font file reader over the installed Debian fonts and generated Type 1 pairs,
// compared with FreeType (what one would otherwise use to read a font's names) and with the
// floor of any reader (open, read the first 4 KiB, close). Warm cache; prints per format the
// median time per file of each and the ratios of those medians.
//
// Then the processor time per file of the scan's reading (TZVFontInfo::ReadFaces: every face,
// the names, the filter facts and the coverage) against the floor program (bench/FloorRead.h:
// open, table directory, 'name' table), with one thread and with all threads, the rounds of
// the two interleaved; the process's user + system time over all files divided by the files.
// The goal: the reader at most 1.5 times the floor's processor time per file.
//
// Usage: bench_reader [--rounds N] [--cpu-only] [--threads N] [FOLDER...]   (default:
// /usr/share/fonts and the generated Type 1 pairs in <build>/bench/type1-pairs, made once with
// tools/fixtures/make_fixtures.py; for the figure: /tmp/glyphmoor-distinct-20000)
//   --cpu-only   only the processor time per file (no FreeType, no per-file timing)
//   --threads N  the processor time only with 1 or only with all (N) threads
#include "FloorRead.h"

#include "fontfiles/ZVFontInfo.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TYPE1_TABLES_H

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct FontFile {
    QString path;
    QByteArray encoded;
    bool type1 = false;
    std::vector<double> ours, freetype, floor; // seconds, one per round
};

double since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int readOurs(const FontFile& f) {
    TZVFontInfo fi;
    try {
        return fi.LoadFromFile(f.path);
    } catch (const EFontReadError&) {
        return -1;
    }
}

// Every face, and of each every sfnt name (or, for Type 1, its PostScript info).
int readFreeType(FT_Library lib, const FontFile& f) {
    FT_Face face = nullptr;
    if (FT_New_Face(lib, f.encoded.constData(), 0, &face) != 0)
        return -1;
    const FT_Long faces = face->num_faces;
    int seen = 0;
    for (FT_Long i = 0; i < faces; ++i) {
        if (i > 0 && FT_New_Face(lib, f.encoded.constData(), i, &face) != 0)
            return -1;
        if (FT_IS_SFNT(face)) {
            const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
            FT_SfntName name;
            for (FT_UInt k = 0; k < count; ++k)
                if (FT_Get_Sfnt_Name(face, k, &name) == 0)
                    seen += name.string_len > 0;
        } else {
            PS_FontInfoRec info;
            if (FT_Get_PS_Font_Info(face, &info) == 0)
                seen += info.full_name != nullptr;
        }
        FT_Done_Face(face);
    }
    return seen;
}

int readFloor(const FontFile& f) {
    char buf[4096];
    const int fd = ::open(f.encoded.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    return int(n);
}

void collect(const QString& folder, std::vector<FontFile>& files) {
    QDirIterator it(folder,
                    {QStringLiteral("*.ttf"), QStringLiteral("*.otf"), QStringLiteral("*.ttc"),
                     QStringLiteral("*.otc"), QStringLiteral("*.pfb")},
                    QDir::Files, QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    while (it.hasNext()) {
        FontFile f;
        f.path = it.next();
        f.encoded = QFile::encodeName(f.path);
        f.type1 = f.path.endsWith(QLatin1String(".pfb"), Qt::CaseInsensitive);
        files.push_back(std::move(f));
    }
}

QString sourceDir() {
    return QFileInfo(QStringLiteral(__FILE__)).absolutePath() + "/..";
}

QString type1PairsDir(const char* argv0) {
    const QString dir =
        QFileInfo(QString::fromLocal8Bit(argv0)).absolutePath() + QStringLiteral("/type1-pairs");
    if (!QFileInfo::exists(dir + QStringLiteral("/NimbusSans-Regular.pfm"))) {
        std::printf("Erzeuge Type-1-Paare (PFB + PFM) in %s ...\n", qPrintable(dir));
        std::fflush(stdout);
        QProcess::execute(QStringLiteral("/usr/bin/python3"),
                          {sourceDir() + QStringLiteral("/tools/fixtures/make_fixtures.py"),
                           QStringLiteral("--type1-pairs"),
                           QStringLiteral("/usr/share/fonts/X11/Type1"), dir});
    }
    return dir;
}

void report(const char* label, const std::vector<const FontFile*>& set) {
    std::vector<double> ours, ft, fl;
    for (const FontFile* f : set) {
        ours.push_back(median(f->ours));
        ft.push_back(median(f->freetype));
        fl.push_back(median(f->floor));
    }
    const double mo = median(ours), mf = median(ft), ml = median(fl);
    std::printf("%-8s %6zu files   ours %8.2f us   FreeType %8.2f us   floor %6.2f us   "
                "FreeType/ours %6.1fx   ours/floor %5.2fx\n",
                label, set.size(), mo * 1e6, mf * 1e6, ml * 1e6, mo > 0 ? mf / mo : 0,
                ml > 0 ? mo / ml : 0);
}

// User + system time of the whole process, in seconds.
double processCpu() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Every file once with the given number of threads (blocks of 64 files from a shared counter,
// as the floor runs); work(i, buffer) reads file i. With texts, each 8 files are read in a
// TSharedTextScope, as the scan reads its blocks. Processor time and wall time, seconds.
template <typename Work>
std::pair<double, double> cpuRun(std::size_t files, int threads, Work work, bool texts = false) {
    const double c0 = processCpu();
    const Clock::time_point t0 = Clock::now();
    std::atomic<std::size_t> next{0};
    auto loop = [&] {
        std::vector<unsigned char> buf;
        for (std::size_t i; (i = next.fetch_add(64)) < files;)
            for (std::size_t b = i; b < std::min(files, i + 64); b += 8) {
                std::optional<TSharedTextScope> scope;
                if (texts)
                    scope.emplace();
                for (std::size_t k = b; k < std::min(files, b + 8); ++k)
                    work(k, buf);
            }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(loop);
    loop();
    for (std::thread& t : pool)
        t.join();
    return {processCpu() - c0, since(t0)};
}

// Processor time per file of the reader and of the floor (sfnt files only: the floor reads no
// Type 1), with one thread and with all threads.
void reportCpu(const std::vector<FontFile>& all, int rounds, int onlyThreads) {
    std::vector<const FontFile*> files;
    std::vector<std::string> encoded;
    for (const FontFile& f : all) {
        if (f.type1)
            continue;
        files.push_back(&f);
        encoded.push_back(f.encoded.toStdString());
    }
    if (files.empty())
        return;
    const std::size_t n = files.size();
    auto ours = [&](std::size_t i, std::vector<unsigned char>&) {
        std::vector<TZVFontInfo> faces;
        TZVFontInfo::ReadFaces(files[i]->path, faces);
    };
    auto floor = [&](std::size_t i, std::vector<unsigned char>& buf) {
        bench::floorReadOne(encoded[i].c_str(), buf);
    };
    const int allThreads = std::max(1, int(std::thread::hardware_concurrency()));
    std::printf("Prozessorzeit je Datei (%zu sfnt-Dateien, Median über %d Runden, Runden von "
                "Leser und Boden abwechselnd):\n",
                n, rounds);
    for (const int threads : {1, allThreads}) {
        if (onlyThreads > 0 && threads != onlyThreads)
            continue;
        std::vector<double> oc, ow, fc, fw;
        cpuRun(n, threads, ours, true); // warm
        cpuRun(n, threads, floor);
        for (int r = 0; r < rounds; ++r) {
            auto [c, w] = cpuRun(n, threads, ours, true);
            oc.push_back(c);
            ow.push_back(w);
            std::tie(c, w) = cpuRun(n, threads, floor);
            fc.push_back(c);
            fw.push_back(w);
        }
        const double o = median(oc) / double(n) * 1e6, f = median(fc) / double(n) * 1e6;
        std::printf("  %2d Threads   Leser %7.2f us (Wand %7.1f ms)   Boden %7.2f us (Wand %7.1f "
                    "ms)   Leser/Boden %5.2fx   (Ziel <= 1.5x)\n",
                    threads, o, median(ow) * 1e3, f, median(fw) * 1e3, f > 0 ? o / f : 0);
    }
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 7;
    bool cpuOnly = false;
    int onlyThreads = 0;
    QStringList folders;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (std::string(argv[i]) == "--cpu-only")
            cpuOnly = true;
        else if (std::string(argv[i]) == "--threads" && i + 1 < argc)
            onlyThreads = std::atoi(argv[++i]);
        else
            folders << QString::fromLocal8Bit(argv[i]);
    }
    if (folders.isEmpty())
        folders << QStringLiteral("/usr/share/fonts") << type1PairsDir(argv[0]);

    std::vector<FontFile> files;
    for (const QString& folder : folders)
        collect(folder, files);
    if (files.empty()) {
        std::fprintf(stderr, "Keine Schriftdateien gefunden.\n");
        return 1;
    }

    if (cpuOnly) {
        reportCpu(files, rounds, onlyThreads);
        return 0;
    }

    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
        std::fprintf(stderr, "FreeType lässt sich nicht starten.\n");
        return 1;
    }

    // Warm the cache: every file read through once by each method.
    int oursErrors = 0, ftErrors = 0;
    for (const FontFile& f : files) {
        QFile whole(f.path);
        if (whole.open(QIODevice::ReadOnly))
            whole.readAll();
        oursErrors += readOurs(f) != 0;
        ftErrors += readFreeType(lib, f) < 0;
        readFloor(f);
    }

    // Rounds interleave the methods file by file, so drift affects all three alike.
    const Clock::time_point start = Clock::now();
    for (int r = 0; r < rounds; ++r) {
        for (FontFile& f : files) {
            Clock::time_point t0 = Clock::now();
            readOurs(f);
            f.ours.push_back(since(t0));
            t0 = Clock::now();
            readFreeType(lib, f);
            f.freetype.push_back(since(t0));
            t0 = Clock::now();
            readFloor(f);
            f.floor.push_back(since(t0));
        }
    }
    const double total = since(start);
    FT_Done_FreeType(lib);

    std::vector<const FontFile*> sfnt, type1, all;
    for (const FontFile& f : files) {
        (f.type1 ? type1 : sfnt).push_back(&f);
        all.push_back(&f);
    }
    std::printf("Korpus: %s; %d Runden, %.1f s; Lesefehler/Codes != 0: ours %d, FreeType %d\n",
                qPrintable(folders.join(QStringLiteral(", "))), rounds, total, oursErrors,
                ftErrors);
    std::printf("Median der Zeit je Datei (Median über %d Runden je Datei):\n", rounds);
    report("sfnt", sfnt);
    report("Type 1", type1);
    report("overall", all);
    reportCpu(files, rounds, onlyThreads);
    return 0;
}
