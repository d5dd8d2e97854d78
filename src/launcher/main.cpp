// The program as the user starts it: `glyphmoor --list` runs here, in a small executable that
// loads Qt Core, Qt Concurrent and fontconfig only, so that a listing starts in a few milliseconds;
// every other call (the window and the other commands) goes on in glyphmoor-main beside it,
// which takes over this process (same process, arguments and environment).
#include "cli/CliCommands.h"
#include "cli/CliOutput.h"
#include "cli/gui/CliList.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// The whole program: glyphmoor-main in the folder of this executable (empty when that folder
// cannot be found; never a name looked up in the current folder).
std::string mainProgram() {
    std::string self(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (n <= 0)
        return std::string();
    self.resize(std::size_t(n));
    const std::size_t slash = self.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return self.substr(0, slash + 1) + "glyphmoor-main";
}

// Why the whole program could not be started, in German.
QString startErrorText(int error) {
    switch (error) {
    case ENOENT:
        return QStringLiteral("die Datei fehlt");
    case EACCES:
    case EPERM:
        return QStringLiteral("keine Berechtigung");
    default:
        return QStringLiteral("Systemfehler %1").arg(error);
    }
}

} // namespace

int main(int argc, char** argv) {
    const Cli::TCall call = Cli::parseCall(argc, argv);
    if (call.commandLine && !call.help && call.command &&
        std::strcmp(call.command->option, "--list") == 0) {
        Cli::setHelpText(Cli::buildHelp());
        // The application object and the listing's items (20,000 for a large tree) are not
        // taken apart one by one: once the output is out (runCommand flushes it), the process
        // ends at once. The listing writes no file.
        auto* const app = new QCoreApplication(argc, argv);
        Q_UNUSED(app);
        const int status = Cli::runCommand(runListCommand, call.rest);
        std::_Exit(status);
    }
    const std::string program = mainProgram();
    if (!program.empty())
        ::execv(program.c_str(), argv);
    const int error = program.empty() ? ENOENT : errno;
    Cli::writeErr(QStringLiteral("Glyphmoor kann nicht starten: Das Programm \"%1\" lässt sich "
                                 "nicht ausführen (%2).\n")
                      .arg(program.empty() ? QStringLiteral("glyphmoor-main")
                                           : QFile::decodeName(program.c_str()),
                           startErrorText(error)));
    return 1;
}
