#pragma once
// `glyphmoor --set NAME [--add DATEI... | --remove DATEI... | --suche QUERY | --loeschen]
// [--list] [--json]`: changes a font set of the user's sets file and lists its faces;
// `glyphmoor --set` alone lists the sets. Returns the exit status.
#include <QStringList>

int runSetCommand(const QStringList& args);
