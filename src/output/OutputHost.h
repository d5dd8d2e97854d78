#pragma once
// What printing and the HTML export need from the main window and its font list. The program's
// adapter (app/OutputWiring.cpp) forwards to TMainDlg and the font list panel; the command line
// and the tests give their own.
#include "fontfiles/FontStyles.h"
#include "preview/FaceSettings.h"

#include <QString>

#include <functional>
#include <vector>

class QPrinter;
class QWidget;
class TFontFileItem;
class TPBPathList;

// The single preview's values that the sample sheet takes over.
struct TSampleValues {
    int pointSize = 12;
    QString text;
    TFontStyles defaultStyles = 0;
    // The variation and feature settings each font has in the preview (empty: the defaults).
    std::function<TFaceSettings(const TFontFileItem*)> faceSettings;
};

class TOutputHost {
public:
    virtual ~TOutputHost() = default;

    // Parent of the dialogs and message boxes.
    virtual QWidget* window() = 0;
    // The settings paths (IniName) the dialogs read and write their sections through.
    virtual TPBPathList& paths() = 0;
    // The selected items in row order, taken once at the start of an operation.
    virtual std::vector<const TFontFileItem*> takeSelection() = 0;
    // Every row's item in row order.
    virtual std::vector<const TFontFileItem*> allItems() = 0;
    // Loads the faces of the items that are neither installed nor loaded yet (then the face
    // list is renewed once); true when all could be loaded.
    virtual bool ensureLoaded(const std::vector<const TFontFileItem*>& items) = 0;
    // The program's current printer.
    virtual QPrinter& printer() = 0;
    virtual TSampleValues sampleValues() = 0;
    // A line in the status bar that confirms a finished operation.
    virtual void showStatusMessage(const QString& text) { (void)text; }
};
