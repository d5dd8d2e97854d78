/*
 * Shows and changes the user's font sets from the command line. The arguments are first sorted
 * into a set name, at most one action and a list of files, and wrong combinations return before
 * the sets are loaded. The action then changes the loaded sets in memory, one common save writes
 * them, and the listing comes last. An action that returns early therefore saves nothing, while
 * unreadable files in --add only set the status and let the rest go on.
 */
#include "cli/gui/CliSets.h"

#include "catalogue/FontDirItem.h"
#include "catalogue/FontQuery.h"
#include "catalogue/FontSets.h"
#include "cli/CliOutput.h"
#include "cli/gui/CliList.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <vector>

namespace {

// None means no change: the named set is listed, or the sets themselves when no name is given.
enum class TAction { None, Add, Remove, Search, Delete };

} // namespace

int runSetCommand(const QStringList& args) {
    bool json = false, list = false;
    TAction action = TAction::None;
    QString name, search;
    bool hasName = false;
    QStringList files;
    bool optionsEnd = false;
    // Options and operands may be mixed; only the order of the operands counts. "Titel --add
    // a.ttf" and "--add Titel a.ttf" both give the name Titel and the file a.ttf.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (!optionsEnd && arg == QLatin1String("--")) {
            optionsEnd = true;
            continue;
        }
        if (!optionsEnd && arg.startsWith(QLatin1String("--"))) {
            // Stays None for --json and --list, so these two can be combined with an action
            // without counting as a second one.
            TAction a = TAction::None;
            if (arg == QLatin1String("--json")) {
                json = true;
            } else if (arg == QLatin1String("--list")) {
                list = true;
            } else if (arg == QLatin1String("--add")) {
                a = TAction::Add;
            } else if (arg == QLatin1String("--remove")) {
                a = TAction::Remove;
            } else if (arg == QLatin1String("--loeschen") || arg == QLatin1String("--delete")) {
                a = TAction::Delete;
            } else if (arg == QLatin1String("--suche") || arg == QLatin1String("--filter")) {
                // The query is the next argument as it stands, even if it starts with two dashes.
                if (i + 1 >= args.size())
                    return Cli::usageError(QStringLiteral("Nach %1 fehlt die Suche.").arg(arg));
                search = args.at(++i);
                a = TAction::Search;
            } else {
                return Cli::usageError(QStringLiteral("Unbekannte Option \"%1\".").arg(arg));
            }
            if (a != TAction::None) {
                // Repeating the same action is refused too, because only the fact that one is set
                // is tested.
                if (action != TAction::None)
                    return Cli::usageError(QStringLiteral("Mit --set gilt nur eine der Optionen "
                                                          "--add, --remove, --suche und "
                                                          "--loeschen."));
                action = a;
            }
            continue;
        }
        // A flag instead of a test for an empty name, so an empty first operand still counts as
        // the name and does not let the next file take its place.
        if (!hasName) {
            name = arg;
            hasName = true;
        } else {
            files << arg;
        }
    }
    if (!hasName && action != TAction::None)
        return Cli::usageError(QStringLiteral("Nach --set fehlt der Name der Sammlung."));
    // Catches files without an action as well: "Titel a.ttf" ends here instead of ignoring a.ttf.
    if (!files.isEmpty() && action != TAction::Add && action != TAction::Remove)
        return Cli::usageError(QStringLiteral("Dateien werden mit --add hinzugefügt oder mit "
                                              "--remove entfernt."));
    if ((action == TAction::Add || action == TAction::Remove) && files.isEmpty())
        return Cli::usageError(QStringLiteral("Die Option %1 braucht mindestens eine Datei.")
                                   .arg(action == TAction::Add ? QStringLiteral("--add")
                                                               : QStringLiteral("--remove")));

    TFontSetList sets;
    QString problem;
    // A load problem does not end the command here.
    if (!sets.load(TFontSetList::defaultFile(), &problem))
        Cli::writeErr(Cli::escapeLine(problem) + QLatin1Char('\n'));

    // "glyphmoor --set": the sets with their number of faces.
    if (!hasName) {
        QString out;
        for (const TFontSet& s : sets.sets()) {
            // One compact object per line. The JSON writer does its own escaping, so escapeLine is
            // needed only in the text form.
            if (json) {
                QJsonObject o;
                o.insert(QStringLiteral("Name"), s.name);
                if (s.isSearch())
                    o.insert(QStringLiteral("Suche"), s.query);
                else
                    o.insert(QStringLiteral("Schriften"), int(s.entries.size()));
                out += QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) +
                       QLatin1Char('\n');
            } else {
                out += Cli::escapeLine(s.name) + QLatin1Char('\t') +
                       (s.isSearch() ? QStringLiteral("Suche: ") + Cli::escapeLine(s.query)
                                     : QString::number(s.entries.size())) +
                       QLatin1Char('\n');
            }
        }
        Cli::writeOut(out);
        // The sets that are there are printed even after a load problem, which then shows in the
        // status.
        return problem.isEmpty() ? 0 : 1;
    }

    int status = 0;
    bool changed = false;
    QString error;
    // Null for an unknown name. That is an error for listing, deleting and removing, while --add
    // and --suche create the set.
    TFontSet* set = sets.find(name);
    switch (action) {
    case TAction::None:
        if (!set) {
            Cli::writeErr(
                QStringLiteral("Eine Sammlung \"%1\" gibt es nicht.\n").arg(Cli::escapeLine(name)));
            return 1;
        }
        // Without an action the listing at the end runs even if --list was not given.
        list = true;
        break;
    case TAction::Delete:
        if (!sets.remove(name)) {
            Cli::writeErr(
                QStringLiteral("Eine Sammlung \"%1\" gibt es nicht.\n").arg(Cli::escapeLine(name)));
            return 1;
        }
        changed = true;
        // The pointer would refer to a set that is gone; null also keeps --list from listing it
        // below.
        set = nullptr;
        break;
    case TAction::Search: {
        // Parsed only to check the query before anything changes; the set stores the text, not q.
        // A bad query returns 2, other failures of this action 1.
        TFontQuery q;
        if (!TFontQuery::parse(search, &q, &error, &sets)) {
            Cli::writeErr(error + QLatin1Char('\n'));
            return 2;
        }
        // A set with its own fonts is not turned into a search; only an existing search set gets a
        // new query.
        if (set && !set->isSearch()) {
            Cli::writeErr(QStringLiteral("\"%1\" ist eine Sammlung mit eigenen Schriften, keine "
                                         "Suchsammlung.\n")
                              .arg(Cli::escapeLine(set->name)));
            return 1;
        }
        if (!set) {
            if (!sets.create(name, search, &error)) {
                Cli::writeErr(error + QLatin1Char('\n'));
                return 1;
            }
        } else {
            // Writes straight into the loaded list; the common save below puts it on disk.
            set->query = search.trimmed();
        }
        changed = true;
        // Looked up again because set is still null when the set has just been created.
        set = sets.find(name);
        break;
    }
    case TAction::Add: {
        // The set is created before the files are read, so a new set is saved even if none of them
        // turns out to be readable.
        if (!set && !sets.create(name, {}, &error)) {
            Cli::writeErr(error + QLatin1Char('\n'));
            return 1;
        }
        std::vector<TFontSetEntry> faces;
        for (const QString& file : std::as_const(files)) {
            const QString path = QFileInfo(file).absoluteFilePath();
            std::vector<TZVFontInfo> read;
            const TFontReadResult result = TZVFontInfo::ReadFaces(path, read);
            // A file that reads without an error but yields no face is treated as unreadable too.
            if (!result.ok() || read.empty()) {
                const QString why = result.status == TFontReadResult::Status::Damaged
                                        ? Cli::escapeLine(result.detail)
                                        : LoadResultText(result.code());
                Cli::writeErr(QStringLiteral("Schriftdatei nicht lesbar: %1 (%2)\n")
                                  .arg(Cli::escapeLine(path), why));
                // Remembered, not returned: with three files of which one is unreadable, the faces
                // of the other two are still passed on, and the command ends with 1.
                status = 1;
                continue;
            }
            // A collection's file adds every face of it: the list shows each as a row.
            for (const TZVFontInfo& face : read)
                faces.push_back({path, face.FFaceIndex});
        }
        const int added = sets.addFaces(name, faces, &error);
        // A message counts as a failure even when the number is not negative. The run still goes
        // on to the save.
        if (added < 0 || !error.isEmpty()) {
            Cli::writeErr(error + QLatin1Char('\n'));
            status = 1;
        }
        changed = true;
        set = sets.find(name);
        break;
    }
    case TAction::Remove: {
        if (!set || set->isSearch()) {
            Cli::writeErr(set ? QStringLiteral("\"%1\" ist eine Suchsammlung: Sie enthält, was "
                                               "ihre Suche findet.\n")
                                    .arg(Cli::escapeLine(set->name))
                              : QStringLiteral("Eine Sammlung \"%1\" gibt es nicht.\n")
                                    .arg(Cli::escapeLine(name)));
            return 1;
        }
        // Compared as absolute path text, the form in which --add stores it. The file need not
        // exist, so faces whose file is gone can be removed as well.
        QSet<QString> drop;
        for (const QString& file : std::as_const(files))
            drop.insert(QFileInfo(file).absoluteFilePath());
        // Collected first, so that removeFaces does not change the entries while they are being
        // walked. One path drops each face of the file: a collection added as three faces loses
        // all three.
        std::vector<TFontSetEntry> faces;
        for (const TFontSetEntry& e : set->entries)
            if (drop.contains(e.file))
                faces.push_back(e);
        sets.removeFaces(name, faces);
        changed = true;
        break;
    }
    }
    // A failed save returns before the listing, so no change is shown that was not stored.
    if (changed && !sets.save(&error)) {
        Cli::writeErr(Cli::escapeLine(error) + QLatin1Char('\n'));
        return 1;
    }
    if (list && set) {
        // A search set needs folders to search and none are given here, so its query is printed
        // instead of fonts.
        if (set->isSearch()) {
            Cli::writeOut(
                json ? QString::fromUtf8(
                           QJsonDocument(QJsonObject{{QStringLiteral("Name"), set->name},
                                                     {QStringLiteral("Suche"), set->query}})
                               .toJson(QJsonDocument::Compact)) +
                           QLatin1Char('\n')
                     : QStringLiteral("Suche: ") + Cli::escapeLine(set->query) + QLatin1Char('\n'));
            return status;
        }
        // The request carries only the name, not the changed set, so the save has to come before
        // this call. The operands stay empty.
        Cli::TListRequest r;
        r.json = json;
        r.hasSet = true;
        r.setName = set->name;
        r.missingToOut = true;
        const int listed = Cli::listFonts(r);
        // An earlier failure wins: status 1 from an unreadable file is not hidden by a listing
        // that returns 0.
        return status ? status : listed;
    }
    return status;
}
