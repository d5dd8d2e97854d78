#include "fontfiles/FontRegistry.h"

#include "platform/Locations.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QSet>
#include <QXmlStreamReader>

#include <fontconfig/fontconfig.h>

#include <sys/stat.h>

#include <memory>
#include <mutex>

namespace FontRegistry {
namespace {

bool isType1Outline(const QString& path, const char* format) {
    if (format && qstrcmp(format, "Type 1") == 0)
        return true;
    return path.endsWith(QLatin1String(".pfb"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".pfa"), Qt::CaseInsensitive);
}

// Canonical paths with one realpath per folder rather than per file.
class Canonicaliser {
public:
    QString canonical(const QString& path) {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            return QString();
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            return QString(); // listed by a stale cache, no longer there
        if (S_ISLNK(st.st_mode))
            return QFileInfo(path).canonicalFilePath();
        const QString dir = path.left(slash);
        auto it = FDirs.find(dir);
        if (it == FDirs.end())
            it = FDirs.insert(
                dir, QFileInfo(dir.isEmpty() ? QStringLiteral("/") : dir).canonicalFilePath());
        if (it->isEmpty())
            return QString();
        return (*it == QLatin1String("/") ? QString() : *it) + path.mid(slash);
    }

private:
    QHash<QString, QString> FDirs;
};

// The .pfm beside a Type 1 outline file, whatever the case of its extension.
class PartnerFinder {
public:
    QString pfmFor(const QString& canonicalOutline) {
        const QFileInfo fi(canonicalOutline);
        const QString dir = fi.absolutePath();
        auto it = FDirs.find(dir);
        if (it == FDirs.end()) {
            QHash<QString, QString> byBase;
            const QStringList names =
                QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
            for (const QString& n : names)
                if (n.endsWith(QLatin1String(".pfm"), Qt::CaseInsensitive))
                    byBase.insert(n.left(n.size() - 4), n);
            it = FDirs.insert(dir, byBase);
        }
        const QString base = fi.fileName().left(fi.fileName().lastIndexOf(QLatin1Char('.')));
        const auto found = it->constFind(base);
        return found == it->constEnd() ? QString() : dir + QLatin1Char('/') + *found;
    }

private:
    QHash<QString, QHash<QString, QString>> FDirs;
};

// Both entry forms: <glob>PATH</glob> and the file pattern (written by earlier versions for
// every path, now only for paths with wildcards).
QStringList parseRejections(const QByteArray& xml) {
    QStringList out;
    QXmlStreamReader r(xml);
    bool inFileElt = false;
    int rejectDepth = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            if (r.name() == QLatin1String("rejectfont"))
                ++rejectDepth;
            else if (r.name() == QLatin1String("patelt"))
                inFileElt = r.attributes().value(QLatin1String("name")) == QLatin1String("file");
            else if (r.name() == QLatin1String("string") && inFileElt)
                out << r.readElementText();
            else if (r.name() == QLatin1String("glob") && rejectDepth > 0)
                out << r.readElementText();
        } else if (r.isEndElement()) {
            if (r.name() == QLatin1String("patelt"))
                inFileElt = false;
            else if (r.name() == QLatin1String("rejectfont") && rejectDepth > 0)
                --rejectDepth;
        }
    }
    out.removeDuplicates();
    return out;
}

bool writeRejections(const QStringList& paths, QString* error) {
    const QString file = rejectConfFile();
    if (paths.isEmpty()) {
        // Nothing rejected: the file is not needed.
        if (!QFileInfo::exists(file) || QFile::remove(file))
            return true;
        if (error)
            *error = QStringLiteral("Die Datei \"%1\" kann nicht gelöscht werden.").arg(file);
        return false;
    }
    if (!QDir().mkpath(QFileInfo(file).absolutePath())) {
        if (error)
            *error = QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.")
                         .arg(QFileInfo(file).absolutePath());
        return false;
    }
    return Registry::writeFileAtomically(file, rejectConfText(paths).toUtf8(), error);
}

// Serialises changes of the rejection file within this process.
std::mutex& confMutex() {
    static std::mutex m;
    return m;
}

// And between processes (two running instances): a lock file beside it, whose name fontconfig
// never loads (its conf.d reads only names starting with a digit and ending in ".conf").
class ConfLock {
public:
    ConfLock()
        : FLock(QFileInfo(rejectConfFile()).absolutePath() +
                QStringLiteral("/.glyphmoor-uninstalled.lock")) {
        QDir().mkpath(QFileInfo(rejectConfFile()).absolutePath());
        FLock.setStaleLockTime(10000);
        FLock.tryLock(5000); // on a time-out, go on: losing an entry beats hanging
    }

private:
    std::lock_guard<std::mutex> FGuard{confMutex()};
    QLockFile FLock;
};

// XML 1.0 cannot carry control characters; such a path cannot be written safely.
bool xmlSafe(const QString& path) {
    for (const QChar c : path)
        if (c.unicode() < 0x20 || c == QChar(0xFFFE) || c == QChar(0xFFFF))
            return false;
    return !path.isEmpty();
}

} // namespace

QString fontsDir() {
    return Locations::fontsDir();
}

QString rejectConfFile() {
    return Locations::configHome() +
           QStringLiteral("/fontconfig/conf.d/90-glyphmoor-uninstalled.conf");
}

QString rejectConfText(const QStringList& paths) {
    QString text = QStringLiteral(
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
        "<!-- Written by Glyphmoor: font files uninstalled with it (left in place). -->\n"
        "<fontconfig>\n");
    for (const QString& p : paths) {
        QString escaped = p.toHtmlEscaped();
        escaped.replace(QLatin1Char('\''), QLatin1String("&apos;"));
        if (p.contains(QLatin1Char('*')) || p.contains(QLatin1Char('?')))
            text += QStringLiteral(
                        "  <selectfont><rejectfont><pattern><patelt name=\"file\"><string>") +
                    escaped +
                    QStringLiteral("</string></patelt></pattern></rejectfont></selectfont>\n");
        else
            text += QStringLiteral("  <selectfont><rejectfont><glob>") + escaped +
                    QStringLiteral("</glob></rejectfont></selectfont>\n");
    }
    text += QStringLiteral("</fontconfig>\n");
    return text;
}

QStringList rejectedFonts() {
    QFile f(rejectConfFile());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return parseRejections(f.readAll());
}

InstalledFonts installedFonts(bool* ok) {
    InstalledFonts result;
    if (ok)
        *ok = false;
    // A fresh configuration sees the files and rejections as they are now.
    std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> config(FcInitLoadConfigAndFonts(),
                                                                 &FcConfigDestroy);
    if (!config)
        return result;
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(),
                                                                    &FcPatternDestroy);
    std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
        FcObjectSetBuild(FC_FILE, FC_FONTFORMAT, static_cast<char*>(nullptr)), &FcObjectSetDestroy);
    if (!pattern || !objects)
        return result;
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(
        FcFontList(config.get(), pattern.get(), objects.get()), &FcFontSetDestroy);
    if (!fonts)
        return result;

    Canonicaliser canon;
    PartnerFinder partners;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file)
            continue;
        FcChar8* format = nullptr;
        FcPatternGetString(fonts->fonts[i], FC_FONTFORMAT, 0, &format);
        const QString path =
            canon.canonical(QFile::decodeName(reinterpret_cast<const char*>(file)));
        if (path.isEmpty() || !result.all.insert(path).second)
            continue;
        if (isType1Outline(path, reinterpret_cast<const char*>(format))) {
            result.type1 << path;
            const QString pfm = partners.pfmFor(path);
            if (!pfm.isEmpty() && result.all.insert(pfm).second)
                result.type1 << pfm;
        } else {
            result.trueType << path;
        }
    }
    if (ok)
        *ok = true;
    return result;
}

bool registerFonts(const QStringList& fullPaths, bool refresh, QString* error) {
    bool written = true;
    if (!fullPaths.isEmpty()) {
        ConfLock lock;
        QStringList list = rejectedFonts();
        const qsizetype before = list.size();
        for (const QString& path : fullPaths) {
            list.removeAll(path);
            list.removeAll(QDir::cleanPath(path));
            const QString canonical = QFileInfo(path).canonicalFilePath();
            if (!canonical.isEmpty())
                list.removeAll(canonical);
        }
        if (list.size() != before)
            written = writeRejections(list, error);
    }
    if (refresh)
        refreshFontCache();
    return written;
}

bool deregisterFonts(const QStringList& fullPaths, bool refresh, QString* error) {
    QStringList refused;
    bool written = true;
    {
        ConfLock lock;
        QStringList list = rejectedFonts();
        QSet<QString> present(list.cbegin(), list.cend());
        bool changed = false;
        for (const QString& fullPath : fullPaths) {
            if (!QDir::isAbsolutePath(fullPath) || !xmlSafe(fullPath)) {
                refused << fullPath;
                continue;
            }
            // fontconfig names the file as found through its configured folders; reject both
            // that form (as given) and the canonical one.
            const QString clean = QDir::cleanPath(fullPath);
            const QString canonical = QFileInfo(fullPath).canonicalFilePath();
            for (const QString& p : {clean, canonical})
                if (!p.isEmpty() && !present.contains(p)) {
                    present.insert(p);
                    list << p;
                    changed = true;
                }
        }
        if (changed)
            written = writeRejections(list, error);
    }
    if (refresh)
        refreshFontCache();
    if (!refused.isEmpty() && written && error) {
        QStringList shown;
        for (const QString& p : std::as_const(refused))
            shown << (p.isEmpty() ? QStringLiteral("(leer)") : p);
        *error = QStringLiteral("Diese Dateien können nicht deinstalliert werden, weil ihr Pfad "
                                "ungültig ist:\n") +
                 shown.join(QLatin1Char('\n'));
    }
    return written && refused.isEmpty();
}

bool registerFont(const QString& fullPath) {
    return registerFonts({fullPath});
}

bool deregisterFont(const QString& fullPath) {
    return deregisterFonts({fullPath});
}

void refreshFontCache() {
    const QString dir = fontsDir();
    if (!QFileInfo(dir).isDir())
        return;
    // Loading a fresh configuration rescans every folder whose cache is out of date (the fonts
    // folder and its sub-folders included) and writes the new caches.
    if (FcConfig* config = FcInitLoadConfigAndFonts())
        FcConfigDestroy(config);
}

} // namespace FontRegistry
