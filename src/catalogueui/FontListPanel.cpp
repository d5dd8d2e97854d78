/*
 * Runs the font list: it builds the widgets around the catalogue's model, turns the catalogue's
 * signals into list updates and passes selection changes on as signals of its own. Changes of the
 * model drop the selection cache and apply the filter again, which hides rows by position and
 * deselects the hidden ones. Bulk changes of the selection raise m_selectionEventsDetached to
 * silence onSelectionChanged and signal once afterwards. Edits of the font sets are saved, may add
 * sources and lead back to the filter. Once m_destroying is set, the scan handlers that touch
 * items or columns return early.
 */
#include "catalogueui/FontListPanel.h"

#include "catalogue/FontListModel.h"
#include "catalogue/OpenedFiles.h"
#include "catalogueui/BadFontsDlg.h"
#include "catalogueui/BusyAnimation.h"
#include "catalogueui/ColumnFitter.h"
#include "catalogueui/FilterRow.h"
#include "catalogueui/FontListDelegate.h"
#include "catalogueui/FontSetsPane.h"
#include "catalogueui/ListViewSorter.h"
#include "catalogueui/OpenedTarget.h"
#include "catalogueui/SetMenu.h"
#include "catalogueui/SetsPaneGrip.h"
#include "settings/CustomIniFile.h"
#include "ui/DialogHelpers.h"
#include "ui/Messages.h"
#include "util/ZVUtil.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// German UI text of the list's hint (status bar part only).
const char* const kListHint = "Wählen Sie im Menü \"Auswahl\" oder mit Taste \"Strg\"+Maus "
                              "mehrere Einträge zum Drucken/Anzeigen aus";

// Removes each "&" that no other "&" follows: "&Datei" becomes "Datei", and "A && B" becomes "A &
// B" because only the second of the pair goes.
QString stripMnemonic(QString caption) {
    caption.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return caption;
}

} // namespace

TFontListPanel::TFontListPanel(QWidget* parent)
    : QWidget(parent), m_catalogue(std::make_unique<TCatalogue>()) {
    m_addDirCaption = QStringLiteral("Ordner einlesen...");

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    // The "Sammlungen" pane above the rest (first in the focus chain), its height dragged at
    // the grip below it and kept in the settings.
    m_model = m_catalogue->model();
    m_setsPane = new TFontSetsPane(this, this);
    m_setsPane->setFixedHeight(m_setsHeight);
    lay->addWidget(m_setsPane);
    m_setsGrip = new TSetsPaneGrip(this, [this](int dy) {
        // A collapsed pane has the height of its header; dragging then must not change the height
        // it gets back when it is opened.
        if (m_setsPane->isCollapsed())
            return;
        // At least 60 for the pane and 120 for the rest: a panel 500 high allows 60 to 380. At a
        // height of 150 the upper bound would be 30; the inner max lifts it to 60, since
        // std::clamp needs a range that is not reversed.
        m_setsHeight = std::clamp(m_setsHeight + dy, 60, std::max(60, height() - 120));
        m_setsPane->setFixedHeight(m_setsHeight);
    });
    lay->addWidget(m_setsGrip);
    m_pFontNr = new QWidget(this);
    m_pFontNr->setObjectName(QStringLiteral("pFontNr"));
    auto* row = new QHBoxLayout(m_pFontNr);
    row->setSpacing(8);
    m_btnTerminate = new QPushButton(QStringLiteral("Abbrechen..."), m_pFontNr);
    m_btnTerminate->setObjectName(QStringLiteral("btnTerminateFontThread"));
    m_ani = new TBusyAnimation(m_pFontNr);
    m_ani->setObjectName(QStringLiteral("Ani"));
    m_lblFontCnt = new QLabel(m_pFontNr);
    m_lblFontCnt->setObjectName(QStringLiteral("lblFontCnt"));
    row->addWidget(m_btnTerminate, 0, Qt::AlignVCenter);
    row->addWidget(m_ani, 0, Qt::AlignVCenter);
    row->addWidget(m_lblFontCnt, 1, Qt::AlignVCenter);
    lay->addWidget(m_pFontNr);
    connect(m_btnTerminate, &QPushButton::clicked, this, [this] { btnTerminateFontThreadClick(); });

    // The row of filter choices before the field in the focus chain (Umschalt+Tab from the list
    // reaches the field); shown under it.
    m_filterRow = new TFilterRow(this, this);
    m_eFilter = new QLineEdit(this);
    m_eFilter->setObjectName(QStringLiteral("eFilter"));
    m_eFilter->setPlaceholderText(QStringLiteral("Filter"));
    m_eFilter->setClearButtonEnabled(true);
    m_eFilter->setToolTip(QStringLiteral("Zeigt nur die Schriften, deren Name, Familie oder "
                                         "Dateiname den Text enthält (Strg+F).\n") +
                          TFontQuery::keysHelp());
    lay->addWidget(m_eFilter);
    lay->addWidget(m_filterRow);
    m_lFilterError = new QLabel(this);
    m_lFilterError->setObjectName(QStringLiteral("lFilterError"));
    m_lFilterError->setWordWrap(true);
    m_lFilterError->setStyleSheet(QStringLiteral("color: #b00020;"));
    m_lFilterError->setVisible(false);
    lay->addWidget(m_lFilterError);
    auto* acFilter = new QAction(QStringLiteral("Filter"), this);
    acFilter->setObjectName(QStringLiteral("acFilter"));
    acFilter->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    acFilter->setShortcutContext(Qt::WindowShortcut);
    addAction(acFilter);
    connect(acFilter, &QAction::triggered, this, [this] {
        m_eFilter->setFocus(Qt::ShortcutFocusReason);
        m_eFilter->selectAll();
    });
    connect(m_eFilter, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    // The search keys are made when the field gets the focus, before the first keystroke.
    m_eFilter->installEventFilter(this);

    m_model = m_catalogue->model();
    m_lvFonts = new QTreeView(this);
    m_lvFonts->setObjectName(QStringLiteral("lvFonts"));
    m_lvFonts->setRootIsDecorated(false);
    m_lvFonts->setItemsExpandable(false);
    m_lvFonts->setUniformRowHeights(true);
    m_lvFonts->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lvFonts->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lvFonts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lvFonts->setAllColumnsShowFocus(true);
    m_lvFonts->setIconSize(QSize(16, 16));
    m_lvFonts->setSortingEnabled(false);
    m_lvFonts->setStatusTip(QString::fromUtf8(kListHint));
    // This call gives the view its selection model. The connections to selectionModel() below have
    // to come after it, and a later setModel would leave them on the old one.
    m_lvFonts->setModel(m_model);
    // The view does not take ownership of a delegate set here; it frees this one as its parent.
    m_lvFonts->setItemDelegate(new TFontListDelegate(m_lvFonts));
    m_lvFonts->header()->setStretchLastSection(false);
    m_lvFonts->header()->setSectionsMovable(false);
    // "Sized to content" measures a sample of rows: measuring long paths of all rows would
    // stall the window for a large list.
    m_lvFonts->header()->setResizeContentsPrecision(100);
    m_fitter = new TColumnFitter(m_lvFonts, m_model, this);
    connect(m_fitter, &TColumnFitter::fitted, this, &TFontListPanel::columnsFitted);
    lay->addWidget(m_lvFonts, 1);
    // Connected before the pane is collapsed below, so that the height and the grip can follow
    // that first change already.
    connect(m_setsPane, &TFontSetsPane::collapsedChanged, this, [this](bool collapsed) {
        if (collapsed) {
            m_setsPane->setMinimumHeight(0);
            m_setsPane->setMaximumHeight(QWIDGETSIZE_MAX);
            m_setsPane->setFixedHeight(m_setsPane->sizeHint().height());
        } else {
            m_setsPane->setFixedHeight(m_setsHeight);
        }
        m_setsGrip->setVisible(!collapsed);
    });
    m_setsPane->setCollapsed(true); // until there are sets
    // Only a click of the user changes the remembered choice; folding the pane for want of sets
    // goes through setCollapsed and leaves m_setsPaneOpen alone.
    connect(m_setsPane, &TFontSetsPane::userToggled, this,
            [this](bool open) { m_setsPaneOpen = open; });
    // The panel listens to its own signal, so the tool tip follows every way of changing the view.
    connect(this, &TFontListPanel::viewChanged, this, [this] {
        const TFontSet* set = m_filter.editableViewSet();
        m_lvFonts->setToolTip(set ? QStringLiteral("Entf nimmt die ausgewählten Schriften aus der "
                                                   "Sammlung \"%1\" heraus; die Schriften "
                                                   "werden dabei nicht deinstalliert.")
                                        .arg(set->name)
                                  : QString());
    });
    // The view itself receives the keys, its viewport the mouse, drag and resize events;
    // eventFilter needs both and tells them apart by the watched object.
    m_lvFonts->installEventFilter(this);
    m_lvFonts->viewport()->installEventFilter(this);
    // Files and folders from the file manager may be dropped on the list (opened as "Geöffnete
    // Dateien"); the view itself takes no drops.
    m_lvFonts->viewport()->setAcceptDrops(true);
    // The selection cache follows every change of the selection or of the rows' order, also
    // those whose per-row event is detached.
    connect(m_lvFonts->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { m_selectionCacheValid = false; });
    connect(m_model, &QAbstractItemModel::layoutChanged, this,
            [this] { m_selectionCacheValid = false; });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this,
            [this] { m_selectionCacheValid = false; });
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            [this] { m_selectionCacheValid = false; });
    connect(m_model, &QAbstractItemModel::modelReset, this,
            [this] { m_selectionCacheValid = false; });
    // Connected after the handler that drops the cache: Qt runs the slots of a signal in the order
    // of connecting, so onSelectionChanged reads the new selection. The applyFilter connections
    // below rely on the same order.
    connect(m_lvFonts->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TFontListPanel::onSelectionChanged);
    // The filter follows new rows, reorders and removals (the view hides rows by position).
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { applyFilter(); });
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] { applyFilter(); });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] {
        // The keys are kept by item address, and a later item could reuse the address of a removed
        // one. They are built again when they are next asked for.
        m_filter.clearKeys();
        applyFilter();
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_filter.clearKeys();
        applyFilter();
    });

    m_lvFonts->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_lvFonts, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (m_contextActions.isEmpty())
            return;
        // The menu has the panel as parent but is freed here after each use; otherwise every right
        // click would leave one more menu behind until the panel goes.
        std::unique_ptr<QMenu> menu(createContextMenu(this));
        menu->exec(m_lvFonts->viewport()->mapToGlobal(pos));
    });

    m_lEmptyHint = new QLabel(QStringLiteral("Die Liste ist leer. Ordner mit Schriften fügen Sie "
                                             "über \"Datei › Ordner einlesen...\" hinzu."),
                              m_lvFonts->viewport());
    m_lEmptyHint->setObjectName(QStringLiteral("lEmptyHint"));
    m_lEmptyHint->setWordWrap(true);
    m_lEmptyHint->setAlignment(Qt::AlignCenter);
    m_lEmptyHint->setEnabled(false); // drawn in the disabled text colour
    // The label lies over the viewport, so clicks must pass through it for the context menu of the
    // empty list to work.
    m_lEmptyHint->setAttribute(Qt::WA_TransparentForMouseEvents);
    updateEmptyHint();

    m_sorter = new TListViewSorter(this);
    m_sorter->setObjectName(QStringLiteral("lvsFonts"));
    m_sorter->setListView(m_lvFonts, m_model);
    m_sorter->setImageIndexAZ(20);
    m_sorter->setImageIndexZA(21);
    m_sorter->setToggleDirection(true);
    m_catalogue->setSorter(m_sorter);

    TCatalogue* cat = m_catalogue.get();
    connect(cat, &TCatalogue::scanStarting, this, [this](bool update) {
        EnableThreadActions(false);
        // Painting stays off until onScanStarted turns it on again. An update leaves it on.
        if (!update)
            m_lvFonts->setUpdatesEnabled(false); // while the rows are emptied
    });
    connect(cat, &TCatalogue::scanStarted, this, [this] { onScanStarted(); });
    connect(cat, &TCatalogue::itemsAppended, this,
            [this](const std::vector<TFontFileItem*>& items) { onItemsAppended(items); });
    connect(cat, &TCatalogue::listComplete, this, [this] {
        if (!m_destroying)
            m_fitter->listComplete();
    });
    connect(cat, &TCatalogue::scanEnded, this, [this] {
        // Comes before the comparison below because it can move the current row; only an opened
        // font that is still current is scrolled to.
        selectFirstRowAfterScan();
        // The end's sort moved the opened font's row: it stays in view.
        if (const TFontFileItem* opened = m_opened.takeShown(); opened && opened == currentItem())
            m_lvFonts->scrollTo(m_lvFonts->currentIndex(), QAbstractItemView::PositionAtCenter);
        UpdLblFontCnt();
        EnableThreadActions(true);
    });
    connect(cat, &TCatalogue::scanFinished, this, &TFontListPanel::scanFinished);
    connect(cat, &TCatalogue::badFontsFound, this, &TFontListPanel::showBadFontsDialog);
    connect(cat, &TCatalogue::temporaryFontsLoaded, this, &TFontListPanel::temporaryFontsLoaded);

    // Starts in the idle state, with the button hidden and the header clickable. This touches the
    // tree, the labels and the hint, so it has to come after they are made.
    EnableThreadActions(true);
    UpdLblFontCnt();
}

TFontListPanel::~TFontListPanel() {
    // Set first: signals that arrive while the fitter and the catalogue shut down then find the
    // handlers returning early.
    m_destroying = true;
    m_fitter->shutDown();
    // The rows go before the sources free their items: QWidget's own destructor runs after the
    // members are gone and may still lay out (and so read) the list while it hides a top-level
    // panel.
    m_catalogue->shutDown();
}

// --- folder list and scan ------------------------------------------------------------------

void TFontListPanel::replaceFontDirs(TFontDirList newItems) {
    m_catalogue->replaceFontDirs(std::move(newItems));
    UpdLblFontCnt();
}

void TFontListPanel::onScanStarted() {
    m_lvFonts->setUpdatesEnabled(true);
    m_fitter->scanStarted();
    UpdLblFontCnt();
    Q_EMIT scanStarted();
}

void TFontListPanel::onItemsAppended(const std::vector<TFontFileItem*>& items) {
    if (m_destroying)
        return;
    // The fitter reads the items before a receiver of fontFound gets the chance to free them.
    m_fitter->itemsAppended(items);
    // A handler may stop this scan or even start a new one, which frees these items: stop
    // looking at them as soon as the scan is no longer the same.
    const quint64 generation = m_catalogue->scanGeneration();
    for (TFontFileItem* item : items) {
        Q_EMIT fontFound(item);
        if (generation != m_catalogue->scanGeneration() || m_destroying)
            return;
    }
    UpdLblFontCnt();
    // Last: selecting runs the views, which may do anything.
    if (m_opened.pending()) {
        // Only the new batch is searched; rows that were listed earlier have been checked by
        // addOpenedNames.
        const auto target = std::find_if(items.begin(), items.end(), [this](const auto* item) {
            return m_opened.matches(*item);
        });
        if (target != items.end()) {
            selectOpened(*target);
            return;
        }
    }
    // Selecting runs onSelectionChanged, which sets m_fontWasSelected, so later batches leave the
    // selection alone. The item is remembered because the sort at the end may move it away from
    // the top; selectFirstRowAfterScan then corrects the choice.
    if (!m_fontWasSelected && m_model->rowCount() > 0 &&
        !m_lvFonts->selectionModel()->hasSelection()) {
        m_lvFonts->selectionModel()->setCurrentIndex(
            m_model->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_scanSelection = m_model->item(0);
    }
}

void TFontListPanel::selectFirstRowAfterScan() {
    // Taken once, so the next scan's end does not act on it again. The pointer is only compared
    // and never followed, so it does no harm if its item has been freed meanwhile.
    const TFontFileItem* scanSelection = std::exchange(m_scanSelection, nullptr);
    if (!scanSelection || m_destroying)
        return;
    // Only while the selection is still the one the scan made: a row chosen meanwhile stays.
    QItemSelectionModel* sm = m_lvFonts->selectionModel();
    // The current row is the scan's selection (its row found without the item-to-row index,
    // which the end's sort has just made stale: rebuilding it for a long list takes a while).
    const QModelIndex current = sm->currentIndex();
    const int row = current.isValid() ? current.row() : -1;
    if (row < 0 || m_model->item(row) != scanSelection || selectedCount() != 1 ||
        !sm->isRowSelected(row, QModelIndex()))
        return;
    // Example: the sort moved the scan's row to 40 and the filter hides rows 0 to 2, so first
    // becomes 3 and the selection goes there. If every row is hidden, first reaches rowCount() and
    // the selection stays.
    int first = 0;
    while (first < m_model->rowCount() && !isRowVisible(first))
        ++first;
    if (first >= m_model->rowCount() || first == row)
        return;
    const QModelIndex index = m_model->index(first, 0);
    sm->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_lvFonts->scrollTo(index);
}

void TFontListPanel::selectOpened(const TFontFileItem* item) {
    const int row = m_model->rowOf(item);
    // Without a row the aim is kept, so a later batch can still meet it.
    if (row < 0)
        return;
    // Cleared before the selection changes, because the receivers of that change may come back
    // here and a pending aim could be selected twice. m_fontWasSelected keeps onItemsAppended from
    // choosing the first row instead.
    m_opened.clear();
    m_fontWasSelected = true;
    m_opened.setShown(item);
    const QModelIndex index = m_model->index(row, 0);
    m_lvFonts->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
    m_lvFonts->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

// Adds the names as sources but starts no scan; openNames does both. A font that is listed already
// is selected at once, the others when onItemsAppended meets them.
void TFontListPanel::addOpenedNames(const QList<QByteArray>& names) {
    const TOpenedNames opened = classifyOpenedNames(names);
    m_catalogue->addUnreadable(opened.unreadable);
    // What is listed already, or opened before, is not added again.
    const TOpenedNames fresh = NewOpenedNames(opened, m_model->items(), m_catalogue->sources());
    // Aims at all the names and not just the fresh ones, so that opening a font that is listed
    // already still selects it.
    m_opened.aim(opened);
    if (m_opened.pending())
        for (const TFontFileItem* item : m_model->items())
            if (m_opened.matches(*item)) {
                selectOpened(item);
                break;
            }
    if (!fresh.files.isEmpty())
        m_catalogue->addSource(TOpenedFilesSource::files(fresh.files));
    for (const QString& folder : fresh.folders)
        m_catalogue->addSource(TOpenedFilesSource::folder(folder));
    // The pane names the opened files under "Alle Schriften" from now on.
    m_setsPane->refresh();
}

void TFontListPanel::openNames(const QList<QByteArray>& names) {
    addOpenedNames(names);
    FillFontList(true);
}

void TFontListPanel::showBadFontsDialog(const QStringList& files) {
    // One window at a time: while another modal window is open (the update assistant at the
    // first start, a question), the list waits until it is closed.
    m_pendingBadFonts += files;
    // One timer is enough: files reported while it runs are only appended, and its call with an
    // empty list shows them all together.
    if (m_badFontsWaiting)
        return;
    if (QApplication::activeModalWidget()) {
        m_badFontsWaiting = true;
        QTimer::singleShot(kModalPollMs, this, [this] {
            m_badFontsWaiting = false;
            showBadFontsDialog({});
        });
        return;
    }
    // Emptied before the dialog opens, so files reported while it is open begin a new list and are
    // not shown twice.
    const QStringList all = std::exchange(m_pendingBadFonts, {});
    if (all.isEmpty())
        return;
    TBadFontsDlg dlg(this);
    if (m_paths)
        dlg.restoreState(*m_paths);
    dlg.setFiles(all);
    dlg.run();
}

void TFontListPanel::btnTerminateFontThreadClick() {
    const QString text = QStringLiteral("Einlesen der Schriftarten abbrechen?\n"
                                        "(Erneutes Einlesen ist mit \"Datei | ") +
                         stripMnemonic(m_addDirCaption) + QStringLiteral("\" möglich.)");
    if (Msg::confirm(text, this))
        TerminateFontSearchThread();
}

// `enable` false is the state during a scan: the animation runs, the button is shown and the
// header takes no clicks, in line with sortByColumn, which refuses to sort then. The hint is
// updated too, as it depends on whether a scan runs.
void TFontListPanel::EnableThreadActions(bool enable) {
    m_ani->setActive(!enable);
    m_btnTerminate->setVisible(!enable);
    layoutFontNr(!enable);
    m_lvFonts->header()->setSectionsClickable(enable);
    updateEmptyHint();
    Q_EMIT threadActionsEnabled(enable);
}

void TFontListPanel::layoutFontNr(bool running) {
    // The cast holds because the constructor gives m_pFontNr a QHBoxLayout.
    auto* row = static_cast<QHBoxLayout*>(m_pFontNr->layout());
    if (running) {
        // Button height plus 8.
        row->setContentsMargins(0, 4, 0, 4);
        m_pFontNr->setFixedHeight(m_btnTerminate->sizeHint().height() + 8);
    } else {
        // The margins of 2 above and below make up the 4 added to the height: a label 16 high
        // gives a row of 20. The button is hidden in this state and needs no room.
        row->setContentsMargins(0, 2, 0, 2);
        m_pFontNr->setFixedHeight(m_lblFontCnt->sizeHint().height() + 4);
    }
}

// --- rows and selection --------------------------------------------------------------------------

int TFontListPanel::rowCount() const {
    return m_model->rowCount();
}

const TFontFileItem* TFontListPanel::itemAt(int row) const {
    return m_model->item(row);
}

// The current row need not be selected: a Ctrl+click can deselect it and leave it current. Null
// when there is no current row.
const TFontFileItem* TFontListPanel::currentItem() const {
    const QModelIndex cur = m_lvFonts->selectionModel()->currentIndex();
    return cur.isValid() ? m_model->item(cur.row()) : nullptr;
}

namespace {

// Rows in ascending order, each once, however the ranges are ordered or overlap. Ranges 5 to 6 and
// 1 to 2 give maxRow 6, seven marks and the result 1, 2, 5, 6. Marking takes time in proportion to
// the rows, without sorting.
std::vector<int> sortedSelectedRows(const QItemSelectionModel* sm) {
    std::vector<char> marks;
    std::vector<int> rows;
    const QItemSelection sel = sm->selection();
    int maxRow = -1;
    for (const QItemSelectionRange& r : sel)
        maxRow = std::max(maxRow, r.bottom());
    if (maxRow < 0)
        return rows;
    marks.assign(static_cast<std::size_t>(maxRow) + 1, 0);
    for (const QItemSelectionRange& r : sel)
        for (int i = r.top(); i <= r.bottom(); ++i)
            marks[static_cast<std::size_t>(i)] = 1;
    for (std::size_t i = 0; i < marks.size(); ++i)
        if (marks[i])
            rows.push_back(static_cast<int>(i));
    return rows;
}

} // namespace

// Rebuilt on demand after a change and kept in row order. The reference shows the cache itself,
// which the next rebuild overwrites; whoever changes the selection while walking the items needs
// the copy from takeSelection.
const std::vector<TFontFileItem*>& TFontListPanel::selectionCache() const {
    if (!m_selectionCacheValid) {
        m_selectionCache.clear();
        for (int row : sortedSelectedRows(m_lvFonts->selectionModel()))
            if (TFontFileItem* it = m_model->item(row))
                m_selectionCache.push_back(it);
        m_selectionCacheValid = true;
    }
    return m_selectionCache;
}

std::vector<TFontFileItem*> TFontListPanel::takeSelection() const {
    return selectionCache();
}

std::vector<const TFontFileItem*> TFontListPanel::selectedItems() const {
    const auto& cache = selectionCache();
    return {cache.begin(), cache.end()};
}

std::vector<TFontFileItem*> TFontListPanel::selectedItemsMutable() const {
    return selectionCache();
}

int TFontListPanel::selectedCount() const {
    return static_cast<int>(selectionCache().size());
}

// The cache is in row order, so this is the topmost selected row and not the one chosen first.
const TFontFileItem* TFontListPanel::firstSelectedItem() const {
    const auto& cache = selectionCache();
    return cache.empty() ? nullptr : cache.front();
}

int TFontListPanel::rowOf(const TFontFileItem* item) const {
    return m_model->rowOf(item);
}

void TFontListPanel::removeItems(const std::vector<const TFontFileItem*>& items) {
    if (items.empty())
        return;
    // The rows go without the per-row event; one selection signal follows.
    ++m_selectionEventsDetached;
    // The removal reaches applyFilter through rowsRemoved, which may call replaceSelection and
    // detach the events a second time. A counter instead of a flag keeps them detached until this
    // outer section ends.
    m_catalogue->removeItems(items);
    --m_selectionEventsDetached;
    // Receivers of the removal may have filled the cache again; it is dropped once more so that
    // the count and the signal below work with the final selection.
    m_selectionCacheValid = false;
    UpdLblFontCnt();
    Q_EMIT selectionChanged();
}

namespace {

// Runs of consecutive rows as selection ranges over all columns.
QItemSelection rangesOf(const TFontListModel* model, const std::vector<char>& marks) {
    QItemSelection sel;
    const int lastCol = model->columnCount() - 1;
    const int n = static_cast<int>(marks.size());
    // Marks 0,1,1,0,1 give two ranges, rows 1 to 2 and row 4. One range per run keeps the
    // selection small when long stretches are selected.
    for (int i = 0; i < n;) {
        if (!marks[static_cast<std::size_t>(i)]) {
            ++i;
            continue;
        }
        int j = i;
        while (j + 1 < n && marks[static_cast<std::size_t>(j + 1)])
            ++j;
        sel.append(QItemSelectionRange(model->index(i, 0), model->index(j, lastCol)));
        i = j + 1;
    }
    return sel;
}

} // namespace

// Rows out of range are ignored and duplicates mark the same row again. An empty list clears the
// selection.
void TFontListPanel::selectRows(const std::vector<int>& rows) {
    const int n = rowCount();
    std::vector<char> marks(static_cast<std::size_t>(n), 0);
    for (int r : rows)
        if (r >= 0 && r < n)
            marks[static_cast<std::size_t>(r)] = 1;
    replaceSelection(marks);
    emitSelectionDisplay();
}

// Replaces the selection without a word to the views: onSelectionChanged is detached, so the
// caller has to follow with emitSelectionDisplay(). The connection that drops the cache is not
// detached and still works. `marks` may not be longer than the model has rows.
void TFontListPanel::replaceSelection(const std::vector<char>& marks) {
    // Clear, then select into the empty selection: selecting with ClearAndSelect compares the
    // old and the new ranges pairwise, which takes seconds for thousands of separate runs.
    ++m_selectionEventsDetached;
    QItemSelectionModel* sm = m_lvFonts->selectionModel();
    const QModelIndex current = sm->currentIndex();
    sm->clearSelection();
    sm->select(rangesOf(m_model, marks), QItemSelectionModel::Select);
    // Puts the current row back without selecting it, so the keyboard goes on from where it was.
    if (current.isValid())
        sm->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    --m_selectionEventsDetached;
}

// Sets nothing itself; the model is told that the item changed.
void TFontListPanel::SetImageIndex(const TFontFileItem* item) {
    m_model->itemChanged(item);
}

void TFontListPanel::acSelAllExecute() {
    const int n = rowCount();
    QItemSelectionModel* sm = m_lvFonts->selectionModel();
    // Only when nothing was selected does the current row move to the first row selected;
    // otherwise it stays where the user left it.
    const bool noneBefore = !sm->hasSelection();
    if (filtering()) {
        // With a filter: the visible rows.
        std::vector<char> marks(static_cast<std::size_t>(n), 0);
        int first = -1;
        for (int r = 0; r < n; ++r)
            if (isRowVisible(r)) {
                marks[static_cast<std::size_t>(r)] = 1;
                if (first < 0)
                    first = r;
            }
        replaceSelection(marks);
        if (noneBefore && first >= 0) {
            ++m_selectionEventsDetached;
            // Overrides the current row that replaceSelection has put back. With nothing selected
            // before and a filter that shows rows 3 and 7, both are selected and row 3 becomes
            // current.
            sm->setCurrentIndex(m_model->index(first, 0), QItemSelectionModel::NoUpdate);
            --m_selectionEventsDetached;
        }
        emitSelectionDisplay();
        return;
    }
    if (n > 0 && selectedCount() < n) {
        ++m_selectionEventsDetached;
        // A single range over the whole list, so ClearAndSelect has no long series of new runs to
        // compare here, unlike in replaceSelection.
        sm->select(
            QItemSelection(m_model->index(0, 0), m_model->index(n - 1, m_model->columnCount() - 1)),
            QItemSelectionModel::ClearAndSelect);
        if (noneBefore)
            sm->setCurrentIndex(m_model->index(0, 0), QItemSelectionModel::NoUpdate);
        --m_selectionEventsDetached;
    }
    emitSelectionDisplay();
}

void TFontListPanel::acSelNoneExecute() {
    QItemSelectionModel* sm = m_lvFonts->selectionModel();
    if (sm->hasSelection()) {
        ++m_selectionEventsDetached;
        m_lvFonts->setUpdatesEnabled(false);
        sm->clearSelection();
        m_lvFonts->setUpdatesEnabled(true);
        --m_selectionEventsDetached;
    }
    // With nothing selected this requests the display of a null item with the flag false, also
    // when there was no selection before.
    emitSelectionDisplay();
}

void TFontListPanel::acSelInvertExecute() {
    const int n = rowCount();
    // Starts with every row marked and takes marks away. With five rows, rows 1 and 2 selected and
    // row 4 hidden, the marks end as 1,0,0,1,0, so rows 0 and 3 are selected.
    std::vector<char> marks(static_cast<std::size_t>(n), 1);
    for (int r : sortedSelectedRows(m_lvFonts->selectionModel()))
        if (r < n)
            marks[static_cast<std::size_t>(r)] = 0;
    if (filtering())
        for (int r = 0; r < n; ++r)
            if (!isRowVisible(r))
                marks[static_cast<std::size_t>(r)] = 0; // hidden rows stay unselected
    replaceSelection(marks);
    emitSelectionDisplay();
}

// The one announcement after a bulk change. It names the topmost selected row, whereas
// onSelectionChanged prefers the current one. ensureLoaded runs before the signal, so the
// receivers get an item that has been through it.
void TFontListPanel::emitSelectionDisplay() {
    const TFontFileItem* item = firstSelectedItem();
    if (item) {
        ensureLoaded(item);
        m_fontWasSelected = true;
    }
    Q_EMIT selectionDisplayRequested(item, item != nullptr);
    Q_EMIT selectionChanged();
    UpdLblFontCnt();
}

void TFontListPanel::onSelectionChanged(const QItemSelection& selected,
                                        const QItemSelection& deselected) {
    // Above zero while a bulk change runs; that code announces the result itself when it is done.
    if (m_selectionEventsDetached > 0)
        return;
    // One event for the change, naming the font the views show for the selection as it is
    // now: the current row when it is selected, else the first selected row. Only when nothing
    // is selected any more, the row that lost its selection (with the flag false). Which rows
    // the change itself touched does not decide it: a plain click into a full selection only
    // deselects the others, a Ctrl+click may deselect the font shown.
    QItemSelectionModel* sm = m_lvFonts->selectionModel();
    const QModelIndex cur = sm->currentIndex();
    const TFontFileItem* item = nullptr;
    bool isSelected = false;
    if (cur.isValid() && sm->isRowSelected(cur.row(), QModelIndex()))
        item = m_model->item(cur.row());
    else
        item = firstSelectedItem();
    if (item) {
        isSelected = true;
    } else if (!deselected.isEmpty()) {
        item = m_model->item(deselected.first().top());
    } else if (!selected.isEmpty()) {
        item = m_model->item(selected.first().top());
    }
    if (item && isSelected) {
        ensureLoaded(item);
        m_fontWasSelected = true;
    }
    Q_EMIT fontSelected(item, isSelected);
    // The flag stays up while fontSelected is handled and is down again before selectionChanged,
    // so one Ctrl press does not colour the next change.
    m_ctrlPressed = false;
    Q_EMIT selectionChanged();
    UpdLblFontCnt();
}

void TFontListPanel::acShowFontInfoExecute(bool checked) {
    m_model->setFileColumnShown(checked);
    if (checked) {
        // A width the user dragged earlier is dropped, so the column is fitted anew when it
        // appears.
        m_fitter->forgetUserWidth(TFontListModel::colFile);
        fitColumns();
    }
}

bool TFontListPanel::fileColumnShown() const {
    return m_model->fileColumnShown();
}

// --- filter -----------------------------------------------------------------------------------

void TFontListPanel::setFilterText(const QString& text) {
    // A changed text reaches applyFilter through textChanged; setting the same text again does
    // nothing.
    m_eFilter->setText(text);
}

QString TFontListPanel::filterText() const {
    return m_eFilter->text();
}

int TFontListPanel::visibleRowCount() const {
    // m_visibleRows is only kept up to date while something filters, because applyView returns
    // before counting otherwise.
    return filtering() ? m_visibleRows : rowCount();
}

bool TFontListPanel::isRowVisible(int row) const {
    return !m_lvFonts->isRowHidden(row, QModelIndex());
}

// The filter text has to be folded in the same way as the name keys, since it is compared as it
// stands. An empty text matches every row, even one without an item.
bool TFontListPanel::rowMatches(int row, const QString& foldedFilter) const {
    if (foldedFilter.isEmpty())
        return true;
    const TFontFileItem* item = m_model->item(row);
    if (!item)
        return false;
    return m_filter.nameKey(*item).contains(foldedFilter);
}

// The answers of rowMatches are thrown away; what counts is the key it leaves in the filter. The
// text passed must not be empty, or rowMatches would return before making a key. Keys that exist
// already cost only a lookup.
void TFontListPanel::prepareFilterKeys() {
    const int n = rowCount();
    for (int r = 0; r < n; ++r)
        rowMatches(r, QStringLiteral("\x01")); // builds the row's key
}

void TFontListPanel::applyFilter() {
    const QString text = m_eFilter->text().trimmed();
    QString error;
    switch (m_filter.updateQuery(text, &error)) {
    case TFontListFilter::TQueryUpdate::Invalid:
        // The list stays as it is; the message says what is wrong.
        m_lFilterError->setText(error);
        m_lFilterError->setVisible(true);
        return;
    case TFontListFilter::TQueryUpdate::Changed:
        m_filterRow->refresh();
        break;
    // The text is the same, but the rows may not be: inserts, removals and reorders of the model
    // come through here too, so the view is applied all the same.
    case TFontListFilter::TQueryUpdate::Unchanged:
        break;
    }
    m_lFilterError->setVisible(false);
    applyView();
}

void TFontListPanel::applyView() {
    const int n = rowCount();
    const bool wasFiltering = !m_foldedFilter.isEmpty();
    const bool nowFiltering = filtering();
    // When the last filter has just gone, the pass below still runs once, because the rows hidden
    // until now have to come back.
    if (!wasFiltering && !nowFiltering) {
        updateEmptyHint();
        return; // no filter: nothing of the list is touched
    }
    // The marker of "some rows may be hidden" (the old name filter's folded text).
    m_foldedFilter = nowFiltering ? QStringLiteral("\x01") : QString();
    // One mark per item in the model's order, so the index is the row number.
    const std::vector<char> shown = m_filter.shownRows(m_model->items());
    std::vector<char> hide(static_cast<std::size_t>(n), 0);
    bool hiddenSelected = false;
    int visible = 0;
    QItemSelectionModel* sm = m_lvFonts->selectionModel();
    m_lvFonts->setUpdatesEnabled(false);
    for (int r = 0; r < n; ++r) {
        const bool show = shown[static_cast<std::size_t>(r)] != 0;
        hide[static_cast<std::size_t>(r)] = show ? 0 : 1;
        if (show)
            ++visible;
        // Only rows whose state differs are set, which spares the tree needless work at every
        // keystroke.
        if (m_lvFonts->isRowHidden(r, QModelIndex()) != !show)
            m_lvFonts->setRowHidden(r, QModelIndex(), !show);
        if (!show && !hiddenSelected && sm->isRowSelected(r, QModelIndex()))
            hiddenSelected = true;
    }
    m_lvFonts->setUpdatesEnabled(true);
    // Taken in a statement of its own: behind the || below it would be skipped whenever the count
    // differs, and the flag would stay up for the next pass.
    const bool stale = m_filter.takeStale();
    // Two filters may each show 4 rows; the count is then equal, and the stale flag is what makes
    // it a change.
    const bool changed = visible != m_visibleRows || stale || wasFiltering != nowFiltering;
    // Stored before the selection is announced, because emitSelectionDisplay writes the count
    // label from it.
    m_visibleRows = visible;
    if (hiddenSelected) {
        // Hidden rows keep no selection: every command then sees the visible rows only.
        std::vector<char> marks(static_cast<std::size_t>(n), 0);
        // Keeps the selected rows that are still shown: of 2, 5 and 8 with row 5 hidden, 2 and 8
        // remain.
        for (int r : sortedSelectedRows(sm))
            if (r < n && !hide[static_cast<std::size_t>(r)])
                marks[static_cast<std::size_t>(r)] = 1;
        replaceSelection(marks);
        emitSelectionDisplay();
    }
    if (changed)
        UpdLblFontCnt();
    updateEmptyHint();
}

// --- font sets ---------------------------------------------------------------------------------

void TFontListPanel::readSetsPaneSettings(const TCustomIniFile& ini) {
    // A missing entry keeps the present height. A stored 10 becomes 60 and 5000 becomes 2000; the
    // panel's own height plays no part here, unlike when the grip is dragged.
    m_setsHeight = std::clamp(
        ini.ReadInteger(QStringLiteral("Sammlungen"), QStringLiteral("Hoehe"), m_setsHeight), 60,
        2000);
    m_setsPane->setFixedHeight(m_setsHeight);
    m_setsPaneOpen = ini.ReadBool(QStringLiteral("Sammlungen"), QStringLiteral("Offen"), true);
    m_setsPane->setCollapsed(!m_setsPaneOpen || fontSets().count() == 0);
}

void TFontListPanel::writeSetsPaneSettings(TCustomIniFile& ini) const {
    ini.WriteInteger(QStringLiteral("Sammlungen"), QStringLiteral("Hoehe"), m_setsHeight);
    // Without sets the pane is folded whatever the user wants, so its state says nothing; the
    // remembered choice is written instead.
    ini.WriteBool(QStringLiteral("Sammlungen"), QStringLiteral("Offen"),
                  fontSets().count() == 0 ? m_setsPaneOpen : !m_setsPane->isCollapsed());
}

bool TFontListPanel::loadFontSets(const QString& file, QString* problem) {
    // A failure is handed back through the result and *problem, while the pane and the listeners
    // are brought up to date either way.
    const bool ok = fontSets().load(file, problem);
    addSetSource();
    // Without sets the pane stays folded (its header only); with sets as the user left it.
    m_setsPane->setCollapsed(!m_setsPaneOpen || fontSets().count() == 0);
    Q_EMIT fontSetsChanged();
    return ok;
}

// Adds the files of the sets that no source covers yet as one further source. No scan starts here,
// unlike in fontSetsEdited.
void TFontListPanel::addSetSource() {
    const QStringList outside = SetFilesOutside(fontSets(), m_catalogue->sources());
    if (!outside.isEmpty())
        m_catalogue->addSource(std::make_unique<TFontSetFilesSource>(outside));
}

// To be called after the sets in memory have changed. A failed save does not stop the rest: the
// list follows the sets in memory, and the caller learns of the failure from the result and
// *error.
bool TFontListPanel::fontSetsEdited(QString* error) {
    const bool saved = fontSets().save(error);
    if (fontSets().count() > 0 && m_setsPane->isCollapsed() && m_setsPaneOpen)
        m_setsPane->setCollapsed(false); // the first set: the pane shows it
    const QStringList outside = SetFilesOutside(fontSets(), m_catalogue->sources());
    if (!outside.isEmpty()) {
        m_catalogue->addSource(std::make_unique<TFontSetFilesSource>(outside));
        // A scan is needed only when a set names files that no source covers; for other edits the
        // rows at hand are enough.
        m_catalogue->FillFontList(true);
    }
    // The set on view may have been deleted or renamed by this edit.
    if (view() == TView::Set && !fontSets().find(viewSet()))
        showAll();
    // A query naming a set that went, or a set's changed faces: parse and apply again.
    m_filter.resetQuery();
    // The query is empty now, so a text in the field counts as changed and is parsed against the
    // present sets. With an empty field applyView still runs, and a set's view shows its changed
    // faces.
    applyFilter();
    Q_EMIT fontSetsChanged();
    return saved;
}

void TFontListPanel::showAll() {
    // The rows are hidden and shown before the signal, so receivers of viewChanged find the list
    // as the new view has it. The other two views keep the same order.
    m_filter.setView(TView::All);
    applyView();
    Q_EMIT viewChanged();
}

void TFontListPanel::showOpened() {
    m_filter.setView(TView::Opened);
    applyView();
    Q_EMIT viewChanged();
}

void TFontListPanel::showSet(const QString& name) {
    const TFontSet* set = fontSets().find(name);
    if (!set) {
        showAll();
        return;
    }
    // Keeps the name as the list of sets has it, not as the caller wrote it.
    m_filter.setView(TView::Set, set->name);
    applyView();
    Q_EMIT viewChanged();
}

bool TFontListPanel::hasOpenedFiles() const {
    for (const TFontSource* s : m_catalogue->sources())
        if (dynamic_cast<const TOpenedFilesSource*>(s))
            return true;
    return false;
}

std::vector<TFontSetEntry> TFontListPanel::selectedEntries() const {
    std::vector<TFontSetEntry> out;
    // The face index belongs to the entry because one font file can hold several faces.
    for (const TFontFileItem* item : selectedItems())
        out.push_back({item->FFullFileName, item->FFaceIndex});
    return out;
}

int TFontListPanel::addSelectionToSet(const QString& name) {
    const std::vector<TFontSetEntry> faces = selectedEntries();
    if (faces.empty())
        return 0;
    QString error;
    const int added = fontSets().addFaces(name, faces, &error);
    QString saveError;
    // Without an added face there is nothing to save. An error of saving takes the place of any
    // message from addFaces.
    if (added > 0 && !fontSetsEdited(&saveError))
        error = saveError;
    if (!error.isEmpty())
        QMessageBox::warning(this, QStringLiteral("Sammlungen"), error);
    // A negative result of addFaces reaches the caller as 0.
    return std::max(added, 0);
}

// Returns 0 in a search set and in the other views, as faces can only be taken out of a set of
// chosen faces. After the removal fontSetsEdited applies the filter again, which hides the rows
// that left the set and deselects them.
int TFontListPanel::removeSelectionFromSet() {
    const TFontSet* set = m_filter.editableViewSet();
    if (!set)
        return 0;
    const int removed = fontSets().removeFaces(set->name, selectedEntries());
    QString error;
    if (removed > 0 && !fontSetsEdited(&error))
        QMessageBox::warning(this, QStringLiteral("Sammlungen"), error);
    return removed;
}

int TFontListPanel::setRowCount(const TFontSet& set) const {
    return m_filter.setRowCount(set, m_model->items());
}

void TFontListPanel::updateEmptyHint() {
    // Calls can come before the constructor has made the label, for instance from a filter pass or
    // a resize of the viewport.
    if (!m_lEmptyHint)
        return;
    const bool show = rowCount() == 0 && !isScanning();
    m_lEmptyHint->setVisible(show);
    // No layout places the label in the viewport, so it is set by hand here and again at each
    // resize. A viewport of 300 by 200 gives a label of 276 by 176 at (12, 12).
    if (show)
        m_lEmptyHint->setGeometry(m_lvFonts->viewport()->rect().adjusted(12, 12, -12, -12));
}

// --- context menu ------------------------------------------------------------------------------

void TFontListPanel::setContextActions(const QList<QAction*>& actions) {
    m_contextActions = actions;
}

QMenu* TFontListPanel::createContextMenu(QWidget* parent) const {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("popFonts"));
    // A null entry stands for a separator. The menu only lists the actions and does not own them,
    // so deleting it leaves them intact.
    for (QAction* a : m_contextActions) {
        if (a)
            menu->addAction(a);
        else
            menu->addSeparator();
    }
    AddSetCommands(menu, const_cast<TFontListPanel*>(this));
    return menu;
}

void TFontListPanel::fitColumns() {
    if (!m_destroying)
        m_fitter->fit();
}

void TFontListPanel::finishColumnFitting() {
    m_fitter->finish();
}

void TFontListPanel::UpdLblFontCnt() {
    m_lblFontCnt->setText(fontCountText());
}

// Examples: "120 Schriftarten", with three rows selected "3/120 Schriftarten", and with a filter
// that shows 15 rows "3/120 Schriftarten (gefiltert: 15)". The total includes the hidden rows.
QString TFontListPanel::fontCountText() const {
    const int n = rowCount();
    // hasSelection() is asked first, so an empty selection does not need the cache to be built.
    const int sel = m_lvFonts->selectionModel()->hasSelection() ? selectedCount() : 0;
    QString text = sel > 0 ? QString::number(sel) + QLatin1Char('/') + QString::number(n) +
                                 QStringLiteral(" Schriftarten")
                           : QString::number(n) + QStringLiteral(" Schriftarten");
    if (filtering())
        text += QStringLiteral(" (gefiltert: %1)").arg(m_visibleRows);
    return text;
}

// --- file manager ---------------------------------------------------------------------------

void TFontListPanel::acExploreExecute(const QString& activePath) {
    ExploreFolder(activePath, this);
}

// --- sorting and keys --------------------------------------------------------------------------

void TFontListPanel::sortByColumn(int column) {
    // Rows are still being appended during a scan, so the request is dropped and not kept for
    // later.
    if (isScanning())
        return;
    m_sorter->Sort(column);
}

void TFontListPanel::resort() {
    m_sorter->DoSort(false);
}

bool TFontListPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_lvFonts) {
        if (event->type() == QEvent::KeyPress) {
            // Qt reports the Ctrl key's own press with or without the modifier, depending on
            // the platform: the key itself counts too.
            auto* ke = static_cast<QKeyEvent*>(event);
            if ((ke->modifiers() & Qt::ControlModifier) || ke->key() == Qt::Key_Control)
                m_ctrlPressed = true;
        } else if (event->type() == QEvent::KeyRelease) {
            auto* ke = static_cast<QKeyEvent*>(event);
            // Any key released without Ctrl held lowers the flag as well, in case Ctrl itself was
            // let go while another widget had the keyboard.
            if (ke->key() == Qt::Key_Control || !(ke->modifiers() & Qt::ControlModifier))
                m_ctrlPressed = false;
            // Acts on the release and skips repeats, so a key held down asks once.
            if (ke->key() == Qt::Key_Delete && !ke->isAutoRepeat()) {
                // In a set's view Entf takes the faces out of the set, never uninstalls.
                if (m_filter.editableViewSet())
                    removeSelectionFromSet();
                else
                    Q_EMIT unInstallRequested();
                return true;
            }
        }
    } else if (watched == m_eFilter && event->type() == QEvent::FocusIn) {
        prepareFilterKeys();
    } else if (watched == m_lvFonts->viewport() && event->type() == QEvent::Resize) {
        updateEmptyHint();
    } else if (watched == m_lvFonts->viewport() &&
               (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
                event->type() == QEvent::Drop)) {
        // Files and folders dropped from the file manager are opened; the list's own rows
        // (dragged to "Vergleich") are left to the view.
        auto* de = static_cast<QDropEvent*>(event);
        // The cast above covers all three events, since the enter and move events derive from
        // QDropEvent. Without local names the event goes on to the view.
        const QList<QByteArray> names = DroppedLocalNames(de->mimeData());
        if (!names.isEmpty() && !m_model->isOwnRowDrag(de->mimeData())) {
            // Asks for a copy, so that a file manager offering a move does not take the files away
            // from their folder.
            de->setDropAction(Qt::CopyAction);
            de->accept();
            // Entering and moving are only accepted, without which Qt would deliver no drop; the
            // files are opened by the drop itself.
            if (event->type() == QEvent::Drop)
                openNames(names);
            return true;
        }
    } else if (watched == m_lvFonts->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        // The filter sees the press before the viewport does, so the flag is up when the click
        // changes the selection.
        if (me->modifiers() & Qt::ControlModifier)
            m_ctrlPressed = true;
    }
    return QWidget::eventFilter(watched, event);
}
