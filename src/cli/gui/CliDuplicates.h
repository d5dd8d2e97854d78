#pragma once
// `glyphmoor --duplicates [--json] ORDNER...`: scans the folders (with their sub-folders) as the
// font list does, groups the copies of each face (catalogue/Duplicates) and prints one block per
// group: a line with the name and the number of copies, then one line per copy (path, version,
// format, size in bytes, installed, used by fontconfig, how it differs from the newest copy,
// which comes first), TAB-separated, a blank line after each block. With --json one JSON object
// per group. Returns the exit status.
#include <QStringList>

int runDuplicatesCommand(const QStringList& args);
