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
// The same for many files: the rejection file is written once and (refresh true) fontconfig is
// refreshed once for the whole batch; an operation over many fonts passes refresh false for its
// steps and calls refreshFontCache() at its end. False with a German text in *error when the
// file could not be written or a path cannot be rejected (relative, or holding control
// characters: such paths are left out, the others are still handled). Nothing is written when
// the lock between processes cannot be obtained or the file cannot be read whole (it is then
// left as it is, so no entry and no other content is lost).
bool registerFonts(const QStringList& fullPaths, bool refresh = true, QString* error = nullptr);
// The paths that cannot be rejected are given in *refusedPaths (the others are handled).
bool deregisterFonts(const QStringList& fullPaths, bool refresh = true, QString* error = nullptr,
                     QStringList* refusedPaths = nullptr);
// The paths this program currently rejects (as written in its fontconfig file; entries of both
// forms below).
QStringList rejectedFonts();
// Refreshes fontconfig's cache of the fonts folder (with its sub-folders).
void refreshFontCache();

// The rejection file's text for a list of paths (XML-escaped), exposed for tests. A path is
// written as <glob>PATH</glob>, which fontconfig compares case-sensitively, so it names exactly
// that file. A path holding "*" or "?" (glob wildcards, which a glob cannot escape) is rejected
// by the glob with "?" in those places, and the other names that glob takes are accepted again
// by accept globs; the path itself stands in a comment beside them.
QString rejectConfText(const QStringList& paths);
// Whether this program's rejection of rejectedPath (among allRejected) also hides path: the
// same path, or a name its globs cannot tell from it.
bool rejectionCovers(const QString& rejectedPath, const QString& path,
                     const QStringList& allRejected = {});
// The same with content of other kinds that the file held (each piece verbatim, in file order):
// comments and elements other than this program's rejections are kept when it is rewritten.
QString rejectConfText(const QStringList& paths, const QStringList& kept);

// How long registering and deregistering wait for the lock between processes (default 5000 ms);
// without the lock they write nothing and report the failure. For tests.
void setLockTimeout(int ms);

} // namespace FontRegistry
