#pragma once
// What the font management commands (install, uninstall, copy, copy names, extended selection)
// need from the main window and its font list. The program's adapter (app/ManageWiring.cpp)
// forwards to TMainDlg and the font list panel; tests give their own.
#include <QString>

#include <vector>

class QWidget;
class TFontFileItem;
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
};
