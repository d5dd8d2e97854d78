/*
 * Decides from the arguments whether a command runs or the window is to start, and connects the
 * shared table of commands to the functions that carry them out. runCommandLine parses the call,
 * stores the help text, finds the function by its option string, creates the application object
 * the command needs and runs it. When it returns no value, the call belongs to the window, whose
 * arguments windowArguments sorts. commandLineManPage builds the manual page from the same table,
 * so the help and the page share their option texts.
 */
#include "cli/gui/Cli.h"

#include "cli/CliCommands.h"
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
#include <cstring>
#include <memory>

namespace {

// The code of each command of the table in src/cli/CliCommands.cpp.
struct TCommandRun {
    // The link to the table: it must be spelled exactly as the option there, as the two are
    // compared with strcmp.
    const char* option;
    int (*run)(const QStringList& args); // the arguments without the command's own switch
};

// The order is of no importance. A command that is in the table but not here can be parsed, yet
// ends in noCommand.
const TCommandRun kRuns[] = {
    {"--info", runInfoCommand},       {"--list", runListCommand},
    {"--set", runSetCommand},         {"--duplicates", runDuplicatesCommand},
    {"--version", runVersionCommand}, {"--unicode", runUnicodeCommand},
    {"--html", runHtmlCommand},       {"--pdf", runPdfCommand},
    {"--install", runInstallCommand}, {"--uninstall", runUnInstallCommand},
};

// The manual page's own sections beside the options of the table.
constexpr char kManDescription[] =
    "Glyphmoor ist ein Schriftenbetrachter und Schriftenverwalter. Ohne Optionen startet das "
    "Programmfenster; es liest die Schriften der eingestellten Ordner (TrueType, OpenType, "
    "Sammlungen und Type 1) direkt aus den Dateien, auch nicht installierte, und zeigt sie "
    "in der Schriftliste an. Mit einer der folgenden Optionen arbeitet es ohne Fenster und "
    "gibt seine Ergebnisse auf der Standardausgabe aus, Fehler auf der Standardfehlerausgabe.";

// One entry of a section; the strings are UTF-8 and are escaped for roff when the page is built,
// so they are written here as plain text.
struct TManEntry {
    const char* term;
    const char* text;
};
struct TManSection {
    const char* title;
    const TManEntry* entries; // ends with {nullptr, nullptr}
};

// The loop over the entries stops at the null term, not at a count, so new rows go before the
// closing pair.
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

// Describes what the commands return, with 2 coming from Cli::usageError; a change to the statuses
// has to be repeated here.
const TManEntry kManExitStatus[] = {
    {"0", "alles ist gelungen"},
    {"1", "mindestens eine Datei oder ein Schritt ist misslungen (die Meldung nennt, welche "
          "und warum)"},
    {"2", "der Aufruf ist falsch (unbekannte Option, fehlende Angabe)"},
    {nullptr, nullptr}};

// The sections appear on the page in this order, after the options.
const TManSection kManSections[] = {
    {"DATEIEN", kManFiles},
    {"UMGEBUNG", kManEnvironment},
    {"EXIT-STATUS", kManExitStatus},
};

// Text for a manual page: roff's special characters escaped, every character outside ASCII as
// groff's \[uXXXX] (the page then renders without any input encoding being guessed).
QString roffText(const QString& text) {
    QString out;
    // Goes by code points, not UTF-16 units, so a character outside the basic plane gives one
    // escape and not two halves: "Ü" becomes \[u00DC], U+1F600 becomes \[u1F600]. One pass over
    // the input also means that backslashes added here are not escaped again. A plain "-" could be
    // set as a hyphen; "\-" keeps it a minus sign, as options need it.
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
    // The commands' lines come first and the general ones after them, so the page lists the
    // options in that order.
    QString all;
    for (const Cli::TCommandText& c : Cli::commands())
        all += QString::fromUtf8(c.help);
    all += Cli::generalHelp();
    QList<std::pair<QString, QString>> items;
    for (const QString& line : all.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const bool newItem = line.startsWith(QLatin1String("  -"));
        // Columns count from 0. In "  --pdf DATEI      Text" the option takes columns 2 to 12,
        // blanks fill up to 18, and the text starts at 19. The 17 characters from column 2 end
        // just before it.
        QString option = newItem ? line.mid(2, 17).trimmed() : QString();
        QString text = line.mid(19).trimmed();
        // Column 18 is the gap before the text. If it is filled, the option runs through it: one
        // of 20 characters reaches column 21, and cutting at 19 would split it.
        if (newItem && line.size() > 19 && line.at(18) != QLatin1Char(' ')) {
            option = line.mid(2).trimmed(); // a long option: its text comes on the next line
            text.clear();
        }
        // A line without a new option continues the last one, joined by a blank unless no text is
        // there yet. Such a line before the first option has nothing to belong to and is dropped.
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
    // Requests such as ".SH" must stand at the start of a line, so the page is built line by line.
    // Requests are passed in as they are and text goes through roffText, which would disarm a
    // leading dot.
    auto line = [&page](const QString& text) { page += text + QLatin1Char('\n'); };
    line(QStringLiteral(".TH GLYPHMOOR 1 \"Dezember 2026\" \"Glyphmoor %1\" \"Benutzerbefehle\"")
             .arg(QStringLiteral(GLYPHMOOR_VERSION)));
    // Hyphenation off and text aligned left, so that paths and options are not broken by added
    // hyphens or stretched with blanks.
    line(QStringLiteral(".nh"));
    line(QStringLiteral(".ad l"));
    line(QStringLiteral(".SH NAME"));
    line(roffText(QStringLiteral("glyphmoor - Schriften ansehen, vergleichen, installieren und "
                                 "drucken")));
    line(QStringLiteral(".SH ") + roffText(QStringLiteral("ÜBERSICHT")));
    for (const QString& usage : Cli::usageLines()) {
        // roff joins lines into a paragraph; the break puts each form of the call on a line of its
        // own. An empty usage leaves the bare program name, the call without arguments.
        line(QStringLiteral(".br"));
        line(QStringLiteral(".B glyphmoor"));
        if (!usage.isEmpty())
            line(roffText(usage));
    }
    line(QStringLiteral(".SH BESCHREIBUNG"));
    line(roffText(QString::fromUtf8(kManDescription)));
    line(QStringLiteral(".SH OPTIONEN"));
    for (const auto& [option, text] : helpItems()) {
        // .TP takes the next line as the label and what follows as the indented text, so these
        // three lines must keep their order.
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

// Skips the program name and sorts the rest into the new-window switch, switches to be ignored
// here, and files. "debug a.ttf -- debug" gives the files a.ttf and debug, because after "--"
// nothing is taken as a switch. Empty arguments are dropped on both sides of it.
TWindowArguments windowArguments(int argc, char** argv) {
    TWindowArguments result;
    bool filesOnly = false;
    for (int i = 1; i < argc; ++i) {
        // The decoded text is for comparing only. Files are kept as the raw bytes, since a file
        // name need not be valid in the current encoding and could be changed by decoding.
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
        if (raw.isEmpty() || (!filesOnly && Cli::isGuiSwitch(arg)))
            continue;
        result.files << raw;
    }
    return result;
}

std::optional<int> runCommandLine(int argc, char** argv) {
    // Parsed before an application object exists, because Qt may take arguments it recognises out
    // of argv.
    const Cli::TCall call = Cli::parseCall(argc, argv);
    if (!call.commandLine)
        return std::nullopt;
    // Must come before any path that can end in a usage error, as that prints the stored help.
    Cli::setHelpText(Cli::buildHelp());
    if (call.help) {
        // Help needs no application object, so it also works where a GUI one could not be created.
        Cli::writeOut(Cli::helpText());
        return 0;
    }
    if (!call.command)
        return Cli::noCommand(call.rest);
    int (*run)(const QStringList&) = nullptr;
    for (const TCommandRun& r : kRuns)
        if (std::strcmp(r.option, call.command->option) == 0)
            run = r.run;
    if (!run)
        return Cli::noCommand(call.rest);
    // Lives until the command has returned. Qt keeps a reference to argc, which is this function's
    // own parameter, so the object must not outlive the call.
    std::unique_ptr<QCoreApplication> app;
    // File-reading commands avoid the cost and the platform needs of a GUI application; the table
    // says which kind applies.
    if (call.command->app == Cli::TAppKind::Core)
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = makeGuiCommandApplication(argc, argv);
    return Cli::runCommand(run, call.rest);
}
