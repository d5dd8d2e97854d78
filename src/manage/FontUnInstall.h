#pragma once
// Uninstalling fonts ("Deinstallieren..."): fontconfig ignores the installed ones (a rejection
// in this program's fontconfig file, one write and one refresh for the run), and their files
// are left where they are, moved to the trash or moved to a folder (with their companion
// files). Rows whose file went leave the list in one batch; the others show as not installed.
// The command line shares the walk (UnInstallFonts).
#include "manage/UnInstallDlg.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class QWidget;
class TFontFileItem;
class TManageHost;

struct TUnInstallRun {
    TUnInstallAction action = TUnInstallAction::NoAction;
    QString moveDir; // for Move: an existing folder
    // Asked for a system font (and one that fontconfig uses for "sans-serif", "serif" or
    // "monospace"): true = uninstall all the same. Null: such fonts are left alone.
    std::function<bool(const TFontFileItem& item)> confirmSystemFont;
    // Moving onto an existing file: a question of its own ("Ja, alle"...); null: the run's
    // replace question is asked through the message module.
    QWidget* parent = nullptr;
    bool severalFiles = false; // the replace question offers "Ja, alle" / "Nein, alle"
};

struct TUnInstallResult {
    int selected = 0;
    int uninstalled = 0; // installed fonts that fontconfig no longer lists
    int removed = 0;     // fonts whose own file went to the trash or the move folder
    bool cancelled = false;
    std::vector<const TFontFileItem*> removedItems;    // their rows left the list
    std::vector<const TFontFileItem*> keptSystemFonts; // "Nein" to the system-font warning
    std::vector<std::pair<const TFontFileItem*, QString>> failed; // with the German reason
    // Faces of a collection whose file another selected face took along (the file once).
    std::vector<std::pair<TFontFileItem*, TFontFileItem*>> otherFaces;
    // Faces that were not selected whose file a selected face took along: removed from the
    // list with it (removedUnselected) or uninstalled with it (uninstalledUnselected).
    int removedUnselected = 0;
    int uninstalledUnselected = 0;
};

// The walk: items from the last row to the first.
TUnInstallResult UnInstallFonts(TManageHost& host, const std::vector<TFontFileItem*>& items,
                                const TUnInstallRun& run);

// The system-font warning's text (for a font of the user's own fonts folder: that the desktop
// uses it).
QString SystemFontWarningText(const TFontFileItem& item);
// The item's file lies in the user's fonts folder (or below).
bool InUserFontsFolder(const TFontFileItem& item);
// The final information ("Von %d ausgewählten Schriften:" ..., singular for one), with a line
// naming the fonts that failed.
QString UnInstallSummary(const TUnInstallResult& result, TUnInstallAction action,
                         const QString& moveDir);

// The action "Deinstallieren...". preferTrash (the duplicates window, whose copies are meant to
// go): the dialog opens with "Löschen in den Papierkorb" checked unless the settings chose
// moving; the user still confirms.
void acUnInstallExecute(TManageHost& host, bool preferTrash = false);
