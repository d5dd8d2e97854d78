#pragma once
// Binds "Drucken...", "Drucker einrichten..." and "Als HTML-Seite speichern..." of the main
// window to the output dialogs.
struct TMainWindowParts;

void wireOutput(const TMainWindowParts& parts);
