#pragma once
// The font sets' part of the list's context menu "popFonts".
class QMenu;
class TFontListPanel;

// Once there are sets of chosen faces: "Zur Sammlung hinzufügen ›" ("popAddToSet": the sets,
// then "Neue Sammlung...") and, in such a set's view, "Aus der Sammlung entfernen"
// ("acRemoveFromSet", Entf). The commands act on the panel's selection.
void AddSetCommands(QMenu* menu, TFontListPanel* self);
