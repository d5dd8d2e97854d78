/*
 * Binds key sequences to a tab widget and a menu bar through window-wide shortcuts. Both
 * installers go through addShortcut(), which makes the shortcut a child of the widget it acts on;
 * the page keys then call stepPage() with a step of plus or minus one.
 */
#include "ui/WindowKeys.h"

#include <QAction>
#include <QKeySequence>
#include <QMenuBar>
#include <QShortcut>
#include <QTabWidget>

namespace {
void stepPage(QTabWidget* pages, int delta) {
    const int n = pages->count();
    if (n == 0)
        return;
    // Disabled pages are passed over, like the tab bar does.
    int index = pages->currentIndex();
    for (int tried = 0; tried < n; ++tried) {
        // Adding n keeps the remainder from going negative: with 3 pages, stepping back from page
        // 0 gives (0 - 1 + 3) % 3 = 2.
        index = (index + delta + n) % n;
        if (pages->isTabEnabled(index)) {
            pages->setCurrentIndex(index);
            return;
        }
    }
}

void addShortcut(QWidget* owner, const QList<QKeySequence>& keys, std::function<void()> run) {
    auto* shortcut = new QShortcut(owner);
    shortcut->setKeys(keys);
    shortcut->setContext(Qt::WindowShortcut);
    // The owner is also the connection's context, so the pointer captured in run is not used once
    // the owner is gone.
    QObject::connect(shortcut, &QShortcut::activated, owner, std::move(run));
}
} // namespace

void InstallPageSwitchKeys(QTabWidget* pages) {
    // X reports Umschalt+Tab as Backtab; both spellings are bound.
    addShortcut(pages,
                {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
                [pages] { stepPage(pages, 1); });
    addShortcut(pages,
                {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                 QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
                [pages] { stepPage(pages, -1); });
}

void InstallMenuBarKey(QMenuBar* bar) {
    addShortcut(bar, {QKeySequence(Qt::Key_F10)}, [bar] {
        for (QAction* a : bar->actions())
            if (a->isVisible() && a->isEnabled() && !a->isSeparator()) {
                bar->setActiveAction(a);
                return;
            }
    });
}
