#pragma once
// File operations of our own in place of the shell's: copy and move ask before replacing an
// existing file (nothing is overwritten without the question), a progress window appears for
// long transfers, and deleting moves the file to the freedesktop trash. Errors are shown in
// German message boxes (through the message module). GUI thread.
#include <QString>

#include <vector>

class QWidget;

namespace FileOps {

enum class Outcome { Done, Skipped, Failed, Cancelled };

struct Transfer {
    QString source; // full path of an existing file
    QString target; // full path of the new file (its folder must exist)
};

// Copies (move false) or moves one file. An existing target is replaced only after "Ja" to
// the question; the replacement is written beside it first and renamed over it, so a failed
// copy leaves the old file intact. A file is never copied onto itself.
Outcome transferFile(const Transfer& t, bool move, QWidget* parent = nullptr);
// Several files with one progress window (shown when the work takes longer than a moment;
// its "Abbrechen" stops before the next file). Returns the outcome of each file in order.
std::vector<Outcome> transferFiles(const std::vector<Transfer>& files, bool move,
                                   QWidget* parent = nullptr);
// Moves a file (or folder) to the trash; creates $XDG_DATA_HOME first when it is missing.
// showError: report a failure in an error box.
bool moveToTrash(const QString& path, QWidget* parent = nullptr, bool showError = true);

} // namespace FileOps
