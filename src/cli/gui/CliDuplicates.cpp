/*
 * Turns folder operands into a report of font copies. The operands become a folder list, one
 * blocking scan fills a list of plain item pointers, and these are sorted, grouped and inspected
 * in that order before a formatter makes text or JSON of each group. One status runs through the
 * whole command: a skipped folder or an unreadable file sets it to 1, yet the groups found are
 * still printed.
 */
#include "cli/gui/CliDuplicates.h"

#include "catalogue/Duplicates.h"
#include "catalogue/FontDirItem.h"
#include "catalogue/FontSearchThread.h"
#include "cli/CliOutput.h"
#include "cli/gui/CliList.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

QString yesNo(bool v) {
    return v ? QStringLiteral("Ja") : QStringLiteral("Nein");
}

// Name, path and version go through escapeLine, so a TAB or line end inside one of them cannot
// shift the columns. A group of two copies gives four lines: the heading, two copies and the blank
// line.
QString groupLine(const Duplicates::TGroup& g) {
    QString out = Cli::escapeLine(g.name) + QLatin1Char('\t') +
                  QStringLiteral("%1 Kopien").arg(g.copies.size()) + QLatin1Char('\n');
    for (const Duplicates::TCopy& c : g.copies)
        out += Cli::escapeLine(c.path) + QLatin1Char('\t') + Cli::escapeLine(c.version) +
               QLatin1Char('\t') + Duplicates::OutlineText(c.outline) + QLatin1Char('\t') +
               QString::number(c.size) + QLatin1Char('\t') + yesNo(c.installed) +
               QLatin1Char('\t') + yesNo(c.used) + QLatin1Char('\t') +
               Duplicates::MarkText(c.marks) + QLatin1Char('\n');
    return out + QLatin1Char('\n');
}

QString groupJson(const Duplicates::TGroup& g) {
    QJsonArray copies;
    for (std::size_t i = 0; i < g.copies.size(); ++i) {
        const Duplicates::TCopy& c = g.copies[i];
        QJsonObject o;
        o.insert(QStringLiteral("Datei"), c.path);
        o.insert(QStringLiteral("Index"), c.face);
        o.insert(QStringLiteral("Version"), c.version);
        o.insert(QStringLiteral("Format"), Duplicates::OutlineText(c.outline));
        o.insert(QStringLiteral("Größe"), double(c.size));
        o.insert(QStringLiteral("Installiert"), c.installed);
        o.insert(QStringLiteral("Verwendet"), c.used);
        // The copy is matched to the reference by its position: with a reference of 0 only the
        // first copy gets true.
        o.insert(QStringLiteral("Neueste"), int(i) == g.reference);
        o.insert(QStringLiteral("Vergleich"), Duplicates::MarkText(c.marks));
        copies.append(o);
    }
    QJsonObject o;
    o.insert(QStringLiteral("Name"), g.name);
    o.insert(QStringLiteral("Familie"), g.family);
    o.insert(QStringLiteral("Stil"), g.style);
    o.insert(QStringLiteral("Kopien"), copies);
    // The compact form has no line breaks of its own, so a reader can split the output at line
    // ends and parse each piece alone.
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) + QLatin1Char('\n');
}

} // namespace

int runDuplicatesCommand(const QStringList& args) {
    Cli::TArgs a;
    bool json = false;
    int status = 0;
    if (!Cli::parseJsonCommand(
            args, QStringLiteral("Die Option --duplicates braucht mindestens einen Ordner."), a,
            json, &status))
        return status;

    TFontDirList folders;
    if (Cli::foldersOfOperands(a.operands, folders) != 0)
        status = 1;
    // Ends here when no usable folder is left. With one good and one bad folder the scan goes on
    // and the status stays 1.
    if (folders.empty())
        return status;

    std::vector<TFontFileItem*> listed;
    QStringList bad;
    TFontSearchThread::scanBlocking(folders, DefaultFontExt(), listed, bad);
    // The walk's threads hand the files over in any order; the copies of a group (and so the
    // reference among equally new ones) follow the paths.
    std::vector<const TFontFileItem*> items(listed.begin(), listed.end());
    std::sort(items.begin(), items.end(), [](const TFontFileItem* x, const TFontFileItem* y) {
        return x->FFullFileName < y->FFullFileName;
    });
    std::vector<Duplicates::TGroup> groups = Duplicates::FindGroups(items);
    Duplicates::TInspector inspector;
    inspector.Inspect(groups);

    QString out;
    for (const Duplicates::TGroup& g : groups)
        out += json ? groupJson(g) : groupLine(g);
    Cli::writeOut(out);
    for (const QString& file : std::as_const(bad)) {
        Cli::writeErr(QStringLiteral("Schriftdatei nicht lesbar: %1\n").arg(Cli::escapeLine(file)));
        status = 1;
    }
    return status;
}
