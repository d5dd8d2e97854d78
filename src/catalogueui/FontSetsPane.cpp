/*
 * Shows the panel's font sets as list rows and turns row changes, menu commands, keys and drops
 * into calls on the panel. Each row carries its kind and, for a set, its name in item data, and
 * the handlers work from these rather than from the visible text. Commands that create, rename or
 * delete a set change the panel's set list first and then call fontSetsEdited(). None of them
 * rebuilds the rows itself: refresh() runs when the panel signals a change or the end of a scan.
 * While it runs, m_refreshing keeps the rebuilt rows from switching the panel's view.
 */
#include "catalogueui/FontSetsPane.h"

#include "catalogue/FontListModel.h"
#include "catalogue/OpenedFiles.h"
#include "catalogueui/FontListPanel.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kKindRole = Qt::UserRole;     // 0 all, 1 opened, 2 set
constexpr int kNameRole = Qt::UserRole + 1; // the set's name

QToolButton* toolButton(QWidget* parent, const char* name, const QString& text,
                        const QString& tip) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
}

} // namespace

QString AskSetName(QWidget* parent, const TFontSetList& sets, const QString& title,
                   const QString& current) {
    QString name = current;
    for (;;) {
        bool ok = false;
        // name goes back in as the starting text, so after a warning the user corrects the refused
        // name instead of typing it again.
        name = QInputDialog::getText(parent, title, QStringLiteral("Name der Sammlung:"),
                                     QLineEdit::Normal, name, &ok);
        if (!ok)
            return {};
        QString error;
        // current goes along with the new name, so the check knows which set is being renamed. It
        // is empty for a new set.
        if (sets.checkName(name, current, &error))
            return name;
        QMessageBox::warning(parent, title, error);
    }
}

TFontSetsPane::TFontSetsPane(TFontListPanel* panel, QWidget* parent)
    : QWidget(parent), m_panel(panel) {
    setObjectName(QStringLiteral("pSets"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 4);
    lay->setSpacing(2);

    auto* head = new QHBoxLayout;
    head->setSpacing(2);
    m_btnToggle = new QToolButton(this);
    m_btnToggle->setObjectName(QStringLiteral("btnSetsToggle"));
    m_btnToggle->setText(QStringLiteral("Sammlungen"));
    m_btnToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_btnToggle->setArrowType(Qt::DownArrow);
    m_btnToggle->setAutoRaise(true);
    m_btnToggle->setCheckable(true);
    m_btnToggle->setChecked(true);
    m_btnToggle->setToolTip(QStringLiteral("Blendet die Sammlungen ein oder aus"));
    m_btnToggle->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed); // never cut
    head->addWidget(m_btnToggle);
    head->addStretch(1);
    auto* btnNew = toolButton(this, "btnSetNew", QStringLiteral("Neu..."),
                              QStringLiteral("Legt eine neue Sammlung an"));
    auto* btnAdd = toolButton(this, "btnSetAdd", QStringLiteral("+ Auswahl"),
                              QStringLiteral("Fügt die ausgewählten Schriften der gewählten "
                                             "Sammlung hinzu (auch: Zeilen auf eine Sammlung "
                                             "ziehen)"));
    auto* btnMore = toolButton(this, "btnSetMore", QStringLiteral("Mehr"),
                               QStringLiteral("Weitere Befehle für die Sammlung"));
    // The button has no action of its own; a press opens the menu at once.
    btnMore->setPopupMode(QToolButton::InstantPopup);
    lay->addLayout(head);

    // The list and, under it, its buttons: folded away with the pane.
    m_body = new QWidget(this);
    auto* bodyLay = new QVBoxLayout(m_body);
    bodyLay->setContentsMargins(0, 0, 0, 0);
    bodyLay->setSpacing(2);
    m_lvSets = new QListWidget(m_body);
    m_lvSets->setObjectName(QStringLiteral("lvSets"));
    m_lvSets->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lvSets->setContextMenuPolicy(Qt::CustomContextMenu);
    // In an item view, drag and drop events arrive at the viewport while key presses go to the
    // list itself. That is why the filter is installed on both, and eventFilter() tells them apart
    // by the watched object.
    m_lvSets->viewport()->setAcceptDrops(true);
    m_lvSets->viewport()->installEventFilter(this);
    m_lvSets->installEventFilter(this);
    bodyLay->addWidget(m_lvSets, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    for (QToolButton* b : {btnNew, btnAdd, btnMore}) {
        // The three buttons were created as children of the pane. Under m_body they hide together
        // with the list when setCollapsed() hides the body.
        b->setParent(m_body);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    bodyLay->addLayout(buttons);
    // Keyboard order as seen: the header, the list, its buttons.
    QWidget::setTabOrder(m_btnToggle, m_lvSets);
    QWidget::setTabOrder(m_lvSets, btnNew);
    QWidget::setTabOrder(btnNew, btnAdd);
    QWidget::setTabOrder(btnAdd, btnMore);
    lay->addWidget(m_body, 1);

    auto* more = new QMenu(btnMore);
    more->setObjectName(QStringLiteral("popSets"));
    // The pane is the context object of each connection, so a handler that captures this can't run
    // after the pane is destroyed.
    auto addAction = [this, more](const char* name, const QString& text, auto fn) {
        auto* a = more->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, fn);
        return a;
    };
    addAction("acSetRename", QStringLiteral("Umbenennen..."), [this] { acSetRenameExecute(); });
    addAction("acSetDelete", QStringLiteral("Löschen..."), [this] { acSetDeleteExecute(); });
    addAction("acSetFromQuery", QStringLiteral("Filter als Suchsammlung speichern..."),
              [this] { acSetFromQueryExecute(); });
    more->addSeparator();
    m_acActivate = addAction("acSetActivate", QStringLiteral("Sammlung aktivieren"),
                             [this] { Q_EMIT activateRequested(true); });
    m_acActivate->setToolTip(QStringLiteral("Installiert alle Schriften der Sammlung"));
    m_acDeactivate = addAction("acSetDeactivate", QStringLiteral("Sammlung deaktivieren"),
                               [this] { Q_EMIT activateRequested(false); });
    m_acDeactivate->setToolTip(QStringLiteral("Deinstalliert alle Schriften der Sammlung"));
    btnMore->setMenu(more);
    // The context menu is the same one as behind the button. For a scroll area such as this list
    // the reported position is in viewport coordinates, so the viewport maps it to the screen.
    connect(m_lvSets, &QWidget::customContextMenuRequested, this,
            [this, more](const QPoint& p) { more->exec(m_lvSets->viewport()->mapToGlobal(p)); });

    // toggled also fires when code changes the button's state, clicked with a mouse or key press
    // on it but not on setChecked(). So userToggled reports the user's own action only, and it
    // comes after the pane has already been folded or opened.
    connect(m_btnToggle, &QToolButton::toggled, this, [this](bool open) { setCollapsed(!open); });
    connect(m_btnToggle, &QToolButton::clicked, this,
            [this](bool open) { Q_EMIT userToggled(open); });
    connect(btnNew, &QToolButton::clicked, this, [this] { acSetNewExecute(); });
    connect(btnAdd, &QToolButton::clicked, this, [this] { acSetAddSelectionExecute(); });
    connect(m_lvSets, &QListWidget::currentRowChanged, this, [this] { onCurrentRowChanged(); });
    // These two connections are what renews the rows after a command; without them a new or
    // renamed set would not appear in the list.
    connect(panel, &TFontListPanel::fontSetsChanged, this, [this] { refresh(); });
    connect(panel, &TFontListPanel::scanFinished, this, [this] { refresh(); });
    refresh();
}

bool TFontSetsPane::isCollapsed() const {
    // The button's check state is the one record of open or folded. The body's isVisible() would
    // not do, as it is also false while the window itself is hidden.
    return !m_btnToggle->isChecked();
}

void TFontSetsPane::setCollapsed(bool collapsed) {
    m_body->setVisible(!collapsed);
    m_btnToggle->setArrowType(collapsed ? Qt::RightArrow : Qt::DownArrow);
    // Called from code, the button still has the old state. Example: setCollapsed(true) on an open
    // pane finds it checked and unchecks it; toggled then calls setCollapsed(true) again, which
    // finds the states in agreement and goes no deeper.
    if (m_btnToggle->isChecked() == collapsed)
        m_btnToggle->setChecked(!collapsed);
    Q_EMIT collapsedChanged(collapsed);
}

// Rebuilds all rows from the panel. The current row is remembered by kind and name, because
// clear() deletes the items themselves.
void TFontSetsPane::refresh() {
    // clear() and setCurrentItem() both change the current row. Without this flag
    // onCurrentRowChanged() would switch the panel's view in the middle of the rebuild.
    m_refreshing = true;
    const QString current = currentSet();
    // With no current row, as on the first call from the constructor, the panel's view decides.
    // The cast relies on the values of TView matching the kinds 0, 1 and 2 stored under kKindRole.
    const int currentKind = m_lvSets->currentItem()
                                ? m_lvSets->currentItem()->data(kKindRole).toInt()
                                : int(m_panel->view());
    m_lvSets->clear();
    auto* all = new QListWidgetItem(QStringLiteral("Alle Schriften (%1)").arg(m_panel->rowCount()),
                                    m_lvSets);
    all->setData(kKindRole, 0);
    // Fallback when the remembered row no longer exists, for instance because its set was deleted
    // or there are no opened files now.
    QListWidgetItem* select = all;
    if (m_panel->hasOpenedFiles()) {
        auto* opened = new QListWidgetItem(QString::fromUtf8(kOpenedFilesCaption), m_lvSets);
        opened->setData(kKindRole, 1);
        if (currentKind == 1)
            select = opened;
    }
    const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
    for (const TFontSet& set : m_panel->fontSets().sets()) {
        const QStringList missing = m_panel->setMissingFiles(set);
        QString text = QStringLiteral("%1 (%2)").arg(set.name).arg(m_panel->setRowCount(set));
        QString tip = set.isSearch() ? QStringLiteral("Suchsammlung: %1").arg(set.query)
                                     : QStringLiteral("%1 Schriften").arg(set.entries.size());
        if (!missing.isEmpty()) {
            text += QStringLiteral(" – %1 Datei fehlt").arg(missing.size());
            if (missing.size() > 1)
                text.replace(QStringLiteral("Datei fehlt"), QStringLiteral("Dateien fehlen"));
            // The tool tip names at most ten files. With 12 missing it lists ten and ends in
            // "..."; with exactly ten there are no dots.
            const QStringList shown = missing.mid(0, 10);
            tip +=
                QStringLiteral("\nDatei fehlt: ") + shown.join(QStringLiteral("\nDatei fehlt: "));
            if (missing.size() > 10)
                tip += QStringLiteral("\n...");
        }
        auto* item = new QListWidgetItem(text, m_lvSets);
        item->setData(kKindRole, 2);
        item->setData(kNameRole, set.name);
        item->setToolTip(tip);
        // Italic marks a set defined by its query. setRowAt() refuses drops on such rows.
        if (set.isSearch()) {
            QFont f = item->font();
            f.setItalic(true);
            item->setFont(f);
        }
        // The isEmpty() test keeps a set without entries from turning grey: it has 0 missing of 0
        // entries, which would pass the size comparison alone.
        if (!missing.isEmpty() && missing.size() >= qsizetype(set.entries.size()))
            item->setForeground(grey); // every file gone
        if (currentKind == 2 && set.name == current)
            select = item;
    }
    m_lvSets->setCurrentItem(select);
    m_refreshing = false;
}

QString TFontSetsPane::currentSet() const {
    const QListWidgetItem* item = m_lvSets->currentItem();
    // The name is taken from the item data because the row's text also holds the count and perhaps
    // a note on missing files.
    return item && item->data(kKindRole).toInt() == 2 ? item->data(kNameRole).toString()
                                                      : QString();
}

void TFontSetsPane::onCurrentRowChanged() {
    if (m_refreshing)
        return;
    const QListWidgetItem* item = m_lvSets->currentItem();
    // No current row counts as kind 0 and so leads to showAll().
    const int kind = item ? item->data(kKindRole).toInt() : 0;
    if (kind == 1)
        m_panel->showOpened();
    else if (kind == 2)
        m_panel->showSet(item->data(kNameRole).toString());
    else
        m_panel->showAll();
}

void TFontSetsPane::acSetNewExecute() {
    const QString name = AskSetName(this, m_panel->fontSets(), QStringLiteral("Neue Sammlung"));
    if (name.isEmpty())
        return;
    QString error;
    // The empty second argument is the query, which makes this an ordinary set;
    // acSetFromQueryExecute() passes a real one.
    if (!m_panel->fontSets().create(name, {}, &error)) {
        QMessageBox::warning(this, QStringLiteral("Neue Sammlung"), error);
        return;
    }
    if (!m_panel->fontSetsEdited(&error))
        QMessageBox::warning(this, QStringLiteral("Neue Sammlung"), error);
}

void TFontSetsPane::acSetRenameExecute() {
    const QString set = currentSet();
    if (set.isEmpty())
        return;
    const QString name =
        AskSetName(this, m_panel->fontSets(), QStringLiteral("Sammlung umbenennen"), set);
    // An unchanged name ends the command like a cancel, so nothing is renamed or saved.
    if (name.isEmpty() || name == set)
        return;
    QString error;
    // Read before the rename. The panel is told by name which set to show, so if it was showing a
    // set it must be given the new name afterwards.
    const bool shown = m_panel->view() == TFontListPanel::TView::Set;
    if (!m_panel->fontSets().rename(set, name, &error)) {
        QMessageBox::warning(this, QStringLiteral("Sammlung umbenennen"), error);
        return;
    }
    if (shown)
        m_panel->showSet(name);
    if (!m_panel->fontSetsEdited(&error))
        QMessageBox::warning(this, QStringLiteral("Sammlung umbenennen"), error);
}

void TFontSetsPane::acSetDeleteExecute() {
    const QString set = currentSet();
    if (set.isEmpty())
        return;
    if (QMessageBox::question(this, QStringLiteral("Sammlung löschen"),
                              QStringLiteral("Soll die Sammlung \"%1\" gelöscht werden? Die "
                                             "Schriftdateien bleiben erhalten.")
                                  .arg(set)) != QMessageBox::Yes)
        return;
    m_panel->fontSets().remove(set);
    // Leaves the view of the removed set before the change is announced, so the panel is not asked
    // to go on showing a set that is gone.
    m_panel->showAll();
    QString error;
    if (!m_panel->fontSetsEdited(&error))
        QMessageBox::warning(this, QStringLiteral("Sammlung löschen"), error);
}

// Adds to the current set if it is an ordinary one, otherwise asks for a new set first. Both ways
// end in addSelectionToSet(), the same call a drop uses.
void TFontSetsPane::acSetAddSelectionExecute() {
    QString set = currentSet();
    const TFontSet* s = set.isEmpty() ? nullptr : m_panel->fontSets().find(set);
    if (!s || s->isSearch()) {
        // No set chosen (or a search set): a new one takes the selection.
        if (m_panel->selectedCount() == 0)
            return;
        set = AskSetName(this, m_panel->fontSets(), QStringLiteral("Neue Sammlung"));
        if (set.isEmpty())
            return;
        QString error;
        if (!m_panel->fontSets().create(set, {}, &error)) {
            QMessageBox::warning(this, QStringLiteral("Neue Sammlung"), error);
            return;
        }
    }
    m_panel->addSelectionToSet(set);
}

void TFontSetsPane::acSetFromQueryExecute() {
    // A filter of spaces only counts as empty.
    const QString query = m_panel->query().text().trimmed();
    if (query.isEmpty()) {
        QMessageBox::information(this, QStringLiteral("Suchsammlung"),
                                 QStringLiteral("Geben Sie zuerst im Filter eine Suche ein, etwa "
                                                "\"sprache:hu kursiv\"."));
        return;
    }
    const QString name = AskSetName(this, m_panel->fontSets(), QStringLiteral("Suchsammlung"));
    if (name.isEmpty())
        return;
    QString error;
    // The second call runs only if create() succeeded, so a refused set is not announced or saved.
    // One warning serves both failures.
    if (!m_panel->fontSets().create(name, query, &error) || !m_panel->fontSetsEdited(&error))
        QMessageBox::warning(this, QStringLiteral("Suchsammlung"), error);
}

// Finds the row a drop may land on: an ordinary set that still exists. Empty space, the built-in
// rows and search sets, whose faces come from the query, give null.
QListWidgetItem* TFontSetsPane::setRowAt(const QPoint& viewportPos) const {
    QListWidgetItem* item = m_lvSets->itemAt(viewportPos);
    if (!item || item->data(kKindRole).toInt() != 2)
        return nullptr;
    const TFontSet* set = m_panel->fontSets().find(item->data(kNameRole).toString());
    return set && !set->isSearch() ? item : nullptr;
}

bool TFontSetsPane::eventFilter(QObject* watched, QEvent* event) {
    // Enter and move events derive from QDropEvent in Qt, so one cast serves all three types.
    if (watched == m_lvSets->viewport() &&
        (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
         event->type() == QEvent::Drop)) {
        // Rows of the font list dragged onto a set join it.
        auto* de = static_cast<QDropEvent*>(event);
        // Drags from elsewhere are passed on to the list's own handling.
        if (!m_panel->model()->isOwnRowDrag(de->mimeData()))
            return false;
        // Entering is accepted wherever the pointer is, because Qt sends no move events to a
        // widget that refused the enter. The row under the pointer is judged on each move and
        // again on the drop.
        if (event->type() == QEvent::DragEnter) {
            de->acceptProposedAction();
            return true;
        }
        QListWidgetItem* target = setRowAt(de->position().toPoint());
        if (!target) {
            // Ignoring the event refuses the drop here, while returning true keeps the list from
            // handling it in its own way.
            de->ignore();
            return true;
        }
        // Copy rather than move, since after a move the source of a drag may remove the dragged
        // rows.
        de->setDropAction(Qt::CopyAction);
        de->accept();
        // The dropped data is not decoded. The dragged rows are taken to be the panel's current
        // selection.
        if (event->type() == QEvent::Drop)
            m_panel->addSelectionToSet(target->data(kNameRole).toString());
        return true;
    }
    if (watched == m_lvSets && event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        // On the built-in rows currentSet() is empty, and the key goes on to the list as usual.
        if (ke->key() == Qt::Key_Delete && !currentSet().isEmpty()) {
            acSetDeleteExecute();
            return true;
        }
        if (ke->key() == Qt::Key_F2 && !currentSet().isEmpty()) {
            acSetRenameExecute();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
