// Uninstall benchmark: 20,000 fonts listed, 1,000 of them (installed, in the fonts folder)
// selected and uninstalled, once with the default action (the files stay, one rejection write,
// one refresh) and once with "Löschen" (to the trash through GIO); offscreen, the list shown.
//
//   bench_uninstall [--listed N] [--selected N] [--font FILE]
#include "ManageBenchSupport.h"

#include "fontfiles/FontRegistry.h"
#include "manage/FontUnInstall.h"
#include "ui/Messages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTreeView>

#include <cstdio>

namespace {

struct Setup {
    TFontListPanel panel;
    std::vector<TFontFileItem*> chosen;
};

// Lists `listed` items (the first `selected` are real files in the fonts folder), selects those.
void fill(Setup& s, const QString& root, const QString& font, int listed, int selected,
          const QString& tag) {
    const QString fonts = root + "/data/fonts";
    TFontDirList list;
    auto folder = std::make_unique<TFontDirItem>();
    folder->SetDirectory(fonts);
    folder->SetActive(true);
    folder->SetWinFontDir(true);
    std::vector<TFontFileItem*> rows;
    for (int i = 0; i < listed; ++i) {
        const QString name = QString("%1%2.ttf").arg(tag).arg(i, 5, 10, QChar('0'));
        const QString path = fonts + "/" + name;
        auto item = std::make_unique<TFontFileItem>(path);
        if (i < selected) {
            QFile::copy(font, path);
            item->LoadFromFile();
            item->SetInstalled(true);
        } else {
            item->FFileName = name;
            item->FFilePath = fonts + "/";
            item->FNiceName = name;
        }
        item->SetListed(true);
        item->SetFolder(folder.get());
        rows.push_back(item.get());
        folder->Files().push_back(std::move(item));
    }
    list.push_back(std::move(folder));
    s.panel.setBackgroundLoading(false);
    s.panel.replaceFontDirs(std::move(list));
    s.panel.model()->appendItems(rows);
    // Every 20th row selected: the selection spread over the whole list.
    std::vector<int> sel;
    const int step = listed / selected;
    for (int i = 0; i < selected; ++i)
        sel.push_back(i * step);
    // Rows of the chosen (real) files: put them at those positions.
    std::vector<int> order(static_cast<size_t>(listed));
    {
        std::vector<char> used(size_t(listed), 0);
        for (int i = 0; i < selected; ++i) {
            order[size_t(i * step)] = i;
            used[size_t(i * step)] = 1;
        }
        int next = selected;
        for (int r = 0; r < listed; ++r)
            if (!used[size_t(r)])
                order[size_t(r)] = next++;
    }
    s.panel.model()->reorder(order);
    s.panel.resize(400, 800);
    s.panel.show();
    QCoreApplication::processEvents();
    s.panel.selectRows(sel);
    QCoreApplication::processEvents();
}

double run(Setup& s, TUnInstallAction action, TUnInstallResult& result) {
    mbench::TPanelHost host(s.panel);
    TUnInstallRun run;
    run.action = action;
    run.parent = &s.panel;
    run.severalFiles = true;
    // With only these fonts, fontconfig's "sans-serif" is one of them: answered "Ja".
    run.confirmSystemFont = [](const TFontFileItem&) { return true; };
    QElapsedTimer t;
    t.start();
    const std::vector<TFontFileItem*> selection = host.takeSelection();
    result = UnInstallFonts(host, selection, run);
    QCoreApplication::processEvents(); // the list's repaint after the batch
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    int listed = 20000;
    int selected = 1000;
    QString font = "/usr/share/fonts/truetype/noto/NotoSansSinhala-Regular.ttf";
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--listed") == 0)
            listed = std::atoi(argv[++i]);
        else if (qstrcmp(argv[i], "--selected") == 0)
            selected = std::atoi(argv[++i]);
        else if (qstrcmp(argv[i], "--font") == 0)
            font = QString::fromLocal8Bit(argv[++i]);
    }
    QTemporaryDir dir(QDir::tempPath() + "/glyphmoor-bench-uninstall-XXXXXX");
    const QString root = mbench::isolate(dir);
    QApplication app(argc, argv);
    if (!QFileInfo::exists(font)) {
        std::fprintf(stderr, "Schrift %s fehlt (fonts-noto-core)\n", qPrintable(font));
        return 1;
    }
    Msg::setHook([](Msg::Kind, const QString&) { return true; });
    int status = 0;
    {
        Setup s;
        fill(s, root, font, listed, selected, "Bleibt");
        FontRegistry::refreshFontCache(); // fontconfig knows the installed files (not timed)
        TUnInstallResult r;
        const double ms = run(s, TUnInstallAction::NoAction, r);
        std::printf("Deinstallieren (Dateien bleiben): %d von %d ausgewählten Schriften bei %d "
                    "Zeilen: %.0f ms (Ziel <= 3000 ms); Zeilen danach: %d\n",
                    r.uninstalled, selected, listed, ms, s.panel.rowCount());
        if (r.uninstalled != selected)
            status = 1;
        s.panel.RemoveFonts();
    }
    {
        QFile::remove(FontRegistry::rejectConfFile());
        QDir(root + "/data/fonts").removeRecursively();
        QDir().mkpath(root + "/data/fonts");
        Setup s;
        fill(s, root, font, listed, selected, "Weg");
        FontRegistry::refreshFontCache();
        TUnInstallResult r;
        const double ms = run(s, TUnInstallAction::Delete, r);
        std::printf("Deinstallieren mit \"Löschen\" (Papierkorb): %d von %d gelöscht bei %d "
                    "Zeilen: %.0f ms (Ziel <= 10000 ms); Zeilen danach: %d\n",
                    r.removed, selected, listed, ms, s.panel.rowCount());
        if (r.removed != selected)
            status = 1;
        s.panel.RemoveFonts();
    }
    Msg::setHook({});
    return status;
}
