#include "cli/gui/CliList.h"

#include "catalogue/FontDirItem.h"
#include "catalogue/FontQuery.h"
#include "catalogue/FontSearchThread.h"
#include "catalogue/FontSets.h"
#include "catalogue/ListSorter.h"
#include "cli/CliOutput.h"
#include "fontfiles/SafeText.h"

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

namespace {

// A field of a line as escapeLine gives it, appended without a string of its own when it holds
// nothing to escape (the common case).
void appendEscaped(QString& out, const QString& value) {
    for (const QChar ch : value) {
        const char16_t c = ch.unicode();
        if ((c < 0x20 || c >= 0x7F || c == u'\\') &&
            (c == u'\\' || IsControlCharacter(char32_t(c)))) {
            out += Cli::escapeLine(value);
            return;
        }
    }
    out += value;
}

} // namespace

void Cli::appendListLine(QString& out, const TFontFileItem& item, bool json) {
    if (json) {
        QJsonObject o;
        o.insert(QStringLiteral("Name"), item.FNiceName);
        o.insert(QStringLiteral("Typ"), FontTypeText(item.FFontType));
        o.insert(QStringLiteral("Installiert"), item.FInstalled);
        o.insert(QStringLiteral("Datei"), item.FFullFileName);
        if (item.FFaceCount > 1)
            o.insert(QStringLiteral("Index"), item.FFaceIndex);
        out += QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
        out += QLatin1Char('\n');
        return;
    }
    appendEscaped(out, item.FNiceName);
    out += QLatin1Char('\t');
    out += FontTypeText(item.FFontType);
    out += QLatin1Char('\t');
    out += item.FInstalled ? QLatin1String("Ja") : QLatin1String("Nein");
    out += QLatin1Char('\t');
    appendEscaped(out, item.FFullFileName);
    out += QLatin1Char('\n');
}

QString Cli::listLine(const TFontFileItem& item, bool json) {
    QString out;
    appendListLine(out, item, json);
    return out;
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

namespace {

// Whether each listed item is the first of its file and face (0 for a later copy of one reached
// before). The same file is known by its canonical folder (a number), its name and its face.
// The files of one folder come one after the other (a run): the folder's canonical path is found
// once per run; only a file that is itself a link is resolved on its own. A run of a walked
// folder holds each name once, and a folder is walked once per given folder: only the files of
// a canonical folder that two runs share, that a link leads into or that holds files of the
// set's own list (given one by one, possibly twice) need to be compared one by one.
std::vector<char> firstOfEachFile(const std::vector<TFontFileItem*>& listed,
                                  const TFontSource* givenFiles) {
    const std::size_t n = listed.size();
    std::vector<char> keep(n, 1);
    // Where each path's folder ends; kLink: resolved on its own; kRunStart: a new run begins.
    constexpr char kSameRun = 0, kRunStart = 1, kLink = 2;
    std::vector<qsizetype> slashes(n);
    std::vector<char> kinds(n);
    auto isLink = [&](std::size_t i, qsizetype slash) { return slash <= 0 || !listed[i]->FNoLink; };
    // The paths are looked at on all processors (each item lies in memory of its own).
    constexpr std::size_t kPart = 1024;
    std::vector<std::size_t> partStarts;
    for (std::size_t from = 0; from < n; from += kPart)
        partStarts.push_back(from);
    auto classify = [&](std::size_t from) {
        const std::size_t to = std::min(n, from + kPart);
        qsizetype before =
            from > 0 ? listed[from - 1]->FFullFileName.lastIndexOf(QLatin1Char('/')) : -1;
        for (std::size_t i = from; i < to; ++i) {
            const TFontFileItem* item = listed[i];
            const qsizetype slash = item->FFullFileName.lastIndexOf(QLatin1Char('/'));
            slashes[i] = slash;
            if (isLink(i, slash)) {
                kinds[i] = kLink;
            } else if (i == 0 || isLink(i - 1, before) || listed[i - 1]->FFolder != item->FFolder ||
                       QStringView(listed[i - 1]->FFullFileName).left(before) !=
                           QStringView(item->FFullFileName).left(slash)) {
                kinds[i] = kRunStart;
            } else {
                kinds[i] = kSameRun;
            }
            before = slash;
        }
    };
    if (partStarts.size() <= 1)
        std::for_each(partStarts.begin(), partStarts.end(), classify);
    else
        QtConcurrent::blockingMap(partStarts, classify);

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
    // The folder number of each run (by its first item) and of each link, and how often each
    // folder number is met: more than once, and its files are compared one by one.
    std::vector<int> folderOf(n, -1);
    std::vector<TFileKey> linkKeys(n, TFileKey{-1, {}, 0});
    std::vector<int> uses;
    auto use = [&uses](int folder, int times) {
        if (std::size_t(folder) >= uses.size())
            uses.resize(std::size_t(folder) + 1, 0);
        uses[std::size_t(folder)] += times;
    };
    int runFolder = -1;
    for (std::size_t i = 0; i < n; ++i) {
        const TFontFileItem* item = listed[i];
        if (kinds[i] == kLink) {
            const QString& path = item->FFullFileName;
            const QString canonical = QFileInfo(path).canonicalFilePath();
            const QString& whole = resolved.emplace_back(canonical.isEmpty() ? path : canonical);
            const qsizetype cut = whole.lastIndexOf(QLatin1Char('/'));
            linkKeys[i] = {folderNumber(whole.left(std::max<qsizetype>(cut, 0))),
                           QStringView(whole).mid(cut + 1), item->FFaceIndex};
            use(linkKeys[i].folder, 2);
            continue;
        }
        if (kinds[i] == kRunStart) {
            const QString folder = item->FFullFileName.left(slashes[i]);
            const QString canonical = QFileInfo(folder).canonicalFilePath();
            runFolder = folderNumber(canonical.isEmpty() ? folder : canonical);
            use(runFolder, item->FFolder == givenFiles ? 2 : 1);
        }
        folderOf[i] = runFolder;
    }
    std::unordered_set<TFileKey, TFileKeyHash> seen;
    for (std::size_t i = 0; i < n; ++i) {
        const bool link = kinds[i] == kLink;
        const int folder = link ? linkKeys[i].folder : folderOf[i];
        if (uses[std::size_t(folder)] < 2)
            continue; // a file of a folder met once: no copy anywhere
        const TFontFileItem* item = listed[i];
        const TFileKey key =
            link ? linkKeys[i]
                 : TFileKey{folder, QStringView(item->FFullFileName).mid(slashes[i] + 1),
                            item->FFaceIndex};
        if (!seen.insert(key).second)
            keep[i] = 0;
    }
    return keep;
}

} // namespace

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
    std::vector<char> keep = firstOfEachFile(listed, setFiles.get());
    QSet<QString> found; // set entries listed
    if (set || hasFilter) {
        for (std::size_t i = 0; i < listed.size(); ++i) {
            if (!keep[i])
                continue;
            const TFontFileItem* item = listed[i];
            keep[i] = 0;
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
    constexpr std::size_t kPart = 250;
    struct TPart {
        std::size_t from = 0, to = 0;
        QByteArray bytes;
    };
    std::vector<TPart> parts;
    for (std::size_t from = 0; from < order.size(); from += kPart)
        parts.push_back({from, std::min(order.size(), from + kPart), {}});
    auto makePart = [&](TPart& part) {
        QString out;
        out.reserve(qsizetype(part.to - part.from) * 128);
        for (std::size_t k = part.from; k < part.to; ++k)
            Cli::appendListLine(out, *listed[std::size_t(order[k])], json);
        // A line of fields escaped by escapeLine holds no control characters but its TABs
        // and its end: only the JSON objects need the terminal's escaping.
        part.bytes = json ? Cli::terminalSafeUtf8(out) : out.toUtf8();
    };
    if (parts.size() <= 1)
        std::for_each(parts.begin(), parts.end(), makePart);
    else
        QtConcurrent::blockingMap(parts, makePart);
    // The whole list in one write.
    std::vector<QByteArray> pieces;
    pieces.reserve(parts.size());
    for (TPart& part : parts)
        pieces.push_back(std::move(part.bytes));
    Cli::writeOutUtf8(pieces);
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
    // The process ends right after the command: its items (20,000 for a large tree) and their
    // sort keys are left to the system instead of being taken apart one by one.
    static std::vector<std::vector<QCollatorSortKey>>* const kKeysLeftToExit =
        new std::vector<std::vector<QCollatorSortKey>>;
    kKeysLeftToExit->push_back(std::move(sort.keys));
    static TFontDirList* const kLeftToExit = new TFontDirList;
    for (auto& folder : folders)
        kLeftToExit->push_back(std::move(folder));
    static std::vector<std::unique_ptr<TFontSetFilesSource>>* const kSetFilesLeftToExit =
        new std::vector<std::unique_ptr<TFontSetFilesSource>>;
    if (setFiles)
        kSetFilesLeftToExit->push_back(std::move(setFiles));
    return status;
}
