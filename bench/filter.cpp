// Filter field of the font list: 20,000 rows (invented names, families and file names) in the
// real font list panel, shown offscreen; types a filter text key by key, then deletes it again,
// and measures each keystroke including the repaint of the list.
//
//   bench_filter          prints median and worst per keystroke (target: each within 50 ms)
#include "catalogue/FontDirItem.h"
#include "catalogue/FontListModel.h"
#include "catalogueui/FontListPanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = 20000;
    const char* families[] = {"Noto Sans",       "DejaVu Serif",   "Łódź Grotesk", "Café Antiqua",
                              "Liberation Mono", "Straße Display", "Source Han",   "Gentium"};
    const char* styles[] = {"Regular", "Bold", "Italic", "Bold Italic", "Light", "Condensed"};
    std::vector<std::unique_ptr<TFontFileItem>> items;
    std::vector<TFontFileItem*> list;
    for (int i = 0; i < rows; ++i) {
        const QString family =
            QString::fromUtf8(families[i % 8]) + QStringLiteral(" %1").arg(i / 48);
        const QString style = QString::fromLatin1(styles[(i / 8) % 6]);
        auto it = std::make_unique<TFontFileItem>(QStringLiteral("/fonts/f%1.ttf").arg(i));
        it->FNiceName = family + QLatin1Char(' ') + style;
        it->FFamily = family.toStdString();
        it->FFileName = QStringLiteral("f%1-%2.ttf").arg(i).arg(style);
        it->FListed = true;
        list.push_back(it.get());
        items.push_back(std::move(it));
    }
    TFontListPanel panel;
    panel.setBackgroundLoading(false);
    panel.resize(350, 700);
    panel.model()->appendItems(list);
    panel.show();
    QCoreApplication::processEvents();

    // The user clicks into the field (or presses Strg+F) first.
    QElapsedTimer focus;
    focus.start();
    panel.activateWindow();
    panel.filterEdit()->setFocus();
    QCoreApplication::processEvents();
    std::printf("focus into the field (builds the search keys): %.1f ms\n",
                static_cast<double>(focus.nsecsElapsed()) / 1e6);
    const QString typed = QStringLiteral("lodz grotesk 12");
    std::vector<double> times;
    auto keystroke = [&](const QString& text) {
        QElapsedTimer t;
        t.start();
        panel.filterEdit()->setText(text);
        panel.lvFonts()->viewport()->repaint();
        times.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    };
    for (int i = 1; i <= typed.size(); ++i)
        keystroke(typed.left(i));
    for (int i = typed.size() - 1; i >= 0; --i)
        keystroke(typed.left(i));
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    std::printf("filter, %d rows, %zu keystrokes: median %.1f ms, worst %.1f ms (target 50 ms)\n",
                rows, times.size(), sorted[sorted.size() / 2], sorted.back());
    std::printf("first keystroke: %.1f ms\n", times.front());
    panel.model()->clear();
    return 0;
}
