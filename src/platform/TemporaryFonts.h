#pragma once
// Temporary fonts: loaded into this process with QFontDatabase::addApplicationFont while it
// runs, counted per font resource string (the same resource added twice is loaded once and
// removed with its last user). GUI thread only.
//
// A resource string is a file path, or for Type 1 "X.pfm|X.pfb"; the outline file (.pfb/.pfa)
// of a Type 1 resource is what gets loaded, metrics files load nothing.
#include <QString>
#include <QStringList>

typedef struct _FcPattern FcPattern;

namespace TemporaryFonts {

// Adds one use of the resource; loads it on the first use. True when the font is loaded
// (now or before).
bool addFont(const QString& resource);
// Removes one use; unloads the font with its last use. False when the resource was not added.
bool removeFont(const QString& resource);
// Current use count of a resource (0 when not added).
int useCount(const QString& resource);
// Families the loaded resource provides (empty when not loaded).
QStringList families(const QString& resource);
// Unloads every temporary font.
void removeAll();
// Number of resources currently added.
int count();
// Grows with every load and unload of a font file, so a cache of face names sees that Qt's
// family list changed (the views' face list compares it at its next lookup).
quint64 changeCount();
// Qt keeps the pattern fontconfig makes of every added font, in the configuration's set of
// application fonts, for its later matching (fallback families, engine set-up); with tens of
// thousands of temporary fonts these patterns are a large part of the process's memory. The
// program's FcFontSetAdd (platform/fontmatch, under Qt's font database lock) hands each
// pattern Qt adds to that set to this function first. It takes out what Qt reads only while
// adding the font and fontconfig's matching never scores: the writing-system capabilities and
// the full names (a rule of the user's fontconfig files that tests a font's full name no
// longer sees it for these fonts; the languages of the names stay, they decide the names of a
// prepared match). Equal coverages of the added fonts become one shared, reference-counted
// set. Released once no temporary font is left.
void compactAddedPattern(FcPattern* pattern);
// The file of a resource string that is loaded: the .pfb/.pfa part of a Type 1 resource, the
// only file otherwise; empty when the resource names no loadable file.
QString loadableFile(const QString& resource);

} // namespace TemporaryFonts
