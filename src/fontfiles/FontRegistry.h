#pragma once
// Installed fonts over fontconfig. A font file is installed when the current fontconfig
// configuration lists its canonical full path, in any folder. Deregistering writes a rejection
// into this program's own fontconfig file, registering removes it again; both refresh
// fontconfig's cache of the user's fonts folder.
#include <QString>
#include <QStringList>

#include <unordered_set>

namespace FontRegistry {

// The user's fonts folder ($XDG_DATA_HOME/fonts), without trailing "/".
QString fontsDir();
// This program's fontconfig file: $XDG_CONFIG_HOME/fontconfig/conf.d/90-glyphmoor-uninstalled.conf
QString rejectConfFile();

struct InstalledFonts {
    // Canonical full paths of every listed font file that is not Type 1.
    QStringList trueType;
    // Canonical full paths of the listed Type 1 outline files (.pfb/.pfa) and, where one lies
    // beside it, of its .pfm partner (found whatever the case of its extension).
    QStringList type1;
    // All of the above, for lookups (case-sensitive full paths).
    std::unordered_set<QString> all;
    bool contains(const QString& canonicalPath) const { return all.count(canonicalPath) != 0; }
};

// Reads the installed fonts with a fresh fontconfig configuration. Thread-safe (callable from
// the scan thread); meant to run once per scan. ok is false when fontconfig could not be
// initialised (the lists are then empty).
InstalledFonts installedFonts(bool* ok = nullptr);

// Makes fontconfig accept the file again: removes this program's rejection of it (if any), then
// refreshes the fonts folder's cache. fullPath is an absolute path. False on a write failure.
bool registerFont(const QString& fullPath);
// Makes fontconfig ignore the file (left in place): adds a rejection of its path, then
// refreshes. True when a rejection was added or was already present; false on a write failure.
bool deregisterFont(const QString& fullPath);
// The paths this program currently rejects (as written in its fontconfig file).
QStringList rejectedFonts();
// Refreshes fontconfig's cache of the fonts folder (with its sub-folders).
void refreshFontCache();

// The rejection file's text for a list of paths (XML-escaped), exposed for tests.
QString rejectConfText(const QStringList& paths);

} // namespace FontRegistry
