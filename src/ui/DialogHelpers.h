#pragma once
// Dialog helpers that show message boxes or work on combo boxes: the folder check that offers
// to create a missing folder, the recent-entries combo lists and opening files and folders with
// the desktop (errors as German boxes). The rules behind them are in util/ZVUtil.h.
#include <QString>

class QComboBox;
class QWidget;
class TCustomIniFile;

// Checks a folder path typed into the field named caption and offers to create it when it is
// missing (ask false: created without asking). Every failure is shown as an error box; the
// decline message (when not empty) is shown when the user declines the creation.
bool ForceDirectoriesMsgX(const QString& folder, const QString& caption, const QString& declineMsg,
                          bool ask, QWidget* parent = nullptr);

// --- Recent-entries combo lists ---------------------------------------------------------------

// Fills the box's list from the section ("Count", "0", "1", ...); empty values are skipped; the
// default entry is used when nothing was read. selectFirst: select the first entry, else none.
// The box's own edit then shows the end of its text.
void CB_MRULoad(QComboBox* box, TCustomIniFile& ini, const QString& section,
                const QString& defaultEntry, bool selectFirst);
// Erases the section and writes the box's list.
void CB_MRUSave(QComboBox* box, TCustomIniFile& ini, const QString& section);
// Puts the box's current text at the top of its list (an equal entry moves up, compared
// case-sensitively as folders and file names are on this platform), keeps at most maxCount
// entries and selects the top entry. An empty text is ignored.
void CB_MRUAdd(QComboBox* box, int maxCount);
void CB_MRUAdd(QComboBox* box, int maxCount, const QString& text);

// --- Opening with the desktop -----------------------------------------------------------------

enum TShowMode { swNormal = 1 };

// Opens the file (joined to folder unless it contains a "/") or folder with the verb (empty:
// the default action; "explore": the folder). On failure shows the German error text (and the
// extra message on a new line) as an error box and returns false.
bool RunFileExt(const QString& verb, const QString& folder, const QString& fileName,
                int showMode = swNormal, const QString& extraMsg = QString(),
                QWidget* parent = nullptr);
bool ExploreFolder(const QString& folder, QWidget* parent = nullptr);
// Opens a file with its default action in its own folder.
bool RunFile(const QString& fileName, QWidget* parent = nullptr);
