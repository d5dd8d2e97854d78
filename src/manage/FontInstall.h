#pragma once
// Installing fonts ("Installieren..."): each font's files (with its companion files) are
// copied into the user's fonts folder, fontconfig accepts them (one refresh for the whole run),
// the copies are loaded for this run so they draw at once, and the list is read again in update
// mode. The command line shares the walk (InstallFonts) and answers its questions itself.
#include "ui/Messages.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class QWidget;
class TFontFileItem;
class TManageHost;

struct TInstallRun {
    // The item's companion file linkedName exists in the fonts folder already: replace it?
    // Null: the existing file is kept. Cancel ends the walk before that font.
    std::function<Msg::Answer(const TFontFileItem& item, const QString& linkedName)> askReplace;
    QWidget* parent = nullptr; // of the file operations' error boxes
    QString fontsDir;          // empty: the user's fonts folder
};

struct TInstallResult {
    int selected = 0;  // items given
    int installed = 0; // fonts whose files are in the fonts folder and that fontconfig accepts
    bool cancelled = false;
    std::vector<const TFontFileItem*> installedItems;
    std::vector<const TFontFileItem*> alreadyInstalled;           // passed over
    std::vector<std::pair<const TFontFileItem*, QString>> failed; // with the German reason
    QStringList installedFiles; // the fonts' files in the fonts folder
    // Faces of a collection whose file another selected face installed (the file once).
    std::vector<std::pair<TFontFileItem*, TFontFileItem*>> otherFaces;
    // Faces that were not selected whose file was installed with a selected face (in place).
    int unselectedFaces = 0;
};

// The walk (steps after the questions): the items are handled from the last row to the first;
// installed ones are passed over.
TInstallResult InstallFonts(TManageHost& host, const std::vector<TFontFileItem*>& items,
                            const TInstallRun& run);

// Why fontconfig does not list a font file after installing it (German, for the summary).
QString NotListedReason(const QString& canonicalFile, bool fontconfigRead);
// The German question of an existing file in the fonts folder.
QString InstallReplaceText(const TFontFileItem& item, const QString& linkedName);
// The final information: the count line, and a line naming the fonts that failed and why.
QString InstallSummary(const TInstallResult& result);
// "Von 3 ausgewählten Schriften wurden 2 installiert." with singular and plural by count;
// named: "angegebenen" (the command line) instead of "ausgewählten".
QString InstalledCountText(int fonts, int installed, bool named);
// The message when the fonts folder cannot be written.
QString FontsFolderRightsText(const QString& fontsDir);

// The action "Installieren...".
void acInstallExecute(TManageHost& host);
