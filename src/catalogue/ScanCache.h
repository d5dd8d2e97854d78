#pragma once
// What the reader found in each font file, kept between runs so that a later scan reads only the
// files that changed. An entry is used only while the file's path, size, modification time,
// change time, inode and device are those it was read with. The file lives in
// $XDG_CACHE_HOME/Tavelin/Glyphmoor/ and is never trusted blindly: a file that is damaged,
// truncated, of another program or of another format version is ignored (and replaced by the
// next scan's).
#include "fontfiles/ZVFontInfo.h"

#include <QFuture>
#include <QHash>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The identity of a file's contents as the file system reports it (symbolic links followed, as
// the reader follows them). The change time catches a file rewritten in place whose size and
// modification time were kept (a tool that restores the old time): it cannot be set back.
struct TScanFileKey {
    qint64 size = -1;
    qint64 mtimeNs = 0;
    quint64 inode = 0;
    quint64 device = 0;
    qint64 ctimeNs = 0;
    bool valid() const { return size >= 0; }
    bool operator==(const TScanFileKey&) const = default;
};

// The key of the file at path; invalid when the file cannot be looked at.
TScanFileKey ScanFileKey(const QString& path);
// Whether the reader's result for a file of this name may be kept: sfnt files and collections.
// A Type 1 item is read together with its partner file, whose changes its key would not show.
bool ScanCacheable(const QString& path);

// The cache as read from its file. The reader's narrow texts are kept once each (many fonts
// share their copyright, licence and vendor texts).
class TScanCache {
public:
    static constexpr int kNarrowFields = 18;
    // Far above the cache of any collection of fonts (about 300 bytes per font file).
    static constexpr qint64 kMaxFileBytes = qint64(1) << 30;
    struct Entry {
        QString path;
        TScanFileKey key;
        qint64 fileSize = 0;
        QString fileName;
        QString filePath;
        QString niceName;
        std::array<quint32, kNarrowFields> narrow{}; // indexes into the text table
        TFontStyles style = 0;
        TFontType type = ftTrueType;
        // Collections: the face and the file's face count; the entries of the other faces of
        // the file follow this one (moreFaces of them, set for the entry of face 0).
        int faceIndex = 0;
        int faceCount = 1;
        int moreFaces = 0;
        TFontFacts facts; // the coverage is shared by the entries that have the same
    };

    // $XDG_CACHE_HOME/Tavelin/Glyphmoor/ScanCache.bin
    static QString defaultFile();

    // Reads the cache file. Returns false, with the cache empty, when it is missing or cannot be
    // trusted (damaged, truncated, foreign, other version, counts or lengths that the file's size
    // cannot hold, not a regular file, larger than kMaxFileBytes). Not thread-safe.
    // abort: checked now and then; when it is set the load gives up (false, empty).
    bool load(const QString& file, const std::atomic<bool>* abort = nullptr);
    // The stored entry for path (its first face) when its key still holds; null otherwise. The
    // entries of the file's further faces are entry[1] ... entry[moreFaces]. Safe to call from
    // several threads at once as long as nobody changes the cache meanwhile.
    const Entry* find(const QString& path, const TScanFileKey& key) const;
    // Fills info as the reader would have filled it from the file.
    void apply(const Entry& entry, TZVFontInfo& info) const;
    const std::vector<Entry>& entries() const { return m_entries; }
    const std::string& text(quint32 index) const { return m_texts[index]; }

    int size() const { return static_cast<int>(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    void clear();

private:
    std::vector<std::string> m_texts;
    std::vector<Entry> m_entries;
    QHash<QString, int> m_index; // path -> entry of its first face
};

// A cache file read ahead on the global thread pool (while the window is being built) for the
// first scan. The scan takes it only while the file is the one that was read: its key (size,
// times, inode, device) taken before the read is still the file's; else the scan reads the
// file itself.
class TScanCachePreload {
public:
    explicit TScanCachePreload(const QString& file);
    // Waits for the read.
    ~TScanCachePreload();
    TScanCachePreload(const TScanCachePreload&) = delete;
    TScanCachePreload& operator=(const TScanCachePreload&) = delete;
    // Waits for the read (for tests: a change after it must keep the scan from taking it).
    void wait() { m_read.waitForFinished(); }
    // Waits for the read; true, with the read cache moved into cache, when it is of this file
    // and the file is unchanged since. Once only.
    bool take(const QString& file, TScanCache& cache);

private:
    QString m_file;
    TScanFileKey m_key;
    TScanCache m_cache;
    QFuture<void> m_read;
    bool m_taken = false;
};

// Collects the entries of a new cache file and writes it. The texts are referred to, not copied:
// what is added must stay unchanged until save has run.
class TScanCacheWriter {
public:
    TScanCacheWriter();
    ~TScanCacheWriter();
    // An entry from the reader's result (one per face); a later entry of the same path and face
    // replaces it, and a later key of the path drops the faces of the earlier one.
    void add(const QString& path, const TScanFileKey& key, const TZVFontInfo& info);
    // An entry of an older cache, unless this writer holds its path already from add.
    void addOlder(const TScanCache& cache, const TScanCache::Entry& entry);
    int size() const;
    // Writes the cache file atomically (a temporary file renamed over the old one); the folder
    // is created. Returns false when it could not be written, and when something other than a
    // regular file (a link, a device, a folder) stands in its place: that is left alone.
    bool save(const QString& file) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
