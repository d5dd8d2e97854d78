#pragma once
// Font sets ("Sammlungen"): named lists of faces (file and face index) the user puts together,
// and search sets ("Suchsammlung") defined by a query, kept in one JSON file of the user's
// config folder ($XDG_CONFIG_HOME/Tavelin/Glyphmoor/Sammlungen.json). A face may be in many
// sets. The file is written atomically and never through a symbolic link; a damaged, oversized
// or overfull file is reported and kept as "<name>.defekt" before anything replaces it.
#include "catalogue/FontDirItem.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

class TFontFileItem;

// One face of a set.
struct TFontSetEntry {
    QString file; // absolute path
    int face = 0; // face index in a collection
    bool operator==(const TFontSetEntry&) const = default;
};

struct TFontSet {
    QString name;
    QString query; // a search set: the query that defines it (entries unused)
    std::vector<TFontSetEntry> entries;

    bool isSearch() const { return !query.isEmpty(); }
    bool contains(const QString& file, int face) const;
    int indexOf(const QString& file, int face) const;
    // Appends the face unless it is in the set already.
    bool add(const TFontSetEntry& entry);
    // Keeps the lookup index in step after changes of entries.
    void reindex();
    // Removes repeated entries (the first stays); returns the number left.
    size_t dropDuplicates();

private:
    QHash<QString, int> m_index; // key(file, face) -> position in entries
};

class TFontSetList {
public:
    // Limits of the file: larger files and further entries are not read (the file is kept as
    // ".defekt" and the rest of it is not lost).
    static constexpr qint64 kMaxFileBytes = 64LL << 20;
    static constexpr int kMaxEntries = 250000;
    static constexpr int kMaxNameLength = 200;

    // The default file in the user's config folder.
    static QString defaultFile();

    // Reads the file (a missing file gives no sets). False for a file that cannot be taken as
    // it is: *problem names why in German; a damaged file has been moved to "<file>.defekt"
    // (what could be read of it is kept), a device or a link in its place is left alone.
    bool load(const QString& file, QString* problem = nullptr);
    // Writes every set to the file given at load (or setFile).
    bool save(QString* error = nullptr) const;
    const QString& file() const { return m_file; }
    void setFile(const QString& file) { m_file = file; }

    const std::vector<TFontSet>& sets() const { return m_sets; }
    int count() const { return int(m_sets.size()); }
    const TFontSet* find(const QString& name) const;
    TFontSet* find(const QString& name);

    // A name is usable: not empty, at most kMaxNameLength characters, no control characters,
    // not the name of another set (compared without regard to case). *error in German.
    bool checkName(const QString& name, const QString& except, QString* error) const;
    bool create(const QString& name, const QString& query, QString* error);
    bool rename(const QString& oldName, const QString& newName, QString* error);
    bool remove(const QString& name);
    // Adds the faces that are not in the set yet; returns how many were added (-1: no such set
    // or a search set, or the set is full; *error in German).
    int addFaces(const QString& name, const std::vector<TFontSetEntry>& faces,
                 QString* error = nullptr);
    // Removes these faces; returns how many were removed.
    int removeFaces(const QString& name, const std::vector<TFontSetEntry>& faces);
    // Every file named by a set (not search sets), each once.
    QStringList allFiles() const;

    static QString key(const QString& file, int face);

private:
    QString m_file;
    std::vector<TFontSet> m_sets;
};

// The name a set gets from text read from outside (the file, the command line): control
// characters become spaces, surrounding spaces go, and the length is capped.
QString CleanSetName(const QString& name);

// The files of the sets that no other source lists (outside the configured folders and the
// opened files): a source of their own, read and loaded like the listed ones.
class TFontSetFilesSource : public TFontSource {
public:
    explicit TFontSetFilesSource(QStringList files) : m_files(std::move(files)) {}
    TScanPlan scanPlan() const override {
        TScanPlan plan;
        plan.files = m_files;
        return plan;
    }
    const QStringList& files() const { return m_files; }

private:
    QStringList m_files;
};

// The set files that none of the sources walks or names (a set source given names its own) (existing files only; a missing file
// stays a missing entry of its set).
QStringList SetFilesOutside(const TFontSetList& sets, const std::vector<TFontSource*>& sources);
