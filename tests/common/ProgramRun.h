#pragma once
// Runs the built program as a separate process, as the command-line tests do.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace gmtest {

struct ProgramRun {
    int exitCode = -1; // -1 when the process crashed or did not end
    QString out, err;
};

// The built glyphmoor.
QString glyphmoorPath();
// The test's environment without a display: the command line needs none.
QProcessEnvironment displayFreeEnvironment();
// Runs program (default: the built glyphmoor) with args and waits for its end.
ProgramRun runProgram(const QStringList& args,
                      const QProcessEnvironment& env = displayFreeEnvironment(),
                      const QString& program = glyphmoorPath());

// A home of the user nobody under root (home, config, data/fonts, cache, run, tmp and a
// fonts.conf of its own), for the program run as that user. Root needed; false when a folder
// or the configuration cannot be made.
bool makeNobodyHome(const QString& root);
// Hands root and everything in it to nobody (chown, root itself 755); call once its files are
// in place.
bool giveToNobody(const QString& root);
// Runs the built glyphmoor as the user nobody (setpriv) in the home made under root.
ProgramRun runProgramAsNobody(const QStringList& args, const QString& root);

} // namespace gmtest
