#pragma once
// The commands of the command line without their code: the table of options, usages and help
// lines, the choice of a command from the arguments, and the frame every command runs in. The
// program (src/cli/gui/Cli.cpp) and the quick start of `glyphmoor` (src/launcher) share them.
#include <QString>
#include <QStringList>

#include <span>

namespace Cli {

// Which application object a command needs: most read files only; commands that draw fonts
// need a GUI application (offscreen without a display).
enum class TAppKind { Core, Gui };

// One command-line command.
struct TCommandText {
    const char* option; // "--info"
    TAppKind app;
    const char* usage; // after "glyphmoor "
    const char* help;  // lines of the options list, each ending in "\n"
};
std::span<const TCommandText> commands();
// The lines of the options list that belong to no command.
QString generalHelp();
// The forms of a call, after "glyphmoor ".
QStringList usageLines();
// The text of --help.
QString buildHelp();

// A switch the window understands: "debug", with or without "-", "--" or "/", any case; also
// Qt's own window options in their "--" form.
bool isGuiSwitch(const QString& arg);

// What the arguments ask for: commandLine false starts the window; else --help, one command
// with the rest of the arguments, or neither (a usage error).
struct TCall {
    bool commandLine = false;
    bool help = false;
    const TCommandText* command = nullptr;
    QStringList rest; // the arguments without the command's own switch and the window's
};
TCall parseCall(int argc, char** argv);
// The usage error of a command-line call that names no command.
int noCommand(const QStringList& rest);
// Runs a command in the German formats (the caller has made its application object); what it
// lets through ends it with one German line and status 1. Standard output and standard error
// are flushed at its end.
int runCommand(int (*run)(const QStringList& args), const QStringList& rest);

} // namespace Cli
