// Folder search of the font folders dialog on a large tree: total time, the longest stretch
// without event handling (responsiveness), and how long the search takes to end after "Ja" to
// "Wirklich abbrechen?".
//
//   bench_folder_search [folders] [existing tree]
// Without a tree, one of the given number of folders (default 100000) is created in a
// temporary folder, with a font file in every hundredth folder.
#include "catalogueui/FontDirs.h"
#include "catalogueui/FontSearch.h"
#include "fontfiles/FontFolderFinder.h"
#include "services/Progress.h"
#include "services/ProgressDlg.h"
#include "ui/Messages.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Each s folder counts itself plus up to 100 leaves, so one takes 101 of the count; the t folders
// above come from mkpath and stay uncounted. With 250 folders: s0 and s1 are full (202), s2 gets
// 47 leaves.
void makeTree(const QString& root, int folders) {
    const int perLevel = 100;
    int made = 0;
    for (int a = 0; made < folders; ++a) {
        for (int b = 0; b < perLevel && made < folders; ++b) {
            const QString dir = QString("%1/t%2/s%3").arg(root).arg(a).arg(b);
            QDir().mkpath(dir);
            made += 1;
            for (int c = 0; c < perLevel && made < folders; ++c, ++made) {
                const QString leaf = QString("%1/l%2").arg(dir).arg(c);
                QDir().mkdir(leaf);
                // Tests the count before this leaf is added: in the first s folder the leaves run
                // from 1 to 100, so l99 gets the file. A multiple of 100 that falls on an s
                // folder, such as 10100, gives no file. The file stays empty.
                if (made % 100 == 0) {
                    QFile f(leaf + "/font.ttf");
                    f.open(QIODevice::WriteOnly);
                }
            }
        }
    }
}

// Longest time between two turns of event handling while the search runs.
struct GapMeter {
    QTimer timer;
    QElapsedTimer clock;
    qint64 longest = 0;
    GapMeter() {
        // Interval 0 fires on every turn of the event loop, so the timer adds no waiting of its
        // own.
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout,
                         [this] { longest = std::max(longest, clock.restart()); });
    }
    void start() {
        // The clock runs before the timer so that the first tick already measures the stretch
        // since the start.
        clock.start();
        timer.start();
    }
    void stop() { timer.stop(); }
};

} // namespace

int main(int argc, char** argv) {
    // Has to precede QApplication, which picks the platform plugin when constructed; a value
    // already set is kept.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int folders = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir tmp;
    QString root = argc > 2 ? QString::fromLocal8Bit(argv[2]) : tmp.path() + "/tree";
    if (argc <= 2) {
        QElapsedTimer t;
        t.start();
        makeTree(root, folders);
        std::printf("tree of %d folders made in %.1f s\n", folders, t.elapsed() / 1000.0);
    }

    {
        // Baseline without the dialog, to tell the cost of the walk from that of the full search.
        TFontFolderFinder finder;
        finder.setMasks("*.ttf;*.ttc;*.otf;*.pfm;*.pfb;*.otc");
        int found = 0;
        finder.OnFontFolder = [&](const QString&) { ++found; };
        QElapsedTimer t;
        t.start();
        finder.Execute(root, true);
        std::printf("walk alone: %d folders entered, %d font folders, %.2f s\n",
                    finder.FoldersEntered(), found, t.elapsed() / 1000.0);
    }

    {
        TFontDirsDlg dlg;
        dlg.show();
        GapMeter gaps;
        QElapsedTimer t;
        t.start();
        gaps.start();
        const int added = dlg.SearchFontFolders(root, true);
        gaps.stop();
        std::printf("full search: %d folders added in %.2f s; longest stretch without event "
                    "handling %lld ms\n",
                    added, t.elapsed() / 1000.0, static_cast<long long>(gaps.longest));
    }

    {
        TFontDirsDlg dlg;
        dlg.show();
        QElapsedTimer sinceYes;
        Msg::setHook([&](Msg::Kind, const QString&) {
            sinceYes.start();
            return true; // "Ja"
        });
        // Fires inside the blocking search below, once that handles events after 300 ms.
        QTimer::singleShot(300, [&] {
            if (TProgressForm* form = dlg.ProgressDlg1->prForm())
                form->btnAbort->click();
        });
        QElapsedTimer t;
        t.start();
        const int added = dlg.SearchFontFolders(root, true);
        // Valid only if the hook ran, so a search that finished first is reported separately.
        if (sinceYes.isValid())
            std::printf("cancelled search: ended %.1f ms after \"Ja\" (after %.2f s, %d folders "
                        "added)\n",
                        sinceYes.nsecsElapsed() / 1e6, t.elapsed() / 1000.0, added);
        else
            std::printf("cancelled search: the search ended before the cancel (%.2f s)\n",
                        t.elapsed() / 1000.0);
        // The hook refers to sinceYes, so it is removed before this block ends.
        Msg::setHook({});
    }
    return 0;
}
