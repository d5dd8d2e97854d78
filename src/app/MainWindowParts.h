#pragma once
// What the main window lends the bindings of its commands (ManageWiring, OutputWiring). The
// bindings know these parts, not TMainDlg: the window includes the bindings, never the reverse.
#include <QString>

#include <functional>

class QPrinter;
class QWidget;
class TFontListPanel;
class TFontViews;
class TPBPathList;

struct TMainWindowParts {
    QWidget& window; // parent of the commands' dialogs; outlives the bindings
    TPBPathList& paths;
    TFontListPanel& fontList;
    TFontViews& views;                  // size, text and styles of the preview
    std::function<QPrinter&()> printer; // created on first use
    std::function<void(const QString& text, bool repaintNow)> setStatusText;
    // Runs handler when the action named like the action table ("acInstall") is executed.
    std::function<void(const QString& actionName, std::function<void()> handler)> setActionHandler;
};
