#pragma once
// What the font views need from the main window. TMainDlg implements this small interface; the
// views call it and never reach into the window otherwise. The tabs do not reach each other:
// what they share is TPreviewState.
#include <QString>

#include <vector>

class QMimeData;
class TFontFileItem;

class TViewHost {
public:
    virtual ~TViewHost() = default;

    // Id (PageRegistry, "tsSingle") of the shown tab.
    virtual QString activePage() const = 0;
    // Status bar panel 0: the full name of the font shown.
    virtual void setStatusFontName(const QString& name) = 0;
    // The error line: icon shown and the message in lError, or (empty message) icon hidden and
    // label emptied. The views call makeAbstand themselves when the icon's visibility changes.
    virtual void setErrorLine(const QString& message) = 0;
    // Lays out the bottom line (pBottom 8 pixels while the error icon is hidden, else its top
    // spacer + label height + 10) and the status bar under it; see ErrorLineHeight().
    virtual void layoutBottomLine() {}
    // Whether the application is shutting down (the refresh then does nothing).
    virtual bool terminating() const { return false; }
    // Rows of the font list can be dragged (while a tab that takes them is shown).
    virtual void setFontListDragEnabled(bool) {}

    // Status bar panel 0 as last set (the whole name, also when the panel shows it shortened).
    virtual QString statusFontName() const { return {}; }
    // The selected fonts of the font list in row order (a cheap copy of the list's cache).
    virtual std::vector<const TFontFileItem*> selectedFonts() const { return {}; }
    // Loads every given font that is neither installed nor loaded yet, then lets the face
    // list be rebuilt once; true when all could be loaded.
    virtual bool ensureFontsLoaded(const std::vector<const TFontFileItem*>&) { return true; }
    // Whether dragged data comes from the rows of this program's font list.
    virtual bool isFontListDrag(const QMimeData*) const { return false; }
};

// Height of pBottom: 8 while the error icon is hidden, else the top spacer + label + 10.
inline int ErrorLineHeight(bool errorShown, int topSpacerHeight, int labelHeight) {
    return errorShown ? topSpacerHeight + labelHeight + 10 : 8;
}
