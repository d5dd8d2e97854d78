#include "platform/TemporaryFonts.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QHash>
#include <QThread>

#include <fontconfig/fontconfig.h>

#include <mutex>
#include <unordered_map>

namespace TemporaryFonts {
namespace {

struct Loaded {
    int id = -1;
    int uses = 0;
};

QHash<QString, Loaded>& table() {
    static QHash<QString, Loaded> t;
    return t;
}

quint64& changes() {
    static quint64 n = 0;
    return n;
}

// Qt's font database belongs to the GUI thread.
bool onGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool isMetricsOnly(const QString& file) {
    return file.endsWith(QLatin1String(".pfm"), Qt::CaseInsensitive) ||
           file.endsWith(QLatin1String(".afm"), Qt::CaseInsensitive);
}

// The coverages of the added fonts, one of each: fonts of one family or copies of one font
// have equal ones. Each holds one reference of its own.
struct TSharedCharSets {
    std::mutex lock;
    std::unordered_multimap<std::size_t, FcCharSet*> sets;
};

TSharedCharSets& sharedCharSets() {
    // Never destroyed: Qt may still add or drop fonts while the program's statics go.
    static auto* sets = new TSharedCharSets;
    return *sets;
}

std::size_t charSetKey(const FcCharSet* set) {
    FcChar32 map[FC_CHARSET_MAP_SIZE];
    FcChar32 next = 0;
    std::size_t key = FcCharSetCount(set);
    for (FcChar32 base = FcCharSetFirstPage(set, map, &next); base != FC_CHARSET_DONE;
         base = FcCharSetNextPage(set, map, &next)) {
        key = key * 1000003u ^ base;
        for (const FcChar32 word : map)
            key = key * 1000003u ^ word;
    }
    return key;
}

// The shared coverages are released once no temporary font is left.
void releaseSharedCharSets() {
    TSharedCharSets& shared = sharedCharSets();
    const std::lock_guard<std::mutex> guard(shared.lock);
    for (const auto& [key, set] : shared.sets)
        FcCharSetDestroy(set);
    shared.sets.clear();
}

} // namespace

void compactAddedPattern(FcPattern* pattern) {
    if (!pattern)
        return;
    FcPatternDel(pattern, FC_CAPABILITY);
    FcPatternDel(pattern, FC_FULLNAME);
    FcPatternDel(pattern, FC_FULLNAMELANG);
    FcCharSet* own = nullptr;
    if (FcPatternGetCharSet(pattern, FC_CHARSET, 0, &own) != FcResultMatch || !own)
        return;
    const std::size_t key = charSetKey(own);
    TSharedCharSets& shared = sharedCharSets();
    const std::lock_guard<std::mutex> guard(shared.lock);
    const auto [first, last] = shared.sets.equal_range(key);
    for (auto it = first; it != last; ++it) {
        if (!FcCharSetEqual(it->second, own))
            continue;
        if (it->second != own) {
            // The pattern takes a reference on the shared coverage; its own one goes.
            FcCharSet* equal = it->second;
            FcPatternDel(pattern, FC_CHARSET);
            FcPatternAddCharSet(pattern, FC_CHARSET, equal);
        }
        return;
    }
    shared.sets.emplace(key, FcCharSetCopy(own));
}

QString loadableFile(const QString& resource) {
    // A single file is given back as it is: Qt keeps the name of every added font, and a copy
    // made here would be one more string per font for the program's run.
    if (!resource.contains(QLatin1Char('|')))
        return resource.isEmpty() || isMetricsOnly(resource) ? QString() : resource;
    const QStringList parts = resource.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    for (const QString& p : parts)
        if (p.endsWith(QLatin1String(".pfb"), Qt::CaseInsensitive) ||
            p.endsWith(QLatin1String(".pfa"), Qt::CaseInsensitive))
            return p;
    if (parts.size() == 1 && !isMetricsOnly(parts.first()))
        return parts.first();
    return QString();
}

bool addFont(const QString& resource) {
    if (!onGuiThread() || resource.isEmpty())
        return false;
    auto it = table().find(resource);
    if (it != table().end()) {
        ++it->uses;
        return true;
    }
    const QString file = loadableFile(resource);
    if (file.isEmpty())
        return false;
    const int id = QFontDatabase::addApplicationFont(file);
    if (id < 0)
        return false;
    table().insert(resource, Loaded{id, 1});
    ++changes();
    return true;
}

bool removeFont(const QString& resource) {
    if (!onGuiThread())
        return false;
    auto it = table().find(resource);
    if (it == table().end())
        return false;
    if (--it->uses <= 0) {
        QFontDatabase::removeApplicationFont(it->id);
        table().erase(it);
        ++changes();
        if (table().isEmpty())
            releaseSharedCharSets();
    }
    return true;
}

int useCount(const QString& resource) {
    const auto it = table().constFind(resource);
    return it == table().constEnd() ? 0 : it->uses;
}

QStringList families(const QString& resource) {
    if (!onGuiThread())
        return {};
    const auto it = table().constFind(resource);
    return it == table().constEnd() ? QStringList()
                                    : QFontDatabase::applicationFontFamilies(it->id);
}

void removeAll() {
    if (!onGuiThread())
        return;
    for (const Loaded& l : std::as_const(table()))
        QFontDatabase::removeApplicationFont(l.id);
    if (!table().isEmpty())
        ++changes();
    table().clear();
    releaseSharedCharSets();
}

int count() {
    return int(table().size());
}

quint64 changeCount() {
    return changes();
}

} // namespace TemporaryFonts
