/*
 * Finds the files of a folder that share a base name, such as "Foo.pfb" and "Foo.afm", and tests
 * names against font masks. The index lists a folder once and answers later lookups from memory,
 * so it does not see files added afterwards.
 */
#include "catalogue/LinkedFiles.h"

#include "catalogue/FontDirItem.h"

#include <QDir>

#include <algorithm>

QString LinkedBaseName(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Cuts at the last dot: "a.b.ttf" gives "a.b". "README" and ".hidden" give an empty base,
    // which callers here treat as linked to nothing.
    return dot > 0 ? fileName.left(dot) : QString();
}

QStringList SearchLinkedFiles(const TFontFileItem& item) {
    return SearchLinkedFiles(item.FFilePath, item.FFileName);
}

QStringList TLinkedFilesIndex::linkedFiles(const TFontFileItem& item) {
    return linkedFiles(item.FFilePath, item.FFileName);
}

QStringList TLinkedFilesIndex::linkedFiles(const QString& folder, const QString& fileName) {
    const QString base = LinkedBaseName(fileName);
    if (base.isEmpty())
        return {fileName};
    // Cleaned so that "/f" and "/f/" share one listing.
    QString key = QDir::cleanPath(folder);
    auto it = m_folders.find(key);
    if (it == m_folders.end()) {
        std::unordered_map<QString, QStringList> byBase;
        const QStringList names =
            QDir(key).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        for (const QString& name : names) {
            const QString b = LinkedBaseName(name);
            if (!b.isEmpty())
                byBase[b] << name;
        }
        it = m_folders.emplace(std::move(key), std::move(byBase)).first;
    }
    const auto found = it->second.find(base);
    if (found == it->second.end())
        return {};
    return found->second;
}

bool MatchesFontMasks(const QString& fileName, const QString& masks) {
    // The scan's own mask rule, so a file it lists counts as a font here too.
    const QString upper = fileName.toUpper();
    const QStringList parts = masks.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    return std::any_of(parts.begin(), parts.end(), [&upper](const QString& mask) {
        // Both sides are upper-cased; a blank part, as in "*.ttf; ;*.otf", is passed over.
        const QString m = mask.trimmed().toUpper();
        return !m.isEmpty() && TFindFile::matchesMask(upper, m);
    });
}
