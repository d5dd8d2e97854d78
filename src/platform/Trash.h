#pragma once
// The freedesktop trash through GIO (g_file_trash): it writes a correct ".trashinfo" (the path
// percent-encoded, so names with "%" or non-ASCII letters are restored as they were) and uses
// the trash of the file's own volume. No widgets: the file-operation module shows the errors.
//
// GIO reads $XDG_DATA_HOME at its first use and keeps it for the process's run.
#include <QString>

namespace Trash {

// Moves a file or folder to the trash. False with a German text in *error when the path does
// not exist or the trash refused it (for example a volume without a trash folder).
bool moveToTrash(const QString& path, QString* error = nullptr);

} // namespace Trash
