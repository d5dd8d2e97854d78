// The character map ("Zeichentabelle") and the cell-height search on their own, with faces that
// nothing has opened yet: copies of the fonts of Debian's font packages loaded into this process
// (its own HOME/XDG folders and a fontconfig configuration that knows only DejaVu), offscreen.
//
//   bench_views_charmap     prints median, quartiles and worst per pass
//
// Passes (each on its own share of the faces, so every face is new to the pass):
//   - FontForCellHeight(face, 24 px) for a face nothing has opened yet, and again for a face
//     asked before.
//   - The map hidden, with a collected string: the strip's refresh (DisplayCharMapClipboard)
//     after a font change.
//   - The map visible: a font change as the window does it (UpdateCharMapFull plus
//     DisplayCharMapClipboard) including the full repaint of both grids.
//   - The names index: loading DataNl.dat (all planes) and the bytes it holds.
//   - The coverage of Noto Sans CJK (about 65,000 characters): from the face to the counts per
//     block (cmap read, ranges, counts) and the counts alone.
//   - The map visible: switching to another plane (the plane choice), painting included.
// Targets: hidden strip <= 1 ms, visible font change <= 16 ms, plane switch <= 16 ms (medians);
// names index <= 8 MB and <= 20 ms; coverage counts of a 50,000-character face <= 5 ms.
#include "platform/TemporaryFonts.h"
#include "preview/FontFace.h"
#include "unicode/UnicodeLibrary.h"
#include "views/CharMapGrid.h"
#include "views/CharMapPage.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QRawFont>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void isolate(const QTemporaryDir& tmp) {
    const QString root = tmp.path();
    for (const char* sub : {"home", "config", "data", "cache", "xdg", "tmp"})
        QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
    qputenv("HOME", QFile::encodeName(root + "/home"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + "/config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + "/data"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + "/cache"));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(root + "/xdg"));
    qputenv("TMPDIR", QFile::encodeName(root + "/tmp"));
    const QString conf = root + QStringLiteral("/fonts.conf");
    QFile f(conf);
    if (f.open(QIODevice::WriteOnly))
        f.write(QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig>\n"
                               "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                               "  <cachedir>%1/cache/fc</cachedir>\n</fontconfig>\n")
                    .arg(root)
                    .toUtf8());
    qputenv("FONTCONFIG_FILE", QFile::encodeName(conf));
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

QStringList loadFaces() {
    QStringList faces;
    for (const char* dir :
         {"/usr/share/fonts/truetype/liberation2", "/usr/share/fonts/truetype/noto",
          "/usr/share/fonts/opentype/urw-base35", "/usr/share/fonts/truetype/dejavu"}) {
        QDirIterator it(QString::fromLatin1(dir),
                        {QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files,
                        QDirIterator::Subdirectories);
        QStringList files;
        while (it.hasNext())
            files.append(it.next());
        files.sort();
        for (const QString& file : files) {
            TemporaryFonts::addFont(file);
            for (const QString& family : TemporaryFonts::families(file))
                if (!faces.contains(family))
                    faces.append(family);
        }
    }
    return faces;
}

void print(const char* name, std::vector<double> ms) {
    if (ms.empty()) {
        std::printf("  %-44s (keine Werte)\n", name);
        return;
    }
    std::sort(ms.begin(), ms.end());
    const size_t n = ms.size();
    std::printf("  %-44s Median %6.2f ms  Quartile %6.2f..%6.2f  bester %6.2f  schlechtester "
                "%7.2f  (n=%zu)\n",
                name, ms[n / 2], ms[n / 4], ms[(3 * n) / 4], ms.front(), ms.back(), n);
}

double since(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir tmp;
    isolate(tmp);
    QApplication app(argc, argv);
    const QStringList faces = loadFaces();
    // Thirds of the faces: one per pass, so each face is new to its pass.
    const qsizetype third = faces.size() / 3;
    const QStringList heightFaces = faces.mid(0, third);
    const QStringList hiddenFaces = faces.mid(third, third);
    const QStringList hiddenCold = hiddenFaces.mid(hiddenFaces.size() / 2);
    const QStringList shownFaces = faces.mid(2 * third);
    std::printf("%lld Schriftfamilien (je Durchgang etwa %lld neue)\n", qlonglong(faces.size()),
                qlonglong(third));

    // --- FontForCellHeight ---------------------------------------------------------------------
    std::printf("FontForCellHeight, 24 px\n");
    {
        std::vector<double> cold, warm;
        for (const QString& f : heightFaces) {
            QElapsedTimer t;
            t.start();
            const QFont font = FontForCellHeight(f, 24);
            cold.push_back(since(t));
            t.restart();
            const QFont again = FontForCellHeight(f, 24);
            warm.push_back(since(t));
            if (again.pointSizeF() != font.pointSizeF())
                std::printf("  Abweichung bei %s\n", qPrintable(f));
        }
        print("Schrift noch nie geöffnet", cold);
        print("Schrift schon gefragt", warm);
    }
    // As in the program, where the single view opened the face at its size already.
    {
        std::vector<double> open, cold;
        for (const QString& f : hiddenFaces.mid(0, hiddenFaces.size() / 2)) {
            QElapsedTimer t;
            t.start();
            const int h = QFontMetrics(OwnFaceFont(f, 30)).height();
            open.push_back(since(t));
            t.restart();
            const QFont font = FontForCellHeight(f, 24);
            cold.push_back(since(t));
            if (h < 0 || font.pointSizeF() < 0)
                std::printf("  ?\n");
        }
        print("Öffnen der Schrift (30 pt)", open);
        print("danach FontForCellHeight", cold);
    }

    // --- names index ---------------------------------------------------------------------------
    std::printf("Namensverzeichnis (DataNl.dat, alle Ebenen)\n");
    const QString namesFile =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../DataNl.dat");
    {
        std::vector<double> ms;
        qint64 bytes = 0;
        for (int i = 0; i < 15; ++i) {
            TUnicodeNames names;
            QElapsedTimer t;
            t.start();
            if (!names.LoadNamesListFile(namesFile)) {
                std::printf("  %s nicht lesbar\n", qPrintable(namesFile));
                break;
            }
            ms.push_back(since(t));
            bytes = names.memoryBytes();
        }
        print("Laden", ms);
        std::printf("  Speicher %.2f MB\n", double(bytes) / (1024.0 * 1024.0));
    }
    LoadNamesListFile(namesFile);

    // --- coverage --------------------------------------------------------------------------------
    std::printf("Abdeckung einer Schrift mit vielen Zeichen\n");
    {
        const QString cjk =
            QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
        TemporaryFonts::addFont(cjk);
        const QStringList families = TemporaryFonts::families(cjk);
        if (families.isEmpty()) {
            std::printf("  %s fehlt (fonts-noto-cjk)\n", qPrintable(cjk));
        } else {
            const QFont font = FontForCellHeight(families.first(), 19);
            std::vector<double> all, counts, cmap;
            qint64 characters = 0;
            for (int i = 0; i < 25; ++i) {
                QElapsedTimer t;
                t.start();
                const TUnicodeCoverage coverage = CharMapFaceCoverage(font);
                const std::vector<int> perBlock = coverage.AssignedPerBlock();
                all.push_back(since(t));
                t.restart();
                const std::vector<int> again = coverage.AssignedPerBlock();
                std::vector<bool> sectors;
                for (const int plane : UnicodePlanesWithBlocks())
                    sectors = coverage.SectorsTouched(plane);
                counts.push_back(since(t));
                t.restart();
                const QByteArray table = QRawFont::fromFont(font).fontTable("cmap");
                cmap.push_back(since(t));
                characters = coverage.count(0, kLastCodePoint);
                if (again != perBlock || table.isEmpty())
                    std::printf("  ?\n");
            }
            std::printf("  %s: %lld Zeichen\n", qPrintable(families.first()),
                        qlonglong(characters));
            print("Schrift bis Zahlen je Block", all);
            print("  davon cmap-Tabelle holen", cmap);
            print("Zahlen je Block und Sektoren aller Ebenen", counts);
        }
    }

    // --- the map -------------------------------------------------------------------------------
    QWidget window;
    window.resize(1000, 760);
    auto* map = new TCharMapPage(&window);
    (new QVBoxLayout(&window))->addWidget(map);
    QString current = faces.value(0);
    map->SetFontSource([&current] { return current; }, [] { return TFontStyles(0); });
    map->PrepareCharMap(true, false);
    map->CharMapClipboard = QStringLiteral("Zeichentabelle");
    auto fontChange = [&](const QString& f) {
        current = f;
        map->UpdateCharMapFull();
        map->DisplayCharMapClipboard();
    };

    std::printf("Zeichentabelle verborgen, gesammelte Zeichen im Streifen\n");
    {
        std::vector<double> ms;
        for (const QString& f : hiddenCold) {
            QElapsedTimer t;
            t.start();
            fontChange(f);
            QApplication::processEvents();
            ms.push_back(since(t));
        }
        print("Schriftwechsel (neue Schrift)", ms);
        ms.clear();
        for (const QString& f : hiddenFaces) {
            QElapsedTimer t;
            t.start();
            fontChange(f);
            QApplication::processEvents();
            ms.push_back(since(t));
        }
        print("Schriftwechsel (Schrift schon gezeigt)", ms);
    }

    window.show();
    QApplication::processEvents();
    std::printf("Zeichentabelle sichtbar, Schriftwechsel mit Zeichnen beider Raster\n");
    {
        std::vector<double> own, all;
        for (const QString& f : shownFaces) {
            QElapsedTimer t;
            t.start();
            fontChange(f);
            own.push_back(since(t));
            QApplication::processEvents();
            all.push_back(since(t));
        }
        print("Auffrischung (ohne Zeichnen)", own);
        print("mit Zeichnen (neue Schrift)", all);
        all.clear();
        for (const QString& f : shownFaces) {
            QElapsedTimer t;
            t.start();
            fontChange(f);
            QApplication::processEvents();
            all.push_back(since(t));
        }
        print("mit Zeichnen (Schrift schon gezeigt)", all);
    }
    std::printf("Zeichentabelle sichtbar, Wechsel der Ebene mit Zeichnen\n");
    {
        QComboBox* planes = map->cbCharmapPlane();
        std::vector<double> ms;
        for (int round = 0; round < 10; ++round)
            for (int i = 0; i < planes->count(); ++i) {
                current = shownFaces.value((round * planes->count() + i) % shownFaces.size());
                map->UpdateCharMapFull();
                QApplication::processEvents();
                QElapsedTimer t;
                t.start();
                planes->setCurrentIndex(i);
                map->cbCharmapPlaneChange(i);
                QApplication::processEvents();
                ms.push_back(since(t));
            }
        print("Ebene wechseln", ms);
    }
    return 0;
}
