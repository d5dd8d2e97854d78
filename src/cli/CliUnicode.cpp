// `glyphmoor --unicode WERT...`: for each code point of U+0000...U+10FFFF except the surrogates
// (hex, with or without "U+") the lines
// "Zeichen: U+XXXX", "Block: ...", "Unterblock: ..." and the names-list entry, one item a line,
// exactly as the character map's information box shows them; an empty line between two.
#include "cli/CliUnicode.h"

#include "cli/CliOutput.h"
#include "platform/AppPaths.h"
#include "unicode/UnicodeLibrary.h"

#include <QFileInfo>
#include <QString>

#include <cstdio>

// Checks the arguments as a whole first, where a mistake ends the call with usageError's status 2,
// and then treats the values one at a time. A bad value gets its message on standard error and
// sets status 1, while the values after it are still looked up.
int runUnicodeCommand(const QStringList& args) {
    const Cli::TArgs split = Cli::splitArgs(args);
    if (!split.options.isEmpty())
        return Cli::usageError(
            QStringLiteral("Unbekannte Option \"%1\".").arg(split.options.first()));
    if (split.operands.isEmpty())
        return Cli::usageError(QStringLiteral(
            "Die Option --unicode braucht mindestens einen Unicode-Wert (zum Beispiel U+20AC)."));
    // The names list is loaded once, ahead of the loop. Without it the command goes on after a
    // note, and the exit status is not affected.
    const QString namesList = AppPaths::dataFile(QStringLiteral("DataNl.dat"));
    if (!QFileInfo::exists(namesList) || !LoadNamesListFile(namesList))
        Cli::writeErr(QStringLiteral("Hinweis: Die Unicode-Namensliste \"%1\" wurde nicht "
                                     "gefunden; es werden keine Namen angezeigt.\n")
                          .arg(namesList));
    int status = 0;
    bool first = true;
    for (const QString& arg : split.operands) {
        char32_t code = 0;
        if (!ParseCodePointText(arg, code)) {
            Cli::writeErr(QStringLiteral("\"%1\" ist kein Unicode-Wert von U+0000 bis U+10FFFF.\n")
                              .arg(Cli::escapeLine(arg)));
            status = 1;
            continue;
        }
        // The surrogates lie inside the range up to U+10FFFF, so they need a test and a message of
        // their own: D800 is a number in range but no character.
        if (!IsUnicodeScalar(code)) {
            Cli::writeErr(QStringLiteral("\"%1\" ist kein Zeichen: U+D800 bis U+DFFF sind für "
                                         "UTF-16-Surrogatpaare reserviert.\n")
                              .arg(Cli::escapeLine(arg)));
            status = 1;
            continue;
        }
        QString block, subBlock;
        QStringList lines;
        GetUnicodeInfo(code, block, subBlock, lines);
        // first changes only after a block was printed, so a rejected value at the start leaves no
        // blank line on top.
        QString text = first ? QString() : QStringLiteral("\n");
        // At least four digits, filled with zeros: 0x41 gives U+0041, while 0x1F600 keeps its five
        // digits as U+1F600.
        const QString hex = QStringLiteral("%1").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper();
        text += QStringLiteral("Zeichen: U+") + hex + QLatin1Char('\n');
        text += QStringLiteral("Block: ") + block + QLatin1Char('\n');
        text += QStringLiteral("Unterblock: ") + subBlock + QLatin1Char('\n');
        for (const QString& line : lines)
            text += line + QLatin1Char('\n');
        Cli::writeOut(text);
        first = false;
    }
    std::fflush(stdout);
    return status;
}
