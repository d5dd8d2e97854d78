// `glyphmoor --list` over the distinct tree (bench/make_scan_tree.py), against a FreeType names
// loop on one thread (what a small script would do: every face, every name) and against the
// floor program (bench/FloorRead.h: open, table directory, 'name' table) with one thread and
// with all threads, all in the same run on the same warm tree. Each --list is a process of its
// own; the figures are medians over the runs, and the lines listed are checked against the
// files of the tree.
//
//   bench_list [--files N[,N...]] [--runs N] [--compare PROGRAM]
//   (default 2000,20000 files, 5 runs; --compare: another build's glyphmoor, e.g. of the branch
//   before a change, run interleaved with this one's)
#include "BenchWindow.h"
#include "FloorRead.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H

using namespace bench;

namespace {

int freeTypeNames(FT_Library lib, const std::string& path) {
    FT_Face face = nullptr;
    if (FT_New_Face(lib, path.c_str(), 0, &face) != 0)
        return -1;
    const FT_Long faces = face->num_faces;
    int seen = 0;
    for (FT_Long i = 0; i < faces; ++i) {
        if (i > 0 && FT_New_Face(lib, path.c_str(), i, &face) != 0)
            return -1;
        const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
        FT_SfntName name;
        for (FT_UInt k = 0; k < count; ++k)
            if (FT_Get_Sfnt_Name(face, k, &name) == 0)
                seen += name.string_len > 0;
        FT_Done_Face(face);
    }
    return seen;
}

double freeTypeLoopMs(const std::vector<std::string>& files) {
    FT_Library lib = nullptr;
    FT_Init_FreeType(&lib);
    QElapsedTimer t;
    t.start();
    long seen = 0;
    for (const std::string& f : files)
        seen += freeTypeNames(lib, f);
    const double elapsed = ms(t.nsecsElapsed());
    FT_Done_FreeType(lib);
    return seen > 0 ? elapsed : -1;
}

double listOnce(const QString& program, const QString& tree, int* lines) {
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(program, {QStringLiteral("--list"), tree});
    p.waitForFinished(-1);
    const double elapsed = ms(t.nsecsElapsed());
    *lines = int(p.readAllStandardOutput().count('\n'));
    if (p.exitCode() != 0) {
        std::fprintf(stderr, "--list ended with %d\n", p.exitCode());
        return -1;
    }
    return elapsed;
}

int runSize(int files, int runs, const QString& program, const QString& other) {
    const QString tree = QStringLiteral("/tmp/glyphmoor-distinct-%1").arg(files);
    if (!makeDistinctTree(tree, files, 100)) {
        std::fprintf(stderr, "could not make the tree %s\n", qPrintable(tree));
        return 1;
    }
    QTemporaryDir user(QDir::tempPath() + QStringLiteral("/glyphmoor-bench-XXXXXX"));
    prepareUser(user.path(), {});
    warmCache(tree);
    const std::vector<std::string> list = floorFiles({tree});
    std::vector<double> floor1, floorAll, freeType, ours, theirs;
    int lines = -1;
    for (int r = 0; r < runs; ++r) {
        // Interleaved, so that a change of the machine's load touches every figure alike.
        floor1.push_back(floorRun(list, 1));
        floorAll.push_back(floorRun(list, std::max(1, QThread::idealThreadCount())));
        freeType.push_back(freeTypeLoopMs(list));
        ours.push_back(listOnce(program, tree, &lines));
        if (!other.isEmpty()) {
            int otherLines = 0;
            theirs.push_back(listOnce(other, tree, &otherLines));
            if (otherLines != lines)
                std::fprintf(stderr, "the other program listed %d lines\n", otherLines);
        }
        if (ours.back() < 0 || (!theirs.empty() && theirs.back() < 0))
            return 1;
    }
    const double fl1 = figures(floor1).median, flAll = figures(floorAll).median;
    const double ft = figures(freeType).median;
    const TFigures o = figures(ours);
    std::printf("\n%d distinct files (%zu font files found by the floor), %d lines listed%s; "
                "warm; %d threads; %d runs\n",
                files, list.size(), lines, lines == int(list.size()) ? "" : "  (MISMATCH)",
                QThread::idealThreadCount(), runs);
    std::printf("  floor, 1 thread                    median %8.1f ms\n", fl1);
    std::printf("  floor, %2d threads                  median %8.1f ms\n",
                QThread::idealThreadCount(), flAll);
    std::printf("  FreeType names loop, 1 thread      median %8.1f ms\n", ft);
    std::printf("  glyphmoor --list                   median %8.1f ms (min %.1f, max %.1f)\n",
                o.median, o.min, o.max);
    if (!theirs.empty()) {
        const TFigures t = figures(theirs);
        std::printf("  --compare program --list           median %8.1f ms (min %.1f, max %.1f)\n",
                    t.median, t.min, t.max);
        std::printf("  FreeType loop / --compare program  %8.2f x\n", ft / t.median);
    }
    std::printf("  FreeType loop / --list             %8.2f x   (target >= %s)\n", ft / o.median,
                files >= 20000 ? "4" : "2");
    std::printf("  --list / floor all threads         %8.2f x   (target <= 2)\n", o.median / flAll);
    std::printf("  --list / floor 1 thread            %8.2f x\n", o.median / fl1);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QList<int> sizes{2000, 20000};
    int runs = 5;
    QString other;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        if (a == "--files" && i + 1 < argc) {
            sizes.clear();
            for (const QByteArray& s : QByteArray(argv[++i]).split(','))
                sizes << std::max(1, s.toInt());
        } else if (a == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--compare" && i + 1 < argc) {
            other = QString::fromLocal8Bit(argv[++i]);
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    QCoreApplication app(argc, argv);
    const QString program =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../glyphmoor");
    int rc = 0;
    for (const int n : sizes)
        rc |= runSize(n, runs, program, other);
    return rc;
}
