/*
 * Decides from the arguments whether the program runs as a command or as a window, and carries out
 * the command. runCommandLine looks through the arguments before an application object exists;
 * only when one of them asks for a command does it create a core application and sort them into
 * flags and file names. Each file then passes through printInfo, which loads it, takes its texts
 * from fieldsOf and prints lines or a JSON object. For --info the exit status is 0, 1 after a read
 * error or 2 for wrong usage.
 */
#include "app/Cli.h"

#include "app/CliCommands.h"

#include "catalogue/ZVFontInfo.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Both --help and usageError decode this text as UTF-8, so umlauts in it must stay UTF-8.
const char kHelp[] =
    "Aufruf: glyphmoor [debug]\n"
    "       glyphmoor --info [--json] DATEI...\n"
    "       glyphmoor --unicode WERT...\n"
    "       glyphmoor --help\n"
    "\n"
    "Ohne Optionen startet das Programmfenster.\n"
    "\n"
    "Optionen:\n"
    "  --info DATEI...  liest jede Schriftdatei und gibt ihr Ergebnis und alle Felder aus\n"
    "                   (eine Zeile \"Name: Wert\" je Feld, eine Leerzeile zwischen den Dateien)\n"
    "  --json           zusammen mit --info: ein JSON-Objekt je Datei statt der Zeilen\n"
    "  --unicode WERT...\n"
    "                   zeigt zu jedem Unicode-Wert (hexadezimal, mit oder ohne \"U+\") Block,\n"
    "                   Unterblock und die Angaben der Unicode-Namensliste\n"
    "  --help           zeigt diese Hilfe\n"
    "  --               alle folgenden Argumente sind Dateinamen\n";

// The output is UTF-8 whatever the locale; the explicit size lets text with a zero character
// through whole.
void writeOut(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
}

void writeErr(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stderr);
}

// A switch the window understands: "debug", with or without "-", "--" or "/", any case; also
// Qt's own window options in their "--" form.
bool isGuiSwitch(const QString& arg) {
    // At most one prefix is cut, the longer one tested first: "--debug" and "/debug" both become
    // "debug", while "---debug" becomes "-debug" and does not match.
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
    // An option may carry its value: "--style=fusion" is looked up as "style". Without "=" the
    // whole text is the name.
    const QString name = bare.section(QLatin1Char('='), 0, 0);
    return arg.startsWith(QLatin1String("--")) && qtOptions.contains(name);
}

// Line breaks and backslashes escaped, so every field stays on one line.
QString escapeLine(const QString& value) {
    // The backslash is escaped as well, so a real line break (printed as \n) stays distinct from a
    // backslash followed by the letter n (printed as \\n).
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else
            out += c;
    }
    return out;
}

struct Field {
    const char* name;
    QString text;
};

// Both output forms take their fields from here, so a new entry appears in each. The order is that
// of the printed lines; QJsonObject sorts its keys by itself.
std::vector<Field> fieldsOf(const TZVFontInfo& fi) {
    return {
        {"FFontName", fromNarrow(fi.FFontName)},
        {"FFamily", fromNarrow(fi.FFamily)},
        {"FSubFamily", fromNarrow(fi.FSubFamily)},
        {"FIdentifier", fromNarrow(fi.FIdentifier)},
        {"FPSname", fromNarrow(fi.FPSname)},
        {"FVersion", fromNarrow(fi.FVersion)},
        {"FTrademark", fromNarrow(fi.FTrademark)},
        {"FCopyright", fromNarrow(fi.FCopyright)},
        {"FManufacturerName", fromNarrow(fi.FManufacturerName)},
        {"FDesigner", fromNarrow(fi.FDesigner)},
        {"FDescription", fromNarrow(fi.FDescription)},
        {"FURLVendor", fromNarrow(fi.FURLVendor)},
        {"FURLDesigner", fromNarrow(fi.FURLDesigner)},
        {"FLicenseDescription", fromNarrow(fi.FLicenseDescription)},
        {"FLicenseInfoURL", fromNarrow(fi.FLicenseInfoURL)},
        {"FPreferredFamily", fromNarrow(fi.FPreferredFamily)},
        {"FPreferredSubfamily", fromNarrow(fi.FPreferredSubfamily)},
        {"FSampleText", fromNarrow(fi.FSampleText)},
        {"FFontStyle", FontStyleText(fi.FFontStyle)},
        {"FFontType", FontTypeText(fi.FFontType)},
        {"FNiceName", fi.FNiceName},
    };
}

// Reads one file and prints it; returns false when the file raised the read error.
bool printInfo(const QString& path, bool json, bool& first) {
    // A fresh object for each file, so no field of the previous font can show up in this one.
    TZVFontInfo fi;
    int code = 0;
    try {
        // The code is only printed as "Result"; it does not touch the exit status. Exceptions
        // other than EFontReadError pass on to the caller.
        code = fi.LoadFromFile(path);
    } catch (const EFontReadError& e) {
        writeErr(QString::fromStdString(e.what()) + QLatin1Char('\n'));
        // first stays as it was, so a failed first file causes no blank line ahead of the next
        // one's output.
        return false;
    }
    const bool systemFont = fi.SystemFont();
    if (json) {
        QJsonObject o;
        o.insert(QStringLiteral("File"), path);
        o.insert(QStringLiteral("Result"), code);
        for (const Field& f : fieldsOf(fi))
            o.insert(QLatin1String(f.name), f.text);
        o.insert(QStringLiteral("FFileSize"), qint64(fi.FFileSize));
        o.insert(QStringLiteral("SystemFont"), systemFont);
        // Compact JSON holds no line breaks, so each file takes exactly one line of output.
        writeOut(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) +
                 QLatin1Char('\n'));
    } else {
        // The blank line goes in front of a block, not after it, so none trails the last file.
        QString text = first ? QString() : QStringLiteral("\n");
        text += QStringLiteral("File: %1\nResult: %2\n").arg(escapeLine(path)).arg(code);
        for (const Field& f : fieldsOf(fi))
            text += QLatin1String(f.name) + QLatin1String(": ") + escapeLine(f.text) +
                    QLatin1Char('\n');
        text += QStringLiteral("FFileSize: %1\n").arg(fi.FFileSize);
        text += QStringLiteral("SystemFont: %1\n")
                    .arg(systemFont ? QLatin1String("true") : QLatin1String("false"));
        writeOut(text);
    }
    first = false;
    return true;
}

// The message comes before the help text, and the caller can return the result directly as the
// exit status.
int usageError(const QString& message) {
    writeErr(message + QLatin1String("\n\n") + QString::fromUtf8(kHelp));
    return 2;
}

} // namespace

std::optional<int> runCommandLine(int argc, char** argv) {
    // Decide first, without any application object, whether this is a command-line call.
    bool cli = false;
    // "--" alone also counts as a command-line call, whereas "--debug", "-x" or a bare file name
    // leaves the decision to the window.
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QLatin1String("--")) && !isGuiSwitch(arg))
            cli = true;
    }
    if (!cli)
        return std::nullopt;

    QCoreApplication app(argc, argv);
    // --unicode is recognised only as the first argument; further back the loop below rejects it
    // as unknown. mid(2) drops the program name and the switch itself.
    if (argc > 1 && qstrcmp(argv[1], "--unicode") == 0)
        return runUnicodeCommand(app.arguments().mid(2));
    bool help = false, info = false, json = false, optionsEnd = false;
    QStringList files;
    for (int i = 1; i < argc; ++i) {
        // File names reach the file as they are (local 8-bit encoding, UTF-8 here).
        const QString arg = QString::fromLocal8Bit(argv[i]);
        // This test has to come first, or "--" would end up as an unknown option. Once optionsEnd
        // is set, everything is a file name, even "--info" or a second "--". Window switches such
        // as "--style" before it are skipped silently.
        if (!optionsEnd && arg == QLatin1String("--"))
            optionsEnd = true;
        else if (optionsEnd || !arg.startsWith(QLatin1String("--")))
            files << arg;
        else if (arg == QLatin1String("--help"))
            help = true;
        else if (arg == QLatin1String("--info"))
            info = true;
        else if (arg == QLatin1String("--json"))
            json = true;
        else if (!isGuiSwitch(arg))
            return usageError(QStringLiteral("Unbekannte Option \"%1\".").arg(arg));
    }
    // Help wins over the other known options, but an unknown one has already ended the loop with
    // an error.
    if (help) {
        writeOut(QString::fromUtf8(kHelp));
        return 0;
    }
    if (!info)
        return usageError(json ? QStringLiteral("Die Option --json gilt nur zusammen mit --info.")
                               : QStringLiteral("Dateien werden nur mit --info gelesen."));
    if (files.isEmpty())
        return usageError(QStringLiteral("Die Option --info braucht mindestens eine Datei."));

    // A file that cannot be read does not stop the others; with three files and a bad second one,
    // two are printed and the status is 1.
    int status = 0;
    bool first = true;
    for (const QString& file : files)
        if (!printInfo(file, json, first))
            status = 1;
    std::fflush(stdout);
    return status;
}
