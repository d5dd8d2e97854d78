#pragma once
// Opening files and folders with the desktop's programs (QDesktopServices::openUrl). Because
// the opener reports success as soon as it has started, the errors are decided first and given
// as the classic shell result codes: above 32 is success, 2 file not found, 3 folder not found,
// 31 no program for the file's type.
#include <QString>

#include <functional>

class QUrl;

namespace Shell {

constexpr int Success = 33;
constexpr int ErrFileNotFound = 2;
constexpr int ErrPathNotFound = 3;
constexpr int ErrNoAssociation = 31;

// Opens path (a file or a folder) with its default program. verb "explore" expects a folder
// (for a file, its folder is opened); an empty verb or "open" opens the file itself.
int open(const QString& path, const QString& verb = QString());
// open for the areas above: true when the program started; otherwise false with the German
// text of the code, a line break and the path in *error.
bool openWithDesktop(const QString& path, const QString& verb, QString* error);
// Opens a web address in the desktop's browser. Only http and https addresses are opened (a
// link from a server's text may name anything); false for any other or when nothing started.
bool openWebLink(const QUrl& url);

// The desktop's default program (desktop file id) for the MIME type of a file; empty when
// there is none. known is false when the desktop cannot be asked.
QString defaultProgramFor(const QString& filePath, bool* known = nullptr);

// Test hooks: an opener used instead of QDesktopServices (its result: started) and an answer
// for defaultProgramFor (known, program). Empty hooks restore the real calls.
using OpenHook = std::function<bool(const QUrl& url)>;
void setOpenHook(OpenHook hook);
using DefaultProgramHook = std::function<QString(const QString& mimeType, bool* known)>;
void setDefaultProgramHook(DefaultProgramHook hook);

} // namespace Shell
