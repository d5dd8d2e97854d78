#pragma once
// The action table of the main window: names, German captions, hints, shortcuts and pictures.
// Pure data plus the hint splitter, so the table can be checked without a window.
#include <QString>

#include <span>

struct TActionDef {
    const char* name;      // object name of the action ("acInstall")
    const char* caption;   // German caption
    const char* hint;      // "short|long"; a text without "|" serves as both
    const char* shortcut;  // portable key text ("Ctrl+P") or empty
    const char* themeIcon; // icon name in the desktop's icon theme, or empty
    const char* fallback;  // bundled picture (resource path) when the theme lacks the icon
    bool checkable;
};

// Every action of the main window, in the order of the action list.
std::span<const TActionDef> mainActionDefs();

struct THintParts {
    QString shortHint; // tooltip; empty means no tooltip
    QString longHint;  // status bar text
};

// "short|long" -> both parts; a hint without "|" gives the whole text to both.
THintParts splitHint(const QString& hint);
