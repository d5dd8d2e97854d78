// The tabs "Vergleich" and "Liste" in the real main window: 20,000 rows in its font list (copies
// of the fonts of Debian's font packages), offscreen, with HOME/XDG folders and a fontconfig
// configuration of its own that knows only DejaVu, so the other fonts are loaded for this process
// like fonts of a scanned folder.
//
//   bench_views_compare_list   prints median and worst per pass
//   GM_BENCH_LIST_SIZE=12 bench_views_compare_list   the pages of new fonts at 12 points
//
// Passes:
//   - "Liste", all rows selected ("Auswahl > Alle"): pages whose fonts are not loaded yet (each
//     jump shows only fonts never drawn before), then a scroll step and a page step among loaded
//     fonts, with and without "Kompakt". Each span: the scroll bar's change (layout of the
//     entries, loading what they need) plus the paint of the list.
//   - Selection changes with "Vergleich" and with "Liste" visible, as bench_selection measures
//     them: the list's event (UpdateFont and the tab's hooks) plus painting what became dirty.
// Targets: scroll and page steps median <= 16 ms with loaded fonts; a page whose fonts must be
// loaded first <= 50 ms, the worst page too (at 12 points: GM_BENCH_LIST_SIZE=12); selection
// changes median <= 16 ms. GM_BENCH_TRACE=1 prints each new page's time and first file.
#include "app/MainDlg.h"
#include "catalogue/FontDirItem.h"
#include "catalogue/FontListModel.h"
#include "catalogueui/FontListPanel.h"
#include "views/ComparePage.h"
#include "views/FontViews.h"
#include "views/ListPage.h"
#include "views/PageRegistry.h"
#include "views/SinglePage.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace {

// Processor time of this thread: steadier than the wall clock on a busy machine.
double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}
std::vector<double>* g_cpu = nullptr; // where the spans' processor times go

struct TFigures {
    double median = 0, worst = 0;
};

TFigures figures(std::vector<double> ms) {
    if (ms.empty())
        return {};
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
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

void print(const char* name, const TFigures& f, const char* extra = "") {
    std::printf("  %-40s Median %6.2f ms  schlechtester %7.2f ms%s\n", name, f.median, f.worst,
                extra);
}
// Wall clock and processor time of the same spans.
void print(const char* name, const std::vector<double>& wall, std::vector<double>& cpu,
           const char* extra = "") {
    const TFigures w = figures(wall), c = figures(cpu);
    std::printf(
        "  %-40s Median %6.2f ms  schlechtester %7.2f ms  (Prozessorzeit Median %6.2f ms)%s\n",
        name, w.median, w.worst, c.median, extra);
    cpu.clear();
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir tmp;
    isolate(tmp);
    QApplication app(argc, argv);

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

    TMainDlg dlg;
    dlg.resize(1280, 860);
    TFontListPanel& panel = dlg.fontList();
    panel.setBackgroundLoading(false);
    panel.model()->appendItems(rows);
    dlg.views().Single()->SetTextIndex(3); // "Alphabet (groß und klein)"
    dlg.show();
    QApplication::processEvents();
    TListPage& list = dlg.listPage();
    QScrollBar* bar = list.sbList();

    std::printf("%d Zeilen (%zu verschiedene Schriftdateien)\n", kRows, pool.size());

    // --- Liste, everything selected ------------------------------------------------------
    dlg.pages()->setCurrentIndex(ViewPageIndex(QStringLiteral("tsListe")));
    QApplication::processEvents();
    QElapsedTimer t;
    t.start();
    dlg.action(QStringLiteral("acSelAll"))->trigger();
    QApplication::processEvents();
    const double selAll = double(t.nsecsElapsed()) / 1e6;
    std::printf("Liste, \"Auswahl > Alle\" (%d Schriften): %.2f ms\n", int(panel.selectedCount()),
                selAll);

    auto step = [&](int value) {
        QElapsedTimer s;
        const double c0 = cpuMs();
        s.start();
        bar->setValue(value);
        QApplication::processEvents();
        const double b = double(s.nsecsElapsed()) / 1e6;
        if (g_cpu)
            g_cpu->push_back(cpuMs() - c0);
        return b;
    };

    // Pages of fonts never drawn before: each jump goes past everything shown so far (the first
    // rows are the distinct files). "Kompakt" shows the most entries per page.
    // GM_BENCH_LIST_SIZE: the list size of this pass (smaller sizes put more fonts on a page).
    const int coldSize = qEnvironmentVariableIntValue("GM_BENCH_LIST_SIZE");
    if (coldSize > 0)
        list.udListFontSize()->SetPosition(coldSize);
    list.cbListCompact()->setChecked(true);
    list.cbListCompactClick();
    QApplication::processEvents();
    std::vector<double> cold, cpu;
    g_cpu = &cpu;
    int coldFonts = 0, coldPages = 0;
    {
        int pos = int(list.Entries().size());
        while (pos + 40 < int(pool.size())) {
            cold.push_back(step(pos));
            if (qEnvironmentVariableIsSet("GM_BENCH_TRACE") && !list.Entries().empty())
                std::fprintf(stderr, "  Seite ab %d: %.1f ms (%zu Schriften, ab %s)\n", pos,
                             cold.back(), list.Entries().size(),
                             qPrintable(list.Entries().front().item->FFullFileName));
            coldFonts += int(list.Entries().size());
            ++coldPages;
            pos += int(list.Entries().size());
        }
    }
    std::printf("Liste, Seiten mit noch nicht geladenen Schriften (Kompakt, %d pt)\n",
                list.ListFontSize());
    list.udListFontSize()->SetPosition(20);
    char extra[96];
    std::snprintf(extra, sizeof extra, "  (%d Seiten, im Mittel %.1f Schriften je Seite)",
                  coldPages, coldPages ? double(coldFonts) / coldPages : 0.0);
    const TFigures coldF = figures(cold);
    const double coldCpu = figures(cpu).median;
    print("Sprung auf neue Seite", cold, cpu, extra);
    std::printf("  %-40s jede Seite bis 50 ms: %s\n", "Ziel",
                coldF.worst <= 50 ? "erreicht" : "verfehlt");

    auto warm = [&](const char* title, bool compact) {
        list.cbListCompact()->setChecked(compact);
        list.cbListCompactClick();
        step(0);
        std::vector<double> small, page, smallCpu, pageCpu;
        const int limit = std::max(1, int(pool.size()) - 60);
        g_cpu = &smallCpu;
        for (int i = 1; i <= 200; ++i)
            small.push_back(step(i % limit));
        g_cpu = nullptr;
        step(0);
        g_cpu = &pageCpu;
        for (int i = 1; i <= 200; ++i)
            page.push_back(step((i * 10) % limit));
        g_cpu = nullptr;
        std::printf("%s\n", title);
        const TFigures s = figures(small), p = figures(page);
        const double worstCpu = std::max(figures(smallCpu).median, figures(pageCpu).median);
        print("Bildlauf um einen Eintrag", small, smallCpu);
        print("Bildlauf um eine Seite (10 Einträge)", page, pageCpu);
        return std::make_pair(std::max(s.median, p.median), worstCpu);
    };
    // Load what the warm passes show (both modes), so they measure loaded fonts only.
    g_cpu = nullptr;
    for (int v = 0; v < int(pool.size()); v += 5)
        step(v);
    const auto warmNormal = warm("Liste, geladene Schriften", false);
    const auto warmCompact = warm("Liste, geladene Schriften, Kompakt", true);
    dlg.action(QStringLiteral("acSelNone"))->trigger();
    QApplication::processEvents();

    // --- selection changes -------------------------------------------------------------------
    QTreeView* view = panel.lvFonts();
    std::mt19937 rng(20261218u);
    std::uniform_int_distribution<int> pick(0, kRows - 1);
    auto selection = [&](const char* name, int page) {
        dlg.pages()->setCurrentIndex(page);
        QApplication::processEvents();
        std::vector<double> update, painted, cpu;
        for (int i = 0; i < 200; ++i) {
            const QModelIndex idx = panel.model()->index(pick(rng), 0);
            QElapsedTimer s;
            const double c0 = cpuMs();
            s.start();
            view->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
            update.push_back(double(s.nsecsElapsed()) / 1e6);
            QApplication::processEvents();
            painted.push_back(double(s.nsecsElapsed()) / 1e6);
            cpu.push_back(cpuMs() - c0);
        }
        std::printf("%s, 200 Auswahlwechsel\n", name);
        print("UpdateFont", figures(update));
        const TFigures p = figures(painted);
        const double c = figures(cpu).median;
        print("+ Geändertes gezeichnet", painted, cpu);
        return std::make_pair(p.median, c);
    };
    const auto cmp = selection("Vergleich", ViewPageIndex(QStringLiteral("tsCompare")));
    const auto lst = selection("Liste", ViewPageIndex(QStringLiteral("tsListe")));

    const bool ok = coldF.worst <= 50 && warmCompact.first <= 16 && warmNormal.first <= 16 &&
                    cmp.first <= 16 && lst.first <= 16;
    const bool okCpu = coldCpu <= 50 && warmCompact.second <= 16 && warmNormal.second <= 16 &&
                       cmp.second <= 16 && lst.second <= 16;
    std::printf("Ziele (jede neue Seite bis 50 ms; Bildlauf und Auswahlwechsel bis 16 ms, Median): "
                "%s, nach Prozessorzeit %s\n",
                ok ? "erreicht" : "verfehlt", okCpu ? "erreicht" : "verfehlt");
    return ok ? 0 : 2;
}
