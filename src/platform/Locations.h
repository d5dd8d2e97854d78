#pragma once
// Where the desktop keeps the user's and the machine's folders (XDG base directories and Qt's
// standard locations). Every call reads the environment afresh, so tests can redirect it.
#include <QString>

namespace Locations {

// $XDG_CONFIG_HOME (default ~/.config); stands for the application-data folder.
QString configHome();
// The first folder of $XDG_CONFIG_DIRS (default /etc/xdg); the machine-wide application data.
QString firstConfigDir();
// $XDG_DATA_HOME (default ~/.local/share).
QString dataHome();
// $XDG_CACHE_HOME (default ~/.cache).
QString cacheHome();
// The user's font folder, $XDG_DATA_HOME/fonts (not created here).
QString fontsDir();
QString documentsDir();
QString tempDir();
QString homeDir();

// A shell folder by its classic number (0 desktop, 5 personal, 20 fonts, 26 application data,
// ...): the nearest folder of this desktop, without trailing "/"; empty when the desktop has no
// such folder.
QString shellFolder(int number);

} // namespace Locations
