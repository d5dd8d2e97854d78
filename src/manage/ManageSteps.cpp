/*
 * Supplies the common steps of operations that work on font files. WalkRows drives the caller's
 * step over the items taken at the start and feeds the status panel through the host, while
 * OneItemPerFile and OtherFacesOfFile reconcile list items with collection files, where several
 * items share one path. CompanionFiles and ListedFontFile turn an item into file names, and the
 * text functions phrase the German summaries. No state is kept between calls, and items are passed
 * as plain pointers that stay owned elsewhere.
 */
#include "manage/ManageSteps.h"

#include <QHash>

#include "catalogue/FontDirItem.h"
#include "catalogue/LinkedFiles.h"
#include "manage/ManageHost.h"
#include "platform/AppPaths.h"
#include "util/ZVUtil.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <algorithm>

#include <unistd.h>

QString FontCountText(int count) {
    return QString::number(count) +
           (count == 1 ? QStringLiteral(" Schrift") : QStringLiteral(" Schriften"));
}

void WalkRows(TManageHost& host, const std::vector<TFontFileItem*>& items, const QString& prefix,
              const std::function<bool(TFontFileItem&)>& step) {
    struct Entry {
        int row;
        TFontFileItem* item;
    };
    // The rows are looked up before any listed item gets its step, so a later change of the list
    // cannot alter the order of the walk.
    std::vector<Entry> listed;
    listed.reserve(items.size());
    for (TFontFileItem* item : items) {
        if (!item)
            continue;
        const int row = host.rowOf(item);
        if (row < 0) {
            if (!step(*item))
                return;
        } else {
            listed.push_back({row, item});
        }
    }
    // The greatest row comes first. The stable sort keeps the given order for an item that was
    // passed twice and so has the same row twice.
    std::stable_sort(listed.begin(), listed.end(),
                     [](const Entry& a, const Entry& b) { return a.row > b.row; });
    // With 0 rows the loop is skipped and the division by rows is never reached.
    const int rows = host.rowCount();
    int shown = -1;
    size_t next = 0;
    for (int handled = 1; handled <= rows; ++handled) {
        // With 10 rows the third pass looks at row 7. The comparison below is >=, so an item whose
        // noted row lies beyond the count gets its step in the first pass.
        const int row = rows - handled;
        while (next < listed.size() && listed[next].row >= row) {
            if (!step(*listed[next].item))
                return;
            ++next;
        }
        // The product is formed in 64 bits so that a long list cannot overflow it. With 300 rows,
        // passes 1 and 2 give 0 and pass 3 gives 1, so the panel is written about every third row.
        // The walk never clears the panel, neither at its end nor when step stops it.
        const int percent = int(qint64(handled) * 100 / rows);
        if (percent != shown) {
            host.setStatusProgress(prefix + QString::number(percent) + QLatin1Char('%'));
            shown = percent;
        }
    }
    // Rows beyond the count at the start (the list shrank meanwhile) still get their step.
    for (; next < listed.size(); ++next)
        if (!step(*listed[next].item))
            return;
}

namespace {
bool isType1Part(const QString& name) {
    return name.endsWith(QLatin1String(".pfm"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String(".pfb"), Qt::CaseInsensitive);
}
} // namespace

QStringList CompanionFiles(TLinkedFilesIndex& index, const TFontFileItem& item,
                           const QString& fontMasks) {
    QStringList out;
    const bool type1 = item.FontType() == ftType1;
    // A name stays if it is the item's own file, a Type 1 part of a Type 1 item, or matched by no
    // scan mask. An .afm file therefore travels along as long as the masks do not list it.
    for (const QString& name : index.linkedFiles(item)) {
        if (name == item.FFileName || (type1 && isType1Part(name)) ||
            !MatchesFontMasks(name, fontMasks))
            out << name;
    }
    if (!out.contains(item.FFileName))
        out.prepend(item.FFileName); // listed a moment ago: its own file is always handled
    return out;
}

QString ListedFontFile(const TFontFileItem& item, const QString& folder) {
    const QString path = WithSlash(folder) + item.FFileName;
    return item.FontType() == ftType1 ? Type1OutlineFile(path) : path;
}

bool FolderWritable(const QString& folder) {
    // mkpath also succeeds for an existing folder. A missing one is created here, as a side effect
    // of the question.
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    // Creating an entry in a directory needs the write and the search permission, so both are
    // asked for.
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

QString WithSlash(const QString& folder) {
    return AppPaths::withTrailingSlash(folder);
}

QString FailedFontNames(const std::vector<std::pair<const TFontFileItem*, QString>>& failed) {
    QStringList parts;
    // With 12 failures, ten names are listed and " und 2 weitere" follows. The items must not be
    // null.
    const int shown = std::min<int>(int(failed.size()), 10);
    for (int i = 0; i < shown; ++i) {
        const TFontFileItem* item = failed[size_t(i)].first;
        const QString name = item->FNiceName.isEmpty() ? item->FFileName : item->FNiceName;
        parts << QStringLiteral("%1 (%2)").arg(name, failed[size_t(i)].second);
    }
    QString text = parts.join(QStringLiteral(", "));
    if (int(failed.size()) > shown)
        text += QStringLiteral(" und %1 weitere").arg(int(failed.size()) - shown);
    return text;
}

std::vector<TFontFileItem*>
OneItemPerFile(const std::vector<TFontFileItem*>& items,
               std::vector<std::pair<TFontFileItem*, TFontFileItem*>>* otherFaces) {
    std::vector<TFontFileItem*> out;
    out.reserve(items.size());
    QHash<QString, TFontFileItem*> first;
    for (TFontFileItem* item : items) {
        if (!item)
            continue;
        if (item->FFaceCount <= 1) { // a single font: its own file
            out.push_back(item);
            continue;
        }
        // Faces A, B and C of one collection, given in this order, leave A in the result and put
        // (B, A) and (C, A) into otherFaces. With a null otherFaces, B and C are dropped silently.
        const auto it = first.constFind(item->FFullFileName);
        if (it == first.constEnd()) {
            first.insert(item->FFullFileName, item);
            out.push_back(item);
        } else if (otherFaces) {
            otherFaces->emplace_back(item, *it);
        }
    }
    return out;
}

std::vector<TFontFileItem*> OtherFacesOfFile(const TFontFileItem& item) {
    std::vector<TFontFileItem*> out;
    if (item.FFaceCount <= 1 || !item.Source())
        return out;
    // The pointers returned belong to the item's source and are valid only as long as it keeps
    // those items.
    for (const auto& file : item.Source()->Files())
        if (file.get() != &item && file->FFaceCount > 1 &&
            file->FFullFileName == item.FFullFileName)
            out.push_back(file.get());
    return out;
}

QString UnselectedFacesNote(int faces, const QString& what) {
    if (faces <= 0)
        return QString();
    return faces == 1 ? QStringLiteral("Auch 1 nicht ausgewählte Schrift der betroffenen "
                                       "Sammlungsdatei wurde %1.")
                            .arg(what)
                      : QStringLiteral("Auch %1 nicht ausgewählte Schriften der betroffenen "
                                       "Sammlungsdateien wurden %2.")
                            .arg(faces)
                            .arg(what);
}
