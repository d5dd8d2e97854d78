#pragma once
// The left column of the main window: the row with the font count label, the busy animation
// "Ani" and "Abbrechen...", the filter field and the font list "lvFonts". The panel is a view on
// its catalogue (TCatalogue: the sources, the scan, the temporary fonts and the rows); it adds
// the filter, the selection and its cache, the column widths, the sorter's header binding and
// the dialogs of a scan. The main window embeds it into "pLeft" and binds its actions to the
// public commands below. The views read the current and selected items and follow the signals.
#include "catalogue/Catalogue.h"
#include "catalogue/FontQuery.h"
#include "catalogue/FontSets.h"
#include "catalogueui/FontListFilter.h"
#include "catalogueui/OpenedTarget.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <memory>
#include <vector>

class QAction;
class QItemSelection;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeView;
class TCustomIniFile;
class TFontListModel;
class TFontSetsPane;
class TFilterRow;
class TListViewSorter;
class TPBPathList;
class TBusyAnimation;
class TColumnFitter;

class TFontListPanel : public QWidget {
    Q_OBJECT
public:
    explicit TFontListPanel(QWidget* parent = nullptr);
    // Stops a running scan (without the unreadable-files dialog).
    ~TFontListPanel() override;

    // The catalogue this panel shows (owned by the panel).
    TCatalogue& catalogue() { return *m_catalogue; }
    const TCatalogue& catalogue() const { return *m_catalogue; }

    // --- the catalogue's commands, as the window and the tests call them --------------------
    TFontDirList& FontDirList() { return m_catalogue->FontDirList(); }
    const TFontDirList& FontDirList() const { return m_catalogue->FontDirList(); }
    void loadFontDirs(const TCustomIniFile& ini, const TFontDirLoadOptions& options = {}) {
        m_catalogue->loadFontDirs(ini, options);
    }
    void saveFontDirs(TCustomIniFile& ini) const { m_catalogue->saveFontDirs(ini); }
    // Also renews the count label.
    void replaceFontDirs(TFontDirList newItems);
    void FillFontList(bool update) { m_catalogue->FillFontList(update); }
    // The end's unreadable-files dialog is shown after the wait when showBadFonts is true.
    void TerminateFontSearchThread(bool showBadFonts = true) {
        m_catalogue->TerminateFontSearchThread(showBadFonts);
    }
    void RemoveFonts() { m_catalogue->RemoveFonts(); }
    bool isScanning() const { return m_catalogue->isScanning(); }
    const QString& FontExt() const { return m_catalogue->FontExt(); }
    void setFontExt(const QString& ext) { m_catalogue->setFontExt(ext); }
    const QStringList& BadFonts() const { return m_catalogue->BadFonts(); }
    // Views call it before drawing an item.
    bool ensureLoaded(const TFontFileItem* item) { return m_catalogue->ensureLoaded(item); }
    bool ensureLoaded(const std::vector<const TFontFileItem*>& items) {
        return m_catalogue->ensureLoaded(items);
    }
    int pendingLoads() const { return m_catalogue->pendingLoads(); }
    QVariantMap lastScanStats() const { return m_catalogue->lastScanStats(); }
    void setScanCacheFile(const QString& file) { m_catalogue->setScanCacheFile(file); }
    void setBackgroundLoading(bool on) { m_catalogue->setBackgroundLoading(on); }

    // Cancel button "Abbrechen...": asks, then stops. caption: the "Ordner einlesen..." action.
    void btnTerminateFontThreadClick();
    void setAddDirCaption(const QString& caption) { m_addDirCaption = caption; }

    // --- "Geöffnete Dateien" ---------------------------------------------------------------
    // Adds the names (absolute, the file system's bytes) as sources of their own, without a
    // scan: names already listed are not added again, the rest (no font file, no folder, not
    // reachable) is named with the unreadable files at the end of the next scan. The first
    // file or folder among them is selected and shown as soon as its row is there.
    void addOpenedNames(const QList<QByteArray>& names);
    // The same, then an update scan lists them (the list fills as in any scan).
    void openNames(const QList<QByteArray>& names);

    // --- rows and selection ------------------------------------------------------------------
    QTreeView* lvFonts() const { return m_lvFonts; }
    TFontListModel* model() const { return m_model; }
    int rowCount() const;
    const TFontFileItem* itemAt(int row) const;
    // The current (focused) row's item, or null.
    const TFontFileItem* currentItem() const;
    // The selected items in row order, as a list of its own. An operation over the selection
    // (install, uninstall, copy, print, export, copy names) takes it once at its start and works
    // on that list only: message boxes and progress windows let the scan add and re-sort rows
    // meanwhile. Served from a cache renewed after selection changes, reorders and removals.
    std::vector<TFontFileItem*> takeSelection() const;
    // The same as const items, and further readings of the cache.
    std::vector<const TFontFileItem*> selectedItems() const;
    std::vector<TFontFileItem*> selectedItemsMutable() const;
    int selectedCount() const;
    // The first selected row's item, or null.
    const TFontFileItem* firstSelectedItem() const;
    // Row of an item (constant time), -1 when not listed.
    int rowOf(const TFontFileItem* item) const;
    // Removes the rows of these items in one step (the items are not freed): the other rows
    // keep their selection, the count label is renewed, selectionChanged is emitted once.
    void removeItems(const std::vector<const TFontFileItem*>& items);
    // Selects exactly the given rows (extended selection), without the per-row event; then
    // emits selectionDisplayRequested once.
    void selectRows(const std::vector<int>& rows);
    // The item's installed state changed: renew its icon.
    void SetImageIndex(const TFontFileItem* item);

    void acSelAllExecute();
    void acSelNoneExecute();
    void acSelInvertExecute();
    // File column "Datei" on or off.
    void acShowFontInfoExecute(bool checked);
    bool fileColumnShown() const;
    // The count label: "812 Schriftarten" or "3/812 Schriftarten".
    void UpdLblFontCnt();
    QString fontCountText() const;
    // --- filter ------------------------------------------------------------------------------
    // The filter field "eFilter" above the list (Strg+F): only rows whose display name, family
    // or file name contain the text (without regard to case and accents) stay visible. Hidden
    // rows lose their selection, so the selection commands and every operation over the
    // selection work on visible rows only. An empty filter shows every row.
    QLineEdit* filterEdit() const { return m_eFilter; }
    void setFilterText(const QString& text);
    QString filterText() const;
    int visibleRowCount() const;
    bool isRowVisible(int row) const;
    // The row matches the filter text (already folded by FoldForSearch).
    bool rowMatches(int row, const QString& foldedFilter) const;
    // The field takes the query of TFontQuery (sprache:hu mono ...; plain words are the name
    // filter). A query that cannot be parsed leaves the list as it is and shows its German
    // message under the field ("lFilterError").
    const TFontQuery& query() const { return m_filter.query(); }
    QLabel* filterError() const { return m_lFilterError; }
    // The row of filter choices and chips under the field.
    TFilterRow* filterRow() const { return m_filterRow; }
    // Rows hidden by the query or the view.
    bool filtering() const { return m_filter.filtering(); }

    // --- font sets ("Sammlungen") and the view ----------------------------------------------
    // The user's sets (loaded by loadFontSets). After a change call fontSetsEdited().
    TFontSetList& fontSets() { return m_filter.sets(); }
    const TFontSetList& fontSets() const { return m_filter.sets(); }
    // Reads the sets file; the files of the sets outside the listed folders become a source of
    // their own (listed by the next scan). False with a German text for a damaged file (kept as
    // ".defekt").
    bool loadFontSets(const QString& file, QString* problem);
    // Saves the sets, lists the files now in sets that no source lists yet (an update scan),
    // renews the filter and emits fontSetsChanged. False with a German text when saving failed.
    bool fontSetsEdited(QString* error);
    // What the list shows besides the query: all rows, the opened files, or one set.
    using TView = TFontListView;
    void showAll();
    void showOpened();
    void showSet(const QString& name);
    TView view() const { return m_filter.view(); }
    const QString& viewSet() const { return m_filter.viewSet(); }
    // Whether a "Geöffnete Dateien" source exists.
    bool hasOpenedFiles() const;
    // The item is in the set (a search set: its query meets it).
    bool inSet(const TFontSet& set, const TFontFileItem& item) const {
        return m_filter.inSet(set, item);
    }
    // Rows of a set and its entries whose files are gone.
    int setRowCount(const TFontSet& set) const;
    QStringList setMissingFiles(const TFontSet& set) const {
        return TFontListFilter::setMissingFiles(set);
    }
    // The selected faces as set entries.
    std::vector<TFontSetEntry> selectedEntries() const;
    // Adds the selection to the set (German message box on failure); the number added.
    int addSelectionToSet(const QString& name);
    // In a set's view: removes the selected rows from the set (the files stay untouched).
    int removeSelectionFromSet();
    // The "Sammlungen" pane above the list, and its height and state (section "Sammlungen").
    TFontSetsPane* setsPane() const { return m_setsPane; }
    void readSetsPaneSettings(const TCustomIniFile& ini);
    void writeSetsPaneSettings(TCustomIniFile& ini) const;

    // --- context menu ------------------------------------------------------------------------
    // The commands offered by a right click into the list (null: a separator), in this order.
    void setContextActions(const QList<QAction*>& actions);
    // The menu a right click shows (owned by the caller).
    QMenu* createContextMenu(QWidget* parent) const;

    // The hint over an empty list ("lEmptyHint"), shown while the list has no rows and no scan
    // runs.
    QLabel* emptyHint() const { return m_lEmptyHint; }

    // Sizes every column to its widest text over all rows (and its caption), except columns
    // whose width the user dragged. Runs after the first rows of a scan and at its end. The
    // texts are measured on a pool thread: the widths are set (and columnsFitted emitted) in a
    // later turn of the event loop. A newer call or a removal of rows meanwhile starts the
    // measuring again over the rows as they are then; emptying the list drops it.
    void fitColumns();
    // Waits for the measuring underway (or due), if any, and sets its widths now.
    void finishColumnFitting();

    // Opens the folder of the font shown last in the file manager (German error box).
    void acExploreExecute(const QString& activePath);

    bool FontWasSelected() const { return m_fontWasSelected; }
    void setFontWasSelected(bool v) { m_fontWasSelected = v; }
    bool CtrlPressed() const { return m_ctrlPressed; }
    void setCtrlPressed(bool v) { m_ctrlPressed = v; }

    // Sorting: the list sorter "lvsFonts" (bound to lvFonts) keeps the column and direction and
    // its "Sort" settings; header clicks sort while no scan runs, the scan's end re-sorts.
    TListViewSorter* sorter() const { return m_sorter; }
    void sortByColumn(int column); // like a header click
    void resort();                 // the sort step without toggling

    // Settings paths for the unreadable-files dialog's size (none: the dialog's default size).
    void setPaths(TPBPathList* paths) { m_paths = paths; }

Q_SIGNALS:
    // A row's selection changed by the user (lvFontsSelectItem): the views run UpdateFont.
    void fontSelected(const TFontFileItem* item, bool selected);
    // After a selection command: UpdateFont with the first selected item (or null, false).
    void selectionDisplayRequested(const TFontFileItem* item, bool selected);
    // Any change of the selection (count label, status).
    void selectionChanged();
    // A font row was added during a scan.
    void fontFound(const TFontFileItem* item);
    // EnableThreadActions: false while a scan runs, true when idle.
    void threadActionsEnabled(bool enable);
    // A scan started / ended (after sorting, before the unreadable-files dialog).
    void scanStarted();
    void scanFinished();
    // The background loading of the temporary fonts has loaded its last font.
    void temporaryFontsLoaded();
    // Delete released in the list (no key repeat): run "Deinstallieren...".
    void unInstallRequested();
    // fitColumns' widths have been set.
    void columnsFitted();
    // The sets or their counts changed (the pane renews its rows).
    void fontSetsChanged();
    // The view (all, opened files, a set) changed.
    void viewChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void EnableThreadActions(bool enable);
    void onItemsAppended(const std::vector<TFontFileItem*>& items);
    // Selects and shows the row of the opened name (m_opened).
    void selectOpened(const TFontFileItem* item);
    TOpenedTarget m_opened;
    void onScanStarted();
    void onSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void emitSelectionDisplay();
    void replaceSelection(const std::vector<char>& marks);
    void layoutFontNr(bool running);
    void showBadFontsDialog(const QStringList& files);
    const std::vector<TFontFileItem*>& selectionCache() const;

    std::unique_ptr<TCatalogue> m_catalogue;
    QString m_addDirCaption;
    TListViewSorter* m_sorter = nullptr;
    TPBPathList* m_paths = nullptr;
    // Unreadable files waiting for another modal window to close.
    QStringList m_pendingBadFonts;
    bool m_badFontsWaiting = false;
    static constexpr int kModalPollMs = 250;
    bool m_destroying = false;
    void applyFilter();
    void applyView();
    void addSetSource();
    // The view, the query, the sets and the rows' name keys.
    TFontListFilter m_filter;
    TFontSetsPane* m_setsPane = nullptr;
    TFilterRow* m_filterRow = nullptr;
    QWidget* m_setsGrip = nullptr;
    int m_setsHeight = 140;
    bool m_setsPaneOpen = true; // the user's choice (settings); folded anyway without sets
    QLabel* m_lFilterError = nullptr;
    void prepareFilterKeys();
    void updateEmptyHint();
    QLineEdit* m_eFilter = nullptr;
    QString m_foldedFilter;
    int m_visibleRows = 0;
    QList<QAction*> m_contextActions;
    QLabel* m_lEmptyHint = nullptr;
    // The automatic column widths (fitColumns).
    TColumnFitter* m_fitter = nullptr;
    bool m_fontWasSelected = false;
    // The row the start-up scan selected by itself (the first font found), as long as the
    // selection still shows it: when the scan ends and the rows are sorted, the first row of the
    // list takes its place (the font found first is any row of the sorted list, often out of
    // view and in another script than the row at the top).
    const TFontFileItem* m_scanSelection = nullptr;
    void selectFirstRowAfterScan();
    bool m_ctrlPressed = false;
    int m_selectionEventsDetached = 0;
    mutable std::vector<TFontFileItem*> m_selectionCache;
    mutable bool m_selectionCacheValid = false;

    QWidget* m_pFontNr = nullptr;
    QLabel* m_lblFontCnt = nullptr;
    TBusyAnimation* m_ani = nullptr;
    QPushButton* m_btnTerminate = nullptr;
    QTreeView* m_lvFonts = nullptr;
    TFontListModel* m_model = nullptr;
};
