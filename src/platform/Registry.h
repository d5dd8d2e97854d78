#pragma once
// The registry of this platform: a small key-value store over INI files.
//
// Machine root: "Tavelin/registry.ini" in the first folder of $XDG_CONFIG_DIRS (default
// /etc/xdg), where an administrator may put values for every user. User root: $XDG_CONFIG_HOME/
// Tavelin/registry.ini. The program never writes the machine file, also not as root (it would
// write into /etc): `UserRegistry` reads a value from the user's file, else from the machine's,
// and writes only the user's file.
//
// Key paths use "/" or "\" between their parts ("Software/Tavelin/Glyphmoor"); key and value
// names compare without regard to case. Values are strings. The file is UTF-8, one section per
// key ("[Software/Tavelin/Glyphmoor/SettingsDir]"), "name=value" lines with "\\", "\n", "\r"
// (and "\=" in names) escaped, and is written atomically.
//
//   Registry::UserRegistry reg;
//   bool perInstance = reg.readString("Software/Tavelin/Glyphmoor/SettingsDir",
//                                     "SettingsPerInstance", "0") == "1";
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace Registry {

enum class Root { Machine, User };

// The INI file of a root.
QString rootFile(Root root);
// The file could be written: it is writable (or does not exist yet and could be created) and its
// folder lets it be replaced.
bool isWritable(const QString& fileName);

// Replaces a file atomically (temporary file in the same folder, flushed and synced, then
// renamed), so a crash or a full disk never leaves a truncated file; the old file stays as it
// was on failure. False with a German text in *error ("Die Datei ... kann nicht geschrieben
// werden: ..."). Used by the registry files and the settings store.
bool writeFileAtomically(const QString& fileName, const QByteArray& bytes,
                         QString* error = nullptr);

// German reason of a failed write for the system's error numbers that name one (full disk,
// read-only disk, no access, device error); empty for any other number.
QString systemWriteErrorText(int errnum);

// "a\\b//c/" -> "a/b/c".
QString normalizeKey(const QString& key);

class RegistryFile {
public:
    // Loads the file; a missing or unreadable file (or one larger than 16 MiB) gives an empty
    // store (see loadError()), which save() then refuses to write over the file.
    explicit RegistryFile(const QString& fileName);

    const QString& fileName() const { return FFileName; }
    // Empty, or a German text when the file exists but could not be read.
    const QString& loadError() const { return FLoadError; }

    bool keyExists(const QString& key) const;
    void createKey(const QString& key);
    // Names of the direct sub-keys, in file order.
    QStringList subKeys(const QString& key) const;
    QStringList valueNames(const QString& key) const;
    bool valueExists(const QString& key, const QString& name) const;
    std::optional<QString> value(const QString& key, const QString& name) const;
    QString readString(const QString& key, const QString& name, const QString& def) const;
    void setValue(const QString& key, const QString& name, const QString& value);
    // Both report whether something was removed; deleteKey removes the sub-keys as well.
    bool deleteValue(const QString& key, const QString& name);
    bool deleteKey(const QString& key);

    bool modified() const { return FModified; }
    // Writes the file atomically (creating its folder); false with a German text in *error.
    bool save(QString* error = nullptr);

    // The file text (exposed for tests).
    QByteArray toBytes() const;
    void parse(const QByteArray& bytes);

private:
    struct Key {
        QString path; // as first written
        std::vector<std::pair<QString, QString>> values;
        int find(const QString& name) const;
    };
    Key* findKey(const QString& key);
    const Key* findKey(const QString& key) const;
    Key& obtainKey(const QString& key);

    QString FFileName;
    QString FLoadError;
    std::vector<Key> FKeys;
    QHash<QString, int> FIndex; // case-folded normalized path -> entry in FKeys
    bool FModified = false;
};

// The values as the program sees them: the user's file over the machine's. A value the user's
// file holds wins; one it lacks comes from the machine file (an administrator's "Server" or
// "Interval"); what is written goes into the user's file only.
class UserRegistry {
public:
    // The two root files of this desktop.
    UserRegistry();
    // Other files (tests).
    UserRegistry(const QString& machineFile, const QString& userFile);

    std::optional<QString> value(const QString& key, const QString& name) const;
    QString readString(const QString& key, const QString& name, const QString& def) const;
    void setValue(const QString& key, const QString& name, const QString& value);
    bool modified() const { return FUser.modified(); }
    // Writes the user's file; false with a German text in *error.
    bool save(QString* error = nullptr) { return FUser.save(error); }
    const RegistryFile& userFile() const { return FUser; }
    const RegistryFile& machineFile() const { return FMachine; }

private:
    RegistryFile FMachine;
    RegistryFile FUser;
};

} // namespace Registry
