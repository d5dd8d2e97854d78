#pragma once
// The window's set-up at start: identity (platform/AppIdentity.h, shared with the command
// line), Qt's German texts, icon theme fallback.
#include "platform/AppIdentity.h"

class QTranslator;

// Loads Qt's German translation (qtbase_de.qm) into translator and installs it, so standard
// buttons read "Ja", "Nein", "Abbrechen". False when the file is not there (Qt's English texts
// stay).
bool installQtGermanTranslation(QTranslator& translator);
// Outside a desktop session the icon theme may be empty; Debian's Adwaita then serves, and the
// bundled pictures after it.
void setIconThemeFallback();
