#pragma once
// Commands of the command line beyond --info, each in its own Cli<Name>.cpp.
#include <QStringList>

// `glyphmoor --unicode CODEPOINT...`: what the character map's information box shows for each
// code point. Exit status 0, or 1 when an argument is not a code point of U+0000...U+FFFF.
int runUnicodeCommand(const QStringList& arguments);
