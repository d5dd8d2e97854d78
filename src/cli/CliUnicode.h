#pragma once
// `glyphmoor --unicode WERT...`: what the character map's information box shows for each code
// point.
#include <QStringList>

// args: the command's arguments without "--unicode". Exit status 0, or 1 when an argument is
// not a code point of U+0000...U+10FFFF or is a surrogate (U+D800...U+DFFF).
int runUnicodeCommand(const QStringList& args);
