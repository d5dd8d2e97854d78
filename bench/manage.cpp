// Figures for the selection-based commands at 20,000 rows: collecting the files a copy of all
// rows takes (companion files, each folder listed once, every file once), and the extended
// selection over the real font list including the new selection. Prints milliseconds (median
// and spread of 7 runs).
#include "catalogue/FontListModel.h"
#include "catalogueui/FontListPanel.h"
#include "manage/ChooseFont.h"
#include "manage/CopyFonts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct Figures {
    std::vector<double> ms;
    void print(const char* what) {
        std::sort(ms.begin(), ms.end());
        std::printf("%-52s median %8.1f ms  (min %.1f, max %.1f)\n", what, ms[ms.size() / 2],
                    ms.front(), ms.back());
    }
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = 20000;
    const int folders = 40;

    // 20,000 fonts in 40 folders; every third has a metrics file and a text file beside it.
    QTemporaryDir root;
    TFontDirList dirs;
    std::vector<std::unique_ptr<TFontFileItem>> items;
    for (int f = 0; f < folders; ++f) {
        const QString dir = root.path() + QStringLiteral("/f%1/").arg(f);
        QDir().mkpath(dir);
        auto entry = std::make_unique<TFontDirItem>();
        entry->SetDirectory(dir);
        dirs.push_back(std::move(entry));
    }
    for (int i = 0; i < n; ++i) {
        const QString dir = dirs[std::size_t(i % folders)]->Directory();
        const QString base = QStringLiteral("Font%1").arg(i);
        for (const QString& ext :
             i % 3 ? QStringList{".ttf"} : QStringList{".pfm", ".pfb", ".afm"}) {
            QFile f(dir + base + ext);
            f.open(QIODevice::WriteOnly);
        }
        auto item = std::make_unique<TFontFileItem>(dir + base + (i % 3 ? ".ttf" : ".pfm"));
        item->FFilePath = dir;
        item->FFileName = base + (i % 3 ? ".ttf" : ".pfm");
        const std::string family = "Family" + std::to_string(i / 4);
        item->FFamily = family;
        item->FFontName = i % 4 ? family + " Bold" : family;
        item->FNiceName = QString::fromStdString(item->FFontName);
        item->SetFolder(dirs[std::size_t(i % folders)].get());
        items.push_back(std::move(item));
    }
    std::vector<TFontFileItem*> all;
    for (auto& i : items)
        all.push_back(i.get());

    Figures collect;
    qsizetype files = 0;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer t;
        t.start();
        files = CollectCopySources(all).size();
        collect.ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("copy: %d rows, %lld files\n", n, static_cast<long long>(files));
    collect.print("collect the files of 20,000 selected rows");

    // The extended selection on the real font list: rows, then the new selection.
    TFontListPanel panel;
    panel.resize(400, 800);
    panel.show();
    panel.model()->appendItems(all);
    QApplication::processEvents();
    std::vector<const TFontFileItem*> rows(all.begin(), all.end());
    for (const TChooseFontOptions& o : {TChooseFontOptions{1, true, QString()},
                                        TChooseFontOptions{0, true, dirs[3]->Directory()}}) {
        Figures sel;
        std::size_t chosen = 0;
        for (int run = 0; run < 7; ++run) {
            panel.acSelNoneExecute();
            QApplication::processEvents();
            QElapsedTimer t;
            t.start();
            std::vector<const TFontFileItem*> current;
            current.reserve(std::size_t(panel.rowCount()));
            for (int r = 0; r < panel.rowCount(); ++r)
                current.push_back(panel.itemAt(r));
            const std::vector<int> result = ChooseFontRows(current, o);
            panel.selectRows(result);
            QApplication::processEvents(); // the repaint of the list
            sel.ms.push_back(t.nsecsElapsed() / 1e6);
            chosen = result.size();
        }
        std::printf("extended selection: %zu of %d rows chosen\n", chosen, n);
        sel.print(o.FontDir.isEmpty() ? "families, once, all folders (with new selection)"
                                      : "one folder, once (with new selection)");
    }
    return 0;
}
