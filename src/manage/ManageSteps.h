#pragma once
// Pieces shared by installing and uninstalling: the walk over the items taken at the start in
// the order of their rows (last row first) with the status panel's percentage, the companion
// files of an item, and the file fontconfig lists for an item.
#include "ui/Messages.h" // SharedFileNote

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class TFontFileItem;
class TLinkedFilesIndex;
class TManageHost;

// "1 Schrift", "3 Schriften".
QString FontCountText(int count);

// Walks the items from the last row to the first, by the rows they had at the start (a re-sort
// or a hand-over of the scan during a question changes nothing). After every row, selected or
// not, the text prefix + P + "%" goes to the status panel, P = handled rows / rows at the start
// × 100 (fraction cut off), but only when the text changes. Items without a row (the command
// line's) are handled first, in the given order. step returns false to end the walk.
void WalkRows(TManageHost& host, const std::vector<TFontFileItem*>& items, const QString& prefix,
              const std::function<bool(TFontFileItem&)>& step);

// Installing, uninstalling and copying act on files: of several selected faces of one
// collection file only the first (in the given order) stays; the others are returned in
// otherFaces with the face they share their file with.
std::vector<TFontFileItem*>
OneItemPerFile(const std::vector<TFontFileItem*>& items,
               std::vector<std::pair<TFontFileItem*, TFontFileItem*>>* otherFaces);

// The other faces of a collection item's file that the scan listed in the item's source (none
// for a single font): they follow at once what is done to the file.
std::vector<TFontFileItem*> OtherFacesOfFile(const TFontFileItem& item);

// The summary's note on faces that were not selected and followed their file: "" or, for
// example, "Auch 9 nicht ausgewählte Schriften der betroffenen Sammlungsdateien wurden
// installiert." (what: "installiert", "aus der Liste entfernt" ...).
QString UnselectedFacesNote(int faces, const QString& what);

// The companion files of an item (bare names, its own file included) that travel with it:
// another font file (a name matching the scan masks) is none, except the .pfm/.pfb partner of a
// Type 1 font.
QStringList CompanionFiles(TLinkedFilesIndex& index, const TFontFileItem& item,
                           const QString& fontMasks);

// The file fontconfig lists for the item when its files lie in folder (with or without trailing
// "/"): the outline file of a Type 1 font (its .pfb beside the .pfm), the item's file otherwise.
QString ListedFontFile(const TFontFileItem& item, const QString& folder);

// The folder exists (or can be created) and this user may create files in it.
bool FolderWritable(const QString& folder);

// Folder paths with a trailing "/".
QString WithSlash(const QString& folder);

// The fonts an operation could not handle, for its summary: "Name (reason), ..." with at most
// ten names, then " und N weitere".
QString FailedFontNames(const std::vector<std::pair<const TFontFileItem*, QString>>& failed);
