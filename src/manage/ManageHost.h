#pragma once
// What the font management commands (install, uninstall, copy, copy names, extended selection)
// need from the main window and its font list. The program's adapter (app/ManageWiring.cpp)
// forwards to TMainDlg and the font list panel; tests give their own.
#include "catalogue/FontDirItem.h"

#include <QString>

#include <vector>

class QWidget;
class TPBPathList;

class TManageHost {
public:
    virtual ~TManageHost() = default;

    // Parent of the dialogs and message boxes.
    virtual QWidget* window() = 0;
    // The settings paths (IniName) the dialogs read and write their sections through.
    virtual TPBPathList& paths() = 0;
    // The selected items in row order, taken once at the start of an operation: message boxes
    // and progress windows let the scan hand rows over and re-sort the list meanwhile.
    virtual std::vector<TFontFileItem*> takeSelection() = 0;
    // Rows of the font list: count, item of a row, row of an item (-1 when not listed).
    virtual int rowCount() const = 0;
    virtual TFontFileItem* itemAt(int row) const = 0;
    virtual int rowOf(const TFontFileItem* item) const = 0;
    // Status bar panel 1: a progress text, painted at once; an empty text clears the panel.
    virtual void setStatusProgress(const QString& text) = 0;
    // A line in the status bar that confirms a finished operation.
    virtual void showStatusMessage(const QString& text) { (void)text; }
    // The configured font folders (the main window's folder list).
    virtual const TFontDirList& fontDirs() const = 0;
    // Selects exactly the given rows (all others deselected) without the per-row event, then
    // refreshes the views once for the first selected row (or none).
    virtual void selectRows(const std::vector<int>& rows) = 0;

    // --- Install and uninstall (defaults: a host without a font list, as the command line) ----
    // The program's name as the install question names it.
    virtual QString programName() const { return QStringLiteral("Glyphmoor"); }
    // The folder list the install adds the fonts folder's new items to; null: none.
    virtual TFontDirList* fontDirList() { return nullptr; }
    // File masks of the scan (another font file is never a companion file).
    virtual QString fontExt() const;
    // An item's installed state changed: renew its row's icon.
    virtual void itemChanged(const TFontFileItem* item) { (void)item; }
    // Removes the rows of these items in one step (the items stay with their folders).
    virtual void removeItems(const std::vector<const TFontFileItem*>& items) { (void)items; }
    // Re-reads the font list (update: only items not yet listed).
    virtual void fillFontList(bool update) { (void)update; }
    // The copy that installing put into the fonts folder draws at once (loaded for this run).
    virtual void loadInstalledCopy(const QString& resource) { (void)resource; }
    // Unloads the item's temporary font, if this program loaded it.
    virtual void unloadFont(const TFontFileItem& item) { (void)item; }
    // Repainting of the font list off (false) during a walk, and on again.
    virtual void setListUpdatesEnabled(bool enabled) { (void)enabled; }
};
