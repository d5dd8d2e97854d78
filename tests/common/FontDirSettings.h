#pragma once
// A settings file of this run whose folder list names exactly the given folders (active, each
// without its sub-folders unless subDirs), as the window tests start from. Removes the settings
// of earlier tests first.
#include <QString>
#include <QStringList>

namespace gmtest {

bool writeFontDirSettings(const QStringList& folders, bool subDirs = false,
                          QString* error = nullptr);

} // namespace gmtest
