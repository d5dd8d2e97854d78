#pragma once
// `glyphmoor --list [--filter QUERY] [--set NAME] [--json] ORDNER...`: scans the folders (with
// their sub-folders) as the font list does and prints one line (or JSON object) per listed font
// that meets the query and is in the set (a set's files outside the folders are read too; a
// search set searches the folders). Returns the exit status. Lives in cli/gui while the scan
// (catalogue) links Qt Gui.
#include "catalogue/FontDirItem.h"

#include <QStringList>

int runListCommand(const QStringList& args);

namespace Cli {
// What to list: the folders (operands), restricted to a query and a set.
struct TListRequest {
    bool json = false;
    bool hasFilter = false;
    QString filter;
    bool hasSet = false;
    QString setName;
    QStringList operands;
    // A set's faces whose files are gone: lines of the output ("Datei fehlt") instead of
    // messages on standard error.
    bool missingToOut = false;
};
int listFonts(const TListRequest& request);
// One line of --list: name, type, installed (Ja/Nein) and file, TAB-separated; or a JSON object.
QString listLine(const TFontFileItem& item, bool json);
// The same appended to out.
void appendListLine(QString& out, const TFontFileItem& item, bool json);
// A set's face whose file is gone.
QString missingLine(const QString& file, int face, bool json);
// The folder operands of a command as folders to scan with their sub-folders; each operand
// that is no folder is named on standard error. Returns 1 when one was not, else 0.
int foldersOfOperands(const QStringList& operands, TFontDirList& folders);
} // namespace Cli
