#include "platform/TemporaryFonts.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QHash>
#include <QThread>

#include <fontconfig/fontconfig.h>

#include <algorithm>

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

// Qt keeps the pattern fontconfig makes of every added font, in the configuration's set of
// application fonts, for its later matching (fallback families, engine set-up). Two of its
// values Qt reads only while it adds the font, and fontconfig's matching never scores them:
// the font's writing-system capabilities and its full names. They are taken out of the
// patterns added since the set held `before` fonts, about 250 bytes a font. (A rule of the
// user's fontconfig files that tests a font's full name no longer sees it for these fonts;
// the languages of the names stay, since they decide the names of a prepared match.) Only
// when the set is still the one seen before the call, or none was there yet. A set Qt fills
// anew (after a font was removed) holds its own complete patterns.
void trimAddedPatterns(const FcFontSet* seen, int before) {
    FcFontSet* set = FcConfigGetFonts(nullptr, FcSetApplication);
    // Qt makes the set with the first font it adds: then every pattern in it is new.
    if (!set || (seen && set != seen))
        return;
    for (int i = seen ? std::max(before, 0) : 0; i < set->nfont; ++i) {
        FcPatternDel(set->fonts[i], FC_CAPABILITY);
        FcPatternDel(set->fonts[i], FC_FULLNAME);
        FcPatternDel(set->fonts[i], FC_FULLNAMELANG);
    }
}

bool isMetricsOnly(const QString& file) {
    return file.endsWith(QLatin1String(".pfm"), Qt::CaseInsensitive) ||
           file.endsWith(QLatin1String(".afm"), Qt::CaseInsensitive);
}

} // namespace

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
    const FcFontSet* set = FcConfigGetFonts(nullptr, FcSetApplication);
    const int before = set ? set->nfont : 0;
    const int id = QFontDatabase::addApplicationFont(file);
    if (id < 0)
        return false;
    trimAddedPatterns(set, before);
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
}

int count() {
    return int(table().size());
}

quint64 changeCount() {
    return changes();
}

} // namespace TemporaryFonts
