#include "cli/gui/CliList.h"

#include "catalogue/FontDirItem.h"
#include "catalogue/FontQuery.h"
#include "catalogue/FontSearchThread.h"
#include "catalogue/FontSets.h"
#include "catalogue/ListSorter.h"
#include "cli/CliOutput.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSet>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

#include <deque>
#include <memory>
#include <unordered_set>
#include <vector>

QString Cli::listLine(const TFontFileItem& item, bool json) {
    if (json) {
        QJsonObject o;
        o.insert(QStringLiteral("Name"), item.FNiceName);
        o.insert(QStringLiteral("Typ"), FontTypeText(item.FFontType));
        o.insert(QStringLiteral("Installiert"), item.FInstalled);
        o.insert(QStringLiteral("Datei"), item.FFullFileName);
        if (item.FFaceCount > 1)
            o.insert(QStringLiteral("Index"), item.FFaceIndex);
        return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) +
               QLatin1Char('\n');
    }
    return escapeLine(item.FNiceName) + QLatin1Char('\t') + FontTypeText(item.FFontType) +
           QLatin1Char('\t') + (item.FInstalled ? QLatin1String("Ja") : QLatin1String("Nein")) +
           QLatin1Char('\t') + escapeLine(item.FFullFileName) + QLatin1Char('\n');
}

int Cli::foldersOfOperands(const QStringList& operands, TFontDirList& folders) {
    int status = 0;
    for (const QString& operand : std::as_const(operands)) {
        const QFileInfo info(operand);
        if (!info.isDir()) {
            Cli::writeErr(QStringLiteral("Der Ordner \"%1\" ist nicht vorhanden.\n")
                              .arg(Cli::escapeLine(operand)));
            status = 1;
            continue;
        }
        auto dir = std::make_unique<TFontDirItem>();
        dir->FDirectory = info.absoluteFilePath();
        dir->FSubDirs = true;
        dir->FActive = true;
        folders.push_back(std::move(dir));
    }
    return status;
}

QString Cli::missingLine(const QString& file, int face, bool json) {
    if (json) {
        QJsonObject o;
        o.insert(QStringLiteral("Name"), QFileInfo(file).fileName());
        o.insert(QStringLiteral("Datei"), file);
        o.insert(QStringLiteral("Index"), face);
        o.insert(QStringLiteral("Fehlt"), true);
        return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) +
               QLatin1Char('\n');
    }
    return escapeLine(QFileInfo(file).fileName()) + QStringLiteral("\tDatei fehlt\t-\t") +
           escapeLine(file) + QLatin1Char('\n');
}

int runListCommand(const QStringList& args) {
    Cli::TListRequest r;
    bool optionsEnd = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (!optionsEnd && arg == QLatin1String("--")) {
            optionsEnd = true;
        } else if (!optionsEnd && arg == QLatin1String("--json")) {
            r.json = true;
        } else if (!optionsEnd &&
                   (arg == QLatin1String("--filter") || arg == QLatin1String("--set"))) {
            if (i + 1 >= args.size())
                return Cli::usageError(
                    QStringLiteral("Nach %1 fehlt %2.")
                        .arg(arg, arg == QLatin1String("--filter")
                                      ? QStringLiteral("die Suche")
                                      : QStringLiteral("der Name der Sammlung")));
            (arg == QLatin1String("--filter") ? r.filter : r.setName) = args.at(++i);
            (arg == QLatin1String("--filter") ? r.hasFilter : r.hasSet) = true;
        } else if (!optionsEnd && arg.startsWith(QLatin1String("--"))) {
            return Cli::usageError(QStringLiteral("Unbekannte Option \"%1\".").arg(arg));
        } else {
            r.operands << arg;
        }
    }
    return Cli::listFonts(r);
}

int Cli::listFonts(const TListRequest& r) {
    const bool json = r.json, hasFilter = r.hasFilter, hasSet = r.hasSet;
    const QString& filter = r.filter;
    const QString& setName = r.setName;
    const QStringList& operands = r.operands;

    TFontSetList sets;
    const TFontSet* set = nullptr;
    if (hasSet || hasFilter) {
        QString problem;
        if (!sets.load(TFontSetList::defaultFile(), &problem))
            Cli::writeErr(Cli::escapeLine(problem) + QLatin1Char('\n'));
    }
    if (hasSet) {
        set = sets.find(setName);
        if (!set) {
            Cli::writeErr(QStringLiteral("Eine Sammlung \"%1\" gibt es nicht.\n")
                              .arg(Cli::escapeLine(setName)));
            return 1;
        }
        if (set->isSearch() && operands.isEmpty())
            return Cli::usageError(QStringLiteral("Die Suchsammlung \"%1\" braucht mindestens "
                                                  "einen Ordner, den sie durchsucht.")
                                       .arg(Cli::escapeLine(set->name)));
    } else if (operands.isEmpty()) {
        return Cli::usageError(
            QStringLiteral("Die Option --list braucht mindestens einen Ordner."));
    }
    TFontQuery query;
    QString queryError;
    if (hasFilter && !TFontQuery::parse(filter, &query, &queryError, &sets)) {
        Cli::writeErr(queryError + QLatin1Char('\n'));
        return 2;
    }

    TFontDirList folders;
    int status = Cli::foldersOfOperands(operands, folders);
    std::vector<TFontSource*> sources = TFontSearchThread::sourcesOf(folders);
    std::unique_ptr<TFontSetFilesSource> setFiles;
    if (set && !set->isSearch()) {
        setFiles = std::make_unique<TFontSetFilesSource>(SetFilesOutside(sets, sources));
        sources.push_back(setFiles.get());
    }
    if (sources.empty())
        return status;

    // The font list's own scan, without rows and without temporary loading; its readers key the
    // names for the order as they read.
    std::vector<TFontFileItem*> listed;
    QStringList bad;
    TFontSearchThread::TBlockingSort sort;
    sort.keyText = [](const TFontFileItem& item) { return item.FNiceName; };
    sort.locale = QLocale();
    TFontSearchThread::scanBlocking(sources, DefaultFontExt(), listed, bad, {}, nullptr, &sort);

    TFontQueryContext context;
    context.sets = &sets;
    // A file reached through two of the given folders is listed once (the first one reached).
    // The files of one folder come one after the other: the folder's canonical path is found
    // once; only a file that is itself a link is resolved on its own. A file is known by its
    // canonical folder (a number), its name and its face, without a string made per file.
    std::vector<char> keep(listed.size(), 0);
    QSet<QString> found; // set entries listed
    {
        struct TFileKey {
            int folder;
            QStringView name;
            int face;
            bool operator==(const TFileKey&) const = default;
        };
        struct TFileKeyHash {
            std::size_t operator()(const TFileKey& k) const {
                return qHashMulti(0, k.folder, k.name, k.face);
            }
        };
        std::unordered_set<TFileKey, TFileKeyHash> seen;
        seen.reserve(listed.size());
        QHash<QString, int> folderNumbers; // canonical folder -> number
        std::deque<QString> resolved;      // canonical paths of links (the keys view them)
        auto folderNumber = [&folderNumbers](const QString& canonical) {
            const auto known = folderNumbers.constFind(canonical);
            if (known != folderNumbers.constEnd())
                return *known;
            const int number = int(folderNumbers.size());
            folderNumbers.insert(canonical, number);
            return number;
        };
        QString folder;
        int folderNo = -1;
        for (std::size_t i = 0; i < listed.size(); ++i) {
            TFontFileItem* item = listed[i];
            const QString& path = item->FFullFileName;
            const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
            TFileKey key{-1, {}, item->FFaceIndex};
            if (slash > 0 && item->FNoLink) {
                const QStringView dir = QStringView(path).left(slash);
                if (folderNo < 0 || dir != folder) {
                    folder = dir.toString();
                    const QString canonical = QFileInfo(folder).canonicalFilePath();
                    folderNo = folderNumber(canonical.isEmpty() ? folder : canonical);
                }
                key.folder = folderNo;
                key.name = QStringView(path).mid(slash + 1);
            } else {
                const QString canonical = QFileInfo(path).canonicalFilePath();
                const QString& whole =
                    resolved.emplace_back(canonical.isEmpty() ? path : canonical);
                const qsizetype cut = whole.lastIndexOf(QLatin1Char('/'));
                key.folder = folderNumber(whole.left(std::max<qsizetype>(cut, 0)));
                key.name = QStringView(whole).mid(cut + 1);
            }
            if (!seen.insert(key).second)
                continue;
            if (set && !set->isSearch()) {
                if (!set->contains(item->FFullFileName, item->FFaceIndex))
                    continue;
                found.insert(TFontSetList::key(item->FFullFileName, item->FFaceIndex));
            }
            if (set && set->isSearch()) {
                TFontQuery own;
                if (!TFontQuery::parse(set->query, &own, nullptr) || !own.matches(*item, context))
                    continue;
            }
            if (hasFilter && !query.matches(*item, context))
                continue;
            keep[i] = 1;
        }
    }
    // The readers' order of all listed items, less those left out (a stable order stays one).
    std::vector<int> order;
    if (sort.order.size() == listed.size()) {
        order = std::move(sort.order);
    } else {
        std::vector<QString> names;
        names.reserve(listed.size());
        for (const TFontFileItem* item : listed)
            names.push_back(item->FNiceName);
        order = TListSorter::SortOrder(TListSorter::SortKeys(QLocale(), names), false);
    }
    std::erase_if(order, [&keep](int index) { return !keep[std::size_t(index)]; });

    // The lines are made in parts on all processors and written in order.
    constexpr std::size_t kPart = 1000;
    struct TPart {
        std::size_t from = 0, to = 0;
        QByteArray bytes;
    };
    std::vector<TPart> parts;
    for (std::size_t from = 0; from < order.size(); from += kPart)
        parts.push_back({from, std::min(order.size(), from + kPart), {}});
    auto makePart = [&](TPart& part) {
        QString out;
        for (std::size_t k = part.from; k < part.to; ++k)
            out += Cli::listLine(*listed[std::size_t(order[k])], json);
        part.bytes = Cli::terminalSafeUtf8(out);
    };
    if (parts.size() <= 1)
        std::for_each(parts.begin(), parts.end(), makePart);
    else
        QtConcurrent::blockingMap(parts, makePart);
    for (const TPart& part : parts)
        Cli::writeOutUtf8(part.bytes);
    for (const QString& entry : std::as_const(bad)) {
        // "path – reason" or a path alone; a folder the walk could not read is named as one.
        const qsizetype dash = entry.indexOf(QStringLiteral(" – "));
        const bool folder = QFileInfo(dash < 0 ? entry : entry.left(dash)).isDir();
        Cli::writeErr((folder ? QStringLiteral("Ordner nicht lesbar: %1\n")
                              : QStringLiteral("Schriftdatei nicht lesbar: %1\n"))
                          .arg(Cli::escapeLine(entry)));
        status = 1;
    }
    if (set && !set->isSearch() && !hasFilter) {
        QString missing;
        for (const TFontSetEntry& e : set->entries)
            if (!found.contains(TFontSetList::key(e.file, e.face)) && !QFileInfo(e.file).isFile()) {
                if (r.missingToOut) {
                    missing += Cli::missingLine(e.file, e.face, json);
                } else {
                    Cli::writeErr(QStringLiteral("Datei fehlt: %1\n").arg(Cli::escapeLine(e.file)));
                    status = 1;
                }
            }
        Cli::writeOut(missing);
    }
    // The process ends right after the command: its items (20,000 for a large tree) are left to
    // the system instead of being taken apart one by one.
    static TFontDirList* const kLeftToExit = new TFontDirList;
    for (auto& folder : folders)
        kLeftToExit->push_back(std::move(folder));
    static std::vector<std::unique_ptr<TFontSetFilesSource>>* const kSetFilesLeftToExit =
        new std::vector<std::unique_ptr<TFontSetFilesSource>>;
    if (setFiles)
        kSetFilesLeftToExit->push_back(std::move(setFiles));
    return status;
}
