#pragma once
// Shared set-up of bench_export and bench_print: an offscreen application with a fontconfig
// configuration that knows only DejaVu, 1,000 distinct fonts (renamed Latin-1 subsets of DejaVu
// Sans, made by make_distinct_fonts.py with Debian's fontTools) read as items and loaded for this
// process, and the memory figures of /proc.
#include "catalogue/FontDirItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

namespace outputbench {

inline void setUpEnvironment(const QString& tmp) {
    const QString conf = tmp + QStringLiteral("/fonts.conf");
    QFile f(conf);
    if (f.open(QIODevice::WriteOnly))
        f.write(QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig>\n"
                               "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                               "  <cachedir>%1/cache</cachedir>\n</fontconfig>\n")
                    .arg(tmp)
                    .toUtf8());
    qputenv("FONTCONFIG_FILE", QFile::encodeName(conf));
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
}

using TItems = std::vector<std::unique_ptr<TFontFileItem>>;

// count distinct fonts in dir/fonts, read.
inline TItems makeFonts(const QString& tmp, int count) {
    const QString dir = tmp + QStringLiteral("/fonts");
    QDir().mkpath(dir);
    const int rc =
        QProcess::execute(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral(GM_BENCH_DIR "/make_distinct_fonts.py"),
                           QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), dir,
                           QString::number(count)});
    TItems items;
    if (rc != 0) {
        std::fprintf(stderr, "make_distinct_fonts.py failed (%d)\n", rc);
        return items;
    }
    for (int i = 0; i < count; ++i) {
        auto item = std::make_unique<TFontFileItem>(
            QDir(dir).filePath(QStringLiteral("Bench%1.ttf").arg(i, 4, 10, QLatin1Char('0'))));
        item->LoadFromFile();
        items.push_back(std::move(item));
    }
    return items;
}

inline std::vector<const TFontFileItem*> view(const TItems& items) {
    std::vector<const TFontFileItem*> out;
    for (const auto& i : items)
        out.push_back(i.get());
    return out;
}

// kB from /proc/self/status ("VmHWM", "VmRSS").
inline long procStatus(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key)) + 1).trimmed().split(' ').first().toLong();
    return -1;
}

// Resets the peak resident size, so each run reports its own peak.
inline void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

} // namespace outputbench
