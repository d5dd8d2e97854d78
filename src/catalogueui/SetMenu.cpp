/*
 * Adds the font set entries to a context menu that is being built for the panel. The checks for
 * sets, selection and current view run once, while the menu is filled; the work itself happens
 * later in the connected lambdas, which call back into the panel. The panel is the context object
 * of each connection, so no lambda runs after it is destroyed.
 */
#include "catalogueui/SetMenu.h"

#include "catalogueui/FontListPanel.h"
#include "catalogueui/FontSetsPane.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>

#include <algorithm>

void AddSetCommands(QMenu* menu, TFontListPanel* self) {
    // "Zur Sammlung hinzufügen ›": the sets, then a new one (once there are sets; before, the
    // pane's "+ Auswahl" makes the first).
    const bool anySet = std::any_of(self->fontSets().sets().begin(), self->fontSets().sets().end(),
                                    [](const TFontSet& set) { return !set.isSearch(); });
    if (!anySet)
        return;
    menu->addSeparator();
    QMenu* toSet = menu->addMenu(QStringLiteral("Zur Sammlung hinzufügen"));
    toSet->setObjectName(QStringLiteral("popAddToSet"));
    toSet->setEnabled(self->selectedCount() > 0);
    for (const TFontSet& set : self->fontSets().sets()) {
        if (set.isSearch())
            continue;
        // Qt reads a single "&" in an action's text as a mnemonic marker, so "A&B" is passed as
        // "A&&B" to be shown as written.
        QAction* a =
            toSet->addAction(QString(set.name).replace(QLatin1Char('&'), QStringLiteral("&&")));
        // The lambda keeps its own copy of the name, because the reference to the set need not be
        // valid any more when the action is triggered.
        const QString name = set.name;
        QObject::connect(a, &QAction::triggered, self,
                         [self, name] { self->addSelectionToSet(name); });
    }
    if (!toSet->isEmpty())
        toSet->addSeparator();
    QAction* fresh = toSet->addAction(QStringLiteral("Neue Sammlung..."));
    QObject::connect(fresh, &QAction::triggered, self, [self] {
        const QString name = AskSetName(self, self->fontSets(), QStringLiteral("Neue Sammlung"));
        QString error;
        // An empty name skips create and leaves error empty, so nothing is added and no message
        // appears. The selection is added only after create has succeeded.
        if (!name.isEmpty() && self->fontSets().create(name, {}, &error))
            self->addSelectionToSet(name);
        else if (!error.isEmpty())
            QMessageBox::warning(self, QStringLiteral("Neue Sammlung"), error);
    });
    const TFontSet* viewed =
        self->view() == TFontListView::Set ? self->fontSets().find(self->viewSet()) : nullptr;
    if (viewed && !viewed->isSearch()) {
        QAction* out = menu->addAction(QStringLiteral("Aus der Sammlung entfernen"));
        out->setObjectName(QStringLiteral("acRemoveFromSet"));
        out->setShortcut(QKeySequence(Qt::Key_Delete));
        out->setToolTip(QStringLiteral("Nimmt die Schriften aus der Sammlung heraus; sie "
                                       "werden nicht deinstalliert"));
        QObject::connect(out, &QAction::triggered, self,
                         [self] { self->removeSelectionFromSet(); });
    }
}
