#include "platform/TemporaryFonts.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QHash>
#include <QThread>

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
