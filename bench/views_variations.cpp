// "Einzelansicht" with the shaping renderer: moving an axis slider of a variable font (Inter,
// fonts-inter-variable) and switching an OpenType feature (Linux Libertine,
// fonts-linuxlibertine), each redrawing the sample at 72 points with a 100-character text,
// offscreen at 800x600. A span is the change (slider value or feature box) plus the synchronous
// repaint of the sample. Target: median <= 16 ms for both.
//
//   bench_views_variations            prints median, 90th percentile and worst (wall and CPU)
//   GM_BENCH_STEPS=500 bench_views_variations
#include "catalogue/FontDirItem.h"
#include "preview/PreviewState.h"
#include "views/FaceSettingsPanel.h"
#include "views/FontViews.h"
#include "views/ShapedPreview.h"
#include "views/SinglePage.h"
#include "views/ViewHost.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QSlider>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

class THost : public TViewHost {
public:
    QString activePage() const override { return QStringLiteral("tsSingle"); }
    void setStatusFontName(const QString&) override {}
    void setErrorLine(const QString&) override {}
};

void report(const char* what, std::vector<double> wall, std::vector<double> cpu) {
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    auto at = [](const std::vector<double>& v, double q) {
        return v[std::min(v.size() - 1, std::size_t(q * double(v.size())))];
    };
    std::printf("%-44s n=%zu  median %.2f ms  p90 %.2f ms  worst %.2f ms  (CPU median %.2f ms)\n",
                what, wall.size(), at(wall, 0.5), at(wall, 0.9), wall.back(), at(cpu, 0.5));
}

void measure(const char* what, int steps, const std::function<void(int)>& change, QWidget* sample) {
    std::vector<double> wall, cpu;
    for (int i = 0; i < steps; ++i) {
        QElapsedTimer t;
        t.start();
        const double c0 = cpuMs();
        change(i);
        sample->repaint();
        cpu.push_back(cpuMs() - c0);
        wall.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    report(what, wall, cpu);
}

// 100 characters.
const QString kText = QStringLiteral("Franz jagt im komplett verwahrlosten Taxi quer durch "
                                     "Bayern: 0123456789 fi ffi fl Hamburgefonts sind");

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int steps = std::max(20, qEnvironmentVariableIntValue("GM_BENCH_STEPS") > 0
                                       ? qEnvironmentVariableIntValue("GM_BENCH_STEPS")
                                       : 200);
    const QString inter = QStringLiteral("/usr/share/fonts/truetype/inter-vf/Inter.var.ttf");
    const QString libertine =
        QStringLiteral("/usr/share/fonts/opentype/linux-libertine/LinLibertine_R.otf");
    if (!QFile::exists(inter) || !QFile::exists(libertine)) {
        std::fprintf(stderr, "fonts-inter-variable und fonts-linuxlibertine werden gebraucht\n");
        return 1;
    }
    THost host;
    TFontViews views(host);
    QWidget window;
    TSinglePage& page = *views.Single();
    page.setParent(&window);
    window.resize(800, 600);
    page.resize(800, 600);
    window.show();
    views.pcMainChange();
    views.State().SetSize(72);
    views.State().SetText(kText);
    std::printf("Text: %lld Zeichen, 72 pt, Fenster 800x600\n", (long long)kText.size());

    TFontFileItem vf(inter);
    vf.LoadFromFile();
    views.UpdateFont(&vf, true);
    QSlider* wght = page.FaceSettingsPanel()->AxisSlider(QStringLiteral("wght"));
    if (!wght) {
        std::fprintf(stderr, "Inter ohne Achse wght?\n");
        return 1;
    }
    wght->setValue(wght->minimum() + 10);
    QApplication::processEvents();
    // The slider runs over its range and back, as a drag does: every step new axis values.
    const int span = wght->maximum() - wght->minimum();
    measure(
        "Achse wght verschieben (Inter, 72 pt)", steps,
        [&](int i) {
            const int phase = (i * 37) % (2 * span);
            wght->setValue(wght->minimum() + (phase < span ? phase : 2 * span - phase));
        },
        page.ShapedPreview());
    std::printf("  Zeilen der letzten Zeichnung: %d\n",
                int(page.ShapedPreview()->LastLayout().lines.size()));

    TFontFileItem lib(libertine);
    lib.LoadFromFile();
    views.UpdateFont(&lib, true);
    QListWidget* features = page.FaceSettingsPanel()->FeatureList();
    QListWidgetItem* onum = nullptr;
    for (int i = 0; i < features->count(); ++i)
        if (features->item(i)->data(Qt::UserRole).toString() == QLatin1String("onum"))
            onum = features->item(i);
    if (!onum) {
        std::fprintf(stderr, "Linux Libertine ohne onum?\n");
        return 1;
    }
    // smcp on, so the sample is shaped all the time; onum switches on and off.
    views.State().SetFeature(QStringLiteral("smcp"), true);
    measure(
        "Merkmal onum umschalten (Libertine, 72 pt)", steps,
        [&](int i) { onum->setCheckState(i % 2 ? Qt::Unchecked : Qt::Checked); },
        page.ShapedPreview());

    // For comparison: the plain Qt text field at the same size and text (defaults).
    views.State().SetFaceSettings({});
    QWidget* memo = page.findChild<QWidget*>(QStringLiteral("mPrevSingle"));
    measure(
        "Zum Vergleich: Qt-Textfeld neu zeichnen", steps, [](int) {}, static_cast<QWidget*>(memo));
    return 0;
}
