#include "cli/gui/Cli.h"

#include "cli/CliInfo.h"
#include "cli/CliOutput.h"
#include "cli/CliUnicode.h"
#include "cli/CliVersion.h"
#include "cli/gui/CliExport.h"
#include "cli/gui/CliList.h"
#include "cli/gui/CliManage.h"
#include "util/ProcessFormats.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <memory>

namespace {

// Which application object a command needs: most read files only; commands that draw fonts
// need a GUI application (offscreen without a display).
enum class AppKind { Core, Gui };

// One command-line command. Add a command in a file of its own (src/cli/Cli<Name>.cpp when it
// needs Qt Core only, src/cli/gui/ when it draws or uses the areas above) and one row here.
struct TCliCommand {
    const char* option; // "--info"
    AppKind app;
    int (*run)(const QStringList& args); // the arguments without the command's own switch
    const char* usage;                   // after "glyphmoor "
    const char* help;                    // lines of the options list, each ending in "\n"
};

const TCliCommand kCommands[] = {
    {"--info", AppKind::Core, runInfoCommand, "--info [--json] DATEI...",
     "  --info DATEI...  liest jede Schriftdatei und gibt ihr Ergebnis und alle Felder aus\n"
     "                   (eine Zeile \"Name: Wert\" je Feld, eine Leerzeile zwischen den Dateien)\n"
     "  --json           zusammen mit --info: ein JSON-Objekt je Datei statt der Zeilen\n"},
    {"--list", AppKind::Core, runListCommand, "--list [--json] ORDNER...",
     "  --list ORDNER... liest die Schriften der Ordner samt Unterordnern und gibt je Schrift\n"
     "                   Name, Typ, installiert (Ja/Nein) und Datei aus, durch TAB getrennt;\n"
     "                   mit --json ein JSON-Objekt je Schrift\n"},
    {"--version", AppKind::Core, runVersionCommand, "--version",
     "  --version        zeigt Programmname und Version\n"},
    {"--unicode", AppKind::Core, runUnicodeCommand, "--unicode WERT...",
     "  --unicode WERT...\n"
     "                   zeigt zu jedem Unicode-Wert (hexadezimal, mit oder ohne \"U+\") Block,\n"
     "                   Unterblock und die Angaben der Unicode-Namensliste\n"},
    {"--html", AppKind::Gui, runHtmlCommand,
     "--html ORDNER [--datei NAME] [--groesse N] [--text TEXT | --name] [--zip] "
     "DATEI|SCHRIFTORDNER...",
     "  --html ORDNER    schreibt die HTML-Seite mit einer Schriftprobe je Schrift in ORDNER\n"
     "                   (--datei Seitenname, Vorgabe fonts.htm; --groesse Punkt, Vorgabe 35;\n"
     "                   --text Beispieltext oder --name: Name der Schriftart; --zip: "
     "Downloads)\n"},
    {"--pdf", AppKind::Gui, runPdfCommand,
     "--pdf DATEI.pdf [--titel T] [--groesse N] [--dateiname] DATEI|SCHRIFTORDNER...",
     "  --pdf DATEI.pdf  druckt die Schriftmuster in eine PDF-Datei (--titel Report-Titel;\n"
     "                   --groesse Punkt; --dateiname: Dateipfad unter jeder Schrift)\n"},
    {"--install", AppKind::Gui, runInstallCommand, "--install [--replace] DATEI...",
     "  --install DATEI...\n"
     "                   installiert die Schriften (mit ihren Begleitdateien) in den\n"
     "                   Schriftenordner; --replace ersetzt dort Dateien gleichen Namens\n"},
    {"--uninstall", AppKind::Gui, runUnInstallCommand,
     "--uninstall [--trash | --move ORDNER] DATEI...",
     "  --uninstall DATEI...\n"
     "                   deinstalliert die Schriften; die Dateien bleiben, wo sie sind, mit\n"
     "                   --trash kommen sie in den Papierkorb, mit --move ORDNER dorthin\n"},
};

QString buildHelp() {
    QString text = QStringLiteral("Aufruf: glyphmoor [debug]\n");
    for (const TCliCommand& c : kCommands)
        text += QStringLiteral("       glyphmoor %1\n").arg(QString::fromUtf8(c.usage));
    text += QStringLiteral("       glyphmoor --help\n"
                           "\n"
                           "Ohne Optionen startet das Programmfenster.\n"
                           "\n"
                           "Optionen:\n");
    for (const TCliCommand& c : kCommands)
        text += QString::fromUtf8(c.help);
    text += QStringLiteral("  --help           zeigt diese Hilfe\n"
                           "  --               alle folgenden Argumente sind Dateinamen\n");
    return text;
}

// A switch the window understands: "debug", with or without "-", "--" or "/", any case; also
// Qt's own window options in their "--" form.
bool isGuiSwitch(const QString& arg) {
    QString bare = arg;
    if (bare.startsWith(QLatin1String("--")))
        bare = bare.mid(2);
    else if (bare.startsWith(QLatin1Char('-')) || bare.startsWith(QLatin1Char('/')))
        bare = bare.mid(1);
    if (bare.compare(QLatin1String("debug"), Qt::CaseInsensitive) == 0)
        return true;
    static const QStringList qtOptions = {QStringLiteral("platform"),
                                          QStringLiteral("platformpluginpath"),
                                          QStringLiteral("platformtheme"),
                                          QStringLiteral("plugin"),
                                          QStringLiteral("qwindowgeometry"),
                                          QStringLiteral("qwindowicon"),
                                          QStringLiteral("qwindowtitle"),
                                          QStringLiteral("reverse"),
                                          QStringLiteral("session"),
                                          QStringLiteral("style"),
                                          QStringLiteral("stylesheet"),
                                          QStringLiteral("widgetcount"),
                                          QStringLiteral("display"),
                                          QStringLiteral("geometry"),
                                          QStringLiteral("nograb"),
                                          QStringLiteral("dograb"),
                                          QStringLiteral("sync")};
    const QString name = bare.section(QLatin1Char('='), 0, 0);
    return arg.startsWith(QLatin1String("--")) && qtOptions.contains(name);
}

} // namespace

std::optional<int> runCommandLine(int argc, char** argv) {
    // Decide first, without any application object, whether this is a command-line call.
    bool cli = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QLatin1String("--")) && !isGuiSwitch(arg))
            cli = true;
    }
    if (!cli)
        return std::nullopt;
    Cli::setHelpText(buildHelp());

    // File names reach the files as they are (local 8-bit encoding, UTF-8 here).
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    // The first command switch before "--" chooses the command; the rest are its arguments.
    const TCliCommand* command = nullptr;
    bool help = false;
    QStringList rest;
    bool optionsEnd = false;
    for (const QString& arg : std::as_const(args)) {
        if (!optionsEnd && arg == QLatin1String("--"))
            optionsEnd = true;
        if (!optionsEnd && !command) {
            const TCliCommand* found = nullptr;
            for (const TCliCommand& c : kCommands)
                if (arg == QLatin1String(c.option))
                    found = &c;
            if (found) {
                command = found;
                continue;
            }
            if (arg == QLatin1String("--help")) {
                help = true;
                continue;
            }
        }
        if (!optionsEnd && arg.startsWith(QLatin1String("--")) && isGuiSwitch(arg))
            continue;
        rest << arg;
    }
    if (help) {
        Cli::writeOut(Cli::helpText());
        return 0;
    }
    if (!command) {
        for (const QString& arg : std::as_const(rest))
            if (arg.startsWith(QLatin1String("--")) && arg != QLatin1String("--") &&
                arg != QLatin1String("--json"))
                return Cli::usageError(QStringLiteral("Unbekannte Option \"%1\".").arg(arg));
        return Cli::usageError(
            rest.contains(QLatin1String("--json"))
                ? QStringLiteral("Die Option --json gilt nur zusammen mit --info oder --list.")
                : QStringLiteral("Dateien werden nur mit --info gelesen, Ordner mit --list."));
    }

    std::unique_ptr<QCoreApplication> app;
    if (command->app == AppKind::Core)
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = makeGuiCommandApplication(argc, argv);
    // German number and date formats, as in the window.
    fixProcessFormats();
    const int status = command->run(rest);
    std::fflush(stdout);
    std::fflush(stderr);
    return status;
}
