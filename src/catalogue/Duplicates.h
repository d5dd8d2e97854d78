#pragma once
// "Doppelte Schriften": the listed faces grouped by PostScript name (else full name) and style,
// and what sets the copies of a group apart: equal content ("gleiche Datei", by size and then a
// content hash computed only for candidates, once per file on disk), another version (the name
// table's version string, "Version x.yyy" read as numbers), another outline format (TrueType or
// CFF), and which copy fontconfig gives a program that asks for the family and style
// ("wird verwendet"). Widget-free; the window (manage/DuplicatesDlg) and the command line
// (--duplicates) show the same groups.
#include "catalogue/FontDirItem.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <vector>

namespace Duplicates {

enum class TOutline { Unknown, TrueType, Cff, Type1 };
// "TrueType", "CFF", "Type 1"; empty when unknown.
QString OutlineText(TOutline outline);
// The outlines of a face of an sfnt file ('glyf' or 'CFF '/'CFF2' in its table directory).
TOutline ReadOutline(const QString& path, int faceIndex);

// The bytes of one face as a font of its own: a collection's face taken out into a single sfnt
// (its tables, a table directory of its own), any other file as it is. For a preview of exactly
// that copy (QRawFont reads only a collection's first face). Empty with a German text in *error
// for a file that cannot be read, is larger than maxBytes or whose directory does not fit it.
QByteArray ReadFaceAsFont(const QString& path, int faceIndex, QString* error = nullptr,
                          qint64 maxBytes = qint64(64) << 20);

// The numbers of a version string that starts with "Version" and a number ("Version 2.037;..."
// gives {"2", "037"}); empty for any other text.
QStringList VersionNumbers(const QString& version);
// Orders two version strings: by their numbers when both have them; a string with numbers is
// later than one without; two strings without numbers are equal when their texts are.
// Returns -1, 0, 1.
int CompareVersions(const QString& a, const QString& b);

// How a copy differs from the group's reference copy (the newest); several may hold.
enum TMark : unsigned {
    mkSameFile = 1,     // "gleiche Datei": another copy has the same content
    mkOtherVersion = 2, // "andere Version"
    mkOtherFormat = 4,  // "anderes Format"
    mkOtherContent = 8, // "anderer Inhalt": same version and format, other bytes
    mkChanged = 16,     // "geändert": the file changed while it was read
    mkVanished = 32,    // "nicht mehr vorhanden"
    mkUnreadable = 64,  // "nicht lesbar"
};
// The marks as German words joined by ", ".
QString MarkText(unsigned marks);

struct TCopy {
    const TFontFileItem* item = nullptr; // not owned
    QString path;                        // full path as listed
    int face = 0;                        // face of a collection
    QString version;                     // the name table's version string
    qint64 size = 0;                     // from the listing, then from the file
    bool installed = false;
    // Filled by Inspect.
    TOutline outline = TOutline::Unknown;
    bool used = false; // fontconfig's match for the group's family and style
    QString canonical;
    std::uint64_t device = 0, inode = 0;
    std::uint64_t links = 0; // hard links of the file (st_nlink)
    QByteArray hash;         // only for candidates (another copy of the same size)
    int contentClass = -1;   // copies with equal content share it (the first such copy's index)
    unsigned marks = 0;
};

struct TGroup {
    QString name;   // the full name of the first copy (else its PostScript name)
    QString family; // what a program asks fontconfig for
    QString style;
    std::vector<TCopy> copies; // after Inspect: the reference first, then by version and path
    int reference = 0;         // the newest copy (index into copies)
    int used = -1;             // the copy fontconfig gives, -1 when none of these
};

// Groups of at least two faces with the same PostScript name (else full name, both compared
// ignoring case) and style. Faces without either name stay out. Groups by name (as the list
// sorts), copies in the order given. Fast: names only, no file is read.
std::vector<TGroup> FindGroups(const std::vector<const TFontFileItem*>& items);

struct TInspectOptions {
    int threads = 0;           // 0: one per core
    bool askFontconfig = true; // "wird verwendet"
};

// Reads what the groups need from the files: identity on disk (a file reached twice by the same
// path, or through a second mount of its folder, leaves the group: removing that "copy" would
// remove the file; hard links stay, as equal content), outlines, content hashes of the
// candidates (same size, different files; each file once), fontconfig's choice, the marks and
// the reference. Groups left with fewer than two copies are dropped. Blocking, the work on a
// pool of its own; progress and cancel() may be used from another thread.
class TInspector {
public:
    explicit TInspector(const TInspectOptions& options = {});

    // False when cancelled (the groups are then incomplete and must not be shown).
    bool Inspect(std::vector<TGroup>& groups);

    void cancel() { m_cancel.store(true); }
    bool cancelled() const { return m_cancel.load(); }
    // Bytes of the candidate files read so far, and in all (known once hashing starts).
    qint64 bytesDone() const { return m_bytesDone.load(); }
    qint64 bytesTotal() const { return m_bytesTotal.load(); }
    // Files hashed (each once) and to hash.
    int filesDone() const { return m_filesDone.load(); }
    int filesTotal() const { return m_filesTotal.load(); }

private:
    TInspectOptions m_options;
    std::atomic<bool> m_cancel{false};
    std::atomic<qint64> m_bytesDone{0}, m_bytesTotal{0};
    std::atomic<int> m_filesDone{0}, m_filesTotal{0};
};

// Content hash of one file, read in blocks, checking cancel between them. A file whose size,
// modification or identity changed while it was read is read once more; changed again gives
// mkChanged. A missing file gives mkVanished, another failure mkUnreadable. Returns the marks
// (0: hash valid). bytesRead counts the bytes as they are read (may be null).
unsigned HashFile(const QString& path, QByteArray& hash, const std::atomic<bool>* cancel,
                  std::atomic<qint64>* bytesRead);

// The copies "Alle außer der neuesten" / "Alle außer der verwendeten" choose: per group every
// copy except the reference / except the used one (a group without a used copy gives none).
// Pairs (group, copy).
std::vector<std::pair<int, int>> AllButNewest(const std::vector<TGroup>& groups);
std::vector<std::pair<int, int>> AllButUsed(const std::vector<TGroup>& groups);

} // namespace Duplicates
