// The query filter and the font sets on 20,000 rows in the real font list panel, shown
// offscreen. The rows carry the facts of real Debian faces (coverage, OS/2 weight and style,
// fixed pitch, colour, variable), shared in rotation as families share them, so the language
// and character terms test real coverages. Each figure runs from the previous state to the
// repainted list.
//
//   bench_sets_filters   prints per query (target: each within 50 ms) and the display of a set of
//                        5,000 faces (target: within 100 ms)
#include "catalogue/FontDirItem.h"
#include "catalogue/FontListModel.h"
#include "catalogue/FontSets.h"
#include "catalogueui/FontListPanel.h"
#include "catalogueui/FontSetsPane.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Divides nanoseconds as a double to keep fractions of a millisecond: 2,500,000 ns gives 2.5.
double msSince(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    // Only fills in a default, so a caller can name another platform; it must happen before
    // QApplication is built, which reads the variable.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir config;
    // Points configuration lookups at the temporary folder before the panel exists, so that sets
    // and settings found through this variable don't mix with the user's own.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));

    const char* realFaces[] = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Oblique.ttf",
        "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
        "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
        "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf",
        "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
        "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf",
        "/usr/share/fonts/opentype/ebgaramond/EBGaramond12-Italic.otf",
    };
    // Holds one item per face that could be read. A face that can't be read is reported and
    // skipped, which shortens the rotation below; only an empty list ends the run.
    std::vector<TFontFileItem> facts;
    for (const char* file : realFaces) {
        TFontFileItem item{QString::fromLatin1(file)};
        if (item.Read().ok())
            facts.push_back(item);
        else
            std::printf("not read (left out): %s\n", file);
    }
    if (facts.empty())
        return 1;

    const int rows = 20000;
    // items owns the rows, list holds plain pointers to the same objects for the model. items
    // therefore has to outlive the model's use of them.
    std::vector<std::unique_ptr<TFontFileItem>> items;
    std::vector<TFontFileItem*> list;
    for (int i = 0; i < rows; ++i) {
        // Facts rotate by row number and the name suffix counts the rotations. With all eight
        // faces read, row 17 takes facts[1] (17 % 8) and the suffix " 2" (17 / 8), so names stay
        // distinct within a face.
        const TFontFileItem& f = facts[size_t(i) % facts.size()];
        // The paths are made up but unique per row, which lets the set further down pick out
        // single rows by full file name.
        auto it = std::make_unique<TFontFileItem>(QStringLiteral("/fonts/f%1.ttf").arg(i));
        it->FNiceName = f.FNiceName + QStringLiteral(" %1").arg(i / int(facts.size()));
        it->FFamily = f.FFamily;
        it->FFileName = QStringLiteral("f%1.ttf").arg(i);
        it->FFilePath = QStringLiteral("/fonts/");
        it->FFontType = f.FFontType;
        it->FFontStyle = f.FFontStyle;
        it->FFacts = f.FFacts; // the coverage is shared, as among the faces of a family
        // Every third row counts as installed, 6,667 of 20,000, so "installiert:nein" has rows on
        // both sides.
        it->FInstalled = (i % 3) == 0;
        it->FListed = true;
        // The plain pointer must be taken before the move in the next line, which leaves it null.
        list.push_back(it.get());
        items.push_back(std::move(it));
    }

    TFontListPanel panel;
    // Keeps background loading of the rows' fonts from running into the timed spans.
    panel.setBackgroundLoading(false);
    panel.resize(350, 700);
    // A set of 5,000 faces (every fourth row).
    QString problem;
    panel.loadFontSets(config.path() + QStringLiteral("/Sammlungen.json"), &problem);
    panel.fontSets().create(QStringLiteral("Kunde X"), {}, nullptr);
    // Steps of four over 20,000 rows give 5,000 entries. With eight faces in rotation, these rows
    // carry only facts[0] and facts[4], so a query combining the set with a language tests just
    // two coverages.
    std::vector<TFontSetEntry> entries;
    for (int i = 0; i < rows; i += 4)
        entries.push_back({items[size_t(i)]->FFullFileName, 0});
    panel.fontSets().addFaces(QStringLiteral("Kunde X"), entries);
    panel.model()->appendItems(list);
    panel.show();
    // Lets the first showing and layout happen here, so the first query doesn't pay for them.
    QCoreApplication::processEvents();
    panel.filterEdit()->setFocus();
    QCoreApplication::processEvents();

    // The order matters for the figures: each query starts from the rows left visible by the one
    // before it.
    const char* queries[] = {
        "sprache:el",
        "sprache:hu",
        "sprache:zh-cn",
        "enthält:őű",
        "enthält:U+20BF",
        "mono",
        "kursiv fett",
        "variabel",
        "farbe",
        "gewicht:700",
        "installiert:nein typ:ttf",
        "sprache:hu mono kursiv typ:ttf installiert:nein enthält:őű gewicht:400",
        "noto",
        "sammlung:\"Kunde X\" sprache:el",
        "",
    };
    double worst = 0;
    for (const char* q : queries) {
        QElapsedTimer t;
        t.start();
        panel.filterEdit()->setText(QString::fromUtf8(q));
        // repaint() paints before it returns, whereas update() would only queue the painting and
        // leave it outside the measured time.
        panel.lvFonts()->viewport()->repaint();
        const double ms = msSince(t);
        worst = std::max(worst, ms);
        std::printf("filter %-75s %6.1f ms, %5d rows shown\n",
                    (QStringLiteral("\"") + QString::fromUtf8(q) + QStringLiteral("\""))
                        .toUtf8()
                        .constData(),
                    ms, panel.visibleRowCount());
    }
    std::printf("filter, %d rows: worst %.1f ms (target 50 ms)\n", rows, worst);

    double worstSet = 0;
    // Each round times both directions, into the set and back to all rows, so the next round
    // starts from the full list again. The worst figure covers both: 40 ms there and 60 ms back
    // count as 60.
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer t;
        t.start();
        panel.showSet(QStringLiteral("Kunde X"));
        panel.lvFonts()->viewport()->repaint();
        const double show = msSince(t);
        const int shown = panel.visibleRowCount();
        t.restart();
        panel.showAll();
        panel.lvFonts()->viewport()->repaint();
        const double back = msSince(t);
        worstSet = std::max({worstSet, show, back});
        std::printf("set of 5,000 faces: shown %.1f ms (%d rows), back to all %.1f ms\n", show, shown,
                    back);
    }
    std::printf("set display: worst %.1f ms (target 100 ms)\n", worstSet);
    // Timed by itself and printed without a target; it doesn't enter either worst figure.
    QElapsedTimer t;
    t.start();
    panel.setsPane()->refresh();
    std::printf("sets pane refresh (counts): %.1f ms\n", msSince(t));
    // Takes the borrowed row pointers out of the model while items still owns the objects.
    panel.model()->clear();
    return 0;
}
