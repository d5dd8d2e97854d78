/*
 * Builds the list of configured font folders from the settings, completes it and writes it back.
 * Loading runs in a fixed order: stored items, the fonts folder, a default folder, then on a first
 * start the filtered system folders, each step depending on what the list holds by then. A folder
 * item then yields the plan that tells a scan what to walk, while a file item passes its path and
 * face index to the base class to be read.
 */
#include "catalogue/FontDirItem.h"

#include "fontfiles/FontRegistry.h"
#include "fontfiles/SystemFontDirs.h"
#include "platform/AppPaths.h"
#include "settings/CustomIniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Used alone for "Count" and with an index appended for the items: "FontDirs0", "FontDirs1" and so
// on.
const QString kSection = QStringLiteral("FontDirs");

} // namespace

int TFontFileItem::LoadFromFile() {
    return TZVFontInfo::LoadFromFile(FFullFileName, FFaceIndex);
}

TFontReadResult TFontFileItem::Read() {
    return TZVFontInfo::Read(FFullFileName, FFaceIndex);
}

bool TFontFileItem::HasName() const {
    return !FFontName.empty() || !FFamily.empty() || !FIdentifier.empty();
}

const TFontDirItem* TFontFileItem::Folder() const {
    return FFolder ? FFolder->asFolder() : nullptr;
}

TFontSource::~TFontSource() = default;

TFontSource::TScanPlan TFontDirItem::scanPlan() const {
    TScanPlan plan;
    // The disk is asked at every call, so a folder that is missing for now yields an empty plan
    // and keeps its settings.
    if (FActive && !FDirectory.isEmpty() && QFileInfo(FDirectory).isDir()) {
        plan.folder = FDirectory;
        plan.subFolders = FSubDirs;
    }
    return plan;
}

// Copies field by field, so a new setting must be added here too or the copy falls back to its
// default.
std::unique_ptr<TFontDirItem> TFontDirItem::CloneSettings() const {
    auto copy = std::make_unique<TFontDirItem>();
    copy->FSubDirs = FSubDirs;
    copy->FDirectory = FDirectory;
    copy->FWinFontDir = FWinFontDir;
    copy->FActive = FActive;
    return copy;
}

// Leaves FWinFontDir untouched; the caller has to derive it from the directory afterwards.
void TFontDirItem::LoadFromIni(const TCustomIniFile& ini, const QString& section) {
    FDirectory = ini.ReadString(section, QStringLiteral("Directory"), QString());
    FSubDirs = ini.ReadBool(section, QStringLiteral("SubDirs"), false);
    FActive = ini.ReadBool(section, QStringLiteral("Active"), false);
}

void TFontDirItem::SaveToIni(TCustomIniFile& ini, const QString& section) const {
    ini.WriteString(section, QStringLiteral("Directory"), FDirectory);
    ini.WriteBool(section, QStringLiteral("SubDirs"), FSubDirs);
    ini.WriteBool(section, QStringLiteral("Active"), FActive);
}

QString WinFontDirPath() {
    return FontRegistry::fontsDir();
}

bool IsWinFontDir(const QString& path, const QString& fontsDir) {
    // An item stored without a directory must not count as the fonts folder.
    if (path.isEmpty() || fontsDir.isEmpty())
        return false;
    return AppPaths::sameDir(path, fontsDir);
}

bool IsWinFontDir(const QString& path) {
    return IsWinFontDir(path, WinFontDirPath());
}

TFontDirItem* AddWinFontDir(TFontDirList& list) {
    auto item = std::make_unique<TFontDirItem>();
    item->FDirectory = WinFontDirPath();
    item->FWinFontDir = true;
    item->FActive = true;
    item->FSubDirs = true;
    list.push_back(std::move(item));
    // Points to the item, not to the list's slot, so it stays valid when the list grows, until the
    // item is removed.
    return list.back().get();
}

QStringList FilterSystemFontDirs(const QStringList& candidates, const TFontDirList& list,
                                 const QString& fontsDir) {
    QStringList listed;
    for (const auto& d : list)
        if (!d->FDirectory.isEmpty())
            listed << AppPaths::withTrailingSlash(QDir::cleanPath(d->FDirectory));
    QStringList clean;
    for (const QString& c : candidates) {
        if (c.isEmpty() || !QDir::isAbsolutePath(c))
            continue;
        // Cleaning drops a trailing slash, so "/a/b/" and "/a/b" count as one candidate.
        const QString p = QDir::cleanPath(c);
        if (!clean.contains(p))
            clean << p;
    }
    // Inside (or equal to) a listed folder or inside another candidate: that folder's walk
    // already covers it, since system folders are read with their sub-folders.
    auto covered = [&](const QString& path) {
        // The slash keeps the prefix test to whole folder names: "/a/fonts2/" does not start with
        // "/a/fonts/", but "/a/fonts/x/" does.
        const QString withSlash = AppPaths::withTrailingSlash(path);
        for (const QString& l : std::as_const(listed))
            if (withSlash.startsWith(l))
                return true;
        for (const QString& other : std::as_const(clean)) {
            const QString o = AppPaths::withTrailingSlash(other);
            // Without the inequality each candidate would cover itself and the result would be
            // empty.
            if (o != withSlash && withSlash.startsWith(o))
                return true;
        }
        return false;
    };
    QStringList result;
    for (const QString& p : std::as_const(clean)) {
        if (IsWinFontDir(p, fontsDir) || !QFileInfo(p).isDir() || covered(p))
            continue;
        result << p;
    }
    return result;
}

void LoadFontDirList(TFontDirList& list, const TCustomIniFile& ini,
                     const TFontDirLoadOptions& options) {
    const QString fontsDir = options.fontsDir.isEmpty() ? WinFontDirPath() : options.fontsDir;
    list.clear();
    // Saving writes "Count" even for an empty list, so the section exists from then on and the
    // system folders are not added again.
    const bool firstStart = !ini.SectionExists(kSection);
    const int count = ini.ReadInteger(kSection, QStringLiteral("Count"), 0);
    bool haveWinFontDir = false;
    for (int i = 0; i < count; ++i) {
        auto item = std::make_unique<TFontDirItem>();
        item->LoadFromIni(ini, kSection + QString::number(i));
        item->FWinFontDir = IsWinFontDir(item->FDirectory, fontsDir);
        haveWinFontDir = haveWinFontDir || item->FWinFontDir;
        list.push_back(std::move(item));
    }
    if (!haveWinFontDir) {
        TFontDirItem* w = AddWinFontDir(list);
        // Replaces the default path with the one the stored items were compared with.
        w->FDirectory = fontsDir;
    }
    // The fonts folder is in the list by now, so this means that nothing else was stored.
    if (list.size() <= 1) {
        auto item = std::make_unique<TFontDirItem>();
        item->FDirectory = options.programFontsDir.isEmpty()
                               ? QDir::cleanPath(AppPaths::dataFile(QStringLiteral("Schriften")))
                               : options.programFontsDir;
        item->FActive = true;
        list.push_back(std::move(item));
    }
    if (firstStart) {
        const QStringList candidates =
            options.askFontconfig ? SystemFontDirs::configuredFontDirs() : options.systemFontDirs;
        // The filter has to see the folders added above, so that it leaves out what lies inside
        // them.
        for (const QString& d : FilterSystemFontDirs(candidates, list, fontsDir)) {
            auto item = std::make_unique<TFontDirItem>();
            item->FDirectory = d;
            item->FActive = true;
            item->FSubDirs = true;
            list.push_back(std::move(item));
        }
    }
}

void SaveFontDirList(const TFontDirList& list, TCustomIniFile& ini) {
    // Only the section holding "Count" is erased. After shrinking from three items to two,
    // "FontDirs2" remains but is not read, since loading stops at the count.
    ini.EraseSection(kSection);
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i]->SaveToIni(ini, kSection + QString::number(i));
    ini.WriteInteger(kSection, QStringLiteral("Count"), static_cast<int>(list.size()));
}
