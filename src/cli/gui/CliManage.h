#pragma once
// `glyphmoor --install [--replace] DATEI...` and `glyphmoor --uninstall [--trash | --move ORDNER]
// DATEI...`: the walks of "Installieren..." and "Deinstallieren..." without questions, one German
// line per font and a summary; exit status 1 when any font failed, 2 for bad arguments.
#include <QStringList>

int runInstallCommand(const QStringList& args);
int runUnInstallCommand(const QStringList& args);
