#pragma once
// The path rules shared by the dialogs and the catalogue: the folder check, the file-name check,
// the German texts of the desktop's open errors and the font resource string. Widget-free; the
// helpers that show boxes or fill combo boxes live in ui/DialogHelpers.h.
#include <QString>
#include <QStringList>

// --- Folder and file-name checks -------------------------------------------------------------

// The folder check without boxes: returns the German error text, or an empty string when the
// path is acceptable (it need not exist).
QString CheckFolderPath(const QString& folder, const QString& caption);

// File-name check: false with the German message in msg (not shown).
bool IsValidFileName(const QString& fileName, QString& msg, const QString& caption);
// Lower-level form: 1-based position of the first refused character ("/", "*", "?", "\"", "<",
// ">", "|", "\\", ":", control characters, or one of extraRefused); 0 when there is none.
int IsValidFileName(const QString& fileName, const QString& extraRefused);

// --- Opening with the desktop -----------------------------------------------------------------

// German text of a shell result code, followed by a line break and the file name when not empty.
QString GetShellExecuteError(int code, const QString& fileName);

// --- Font resource strings --------------------------------------------------

// The font resource string of a font file: for Type 1 "X.pfm|X.pfb" (the partner's extension
// in the letter case found on disk, ".pfb" when none exists); a .pfb given alone stays alone;
// every other file name unchanged. fileName may be bare or a full path.
QString FontResCmd(bool isType1, const QString& fileName);
// The partner of a Type 1 file with the other extension (".pfm" <-> ".pfb") in the same
// folder, whatever the case of its extension; empty when there is none on disk.
QString FindType1Partner(const QString& filePath, const QString& partnerExt);
// The outline file of a Type 1 font given by its .pfm (its .pfb partner on disk, else the same
// name with ".pfb"); any other path unchanged.
QString Type1OutlineFile(const QString& path);
