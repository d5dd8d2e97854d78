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

} // namespace gmtest
