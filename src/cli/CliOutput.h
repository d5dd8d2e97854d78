#pragma once
// Output helpers of the command-line commands: UTF-8 on standard output and standard error,
// one-line fields, and the usage error every command answers bad arguments with.
#include <QString>
#include <QStringList>

#include <vector>

namespace Cli {

// Both write UTF-8 with every control character but line break, TAB and carriage return
// escaped (terminalSafe), so no text can steer the terminal.
void writeOut(const QString& text);
void writeErr(const QString& text);
QString terminalSafe(const QString& text);
// The bytes writeOut writes for text (terminalSafe, UTF-8), made apart, e.g. on another thread,
// and written with writeOutUtf8 (in one write of the system, after what standard output
// holds). Text split at line breaks gives the same bytes in parts.
QByteArray terminalSafeUtf8(const QString& text);
void writeOutUtf8(const QByteArray& safeUtf8);
// The same for pieces made apart, one after the other, without joining them first.
void writeOutUtf8(const std::vector<QByteArray>& safeUtf8Pieces);
// Why a path named on the command line is no font file to read, in German ("Das ist ein Ordner,
// keine Datei."); empty for a regular file.
QString notAFontFileReason(const QString& path);
// Backslashes, line breaks and every other control character escaped ("\\", "\n", "\r",
// "\t", "\x1B", "\u202E"), so every field stays on one line and nothing steers the terminal.
QString escapeLine(const QString& value);
// The full help text (set by the dispatcher, which knows every command).
void setHelpText(const QString& text);
QString helpText();
// Prints the message, a blank line and the help on standard error; returns exit status 2.
int usageError(const QString& message);

// Splits the arguments of one command into its options ("--x") and operands; "--" ends the
// options. Unknown options are the command's to report.
struct TArgs {
    QStringList options;
    QStringList operands;
};
TArgs splitArgs(const QStringList& args);

// The arguments of a command whose only option is "--json" and that needs at least one operand:
// false with the usage error's exit status in *status for an unknown option or no operand
// (missingOperand is the message for the latter).
bool parseJsonCommand(const QStringList& args, const QString& missingOperand, TArgs& parsed,
                      bool& json, int* status);

} // namespace Cli
