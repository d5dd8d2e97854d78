#pragma once
// What the font views need from the main window. TMainDlg implements this small interface; the
// views call it and never reach into the window otherwise.
#include <QString>

#include <vector>

class QMimeData;
class TFontFileItem;

// Pages of pcMain in their order (the same indices as the main window's page enum).
namespace ViewPage {
enum : int {
    Single = 0,     // tsSingle "Einzelansicht"
    SizeList = 1,   // tsSizeList "Größe"
    StylesList = 2, // tsStylesList "Stil"
    CharMap = 3,    // tsCharMap "Zeichentabelle"
    Compare = 4,    // tsCompare "Vergleich"
    Liste = 5,      // tsListe "Liste"
    Info = 6        // tsInfo "Info"
};
} // namespace ViewPage

class TViewHost {
public:
    virtual ~TViewHost() = default;

    // Index (ViewPage) of the active page of pcMain.
    virtual int activePage() const = 0;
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

    // Hooks into the views of other tabs; empty until those tabs exist.
    virtual void updateCharMapFull() {}   // UpdateCharMapFull + DisplayCharMapClipboard
    virtual void charMapSetFontStyle() {} // CharMapSetFontStyle: repaint the character grid
    virtual void changeCmpFont() {}       // ChangeCmpFont with no slot given
    virtual void layoutCompare() {}       // lays out the five compare slots
    virtual void compareActivated() {}    // compare labels take the preview text, size, colour
    virtual void setFontListDragEnabled(bool) {} // rows draggable only on "Vergleich"
    virtual void listTabRefresh() {}             // list tab: style label, scroll range, repaint
    virtual void listTabActivated() {}           // list tab: scroll range and style label renewed
    virtual void updateFontCount() {}            // font count label of the font list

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
