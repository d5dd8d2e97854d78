// Refresh time of the font views alone (without the main window) after a selection change, with
// the character map's own share; bench_selection measures the whole main window. 20,000 rows in
// the real font list
// panel (copies of the fonts of Debian's font packages), 200 random selection changes with
// "Einzelansicht" active, then with "Größe" active, then with "Info" active, then with the
// character map ("Zeichentabelle") hidden (its refresh switched off and on, for the difference)
// and visible. Each measured span
// starts with the selection change (the list's one event, UpdateFont), adds the painting of what
// became dirty (the pending update request: list rows, preview, status), then a forced repaint of
// the whole tab page and font list for comparison.
//
//   bench_selection_views    prints median and worst per pass (target: median within 16 ms)
//
// Runs offscreen with a fontconfig configuration of its own that knows only DejaVu, so the other
// fonts are loaded for this process like fonts of a scanned folder.
#include "catalogue/FontDirItem.h"
#include "catalogue/FontListModel.h"
#include "catalogueui/FontListPanel.h"
#include "platform/TemporaryFonts.h"
#include "preview/FontSettings.h"
#include "preview/PreviewState.h"
#include "unicode/UnicodeLibrary.h"
#include "views/CharMapGrid.h"
#include "views/CharMapPage.h"
#include "views/FontViews.h"
#include "views/PageRegistry.h"
#include "views/SinglePage.h"
#include "views/ViewHost.h"
#include "views/ViewPage.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

class TBenchHost : public TViewHost {
public:
    QTabWidget* tabs = nullptr;
    double lastCharMapMs = 0; // duration of the last map refresh
    QString activePage() const override {
        const int index = tabs->currentIndex();
        return index >= 0 && index < int(ViewPages().size())
                   ? QString::fromLatin1(ViewPages()[size_t(index)].id)
                   : QString();
    }
    void setStatusFontName(const QString&) override {}
    void setErrorLine(const QString&) override {}
};

struct TFigures {
    double median, worst, mean;
};

// One pass: after UpdateFont, after painting what became dirty, after repainting it all.
struct TPass {
    TFigures update, views, total;
    TFigures charMap; // the map's own refresh inside UpdateFont
};

TFigures figures(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms)
        sum += v;
    return {ms[ms.size() / 2], ms.back(), sum / double(ms.size())};
}

QStringList fontFiles() {
    QStringList files;
    for (const char* dir :
         {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/liberation2",
          "/usr/share/fonts/truetype/noto", "/usr/share/fonts/opentype/urw-base35"}) {
        QDirIterator it(QString::fromLatin1(dir),
                        {QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
    }
    files.sort();
    return files;
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir tmp;
    const QString conf = tmp.path() + QStringLiteral("/fonts.conf");
    {
        QFile f(conf);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig>\n"
                               "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                               "  <cachedir>%1/cache</cachedir>\n</fontconfig>\n")
                    .arg(tmp.path())
                    .toUtf8());
    }
    qputenv("FONTCONFIG_FILE", QFile::encodeName(conf));
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);

    // The rows: every font file read once, then copies up to 20,000 items.
    std::vector<TFontFileItem> pool;
    for (const QString& file : fontFiles()) {
        TFontFileItem item(file);
        try {
            if (item.LoadFromFile() == 0 && item.HasName())
                pool.push_back(item);
        } catch (...) {
        }
    }
    if (pool.empty()) {
        std::fprintf(stderr, "Keine Schriften gefunden.\n");
        return 1;
    }
    constexpr int kRows = 20000;
    std::vector<std::unique_ptr<TFontFileItem>> owned;
    std::vector<TFontFileItem*> rows;
    for (int i = 0; i < kRows; ++i) {
        owned.push_back(std::make_unique<TFontFileItem>(pool[size_t(i) % pool.size()]));
        owned.back()->FListed = true;
        rows.push_back(owned.back().get());
    }

    QWidget window;
    window.resize(1280, 860);
    auto* lay = new QHBoxLayout(&window);
    auto* panel = new TFontListPanel(&window);
    panel->setBackgroundLoading(false);
    lay->addWidget(panel, 1);
    auto* tabs = new QTabWidget(&window);
    const char* captions[] = {"Einzelansicht", "Größe", "Stil", "Zeichentabelle",
                              "Vergleich",     "Liste", "Info"};
    std::vector<QWidget*> holders;
    for (const char* c : captions) {
        holders.push_back(new QWidget(tabs));
        tabs->addTab(holders.back(), QString::fromUtf8(c));
    }
    lay->addWidget(tabs, 3);
    TBenchHost host;
    host.tabs = tabs;
    // The names list built beside the program, for the character map.
    LoadNamesListFile(QCoreApplication::applicationDirPath() + QStringLiteral("/../DataNl.dat"));
    TFontViews views(host);
    for (int i = 0; i < views.PageCount(); ++i)
        PlacePage(holders[size_t(i)], views.Page(i)->Widget());
    TCharMapPage* charMap = views.CharMap();
    charMap->PrepareCharMap(true, false);
    charMap->CharMapClipboard = QStringLiteral("Zeichentabelle");
    // The map's refresh switched off and on, timed on its own: it follows the state between
    // two timing slots.
    QElapsedTimer mapClock;
    QMetaObject::Connection mapStart, mapStop;
    auto followState = [&](bool on) {
        charMap->SetPreviewState(nullptr);
        QObject::disconnect(mapStart);
        QObject::disconnect(mapStop);
        if (!on)
            return;
        mapStart = QObject::connect(&views.State(), &TPreviewState::itemChanged, charMap,
                                    [&mapClock] { mapClock.start(); });
        charMap->SetPreviewState(&views.State());
        mapStop = QObject::connect(&views.State(), &TPreviewState::itemChanged, charMap, [&] {
            host.lastCharMapMs = double(mapClock.nsecsElapsed()) / 1e6;
        });
    };
    followState(true);
    // GM_BENCH_NO_VIEWS=1: the font list alone, for comparison.
    if (!qEnvironmentVariableIsSet("GM_BENCH_NO_VIEWS"))
        QObject::connect(panel, &TFontListPanel::fontSelected, &views, &TFontViews::UpdateFont);
    QObject::connect(tabs, &QTabWidget::currentChanged, &views, [&views] { views.pcMainChange(); });
    TFontSettings start;
    start.Text = 3; // "Alphabet (groß und klein)"
    views.ApplyFontSettings(start);
    panel->model()->appendItems(rows);
    window.show();
    QApplication::processEvents();

    QTreeView* list = panel->lvFonts();
    std::mt19937 rng(20261218u); // fixed random start value: the same picks every run
    std::uniform_int_distribution<int> pick(0, kRows - 1);
    const int envChanges = qEnvironmentVariableIntValue("GM_BENCH_CHANGES");
    // Per change: t1 after the selection change (the list's event, UpdateFont), t2 after the
    // tab page has been repainted, t3 after the font list has been repainted too.
    auto pass = [&](const char* name, int page, int changes) {
        if (envChanges > 0)
            changes = envChanges;
        tabs->setCurrentIndex(page);
        QApplication::processEvents();
        std::vector<double> update, views, total, mapOwn;
        for (int i = 0; i < changes; ++i) {
            const QModelIndex idx = panel->model()->index(pick(rng), 0);
            QElapsedTimer t;
            host.lastCharMapMs = 0;
            t.start();
            list->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
            update.push_back(double(t.nsecsElapsed()) / 1e6);
            mapOwn.push_back(host.lastCharMapMs);
            // What a selection change makes dirty (list rows, preview, grid, status) is painted
            // by the pending update request.
            QApplication::processEvents();
            views.push_back(double(t.nsecsElapsed()) / 1e6);
            tabs->repaint();
            panel->repaint();
            total.push_back(double(t.nsecsElapsed()) / 1e6);
            QApplication::processEvents();
        }
        const TFigures u = figures(update), v = figures(views), w = figures(total);
        const TFigures m = figures(mapOwn);
        std::printf("%s\n", name);
        std::printf("  UpdateFont                  Median %6.2f ms  schlechtester %7.2f ms\n",
                    u.median, u.worst);
        std::printf("  + Geändertes gezeichnet     Median %6.2f ms  schlechtester %7.2f ms\n",
                    v.median, v.worst);
        std::printf("  + Register und Liste ganz   Median %6.2f ms  schlechtester %7.2f ms\n",
                    w.median, w.worst);
        if (m.worst > 0)
            std::printf("  davon Zeichentabelle        Median %6.2f ms  schlechtester %7.2f ms\n",
                        m.median, m.worst);
        return TPass{u, v, w, m};
    };

    std::printf("%d Zeilen (%zu verschiedene Schriftdateien), je 200 Auswahlwechsel\n", kRows,
                pool.size());
    pass("Einzelansicht, Schriften noch nicht geladen", 0, 200);
    // Every font loaded, as after the panel's background loading.
    for (const auto& item : pool)
        panel->ensureLoaded(&item);
    QApplication::processEvents();
    followState(false);
    const TPass noMap = pass("Einzelansicht, ohne Zeichentabelle", 0, 200);
    followState(true);
    const TPass single = pass("Einzelansicht", 0, 200);
    const TPass size = pass("Größe", 1, 200);
    views.Single()->SetTextIndex(4); // "Alle Zeichen": the longest sample
    const TPass sizeAll = pass("Größe, Beispieltext \"Alle Zeichen\"", 1, 200);
    // "Info": the grid's rows are fitted to the wrapped values on every refresh.
    const TPass info = pass("Info", 6, 200);
    followState(false);
    const TPass infoNoMap = pass("Info, ohne Zeichentabelle", 6, 200);
    followState(true);
    // Nothing collected (the start state): the strip needs no measuring in the new face.
    charMap->btnCharmapClipClearClick();
    const TPass infoEmpty = pass("Info, Zeichentabelle ohne gesammelte Zeichen", 6, 200);
    charMap->CharMapClipboard = QStringLiteral("Zeichentabelle");
    charMap->DisplayCharMapClipboard();
    // Visible: the figure that counts is the full repaint of the page (both grids).
    const TPass charMapShown = pass("Zeichentabelle", 3, 200);
    // The map's own share of a font change while it shows: its refresh (single preview, names,
    // strip) plus the first paint of both grids in the new face, without the rest of the window.
    std::vector<double> own;
    for (int i = 0; i < (envChanges > 0 ? envChanges : 200); ++i) {
        list->selectionModel()->setCurrentIndex(panel->model()->index(pick(rng), 0),
                                                QItemSelectionModel::ClearAndSelect |
                                                    QItemSelectionModel::Rows);
        QElapsedTimer t;
        t.start();
        charMap->gridCharmapChar()->repaint();
        charMap->gridCharmapSector()->repaint();
        own.push_back(host.lastCharMapMs + double(t.nsecsElapsed()) / 1e6);
        QApplication::processEvents();
    }
    const TFigures mapOwn = figures(own);
    std::printf(
        "Zeichentabelle allein (Auffrischen + beide Raster neu gezeichnet): Median %.2f ms, "
        "schlechtester %.2f ms\n",
        mapOwn.median, mapOwn.worst);
    std::printf("Zeichentabelle verborgen, Mehrkosten je Auswahlwechsel (Median, Ziel bis 1 ms): "
                "eigene Zeit Einzelansicht %.2f ms, Info %.2f ms, Info ohne gesammelte Zeichen "
                "%.2f ms; Vergleich der Durchgänge Einzelansicht %+.2f ms, Info %+.2f ms\n",
                single.charMap.median, info.charMap.median, infoEmpty.charMap.median,
                single.views.median - noMap.views.median,
                info.views.median - infoNoMap.views.median);
    std::printf("Zeichentabelle sichtbar, Schriftwechsel mit ganzem Neuzeichnen: Median %.2f ms "
                "(Ziel bis 16 ms)\n",
                charMapShown.total.median);
    const bool ok = single.views.median <= 16 && size.views.median <= 16 &&
                    sizeAll.views.median <= 16 && info.views.median <= 16 &&
                    charMapShown.total.median <= 16 && single.charMap.median <= 1 &&
                    info.charMap.median <= 1;
    std::printf("Ziel (Median bis 16 ms, UpdateFont + Geändertes gezeichnet): %s\n",
                ok ? "erreicht" : "verfehlt");
    return ok ? 0 : 2;
}
