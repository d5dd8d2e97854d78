#pragma once
// The font folders that the current fontconfig configuration names (its <dir> entries, without
// their sub-folders), in configuration order. Used on a first start to list the system's fonts.
#include <QStringList>

namespace SystemFontDirs {

// Configured font folders, cleaned, each once; empty when fontconfig cannot be initialised.
QStringList configuredFontDirs();

} // namespace SystemFontDirs
