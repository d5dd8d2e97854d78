#pragma once
// The four kinds of message box. Every box of the program goes through here, so tests can
// install a hook that answers instead of a user.
#include <QString>

#include <functional>

class QWidget;

namespace Msg {

enum class Kind { Error, Warning, Information, Confirmation };

void error(const QString& text, QWidget* parent = nullptr);
void warning(const QString& text, QWidget* parent = nullptr);
void information(const QString& text, QWidget* parent = nullptr);
// Yes/No question; only "Ja" counts as yes.
bool confirm(const QString& text, QWidget* parent = nullptr);

// The replace question of file operations: "Ja" and "Nein", and when several files are handled
// also "Ja, alle", "Nein, alle" and "Abbrechen" (Escape: "Abbrechen", else "Nein").
enum class Answer { Yes, No, YesToAll, NoToAll, Cancel };
Answer askReplace(const QString& text, bool several, QWidget* parent = nullptr);

// A hook sees every box instead of the user; its result answers a confirmation (true = "Ja")
// and is ignored for the other kinds. An empty hook restores the real boxes.
using Hook = std::function<bool(Kind kind, const QString& text)>;
void setHook(Hook hook);
// Answers askReplace instead of the user. Without it, the hook above answers the replace
// question as a confirmation (true = Yes, false = No). An empty hook removes it.
using AnswerHook = std::function<Answer(const QString& text, bool several)>;
void setAnswerHook(AnswerHook hook);

} // namespace Msg

// The summary's note when faces of one collection file were taken together: "" or, for example,
// "3 der ausgewählten Schriften sind Schriften derselben Sammlungsdatei wie eine andere; jede
// Datei wurde einmal installiert." (verb: "installiert", "deinstalliert", "kopiert" ...); named:
// the fonts were given on the command line ("der angegebenen Schriften").
QString SharedFileNote(int otherFaces, const QString& verb, bool named = false);
