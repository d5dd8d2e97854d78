#pragma once
// `glyphmoor --list [--json] ORDNER...`: scans the folders (with their sub-folders) as the font
// list does and prints one line (or JSON object) per listed font. Returns the exit status.
// Lives in cli/gui while the scan (catalogue) links Qt Widgets.
#include <QStringList>

int runListCommand(const QStringList& args);
