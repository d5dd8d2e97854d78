#pragma once
// File operations of our own in place of the shell's: copy and move ask before replacing an
// existing file (nothing is overwritten without the question), a progress window appears for
// long transfers, and deleting moves the file to the freedesktop trash. Errors are shown in
// German message boxes (through the message module). GUI thread.
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace FileOps {

enum class Outcome { Done, Skipped, Failed, Cancelled };

struct Transfer {
    QString source; // full path of an existing file
    QString target; // full path of the new file (its folder must exist)
};

// The German replace question over a run of files: asked once per existing target, with
// "Ja, alle" / "Nein, alle" (remembered for the rest of the run) and "Abbrechen" when several
// files are handled.
class TReplaceQuestion {
public:
    explicit TReplaceQuestion(bool several, QWidget* parent = nullptr);
    // Whether the existing target may be replaced (asks unless an "alle" answer holds). False
    // after "Abbrechen" too; cancelled() tells the two apart.
    bool shouldReplace(const QString& existingTarget);
    bool cancelled() const { return m_cancelled; }
    // The question's text for a target ("Die Datei ... ist bereits vorhanden. ...").
    static QString text(const QString& existingTarget);

private:
    bool m_several;
    QWidget* m_parent;
    bool m_all = false;        // an "alle" answer was given
    bool m_allReplace = false; // ... and it was "Ja, alle"
    bool m_cancelled = false;
};

// Copies (move false) or moves one file. An existing target is replaced only after "Ja" to
// the question; the replacement is written beside it first and renamed over it, so a failed
// copy leaves the old file intact. A file is never copied onto itself.
Outcome transferFile(const Transfer& t, bool move, QWidget* parent = nullptr);
// The same with the question of a run of files; Cancelled once the question was cancelled
// (also for every later file of the run).
Outcome transferFile(const Transfer& t, bool move, TReplaceQuestion& question,
                     QWidget* parent = nullptr);
// The caller asked already: an existing target is replaced only when replaceExisting, else the
// file is Skipped. No question is shown; errors are.
Outcome transferFileAsked(const Transfer& t, bool move, bool replaceExisting,
                          QWidget* parent = nullptr);
// Removes the temporary copies that killed runs left in folder (".glyphmoor-XXXXXXXX", and
// ".NAME.glyphmoor-XXXXXXXX" of earlier versions); a copy that another run is writing is kept.
// Returns how many were removed.
int removeCopyLeftovers(const QString& folder);
// Several files with one progress window (shown when the work takes longer than a moment;
// its "Abbrechen" stops before the next file) and one replace question for the run.
// Returns the outcome of each file in order.
std::vector<Outcome> transferFiles(const std::vector<Transfer>& files, bool move,
                                   QWidget* parent = nullptr);

// Test hook: returns true for a transfer whose copy shall fail as if the disk refused it (the
// old target stays; an error box is shown). An empty hook removes it.
void setFailureHook(std::function<bool(const Transfer&)> hook);
// Moves a file (or folder) to the freedesktop trash (platform/Trash.h, through GIO).
// showError: report a failure in an error box.
bool moveToTrash(const QString& path, QWidget* parent = nullptr, bool showError = true);

} // namespace FileOps
