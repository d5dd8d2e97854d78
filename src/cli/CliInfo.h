#pragma once
// `glyphmoor --info [--json] DATEI...`: reads each font file and prints its result and fields.
#include <QStringList>

// args: the command's arguments without "--info". Returns the exit status.
int runInfoCommand(const QStringList& args);
