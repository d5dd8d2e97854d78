#pragma once
// The shared helpers of the dialogs: the folder check, the file-name check, the recent-entries
// combo lists, opening files and folders with the desktop, the font resource string and the
// installed-font helpers.
#include <QString>
#include <QStringList>

class QComboBox;
class QWidget;
class TCustomIniFile;

// --- Folder and file-name checks -------------------------------------------------------------

// Checks a folder path typed into the field named caption and offers to create it when it is
// missing (ask false: created without asking). Every failure is shown as an error box; the
// decline message (when not empty) is shown when the user declines the creation.
bool ForceDirectoriesMsgX(const QString& folder, const QString& caption, const QString& declineMsg,
                          bool ask, QWidget* parent = nullptr);
// The folder check without boxes: returns the German error text, or an empty string when the
// path is acceptable (it need not exist).
QString CheckFolderPath(const QString& folder, const QString& caption);

// File-name check: false with the German message in msg (not shown).
bool IsValidFileName(const QString& fileName, QString& msg, const QString& caption);
// Lower-level form: 1-based position of the first refused character ("/", "*", "?", "\"", "<",
// ">", "|", "\\", ":", control characters, or one of extraRefused); 0 when there is none.
int IsValidFileName(const QString& fileName, const QString& extraRefused);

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
// German text of a shell result code, followed by a line break and the file name when not empty.
QString GetShellExecuteError(int code, const QString& fileName);

// --- Font resource strings and installed fonts --------------------------------------------------

// The font resource string of a font file: for Type 1 "X.pfm|X.pfb" (the partner's extension
// in the letter case found on disk, ".pfb" when none exists); a .pfb given alone stays alone;
// every other file name unchanged. fileName may be bare or a full path.
QString FontResCmd(bool isType1, const QString& fileName);
// The partner of a Type 1 file with the other extension (".pfm" <-> ".pfb") in the same
// folder, whatever the case of its extension; empty when there is none on disk.
QString FindType1Partner(const QString& filePath, const QString& partnerExt);

// Installed-font helpers over the platform's font registry. A bare file name means a file in
// the user's fonts folder; a full path names the file itself. A relative name with a folder part
// is refused with "FileName with a Path is not allowed!" (error box) and false.
bool FontTTFRegister(const QString& fontName, const QString& fileName);
bool FontType1Register(const QString& psName, const QString& fileName);
bool FontTTFDeRegister(const QString& fileName);
bool FontType1DeRegister(const QString& fileName);
// Canonical full paths of the installed fonts (Type 1: outline files and their .pfm partners).
bool FontTTFGetRegistered(QStringList& list);
bool FontType1GetRegistered(QStringList& list);
