#include "fontfiles/FontRegistry.h"

#include "platform/Locations.h"
#include "platform/OwnFiles.h"
#include "platform/PendingFile.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QSet>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <cerrno>

#include <fontconfig/fontconfig.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <vector>

namespace FontRegistry {
namespace {

bool isType1Outline(const QString& path, const char* format) {
    if (format && qstrcmp(format, "Type 1") == 0)
        return true;
    return path.endsWith(QLatin1String(".pfb"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".pfa"), Qt::CaseInsensitive);
}

// Canonical paths with one realpath and one listing per folder rather than a look at each file:
// the listing tells which files are links (resolved on their own) and which are gone (a stale
// cache of fontconfig names them).
class Canonicaliser {
public:
    QString canonical(const QString& path) {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            return QString();
        const QString dir = path.left(slash);
        const Folder& folder = folderOf(dir);
        const QString name = path.mid(slash + 1);
        unsigned char type = DT_UNKNOWN;
        bool exists = false;
        // Names that are not UTF-8 may look alike once decoded: those get a look of their own.
        if (folder.listed && !name.contains(QChar(0xFFFD))) {
            const auto it = folder.types.constFind(name);
            exists = it != folder.types.constEnd();
            if (exists)
                type = *it;
        } else {
            type = DT_UNKNOWN;
            exists = true;
        }
        if (!exists)
            return QString(); // listed by a stale cache, no longer there
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
                return QString();
            type = S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
        }
        if (type == DT_LNK)
            return QFileInfo(path).canonicalFilePath();
        if (folder.canonical.isEmpty())
            return QString();
        QString canonical = folder.canonical == QLatin1String("/") ? QString() : folder.canonical;
        return canonical.append(QStringView(path).mid(slash));
    }

private:
    struct Folder {
        QString canonical;
        bool listed = false;                 // types holds every entry of the folder
        QHash<QString, unsigned char> types; // name -> directory entry type (DT_...)
    };
    const Folder& folderOf(const QString& dir) {
        auto it = FDirs.find(dir);
        if (it != FDirs.end())
            return *it;
        const QString path = dir.isEmpty() ? QStringLiteral("/") : dir;
        Folder folder;
        folder.canonical = QFileInfo(path).canonicalFilePath();
        if (DIR* d = ::opendir(QFile::encodeName(path).constData())) {
            folder.listed = true;
            while (const dirent* e = ::readdir(d))
                folder.types.insert(QFile::decodeName(e->d_name), e->d_type);
            ::closedir(d);
        }
        return *FDirs.insert(dir, std::move(folder));
    }

    QHash<QString, Folder> FDirs;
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

// The comment that names a path with wildcards beside its globs.
const char kPathComment[] = " Glyphmoor-Pfad: ";

// A top-level element of the rejection file that holds only this program's entries:
// <selectfont><rejectfont> with <glob>PATH</glob> or the file pattern (written by earlier
// versions), or the form of a path with wildcards: the path in a comment, its reject glob and
// its accept globs. Anything else is content of another kind, kept as written. The reader stands
// on the element's start.
bool readOwnEntries(QXmlStreamReader& r, QStringList& paths) {
    bool own = r.name() == QLatin1String("selectfont");
    int depth = 1;
    // Path of element names from the top-level element down.
    QStringList stack{r.name().toString()};
    bool fileElt = false;
    QStringList found;
    QString commented;
    while (depth > 0 && !r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            ++depth;
            const QString name = r.name().toString();
            const QString parent = stack.last();
            stack << name;
            if (parent == QLatin1String("selectfont") &&
                (name == QLatin1String("rejectfont") || name == QLatin1String("acceptfont")))
                continue;
            if ((parent == QLatin1String("rejectfont") || parent == QLatin1String("acceptfont")) &&
                name == QLatin1String("glob")) {
                const QString text = r.readElementText();
                if (parent == QLatin1String("rejectfont"))
                    found << text;
                --depth;
                stack.removeLast();
                continue;
            }
            if (parent == QLatin1String("rejectfont") && name == QLatin1String("pattern"))
                continue;
            if (parent == QLatin1String("pattern") && name == QLatin1String("patelt")) {
                fileElt = r.attributes().value(QLatin1String("name")) == QLatin1String("file");
                own = own && fileElt;
                continue;
            }
            if (parent == QLatin1String("patelt") && name == QLatin1String("string") && fileElt) {
                found << r.readElementText();
                --depth;
                stack.removeLast();
                continue;
            }
            own = false;
        } else if (r.isEndElement()) {
            --depth;
            stack.removeLast();
        } else if (r.isComment() && stack.size() == 1) {
            const QString text = r.text().toString();
            if (text.startsWith(QLatin1String(kPathComment)))
                commented = QString::fromUtf8(QByteArray::fromPercentEncoding(
                    text.mid(qsizetype(qstrlen(kPathComment))).trimmed().toLatin1()));
            else
                own = false;
        } else if (r.isCharacters() && !r.isWhitespace()) {
            own = false;
        }
    }
    // The accept globs belong to a path with wildcards; without its comment the element is not
    // one of ours.
    if (!commented.isEmpty())
        paths << commented;
    else
        paths << found;
    return own;
}

// The rejection file as read: this program's entries, the other content (verbatim, each piece
// a top-level node of <fontconfig>) and, when it cannot be read whole, the reason.
struct RejectionFile {
    QStringList paths;
    QStringList kept;
    QString error;
};

// The text of the node that ends at end and starts at the first "<" at or after from. The
// reader's offsets may run one character ahead (its look-ahead), so both ends are settled on
// the node's own "<" and ">".
QString nodeText(const QString& text, qint64 from, qint64 end) {
    qint64 start = std::max<qint64>(0, from - 1);
    if (text.at(start) != QLatin1Char('<'))
        start = text.indexOf(QLatin1Char('<'), from);
    end = std::min<qint64>(end, text.size());
    while (end > start && text.at(end - 1) != QLatin1Char('>'))
        --end;
    return start < 0 ? QString() : text.mid(start, end - start);
}

RejectionFile parseRejectionFile(const QByteArray& bytes) {
    RejectionFile out;
    const QString text = QString::fromUtf8(bytes);
    QXmlStreamReader r(text);
    qint64 before = 0; // offset after the previous token
    int depth = 0;
    bool sawRoot = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && depth == 0) {
            if (r.name() != QLatin1String("fontconfig") || sawRoot) {
                r.raiseError(QStringLiteral("kein fontconfig-Dokument"));
                break;
            }
            sawRoot = true;
            depth = 1;
        } else if (r.isStartElement() && depth == 1) {
            QStringList paths;
            const bool own = readOwnEntries(r, paths);
            if (r.hasError())
                break;
            if (own)
                out.paths << paths;
            else
                out.kept << nodeText(text, before, r.characterOffset());
        } else if (r.isComment() && depth == 1) {
            if (!r.text().contains(QLatin1String("Written by Glyphmoor")))
                out.kept << nodeText(text, before, r.characterOffset());
        } else if (r.isEndElement() && depth == 1) {
            depth = 0;
        }
        before = r.characterOffset();
    }
    if (!r.hasError() && !sawRoot && !text.trimmed().isEmpty())
        r.raiseError(QStringLiteral("kein fontconfig-Dokument"));
    if (r.hasError())
        out.error = QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden (Zeile %2: %3). "
                                   "Sie wird nicht überschrieben, damit nichts von ihrem Inhalt "
                                   "verloren geht; bitte prüfen oder entfernen Sie sie.")
                        .arg(rejectConfFile())
                        .arg(r.lineNumber())
                        .arg(r.errorString());
    out.paths.removeDuplicates();
    return out;
}

// Far above any list of rejected fonts (about 100 bytes per font).
constexpr qint64 kMaxRejectionFileBytes = qint64(64) << 20;

RejectionFile loadRejectionFile() {
    QByteArray bytes;
    QString why;
    switch (OwnFiles::readRegular(rejectConfFile(), kMaxRejectionFileBytes, &bytes, &why)) {
    case OwnFiles::ReadStatus::Missing:
        return {};
    case OwnFiles::ReadStatus::Read:
        return parseRejectionFile(bytes);
    case OwnFiles::ReadStatus::TooLarge:
        why = QStringLiteral("Sie ist größer als %1 MiB").arg(kMaxRejectionFileBytes >> 20);
        break;
    case OwnFiles::ReadStatus::NotRegular:
    case OwnFiles::ReadStatus::Failed:
        break;
    }
    // Not read, so never written over (the caller refuses while error is set).
    RejectionFile out;
    out.error =
        QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2").arg(rejectConfFile(), why);
    return out;
}

bool writeRejections(const QStringList& paths, const QStringList& kept, QString* error) {
    const QString file = rejectConfFile();
    QString why;
    if (paths.isEmpty() && kept.isEmpty()) {
        // Nothing rejected: the file is not needed.
        if (!OwnFiles::checkPlace(file, &why)) {
            if (error)
                *error = QStringLiteral("Die Datei \"%1\" kann nicht gelöscht werden: %2.")
                             .arg(file, why);
            return false;
        }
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
    return Registry::writeFileAtomically(file, rejectConfText(paths, kept).toUtf8(), error);
}

int& lockTimeoutMs() {
    static int ms = 5000;
    return ms;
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
    ConfLock() : FLock(lockFileName()) {
        QDir().mkpath(QFileInfo(rejectConfFile()).absolutePath());
        // A link, FIFO or device in the lock file's place is left alone: QLockFile would read
        // it (endlessly, or waiting for a writer) and remove it as a stale lock.
        if (!OwnFiles::checkPlace(lockFileName(), &FPlaceProblem))
            return;
        FLock.setStaleLockTime(10000);
        FLocked = FLock.tryLock(lockTimeoutMs());
        if (!FLocked && FLock.error() != QLockFile::LockFailedError)
            FCreateProblem = createProblem();
    }
    static QString lockFileName() {
        return QFileInfo(rejectConfFile()).absolutePath() +
               QStringLiteral("/.glyphmoor-uninstalled.lock");
    }
    // Without the lock nothing may be written: another process may be between reading and
    // writing the file, and one of the two would lose the other's entries.
    bool locked(QString* error) const {
        if (!FPlaceProblem.isEmpty()) {
            if (error)
                *error = QStringLiteral("Die Sperrdatei \"%1\" kann nicht verwendet werden: %2. "
                                        "Bitte entfernen Sie sie.")
                             .arg(lockFileName(), FPlaceProblem);
            return false;
        }
        if (!FLocked && error && !FCreateProblem.isEmpty())
            *error = QStringLiteral("Die Sperrdatei \"%1\" kann nicht angelegt werden: %2. Die "
                                    "Datei \"%3\" bleibt deshalb unverändert.")
                         .arg(lockFileName(), FCreateProblem, rejectConfFile());
        else if (!FLocked && error)
            *error = QStringLiteral("Die Datei \"%1\" wird gerade von einem anderen Glyphmoor "
                                    "geändert. Bitte versuchen Sie es gleich noch einmal.")
                         .arg(rejectConfFile());
        return FLocked;
    }

private:
    // Why the lock file cannot be made (no other process holds it): the system's answer to
    // creating a file of that name.
    static QString createProblem() {
        const QByteArray probe = QFile::encodeName(lockFileName() + QStringLiteral(".probe"));
        const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
        if (fd < 0)
            return WriteErrorText(errno);
        const bool written = ::write(fd, "0\n", 2) == 2;
        const int err = errno;
        ::close(fd);
        ::unlink(probe.constData());
        return written ? QStringLiteral("Fehler beim Schreiben") : WriteErrorText(err);
    }

    bool FLocked = false;
    QString FPlaceProblem;
    QString FCreateProblem;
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

// fontconfig's <glob>: over the bytes of the path, case-sensitive, "*" any run, "?" one byte;
// every other byte (also "[") stands for itself.
bool fcGlobMatch(const char* glob, const char* string) {
    for (char c; (c = *glob++) != 0;) {
        switch (c) {
        case '*':
            if (!*glob)
                return true;
            for (; *string; ++string)
                if (fcGlobMatch(glob, string))
                    return true;
            return false;
        case '?':
            if (*string++ == 0)
                return false;
            break;
        default:
            if (*string++ != c)
                return false;
            break;
        }
    }
    return *string == 0;
}

bool hasWildcard(const QString& path) {
    return path.contains(QLatin1Char('*')) || path.contains(QLatin1Char('?'));
}

// How one rejected path is written. A <glob> knows "*" and "?" as wildcards and nothing to
// escape them with, and fontconfig's file pattern compares ignoring case and blanks (rejecting
// "/x/ST*R.TTF" that way also hides "/x/st*r.ttf"). So a path holding "*" or "?" is rejected by
// the glob with "?" in those places (same length, same case everywhere else), and every other
// name that glob takes is accepted again: one accept glob per place and printable character.
// Accept globs win over every rejection, so none is written that would take another rejected
// path; and two names that differ only by "*" against "?" in those places cannot be told apart.
struct TRejection {
    QByteArray reject;
    std::vector<QByteArray> accept;
};

TRejection rejectionFor(const QString& path, const std::vector<QByteArray>& otherRejected) {
    TRejection out;
    QByteArray glob = path.toUtf8();
    std::vector<qsizetype> places;
    for (qsizetype i = 0; i < glob.size(); ++i)
        if (glob[i] == '*' || glob[i] == '?') {
            places.push_back(i);
            glob[i] = '?';
        }
    out.reject = glob;
    for (const qsizetype place : places) {
        const char own = path.toUtf8()[place];
        for (char c = 0x20; c < 0x7F; ++c) {
            if (c == '*' || c == '?' || c == '/' || c == own)
                continue;
            QByteArray accept = glob;
            accept[place] = c;
            const bool takesAnother =
                std::any_of(otherRejected.begin(), otherRejected.end(), [&](const QByteArray& r) {
                    return fcGlobMatch(accept.constData(), r.constData());
                });
            if (!takesAnother)
                out.accept.push_back(accept);
        }
    }
    return out;
}

QString xmlText(const QString& text) {
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\''), QLatin1String("&apos;"));
    return escaped;
}

} // namespace

bool rejectionCovers(const QString& rejectedPath, const QString& path,
                     const QStringList& allRejected) {
    if (!hasWildcard(rejectedPath))
        return rejectedPath == path;
    std::vector<QByteArray> others;
    for (const QString& o : allRejected)
        if (o != rejectedPath)
            others.push_back(o.toUtf8());
    const TRejection r = rejectionFor(rejectedPath, others);
    const QByteArray p = path.toUtf8();
    if (!fcGlobMatch(r.reject.constData(), p.constData()))
        return false;
    return std::none_of(r.accept.begin(), r.accept.end(), [&](const QByteArray& a) {
        return fcGlobMatch(a.constData(), p.constData());
    });
}

QString fontsDir() {
    return Locations::fontsDir();
}

QString rejectConfFile() {
    return Locations::configHome() +
           QStringLiteral("/fontconfig/conf.d/90-glyphmoor-uninstalled.conf");
}

QString rejectConfText(const QStringList& paths) {
    return rejectConfText(paths, {});
}

void setLockTimeout(int ms) {
    lockTimeoutMs() = ms;
}

QString rejectConfText(const QStringList& paths, const QStringList& kept) {
    QString text = QStringLiteral(
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
        "<!-- Written by Glyphmoor: font files uninstalled with it (left in place). -->\n"
        "<fontconfig>\n");
    std::vector<QByteArray> all;
    for (const QString& p : paths)
        all.push_back(p.toUtf8());
    for (const QString& p : paths) {
        if (!hasWildcard(p)) {
            text += QStringLiteral("  <selectfont><rejectfont><glob>") + xmlText(p) +
                    QStringLiteral("</glob></rejectfont></selectfont>\n");
            continue;
        }
        std::vector<QByteArray> others;
        for (const QByteArray& o : all)
            if (o != p.toUtf8())
                others.push_back(o);
        const TRejection r = rejectionFor(p, others);
        // The path itself, which the globs no longer show, for reading the file back.
        text += QStringLiteral("  <selectfont><!--") + QLatin1String(kPathComment) +
                QString::fromLatin1(QUrl::toPercentEncoding(p, "/", "-")) +
                QStringLiteral(" -->\n    <rejectfont><glob>") +
                xmlText(QString::fromUtf8(r.reject)) + QStringLiteral("</glob></rejectfont>\n");
        if (!r.accept.empty()) {
            text += QStringLiteral("    <acceptfont>");
            for (const QByteArray& a : r.accept)
                text += QStringLiteral("<glob>") + xmlText(QString::fromUtf8(a)) +
                        QStringLiteral("</glob>");
            text += QStringLiteral("</acceptfont>\n");
        }
        text += QStringLiteral("  </selectfont>\n");
    }
    // Content of other kinds that the file held, as it was written.
    for (const QString& piece : kept)
        text += piece + QLatin1Char('\n');
    text += QStringLiteral("</fontconfig>\n");
    return text;
}

QStringList rejectedFonts() {
    return loadRejectionFile().paths;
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
    // The configuration's own font set, not FcFontList: a listing merges fonts whose values
    // compare equal ignoring case, so of two copies of one font named gross.ttf and GROSS.TTF
    // it would name only one.
    std::vector<FcFontSet*> sets;
    for (const FcSetName name : {FcSetSystem, FcSetApplication})
        if (FcFontSet* set = FcConfigGetFonts(config.get(), name))
            sets.push_back(set);
    Canonicaliser canon;
    PartnerFinder partners;
    for (const FcFontSet* fonts : sets)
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
        if (!lock.locked(error))
            return false;
        const RejectionFile file = loadRejectionFile();
        if (!file.error.isEmpty()) {
            if (error)
                *error = file.error;
            return false;
        }
        QStringList list = file.paths;
        const qsizetype before = list.size();
        for (const QString& path : fullPaths) {
            list.removeAll(path);
            list.removeAll(QDir::cleanPath(path));
            const QString canonical = QFileInfo(path).canonicalFilePath();
            if (!canonical.isEmpty())
                list.removeAll(canonical);
        }
        if (list.size() != before)
            written = writeRejections(list, file.kept, error);
    }
    if (refresh)
        refreshFontCache();
    return written;
}

bool deregisterFonts(const QStringList& fullPaths, bool refresh, QString* error,
                     QStringList* refusedPaths) {
    QStringList refused;
    bool written = true;
    {
        ConfLock lock;
        if (!lock.locked(error))
            return false;
        const RejectionFile file = loadRejectionFile();
        if (!file.error.isEmpty()) {
            if (error)
                *error = file.error;
            return false;
        }
        QStringList list = file.paths;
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
            written = writeRejections(list, file.kept, error);
    }
    if (refresh)
        refreshFontCache();
    if (refusedPaths)
        *refusedPaths = refused;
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
