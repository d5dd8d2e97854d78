#pragma once
// Command-line commands of the program that live beside the dispatcher (src/app/Cli*.cpp).
#include <QStringList>

// `glyphmoor --list [--json] ORDNER...`: scans the folders (with their sub-folders) as the font
// list does and prints one line (or JSON object) per listed font. Returns the exit status.
int runListCommand(const QStringList& args);

// `glyphmoor --version`: prints the product name and version.
int runVersionCommand(const QStringList& args);
