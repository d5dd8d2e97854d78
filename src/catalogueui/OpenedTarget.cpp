/*
 * Works out which row stands for a file or folder the user opened, and which opened names are
 * worth adding. TOpenedTarget is aimed once at a set of names and then asked, item by item,
 * whether a listed font is the one meant. The two free functions keep no state: one reads the
 * names out of a drop, the other filters names against the list and the earlier sources.
 */
#include "catalogueui/OpenedTarget.h"

#include <QMimeData>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <utility>

void TOpenedTarget::aim(const TOpenedNames& opened) {
    m_target = !opened.files.isEmpty()     ? opened.files.first()
               : !opened.folders.isEmpty() ? opened.folders.first()
                                           : QString();
    m_targetIsFolder = opened.files.isEmpty() && !opened.folders.isEmpty();
}

bool TOpenedTarget::matches(const TFontFileItem& item) const {
    const QString& path = item.FFullFileName;
    // The added slash keeps siblings out: the folder "/a/Font" takes "/a/Font/x.ttf" but not
    // "/a/Fonts/x.ttf".
    if (m_targetIsFolder)
        return path.startsWith(m_target + QLatin1Char('/'));
    if (path == m_target)
        return true;
    // A Type 1 font is listed by its .pfm: opening the .pfb names the same row.
    const int dot = m_target.lastIndexOf(QLatin1Char('.'));
    // For the target "/f/Abc.PFB" dot is 6, so the path must have the same length, begin with
    // "/f/Abc." and end in ".pfm" in any case. The base name itself is compared case-sensitively.
    return dot > 0 && m_target.mid(dot).compare(QLatin1String(".pfb"), Qt::CaseInsensitive) == 0 &&
           path.size() == m_target.size() && path.startsWith(m_target.left(dot + 1)) &&
           path.mid(dot).compare(QLatin1String(".pfm"), Qt::CaseInsensitive) == 0;
}

const TFontFileItem* TOpenedTarget::takeShown() {
    // Handing the row out also resets it, so a second call returns null until setShown is called
    // again.
    return std::exchange(m_shown, nullptr);
}

QList<QByteArray> DroppedLocalNames(const QMimeData* data) {
    QList<QByteArray> names;
    if (!data || !data->hasUrls())
        return names;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) // the path's own bytes: names that are not UTF-8 stay as they are
            names << QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return names;
}

TOpenedNames NewOpenedNames(const TOpenedNames& opened, const std::vector<TFontFileItem*>& listed,
                            const std::vector<TFontSource*>& sources) {
    QSet<QString> listedFiles;
    for (const TFontFileItem* item : listed)
        listedFiles.insert(item->FFullFileName);
    std::vector<const TOpenedFilesSource*> openedBefore;
    for (const TFontSource* source : sources)
        if (const auto* o = dynamic_cast<const TOpenedFilesSource*>(source))
            openedBefore.push_back(o);
    auto isNew = [&](const QString& path) {
        return !listedFiles.contains(path) &&
               std::none_of(openedBefore.begin(), openedBefore.end(),
                            [&](const TOpenedFilesSource* o) { return o->names(path); });
    };
    TOpenedNames out;
    for (const QString& file : opened.files)
        if (isNew(file))
            out.files << file;
    for (const QString& folder : opened.folders)
        if (isNew(folder))
            out.folders << folder;
    return out;
}
