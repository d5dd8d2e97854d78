// Install benchmark: 1,000 fonts of about 300 KB (copies of one corpus font under distinct
// names) selected in the font list and installed into an empty fonts folder, with the one
// fontconfig refresh at the end; offscreen. Prints the walk, the refresh and the total, and
// for comparison one refresh as a per-font registration would pay it.
//
//   bench_install [--fonts N] [--font FILE]
#include "ManageBenchSupport.h"

#include "fontfiles/FontRegistry.h"
#include "manage/FontInstall.h"
#include "ui/Messages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTreeView>

#include <cstdio>

int main(int argc, char** argv) {
    int count = 1000;
    QString font = "/usr/share/fonts/truetype/noto/NotoSansSinhala-Regular.ttf"; // fonts-noto-core
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--fonts") == 0)
            count = std::atoi(argv[++i]);
        else if (qstrcmp(argv[i], "--font") == 0)
            font = QString::fromLocal8Bit(argv[++i]);
    }
    QTemporaryDir dir(QDir::tempPath() + "/glyphmoor-bench-install-XXXXXX");
    const QString root = mbench::isolate(dir);
    QApplication app(argc, argv);
    if (!QFileInfo::exists(font)) {
        std::fprintf(stderr, "Schrift %s fehlt (fonts-noto-core)\n", qPrintable(font));
        return 1;
    }
    const QString src = root + "/src";
    for (int i = 0; i < count; ++i)
        QFile::link(font, QString("%1/Bench%2.ttf").arg(src).arg(i, 5, 10, QChar('0')));

    TFontListPanel panel;
    panel.setBackgroundLoading(false);
    panel.resize(400, 800);
    panel.show();
    TFontDirList list;
    auto folder = std::make_unique<TFontDirItem>();
    folder->SetDirectory(src);
    folder->SetActive(true);
    list.push_back(std::move(folder));
    panel.replaceFontDirs(std::move(list));
    panel.FillFontList(false);
    while (panel.isScanning())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    panel.acSelAllExecute();
    QCoreApplication::processEvents();

    mbench::TPanelHost host(panel);
    Msg::setHook([](Msg::Kind, const QString&) { return true; });
    QElapsedTimer t;
    t.start();
    const std::vector<TFontFileItem*> selection = host.takeSelection();
    const TInstallResult r = InstallFonts(host, selection, TInstallRun{});
    const double totalMs = double(t.nsecsElapsed()) / 1e6;

    // What one more refresh costs once the folder holds these fonts (a per-font registration
    // paid that for every font).
    QFile::copy(font, root + "/data/fonts/Extra.ttf");
    QElapsedTimer one;
    one.start();
    FontRegistry::refreshFontCache();
    const double oneRefreshMs = double(one.nsecsElapsed()) / 1e6;

    const int listedByFontconfig = int(FontRegistry::installedFonts().all.size()) - 1;
    std::printf(
        "Installiert: %d von %d Schriften (%lld KB je Datei), von fontconfig gelistet: %d\n",
        r.installed, int(selection.size()), QFileInfo(font).size() / 1024, listedByFontconfig);
    std::printf("Installieren gesamt (Kopieren, eine Registrierung, eine Aktualisierung): %.0f ms "
                "(Ziel <= 10000 ms)\n",
                totalMs);
    std::printf("Eine fontconfig-Aktualisierung danach: %.0f ms; je Schrift einzeln wären es "
                "etwa %.0f s nur für die Aktualisierungen\n",
                oneRefreshMs, oneRefreshMs * count / 1000.0);
    std::printf("Statusfeld-Texte gesetzt: %d\n", host.progressTexts);
    Msg::setHook({});
    panel.TerminateFontSearchThread(false);
    panel.RemoveFonts();
    return r.installed == count ? 0 : 1;
}
