#include "cli/gui/CliList.h"

#include "catalogue/FontDirItem.h"
#include "catalogue/FontSearchThread.h"
#include "catalogue/ListSorter.h"
#include "cli/CliOutput.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSet>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

#include <memory>
#include <vector>

int runListCommand(const QStringList& args) {
    Cli::TArgs a;
    bool json = false;
    int status = 0;
    if (!Cli::parseJsonCommand(args,
                               QStringLiteral("Die Option --list braucht mindestens einen Ordner."),
                               a, json, &status))
        return status;

    TFontDirList folders;
    for (const QString& operand : a.operands) {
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
    if (folders.empty())
        return status;

    // The font list's own scan, without rows and without temporary loading; its readers key the
    // names for the order as they read.
    std::vector<TFontFileItem*> listed;
    QStringList bad;
    TFontSearchThread::TBlockingSort sort;
    sort.keyText = [](const TFontFileItem& item) { return item.FNiceName; };
    sort.locale = QLocale();
    TFontSearchThread::scanBlocking(folders, DefaultFontExt(), listed, bad, {}, nullptr, &sort);

    // A file reached through two of the given folders is listed once (the first one reached).
    // The files of one folder come one after the other: the folder's canonical path is found
    // once; only a file that is itself a link is resolved on its own.
    std::vector<char> keep(listed.size(), 1);
    {
        QSet<QString> seen;
        seen.reserve(qsizetype(listed.size()));
        QString folder, canonicalFolder;
        bool folderKnown = false;
        for (std::size_t i = 0; i < listed.size(); ++i) {
            const QString& path = listed[i]->FFullFileName;
            const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
            QString canonical;
            if (slash > 0 && listed[i]->FNoLink) {
                const QStringView dir = QStringView(path).left(slash);
                if (!folderKnown || dir != folder) {
                    folder = dir.toString();
                    canonicalFolder = QFileInfo(folder).canonicalFilePath();
                    folderKnown = true;
                }
                if (!canonicalFolder.isEmpty())
                    canonical = QString(canonicalFolder).append(QStringView(path).mid(slash));
            } else {
                canonical = QFileInfo(path).canonicalFilePath();
            }
            const QString& key = canonical.isEmpty() ? path : canonical;
            if (seen.contains(key))
                keep[i] = 0;
            else
                seen.insert(key);
        }
    }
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
        for (std::size_t k = part.from; k < part.to; ++k) {
            const TFontFileItem& item = *listed[std::size_t(order[k])];
            if (json) {
                QJsonObject o;
                o.insert(QStringLiteral("Name"), item.FNiceName);
                o.insert(QStringLiteral("Typ"), FontTypeText(item.FFontType));
                o.insert(QStringLiteral("Installiert"), item.FInstalled);
                o.insert(QStringLiteral("Datei"), item.FFullFileName);
                out += QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) +
                       QLatin1Char('\n');
            } else {
                out += Cli::escapeLine(item.FNiceName) + QLatin1Char('\t') +
                       FontTypeText(item.FFontType) + QLatin1Char('\t') +
                       (item.FInstalled ? QLatin1String("Ja") : QLatin1String("Nein")) +
                       QLatin1Char('\t') + Cli::escapeLine(item.FFullFileName) + QLatin1Char('\n');
            }
        }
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
    // The process ends right after the command: its 20,000 items are left to the system instead
    // of being taken apart one by one.
    static TFontDirList* const kLeftToExit = new TFontDirList;
    for (auto& folder : folders)
        kLeftToExit->push_back(std::move(folder));
    return status;
}
