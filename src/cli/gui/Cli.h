#pragma once
#include <QByteArray>
#include <QCoreApplication>
#include <QList>

#include <memory>
#include <optional>

// Runs the command-line interface (`glyphmoor --help`, `--info FILE...` and the other commands)
// when the arguments ask for it and returns its exit status; returns no value when the window
// should start instead.
std::optional<int> runCommandLine(int argc, char** argv);

// What a start of the window was given: files and folders to open (as the file system's bytes,
// as given), and whether to open a window of its own even when one runs.
struct TWindowArguments {
    QList<QByteArray> files;
    bool newWindow = false;
};
// The window's arguments of a call that runCommandLine left to the window (Qt's own options
// already taken out by the application object).
TWindowArguments windowArguments(int argc, char** argv);

// The application object of a command that draws fonts: a QApplication on the offscreen
// platform when no display is set, with the program's identity and German formats.
std::unique_ptr<QCoreApplication> makeGuiCommandApplication(int& argc, char** argv);

// The manual page glyphmoor.1 (German, roff) built from the same table as the --help text, so the
// two cannot drift apart; written at build time by glyphmoor_manpage.
QString commandLineManPage();
