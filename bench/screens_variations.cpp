// Screenshots of "Einzelansicht" with the variation and feature controls, in the real main
// window (offscreen): Inter (fonts-inter-variable) with its weight axis moved, and Linux
// Libertine (fonts-linuxlibertine) with features switched, each at 800x600 and at 1600x1100.
// Not a benchmark: it writes PNG files to look at.
//
//   bench_screens_variations [folder]     (default: the current folder)
#include "BenchWindow.h"

#include "preview/PreviewState.h"
#include "views/FaceSettingsPanel.h"
#include "views/FontViews.h"
#include "views/SinglePage.h"

#include <QListWidget>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Runs the event loop until done() holds or ms milliseconds have passed. The condition is tested
// once more after the loop, so one that turns true in the last round still counts; false means the
// time ran out.
bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

void shoot(QWidget& w, const QSize& size, const QString& file) {
    w.resize(size);
    QApplication::processEvents();
    // A condition that never holds turns waitFor into a fixed pause of 300 ms, in which timers and
    // late repaints caused by the new size can run before the grab.
    waitFor([] { return false; }, 300);
    const bool ok = w.grab().save(file);
    std::printf("%s %s (%dx%d)\n", ok ? "geschrieben:" : "FEHLER:", qPrintable(file), size.width(),
                size.height());
}

} // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin when the application object is built, so this has to come
    // before it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir root;
    bench::prepareUser(root.path(), {});
    bench::TBenchApp app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    const QString inter = QStringLiteral("/usr/share/fonts/truetype/inter-vf/Inter.var.ttf");
    const QString libertine =
        QStringLiteral("/usr/share/fonts/opentype/linux-libertine/LinLibertine_R.otf");
    auto w = bench::makeMainWindow();
    TFontViews& views = w->views();
    TPreviewState& state = views.State();

    w->openFiles({QFile::encodeName(inter)});
    // The item is awaited in the event loop instead of being expected right after openFiles;
    // without one there is nothing to photograph, and the run ends with 1.
    if (!waitFor([&] { return state.Item() != nullptr; }, 10000)) {
        std::fprintf(stderr, "Inter wurde nicht gezeigt\n");
        return 1;
    }
    TFaceSettingsPanel* panel = views.Single()->FaceSettingsPanel();
    panel->Reload();
    // A null slider leaves the weight axis where it is, and the pictures are still taken.
    if (QSlider* wght = panel->AxisSlider(QStringLiteral("wght")))
        wght->setValue(8000);
    shoot(*w, QSize(800, 600), out + QStringLiteral("/einzelansicht-variabel-800x600.png"));
    shoot(*w, QSize(1600, 1100), out + QStringLiteral("/einzelansicht-variabel-1600x1100.png"));

    // Kept only to compare addresses: the state still holds the first font's item while the second
    // is being opened, so testing for non-null alone would succeed at once.
    const TFontFileItem* first = state.Item();
    w->openFiles({QFile::encodeName(libertine)});
    if (!waitFor([&] { return state.Item() && state.Item() != first; }, 10000)) {
        std::fprintf(stderr, "Libertine wurde nicht gezeigt\n");
        return 1;
    }
    panel->Reload();
    // The sample has lower-case letters for "smcp" (small capitals) and digits for "onum"
    // (old-style figures), so both switches can show in the picture.
    state.SetText(QStringLiteral("Affiziert fünf Quallen 1234567890 – Kapitälchen"));
    state.SetFeature(QStringLiteral("smcp"), true);
    state.SetFeature(QStringLiteral("onum"), true);
    shoot(*w, QSize(800, 600), out + QStringLiteral("/einzelansicht-merkmale-800x600.png"));
    shoot(*w, QSize(1600, 1100), out + QStringLiteral("/einzelansicht-merkmale-1600x1100.png"));
    return 0;
}
