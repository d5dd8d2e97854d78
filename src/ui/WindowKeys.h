#pragma once
// Keys of a main window that work wherever the focus is: a user does not know which widget
// holds it.
class QMenuBar;
class QTabWidget;

// Strg+Tab and Strg+Bild↓ show the next page of the tab widget, Strg+Umschalt+Tab and Strg+Bild↑
// the previous one (from the last page on to the first and back), from any widget of its window.
void InstallPageSwitchKeys(QTabWidget* pages);

// F10 opens the first menu of the menu bar, as on other desktops.
void InstallMenuBarKey(QMenuBar* bar);
