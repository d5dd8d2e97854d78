#pragma once
// The application object's set-up at start: identity, Qt's German texts, icon theme fallback.
class QTranslator;

// The product's name and version as windows show them.
inline constexpr char kProductName[] = "Tavelin Glyphmoor";
inline constexpr char kProductVersion[] = "4.5";

// Organization "Tavelin", application "Glyphmoor", display name "Tavelin Glyphmoor".
void setApplicationIdentity();
// Loads Qt's German translation (qtbase_de.qm) into translator and installs it, so standard
// buttons read "Ja", "Nein", "Abbrechen". False when the file is not there (Qt's English texts
// stay).
bool installQtGermanTranslation(QTranslator& translator);
// Outside a desktop session the icon theme may be empty; Debian's Adwaita then serves, and the
// bundled pictures after it.
void setIconThemeFallback();
