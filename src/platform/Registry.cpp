/*
 * Keeps keys with named text values in memory, loaded from an INI-like UTF-8 file and written back
 * whole. A RegistryFile reads its file in the constructor, then answers and changes only memory
 * until save(), which refuses after a failed load. FKeys holds the keys in order and FIndex maps
 * each folded path to its position there, so the two must change together. UserRegistry lays the
 * user's file over the machine's, value by value.
 */
#include "platform/Registry.h"

#include "platform/Locations.h"
#include "platform/OwnFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <unistd.h>

namespace Registry {
namespace {

// A file of exactly this size, 16777216 bytes, is still read; one byte more sets FLoadError.
constexpr qint64 MaxFileBytes = qint64(16) * 1024 * 1024;

// Keys and value names are compared in this form, so "Font" and "FONT" are one entry, while the
// stored text keeps the spelling it was first given.
QString fold(const QString& s) {
    return s.toCaseFolded();
}

// Keeps an entry on one line and its name apart from its value. Backslashes and line breaks are
// escaped everywhere, but "=", "[" and ";" only in names, where they would read as the separator,
// a section or a comment. The name a=b with the value c=d becomes a\=b=c=d.
QString escape(const QString& s, bool isName) {
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (isName &&
                 (c == QLatin1Char('=') || c == QLatin1Char('[') || c == QLatin1Char(';')))
            out += QLatin1Char('\\') + c;
        else
            out += c;
    }
    return out;
}

QString unescape(QStringView s) {
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        // A lone backslash at the end has nothing to escape and is kept.
        if (c != QLatin1Char('\\') || i + 1 >= s.size()) {
            out += c;
            continue;
        }
        // Apart from n and r, the escaped character stands for itself, which undoes the escapes of
        // "\", "=", "[" and ";" alike.
        const QChar n = s[++i];
        out += n == QLatin1Char('n')   ? QChar(QLatin1Char('\n'))
               : n == QLatin1Char('r') ? QChar(QLatin1Char('\r'))
                                       : n;
    }
    return out;
}

// Position of the first "=" not escaped by "\".
qsizetype findSeparator(QStringView line) {
    // In a\=b=c the backslash at 1 makes the loop jump over the "=" at 2, so the result is 4. The
    // line must still be escaped here: after unescape() the two signs could not be told apart.
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == QLatin1Char('\\'))
            ++i;
        else if (line[i] == QLatin1Char('='))
            return i;
    }
    return -1;
}

// Prefers the system's number, which tells a full disk from a read-only one, to Qt's coarser error
// class. With errnum 0 only Qt's class decides.
QString fileErrorText(const QFileDevice& file, int errnum = 0) {
    // German only: Qt's errorString() is English ("Permission denied").
    if (errnum != 0 && !systemWriteErrorText(errnum).isEmpty())
        return systemWriteErrorText(errnum);
    QString why;
    switch (file.error()) {
    case QFileDevice::PermissionsError:
        why = QStringLiteral("Zugriff verweigert");
        break;
    case QFileDevice::ResourceError:
    case QFileDevice::WriteError:
        why = QStringLiteral("Schreibfehler");
        break;
    case QFileDevice::RenameError:
        why = QStringLiteral("Die Datei kann nicht ersetzt werden");
        break;
    case QFileDevice::OpenError:
        why = QStringLiteral("Die Datei kann nicht angelegt werden");
        break;
    default:
        why = QStringLiteral("Fehler beim Zugriff auf die Datei");
        break;
    }
    return why;
}

} // namespace

// Empty for a number not listed, so that callers can add cases or a wording of their own;
// WriteErrorText() and fileErrorText() depend on that.
QString systemWriteErrorText(int errnum) {
    switch (errnum) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("Der Datenträger ist voll");
    case EROFS:
        return QStringLiteral("Der Datenträger ist schreibgeschützt");
    case EACCES:
    case EPERM:
        return QStringLiteral("Zugriff verweigert");
    case EIO:
        return QStringLiteral("Ein- oder Ausgabefehler des Datenträgers");
    default:
        return QString();
    }
}

QString rootFile(Root root) {
    const QString base =
        root == Root::Machine ? Locations::firstConfigDir() : Locations::configHome();
    return base + QStringLiteral("/Tavelin/registry.ini");
}

// Tests without creating anything, so a later write can still fail if the disk changes in between.
bool isWritable(const QString& fileName) {
    const QFileInfo info(fileName);
    if (info.exists() && !info.isFile())
        return false;
    if (info.exists() && ::access(QFile::encodeName(fileName).constData(), W_OK) != 0)
        return false;
    // The nearest existing folder must let us create (or replace) the file.
    QString dir = info.absolutePath();
    // Climbs to the first folder that exists, as save() creates the missing ones: for
    // /a/b/registry.ini with only /a present, /a is tested. The root is its own parent, which ends
    // the loop.
    while (!QFileInfo(dir).exists()) {
        const QString parent = QFileInfo(dir).absolutePath();
        if (parent == dir)
            return false;
        dir = parent;
    }
    // The folder's rights matter even when the file exists, because replacing it means creating a
    // new file beside it and renaming that.
    return QFileInfo(dir).isDir() && ::access(QFile::encodeName(dir).constData(), W_OK | X_OK) == 0;
}

// Gives one spelling for paths that mean the same key: "\Software\\Fonts/" becomes
// "Software/Fonts". Letter case is left alone here; lookups fold it separately.
QString normalizeKey(const QString& key) {
    QString k = key;
    k.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = k.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.join(QLatin1Char('/'));
}

// The position holds only until values are added to or removed from this key.
int RegistryFile::Key::find(const QString& name) const {
    const QString f = fold(name);
    for (size_t i = 0; i < values.size(); ++i)
        if (fold(values[i].first) == f)
            return int(i);
    return -1;
}

// A missing file is no error: the registry starts empty and save() creates it. An empty name also
// starts empty, but save() then fails for want of a file name.
RegistryFile::RegistryFile(const QString& fileName) : FFileName(fileName) {
    if (fileName.isEmpty())
        return;
    QByteArray bytes;
    QString why;
    switch (OwnFiles::readRegular(fileName, MaxFileBytes, &bytes, &why)) {
    case OwnFiles::ReadStatus::Missing:
        return;
    case OwnFiles::ReadStatus::Read:
        parse(bytes);
        return;
    case OwnFiles::ReadStatus::TooLarge:
        // Not read, so never written back (save() refuses while loadError() is set).
        FLoadError = QStringLiteral("Die Datei \"%1\" ist größer als %2 MiB und wird nicht "
                                    "gelesen; sie bleibt unverändert.")
                         .arg(QDir::toNativeSeparators(fileName))
                         .arg(MaxFileBytes / (1024 * 1024));
        return;
    case OwnFiles::ReadStatus::NotRegular:
    case OwnFiles::ReadStatus::Failed:
        FLoadError = QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2")
                         .arg(QDir::toNativeSeparators(fileName), why);
        return;
    }
}

// Lenient by design of its loop: lines without a separator and entries before the first section
// are skipped, not reported. Both "\n" and "\r\n" endings are understood.
void RegistryFile::parse(const QByteArray& bytes) {
    FKeys.clear();
    FIndex.clear();
    const QString text = QString::fromUtf8(bytes);
    // Adding a key can move all the others in memory, so this pointer is set anew at each section
    // line, the one place in the loop where keys are added.
    Key* current = nullptr;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // A section that appears twice leads to the same key, and its entries are gathered
            // there.
            current = &obtainKey(unescape(line.mid(1, line.size() - 2)));
            continue;
        }
        const qsizetype eq = findSeparator(line);
        if (!current || eq < 0)
            continue;
        const QString name = unescape(line.left(eq));
        // The first of several equal names wins; later ones, also in another letter case, are
        // dropped.
        if (current->find(name) < 0)
            current->values.emplace_back(name, unescape(line.mid(eq + 1)));
    }
    FModified = false;
}

// Writes only what parse() stored, so comment lines and skipped lines of the old file do not come
// back. A key without values still gets its section line and therefore survives a save and reload.
QByteArray RegistryFile::toBytes() const {
    QString text;
    for (const Key& key : FKeys) {
        text += QLatin1Char('[') + escape(key.path, false) + QStringLiteral("]\n");
        for (const auto& [name, value] : key.values)
            text +=
                escape(name, true) + QLatin1Char('=') + escape(value, false) + QLatin1Char('\n');
        text += QLatin1Char('\n');
    }
    return text.toUtf8();
}

// The pointer goes stale once obtainKey() adds a key or deleteKey() rebuilds the list. Null means
// no key of its own, although keys below it may exist.
RegistryFile::Key* RegistryFile::findKey(const QString& key) {
    const auto it = FIndex.constFind(fold(normalizeKey(key)));
    return it == FIndex.constEnd() ? nullptr : &FKeys[size_t(*it)];
}

const RegistryFile::Key* RegistryFile::findKey(const QString& key) const {
    const auto it = FIndex.constFind(fold(normalizeKey(key)));
    return it == FIndex.constEnd() ? nullptr : &FKeys[size_t(*it)];
}

// Finds the key or adds it without setting FModified: parse() uses it too, and loading is no
// change. Callers that change something set the flag themselves.
RegistryFile::Key& RegistryFile::obtainKey(const QString& key) {
    const QString path = normalizeKey(key);
    const QString folded = fold(path);
    const auto it = FIndex.constFind(folded);
    if (it != FIndex.constEnd())
        return FKeys[size_t(*it)];
    // The size before push_back() is the new key's position; in the reverse order the index would
    // point one too far.
    FIndex.insert(folded, int(FKeys.size()));
    FKeys.push_back(Key{path, {}});
    return FKeys.back();
}

bool RegistryFile::keyExists(const QString& key) const {
    if (findKey(key))
        return true;
    // A key exists too when it only has sub-keys.
    const QString prefix = fold(normalizeKey(key)) + QLatin1Char('/');
    for (auto it = FIndex.constBegin(); it != FIndex.constEnd(); ++it)
        if (it.key().startsWith(prefix))
            return true;
    return false;
}

void RegistryFile::createKey(const QString& key) {
    if (!findKey(key)) {
        obtainKey(key);
        FModified = true;
    }
}

// Lists direct children only, once each, in the order of first appearance. With the keys A/B/C,
// A/B and A/D, asking for A gives B and D, although B is first met through A/B/C.
QStringList RegistryFile::subKeys(const QString& key) const {
    const QString base = normalizeKey(key);
    // For the empty key the prefix is empty and matches all paths, which lists the top level.
    const QString prefix = base.isEmpty() ? QString() : fold(base) + QLatin1Char('/');
    QStringList result;
    QStringList seen;
    for (const Key& k : FKeys) {
        const QString folded = fold(k.path);
        if (!folded.startsWith(prefix) || folded.size() == prefix.size())
            continue;
        const QString rest = k.path.mid(prefix.size());
        const QString child = rest.section(QLatin1Char('/'), 0, 0);
        if (child.isEmpty() || seen.contains(fold(child)))
            continue;
        seen << fold(child);
        result << child;
    }
    return result;
}

QStringList RegistryFile::valueNames(const QString& key) const {
    QStringList names;
    if (const Key* k = findKey(key))
        for (const auto& v : k->values)
            names << v.first;
    return names;
}

bool RegistryFile::valueExists(const QString& key, const QString& name) const {
    const Key* k = findKey(key);
    return k && k->find(name) >= 0;
}

// Keeps a missing value apart from an empty one, so readString() returns its default only when
// nothing is stored.
std::optional<QString> RegistryFile::value(const QString& key, const QString& name) const {
    const Key* k = findKey(key);
    if (!k)
        return std::nullopt;
    const int i = k->find(name);
    if (i < 0)
        return std::nullopt;
    return k->values[size_t(i)].second;
}

QString RegistryFile::readString(const QString& key, const QString& name,
                                 const QString& def) const {
    return value(key, name).value_or(def);
}

// Creates the key if needed. An existing name keeps its old spelling, and FModified is set even
// when the new text equals the old.
void RegistryFile::setValue(const QString& key, const QString& name, const QString& value) {
    Key& k = obtainKey(key);
    const int i = k.find(name);
    if (i >= 0)
        k.values[size_t(i)].second = value;
    else
        k.values.emplace_back(name, value);
    FModified = true;
}

// The key stays even when its last value goes; only deleteKey() removes keys.
bool RegistryFile::deleteValue(const QString& key, const QString& name) {
    Key* k = findKey(key);
    if (!k)
        return false;
    const int i = k->find(name);
    if (i < 0)
        return false;
    k->values.erase(k->values.begin() + i);
    FModified = true;
    return true;
}

bool RegistryFile::deleteKey(const QString& key) {
    const QString folded = fold(normalizeKey(key));
    // The empty key is refused, so one call cannot be used to clear the whole registry by way of
    // the root.
    if (folded.isEmpty())
        return false;
    // Removes the key with everything below it: for "A", both A and A/B go, while AB stays.
    const QString prefix = folded + QLatin1Char('/');
    std::vector<Key> kept;
    bool removed = false;
    for (Key& k : FKeys) {
        const QString f = fold(k.path);
        if (f == folded || f.startsWith(prefix))
            removed = true;
        else
            kept.push_back(std::move(k));
    }
    FKeys = std::move(kept);
    // Removing keys shifts the positions of those behind them, so the index is built again from
    // the new list.
    FIndex.clear();
    for (size_t i = 0; i < FKeys.size(); ++i)
        FIndex.insert(fold(FKeys[i].path), int(i));
    if (removed)
        FModified = true;
    return removed;
}

bool RegistryFile::save(QString* error) {
    // A file that was not read whole is never written over: its other keys would be lost.
    if (!FLoadError.isEmpty()) {
        if (error)
            *error = QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden, da sie nicht "
                                    "vollständig gelesen wurde. %2")
                         .arg(QDir::toNativeSeparators(FFileName), FLoadError);
        return false;
    }
    const QString dir = QFileInfo(FFileName).absolutePath();
    // An empty file name skips this step and is reported by writeFileAtomically() instead.
    if (!FFileName.isEmpty() && !QDir().mkpath(dir)) {
        if (error)
            *error = QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.")
                         .arg(QDir::toNativeSeparators(dir));
        return false;
    }
    if (!writeFileAtomically(FFileName, toBytes(), error))
        return false;
    // Cleared only after the write succeeded, so a failed save still counts as unsaved changes.
    FModified = false;
    return true;
}

// Replaces the file whole or leaves it as it was. The folder must exist already; save() creates it
// beforehand.
bool writeFileAtomically(const QString& fileName, const QByteArray& bytes, QString* error) {
    auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden: %2")
                         .arg(QDir::toNativeSeparators(fileName), why);
        return false;
    };
    if (fileName.isEmpty())
        return fail(QStringLiteral("kein Dateiname"));
    // Never through a link, never into a device, a FIFO or a folder (QSaveFile would follow a
    // link and replace its target).
    QString placeProblem;
    if (!OwnFiles::checkPlace(fileName, &placeProblem))
        return fail(placeProblem);
    // Qt reports a file on a read-only disk as a write error: ask the system first, so the
    // message names the real reason.
    const QFileInfo info(fileName);
    // For a file yet to be created, the folder is asked in its place.
    const QByteArray target = QFile::encodeName(info.exists() ? fileName : info.absolutePath());
    if (QFileInfo::exists(QFile::decodeName(target)) && ::access(target.constData(), W_OK) != 0) {
        const int err = errno;
        // A refusal without a known text is not final here: the attempt goes on and QSaveFile
        // gives its own error.
        if (!systemWriteErrorText(err).isEmpty())
            return fail(systemWriteErrorText(err));
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return fail(fileErrorText(file, errno));
    // QSaveFile::commit() of Qt 6.4 ignores a failing flush of its buffer (a full disk would
    // leave a truncated file), so flush and check first.
    errno = 0;
    // The data is flushed from Qt's buffer first and then synced, as fsync() sees only what has
    // reached the system. Clearing errno beforehand keeps an older number out of the message.
    if (file.write(bytes) != bytes.size() || !file.flush() ||
        file.error() != QFileDevice::NoError || ::fsync(file.handle()) != 0) {
        // Taken before cancelWriting(), which could change both errno and the file's error.
        const QString why = fileErrorText(file, errno);
        file.cancelWriting();
        return fail(why);
    }
    if (!file.commit())
        return fail(fileErrorText(file));
    return true;
}

UserRegistry::UserRegistry() : UserRegistry(rootFile(Root::Machine), rootFile(Root::User)) {
}

// Both files are read here, once; later changes on disk are not seen by this object.
UserRegistry::UserRegistry(const QString& machineFile, const QString& userFile)
    : FMachine(machineFile), FUser(userFile) {
}

// The fallback works per value, not per key: a user's key that lacks this name does not hide the
// machine's value. An empty text in the user's file does hide it.
std::optional<QString> UserRegistry::value(const QString& key, const QString& name) const {
    if (auto v = FUser.value(key, name))
        return v;
    return FMachine.value(key, name);
}

QString UserRegistry::readString(const QString& key, const QString& name,
                                 const QString& def) const {
    return value(key, name).value_or(def);
}

// Goes to the user's layer alone, in memory; value() then finds it ahead of the machine's.
void UserRegistry::setValue(const QString& key, const QString& name, const QString& value) {
    FUser.setValue(key, name, value);
}

} // namespace Registry
