/*
 * Decides whether a call belongs to the command line or to the window, and holds the table from
 * which commands are recognised and the help is built. parseCall turns the arguments into a TCall;
 * its command points into the table and its rest holds what the command has to interpret itself.
 * noCommand words the error for a command-line call that names no command, and runCommand runs a
 * command function and turns whatever it throws into an exit status. The table is constant and
 * lives as long as the program, so pointers and spans into it stay valid.
 */
#include "cli/CliCommands.h"

#include "cli/CliOutput.h"
#include "util/ProcessFormats.h"

#include <cstdio>
#include <exception>
#include <new>

namespace Cli {

namespace {

// The commands of the command line, in the order of the help text. Add a command in a file of
// its own (src/cli/Cli<Name>.cpp when it needs Qt Core only, src/cli/gui/ when it draws or uses
// the areas above), one row here and its function in the table of src/cli/gui/Cli.cpp.
const TCommandText kCommands[] = {
    {"--info", TAppKind::Core, "--info [--json] DATEI...",
     "  --info DATEI...  liest jede Schriftdatei und gibt ihr Ergebnis und alle Felder aus\n"
     "                   (eine Zeile \"Name: Wert\" je Feld, eine Leerzeile zwischen den Dateien)\n"
     "  --json           zusammen mit --info: ein JSON-Objekt je Datei statt der Zeilen\n"},
    {"--list", TAppKind::Core,
     "--list [--json] ORDNER...\n--list [--filter SUCHE] [--set NAME] [--json] [ORDNER...]",
     "  --list ORDNER... liest die Schriften der Ordner samt Unterordnern und gibt je Schrift\n"
     "                   Name, Typ, installiert (Ja/Nein) und Datei aus, durch TAB getrennt;\n"
     "                   mit --json ein JSON-Objekt je Schrift\n"
     "  --filter SUCHE   zusammen mit --list: nur die Schriften, auf die die Suche passt, etwa\n"
     "                   'sprache:hu mono kursiv typ:otf installiert:nein enthält:U+20BF\n"
     "                   gewicht:700 variabel sammlung:\"Kunde X\"' (Wörter suchen im Namen)\n"
     "  --set NAME       zusammen mit --list: nur die Schriften der Sammlung NAME (ihre Dateien\n"
     "                   werden auch außerhalb der Ordner gelesen; ohne ORDNER nur diese)\n"},
    {"--set", TAppKind::Core,
     "--set [NAME [--add DATEI... | --remove DATEI... | --suche SUCHE | --loeschen] [--list] "
     "[--json]]",
     "  --set NAME       zeigt die Schriften der Sammlung NAME (ohne NAME: alle Sammlungen);\n"
     "                   --add DATEI... nimmt die Schriften der Dateien auf (legt die Sammlung\n"
     "                   an, wenn nötig), --remove DATEI... entfernt sie, --suche SUCHE macht\n"
     "                   sie zur Suchsammlung, --loeschen löscht sie; --list zeigt danach ihre\n"
     "                   Schriften (fehlende Dateien als \"Datei fehlt\")\n"},
    {"--duplicates", TAppKind::Core, "--duplicates [--json] ORDNER...",
     "  --duplicates ORDNER...\n"
     "                   sucht in den Ordnern samt Unterordnern mehrfach vorhandene Schriften\n"
     "                   (gleicher PostScript-Name und Stil) und gibt je Gruppe eine Zeile mit\n"
     "                   Name und Anzahl, dann je Kopie Datei, Version, Format, Größe in Byte,\n"
     "                   installiert, verwendet (Ja/Nein) und den Unterschied zur neuesten\n"
     "                   Kopie (der ersten) aus, durch TAB getrennt, mit einer Leerzeile nach\n"
     "                   jeder Gruppe; mit --json ein JSON-Objekt je Gruppe\n"},
    {"--version", TAppKind::Core, "--version",
     "  --version        zeigt Programmname und Version\n"},
    {"--unicode", TAppKind::Core, "--unicode WERT...",
     "  --unicode WERT...\n"
     "                   zeigt zu jedem Unicode-Wert (hexadezimal, mit oder ohne \"U+\") Block,\n"
     "                   Unterblock und die Angaben der Unicode-Namensliste\n"},
    {"--html", TAppKind::Gui,
     "--html ORDNER [--datei NAME] [--groesse N] [--text TEXT | --name] [--zip] "
     "DATEI|SCHRIFTORDNER...",
     "  --html ORDNER    schreibt die HTML-Seite mit einer Schriftprobe je Schrift in ORDNER\n"
     "                   (--datei Seitenname, Vorgabe fonts.htm; --groesse Punkt, Vorgabe 35;\n"
     "                   --text Beispieltext oder --name: Name der Schriftart; --zip: "
     "Downloads)\n"},
    {"--pdf", TAppKind::Gui,
     "--pdf DATEI.pdf [--titel T] [--groesse N] [--dateiname] DATEI|SCHRIFTORDNER...",
     "  --pdf DATEI.pdf  druckt die Schriftmuster in eine PDF-Datei (--titel Report-Titel;\n"
     "                   --groesse Punkt; --dateiname: Dateipfad unter jeder Schrift)\n"},
    {"--install", TAppKind::Gui, "--install [--replace] DATEI...",
     "  --install DATEI...\n"
     "                   installiert die Schriften (mit ihren Begleitdateien) in den\n"
     "                   Schriftenordner; --replace ersetzt dort Dateien gleichen Namens\n"},
    {"--uninstall", TAppKind::Gui, "--uninstall [--trash | --move ORDNER] DATEI...",
     "  --uninstall DATEI...\n"
     "                   deinstalliert die Schriften; die Dateien bleiben, wo sie sind, mit\n"
     "                   --trash kommen sie in den Papierkorb, mit --move ORDNER dorthin\n"},
};

// The lines of the options list that belong to no command.
constexpr char kGeneralHelp[] =
    "  --neues-fenster  öffnet ein eigenes Fenster, auch wenn Glyphmoor schon läuft\n"
    "  --help           zeigt diese Hilfe\n"
    "  --               alle folgenden Argumente sind Dateinamen\n";

// The forms of a call, after "glyphmoor ".
} // namespace

// Returns one line per form of call, without the program name. The first entry must stay the
// window's form, since buildHelp sets it apart from the others. The ten table rows give eleven
// lines, because the usage of "--list" holds two forms separated by a line break; with the
// window's form and "--help" that makes thirteen.
QStringList usageLines() {
    QStringList lines{QStringLiteral("[debug] [--neues-fenster] [DATEI|ORDNER...]")};
    for (const TCommandText& c : kCommands) // a command may have several forms, one a line
        lines << QString::fromUtf8(c.usage).split(QLatin1Char('\n'));
    lines << QStringLiteral("--help");
    return lines;
}

// Builds the whole help text from the table, so a new row appears both among the forms of call and
// in the options list without a change here.
QString buildHelp() {
    const QStringList usages = usageLines();
    QString text = QStringLiteral("Aufruf: glyphmoor %1\n").arg(usages.first());
    for (const QString& usage : usages.mid(1))
        text += QStringLiteral("       glyphmoor %1\n").arg(usage);
    text +=
        QStringLiteral("\n"
                       "Ohne Optionen startet das Programmfenster, mit DATEI|ORDNER... zeigt es\n"
                       "diese Schriften als \"Geöffnete Dateien\"; läuft es schon, übernimmt das\n"
                       "laufende Fenster die Dateien.\n"
                       "\n"
                       "Optionen:\n");
    // The help texts are joined without a separator, so each row's text has to end with its own
    // line break.
    for (const TCommandText& c : kCommands)
        text += QString::fromUtf8(c.help);
    text += QString::fromUtf8(kGeneralHelp);
    return text;
}

std::span<const TCommandText> commands() {
    return kCommands;
}

QString generalHelp() {
    return QString::fromUtf8(kGeneralHelp);
}

// A switch the window understands: "debug", with or without "-", "--" or "/", any case; also
// Qt's own window options in their "--" form.
bool isGuiSwitch(const QString& arg) {
    // Strip one prefix only, testing "--" before "-"; the other way round "--debug" would be left
    // as "-debug" and not be recognised.
    QString bare = arg;
    if (bare.startsWith(QLatin1String("--")))
        bare = bare.mid(2);
    else if (bare.startsWith(QLatin1Char('-')) || bare.startsWith(QLatin1Char('/')))
        bare = bare.mid(1);
    if (bare.compare(QLatin1String("debug"), Qt::CaseInsensitive) == 0)
        return true;
    // This switch is compared with the full argument, so it counts only with two dashes and in
    // exactly this spelling, unlike "debug" above.
    if (arg == QLatin1String("--neues-fenster"))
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
    // Only the part before "=" is looked up: "--style=fusion" gives "style" and is accepted. The
    // test on arg then rejects "-style=fusion", which has the same name but a single dash.
    const QString name = bare.section(QLatin1Char('='), 0, 0);
    return arg.startsWith(QLatin1String("--")) && qtOptions.contains(name);
}

// Works in two passes. The first only looks for a "--" switch that is not meant for the window; if
// there is none, the call is returned with no command and an empty rest, even when file names were
// given. The second pass sorts the arguments into command, help flag and rest. An unknown switch
// such as "--foo" also makes it a command-line call, so that it can end in an error instead of
// opening a window.
TCall parseCall(int argc, char** argv) {
    TCall call;
    // Decide first, without any application object, whether this is a command-line call.
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        // Stopping here means that "a.ttf -- --info" opens the window: what follows "--" is a file
        // name even if it looks like a command.
        if (arg == QLatin1String("--"))
            break; // only file names follow: the window opens them
        // Window switches do not count, so "--style=fusion a.ttf" remains a window call.
        if (arg.startsWith(QLatin1String("--")) && !isGuiSwitch(arg))
            call.commandLine = true;
    }
    if (!call.commandLine)
        return call;

    // File names reach the files as they are (local 8-bit encoding, UTF-8 here).
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    // The first command switch before "--" chooses the command; the rest are its arguments.
    bool optionsEnd = false;
    for (const QString& arg : std::as_const(args)) {
        // The "--" itself is not swallowed: it falls through to rest, as do later ones. With
        // "--info a.ttf -- --b.ttf" rest becomes "a.ttf", "--", "--b.ttf", so the command can
        // still tell options from file names.
        if (!optionsEnd && arg == QLatin1String("--"))
            optionsEnd = true;
        // Once a command is chosen, further command switches are ordinary arguments. That lets
        // "--set X --list" run "--set" with "X" and "--list" in rest, while "--list --set X" runs
        // "--list". Order matters only among commands: in "--json --info a.ttf" the command is
        // "--info" and "--json" goes to rest.
        if (!optionsEnd && !call.command) {
            const TCommandText* found = nullptr;
            for (const TCommandText& c : kCommands)
                if (arg == QLatin1String(c.option))
                    found = &c;
            if (found) {
                call.command = found;
                continue;
            }
            // Reached only while no command is set: "--help --info" sets both the flag and the
            // command, whereas in "--info --help" the second word is left to the command in rest.
            if (arg == QLatin1String("--help")) {
                call.help = true;
                continue;
            }
        }
        // Window switches are dropped so that a command does not take them for unknown options or
        // files. After "--" they are kept, as they are file names there.
        if (!optionsEnd && arg.startsWith(QLatin1String("--")) && isGuiSwitch(arg))
            continue;
        call.rest << arg;
    }
    return call;
}

// Picks the most specific message for a call without a command. The first unknown switch wins:
// "--json --foo" complains about "--foo", while "--json a.ttf" gets the hint about "--json". The
// result of usageError is passed on as the status.
int noCommand(const QStringList& rest) {
    for (const QString& arg : rest)
        if (arg.startsWith(QLatin1String("--")) && arg != QLatin1String("--") &&
            arg != QLatin1String("--json"))
            return usageError(QStringLiteral("Unbekannte Option \"%1\".").arg(arg));
    return usageError(
        rest.contains(QLatin1String("--json"))
            ? QStringLiteral("Die Option --json gilt nur zusammen mit --info oder --list.")
            : QStringLiteral("Dateien werden nur mit --info gelesen, Ordner mit --list."));
}

// Runs one command function with the arguments left in rest and returns its status. The formats
// are set before run, so they already hold for everything the command prints.
int runCommand(int (*run)(const QStringList& args), const QStringList& rest) {
    // German number and date formats, as in the window.
    fixProcessFormats();
    // The top of every command: what a command lets through ends it with one German line and
    // status 1, never with an abort.
    int status = 1;
    // status starts at 1 and changes only when run returns normally, so every handler below leaves
    // it at 1 without setting it. The handler for std::bad_alloc must come before the one for
    // std::exception, its base class, or it would never be reached.
    try {
        status = run(rest);
    } catch (const std::bad_alloc&) {
        writeErr(QStringLiteral("Nicht genügend Arbeitsspeicher für diesen Vorgang.\n"));
    } catch (const std::exception& e) {
        // An exception may carry an empty text; the general sentence then stands in, so that the
        // user does not get a blank line.
        const QString what = QString::fromUtf8(e.what());
        writeErr((what.isEmpty() ? QStringLiteral("Ein unerwarteter Fehler ist aufgetreten.")
                                 : escapeLine(what)) +
                 QLatin1Char('\n'));
    } catch (...) {
        writeErr(QStringLiteral("Ein unerwarteter Fehler ist aufgetreten.\n"));
    }
    // Both the normal and the failing path pass through here, so buffered output, including what a
    // command printed before it threw, is written out before the status is returned.
    std::fflush(stdout);
    std::fflush(stderr);
    return status;
}

} // namespace Cli
