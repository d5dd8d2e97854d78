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

    // The font list's own scan, without rows and without temporary loading.
    std::vector<TFontFileItem*> listed;
    QStringList bad;
    TFontSearchThread::scanBlocking(folders, DefaultFontExt(), listed, bad);

    // A file reached through two of the given folders is listed once.
    std::vector<TFontFileItem*> fonts;
    QSet<QString> seen;
    for (TFontFileItem* item : listed) {
        const QString canonical = QFileInfo(item->FFullFileName).canonicalFilePath();
        if (seen.contains(canonical.isEmpty() ? item->FFullFileName : canonical))
            continue;
        seen.insert(canonical.isEmpty() ? item->FFullFileName : canonical);
        fonts.push_back(item);
    }
    std::vector<QString> names;
    names.reserve(fonts.size());
    for (const TFontFileItem* item : fonts)
        names.push_back(item->FNiceName);
    const std::vector<int> order =
        TListSorter::SortOrder(TListSorter::SortKeys(QLocale(), names), false);

    QString out;
    for (const int index : order) {
        const TFontFileItem& item = *fonts[size_t(index)];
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
    Cli::writeOut(out);
    for (const QString& entry : std::as_const(bad)) {
        // "path – reason" or a path alone; a folder the walk could not read is named as one.
        const qsizetype dash = entry.indexOf(QStringLiteral(" – "));
        const bool folder = QFileInfo(dash < 0 ? entry : entry.left(dash)).isDir();
        Cli::writeErr((folder ? QStringLiteral("Ordner nicht lesbar: %1\n")
                              : QStringLiteral("Schriftdatei nicht lesbar: %1\n"))
                          .arg(Cli::escapeLine(entry)));
        status = 1;
    }
    return status;
}
