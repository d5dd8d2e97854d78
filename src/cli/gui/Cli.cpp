#include "cli/gui/Cli.h"

#include "cli/CliInfo.h"
#include "cli/CliOutput.h"
#include "cli/CliUnicode.h"
#include "cli/CliVersion.h"
#include "cli/gui/CliDuplicates.h"
#include "cli/gui/CliExport.h"
#include "cli/gui/CliList.h"
#include "cli/gui/CliManage.h"
#include "cli/gui/CliSets.h"
#include "util/ProcessFormats.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <exception>
#include <memory>
#include <new>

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
    {"--list", AppKind::Core, runListCommand,
     "--list [--json] ORDNER...\n--list [--filter SUCHE] [--set NAME] [--json] [ORDNER...]",
     "  --list ORDNER... liest die Schriften der Ordner samt Unterordnern und gibt je Schrift\n"
     "                   Name, Typ, installiert (Ja/Nein) und Datei aus, durch TAB getrennt;\n"
     "                   mit --json ein JSON-Objekt je Schrift\n"
     "  --filter SUCHE   zusammen mit --list: nur die Schriften, auf die die Suche passt, etwa\n"
     "                   'sprache:hu mono kursiv typ:otf installiert:nein enthält:U+20BF\n"
     "                   gewicht:700 variabel sammlung:\"Kunde X\"' (Wörter suchen im Namen)\n"
     "  --set NAME       zusammen mit --list: nur die Schriften der Sammlung NAME (ihre Dateien\n"
     "                   werden auch außerhalb der Ordner gelesen; ohne ORDNER nur diese)\n"},
    {"--set", AppKind::Core, runSetCommand,
     "--set [NAME [--add DATEI... | --remove DATEI... | --suche SUCHE | --loeschen] [--list] "
     "[--json]]",
     "  --set NAME       zeigt die Schriften der Sammlung NAME (ohne NAME: alle Sammlungen);\n"
     "                   --add DATEI... nimmt die Schriften der Dateien auf (legt die Sammlung\n"
     "                   an, wenn nötig), --remove DATEI... entfernt sie, --suche SUCHE macht\n"
     "                   sie zur Suchsammlung, --loeschen löscht sie; --list zeigt danach ihre\n"
     "                   Schriften (fehlende Dateien als \"Datei fehlt\")\n"},
    {"--duplicates", AppKind::Core, runDuplicatesCommand, "--duplicates [--json] ORDNER...",
     "  --duplicates ORDNER...\n"
     "                   sucht in den Ordnern samt Unterordnern mehrfach vorhandene Schriften\n"
     "                   (gleicher PostScript-Name und Stil) und gibt je Gruppe eine Zeile mit\n"
     "                   Name und Anzahl, dann je Kopie Datei, Version, Format, Größe in Byte,\n"
     "                   installiert, verwendet (Ja/Nein) und den Unterschied zur neuesten\n"
     "                   Kopie (der ersten) aus, durch TAB getrennt, mit einer Leerzeile nach\n"
     "                   jeder Gruppe; mit --json ein JSON-Objekt je Gruppe\n"},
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

// The lines of the options list that belong to no command.
constexpr char kGeneralHelp[] =
    "  --neues-fenster  öffnet ein eigenes Fenster, auch wenn Glyphmoor schon läuft\n"
    "  --help           zeigt diese Hilfe\n"
    "  --               alle folgenden Argumente sind Dateinamen\n";

// The forms of a call, after "glyphmoor ".
QStringList usageLines() {
    QStringList lines{QStringLiteral("[debug] [--neues-fenster] [DATEI|ORDNER...]")};
    for (const TCliCommand& c : kCommands) // a command may have several forms, one a line
        lines << QString::fromUtf8(c.usage).split(QLatin1Char('\n'));
    lines << QStringLiteral("--help");
    return lines;
}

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
    for (const TCliCommand& c : kCommands)
        text += QString::fromUtf8(c.help);
    text += QString::fromUtf8(kGeneralHelp);
    return text;
}

// The manual page's own sections beside the options of the table.
constexpr char kManDescription[] =
    "Glyphmoor ist ein Schriftenbetrachter und Schriftenverwalter. Ohne Optionen startet das "
    "Programmfenster; es liest die Schriften der eingestellten Ordner (TrueType, OpenType, "
    "Sammlungen und Type 1) direkt aus den Dateien, auch nicht installierte, und zeigt sie "
    "in der Schriftliste an. Mit einer der folgenden Optionen arbeitet es ohne Fenster und "
    "gibt seine Ergebnisse auf der Standardausgabe aus, Fehler auf der Standardfehlerausgabe.";

struct TManEntry {
    const char* term;
    const char* text;
};
struct TManSection {
    const char* title;
    const TManEntry* entries; // ends with {nullptr, nullptr}
};

const TManEntry kManFiles[] = {
    {"~/.config/Tavelin/Glyphmoor/Settings.ini",
     "die Einstellungen (UTF-16); liegt neben dem Programm eine Datei glyphmoor.ini, wird "
     "stattdessen diese gelesen und geschrieben"},
    {"~/.config/Tavelin/registry.ini",
     "Zustand der Suche nach neuen Versionen (Server, Abstand, letzte Suche)"},
    {"/etc/xdg/Tavelin/registry.ini",
     "Vorgaben des Administrators für die Suche nach neuen Versionen; wird nur gelesen"},
    {"~/.config/Tavelin/Glyphmoor/Sammlungen.json",
     "die Sammlungen (JSON); eine beschädigte Datei wird gemeldet und als Sammlungen.json.defekt "
     "aufbewahrt"},
    {"~/.cache/Tavelin/Glyphmoor/ScanCache.bin",
     "was beim letzten Einlesen aus den Schriftdateien gelesen wurde; wird bei Bedarf neu "
     "angelegt"},
    {"~/.local/share/fonts", "der Schriftenordner, in den Glyphmoor Schriften installiert"},
    {"~/.config/fontconfig/conf.d/90-glyphmoor-uninstalled.conf",
     "die Schriften, die deinstalliert, aber an ihrem Ort belassen wurden; fontconfig "
     "übergeht sie"},
    {"/usr/share/glyphmoor/DataNl.dat",
     "die Unicode-Namensliste der Zeichentabelle (neben dem Programm oder unter dem "
     "Installationsort)"},
    {"/usr/share/glyphmoor/Hilfe.html", "die Hilfeseite"},
    {nullptr, nullptr}};

const TManEntry kManEnvironment[] = {
    {"HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME",
     "bestimmen die Ordner der Einstellungen, des Schriftenordners und des Zwischenspeichers"},
    {"XDG_CONFIG_DIRS", "der erste Ordner enthält die Vorgaben des Administrators"},
    {"XDG_RUNTIME_DIR",
     "Ordner für die Sperr- und Verbindungsdateien des laufenden Programms (glyphmoor/instance: "
     "über sie übernimmt ein laufendes Fenster die Dateien eines weiteren Aufrufs)"},
    {"GLYPHMOOR_FONTMATCH",
     "0 schaltet die eigene, schnellere Schriftsuche für Qt ab; dann beantwortet fontconfig "
     "jede Anfrage selbst"},
    {"FONTCONFIG_FILE", "die Konfiguration von fontconfig, die statt der üblichen gilt"},
    {"http_proxy, HTTP_PROXY, no_proxy",
     "der Proxy der Suche nach neuen Versionen und die Adressen, die ihn umgehen"},
    {"DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM",
     "die Anzeige des Fensters; Befehle, die Schriften zeichnen (--html, --pdf), laufen ohne "
     "Anzeige auf der Plattform offscreen"},
    {nullptr, nullptr}};

const TManEntry kManExitStatus[] = {
    {"0", "alles ist gelungen"},
    {"1", "mindestens eine Datei oder ein Schritt ist misslungen (die Meldung nennt, welche "
          "und warum)"},
    {"2", "der Aufruf ist falsch (unbekannte Option, fehlende Angabe)"},
    {nullptr, nullptr}};

const TManSection kManSections[] = {
    {"DATEIEN", kManFiles},
    {"UMGEBUNG", kManEnvironment},
    {"EXIT-STATUS", kManExitStatus},
};

// Text for a manual page: roff's special characters escaped, every character outside ASCII as
// groff's \[uXXXX] (the page then renders without any input encoding being guessed).
QString roffText(const QString& text) {
    QString out;
    for (const char32_t c : text.toUcs4()) {
        if (c == U'\\')
            out += QStringLiteral("\\e");
        else if (c == U'-')
            out += QStringLiteral("\\-");
        else if (c < 0x80)
            out += QChar(char16_t(c));
        else
            out += QStringLiteral("\\[u%1]").arg(
                QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0')));
    }
    // A line of roff input that starts with "." or "'" would be a request.
    if (out.startsWith(QLatin1Char('.')) || out.startsWith(QLatin1Char('\'')))
        out.prepend(QStringLiteral("\\&"));
    return out;
}

// The options of the help table as (option, description) pairs: an option starts in column 2,
// its description in column 19 of the same line or of the lines that follow.
QList<std::pair<QString, QString>> helpItems() {
    QString all;
    for (const TCliCommand& c : kCommands)
        all += QString::fromUtf8(c.help);
    all += QString::fromUtf8(kGeneralHelp);
    QList<std::pair<QString, QString>> items;
    for (const QString& line : all.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const bool newItem = line.startsWith(QLatin1String("  -"));
        QString option = newItem ? line.mid(2, 17).trimmed() : QString();
        QString text = line.mid(19).trimmed();
        if (newItem && line.size() > 19 && line.at(18) != QLatin1Char(' ')) {
            option = line.mid(2).trimmed(); // a long option: its text comes on the next line
            text.clear();
        }
        if (newItem)
            items.append({option, text});
        else if (!items.isEmpty())
            items.last().second +=
                (items.last().second.isEmpty() ? QString() : QStringLiteral(" ")) + text;
    }
    return items;
}

} // namespace

QString commandLineManPage() {
    QString page;
    auto line = [&page](const QString& text) { page += text + QLatin1Char('\n'); };
    line(QStringLiteral(".TH GLYPHMOOR 1 \"Dezember 2026\" \"Glyphmoor %1\" \"Benutzerbefehle\"")
             .arg(QStringLiteral(GLYPHMOOR_VERSION)));
    line(QStringLiteral(".nh"));
    line(QStringLiteral(".ad l"));
    line(QStringLiteral(".SH NAME"));
    line(roffText(QStringLiteral("glyphmoor - Schriften ansehen, vergleichen, installieren und "
                                 "drucken")));
    line(QStringLiteral(".SH ") + roffText(QStringLiteral("ÜBERSICHT")));
    for (const QString& usage : usageLines()) {
        line(QStringLiteral(".br"));
        line(QStringLiteral(".B glyphmoor"));
        if (!usage.isEmpty())
            line(roffText(usage));
    }
    line(QStringLiteral(".SH BESCHREIBUNG"));
    line(roffText(QString::fromUtf8(kManDescription)));
    line(QStringLiteral(".SH OPTIONEN"));
    for (const auto& [option, text] : helpItems()) {
        line(QStringLiteral(".TP"));
        line(QStringLiteral(".B ") + roffText(option));
        line(roffText(text));
    }
    for (const TManSection& section : kManSections) {
        line(QStringLiteral(".SH ") + roffText(QString::fromUtf8(section.title)));
        for (const TManEntry* e = section.entries; e->term; ++e) {
            line(QStringLiteral(".TP"));
            line(QStringLiteral(".I ") + roffText(QString::fromUtf8(e->term)));
            line(roffText(QString::fromUtf8(e->text)));
        }
    }
    return page;
}

namespace {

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
    const QString name = bare.section(QLatin1Char('='), 0, 0);
    return arg.startsWith(QLatin1String("--")) && qtOptions.contains(name);
}

} // namespace

TWindowArguments windowArguments(int argc, char** argv) {
    TWindowArguments result;
    bool filesOnly = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray raw(argv[i]);
        const QString arg = QString::fromLocal8Bit(raw);
        if (!filesOnly && arg == QLatin1String("--")) {
            filesOnly = true;
            continue;
        }
        if (!filesOnly && arg == QLatin1String("--neues-fenster")) {
            result.newWindow = true;
            continue;
        }
        if (raw.isEmpty() || (!filesOnly && isGuiSwitch(arg)))
            continue;
        result.files << raw;
    }
    return result;
}

std::optional<int> runCommandLine(int argc, char** argv) {
    // Decide first, without any application object, whether this is a command-line call.
    bool cli = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--"))
            break; // only file names follow: the window opens them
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
    // The top of every command: what a command lets through ends it with one German line and
    // status 1, never with an abort.
    int status = 1;
    try {
        status = command->run(rest);
    } catch (const std::bad_alloc&) {
        Cli::writeErr(QStringLiteral("Nicht genügend Arbeitsspeicher für diesen Vorgang.\n"));
    } catch (const std::exception& e) {
        const QString what = QString::fromUtf8(e.what());
        Cli::writeErr((what.isEmpty() ? QStringLiteral("Ein unerwarteter Fehler ist aufgetreten.")
                                      : Cli::escapeLine(what)) +
                      QLatin1Char('\n'));
    } catch (...) {
        Cli::writeErr(QStringLiteral("Ein unerwarteter Fehler ist aufgetreten.\n"));
    }
    std::fflush(stdout);
    std::fflush(stderr);
    return status;
}
