/*
 * Groups listed fonts by name and style, then inspects their files on disk to tell equal copies
 * from differing ones. FindGroups builds the groups from the listing alone; TInspector::Inspect
 * takes them through five steps: identity, duplicate paths, hashing, fontconfig's choice, then
 * order and marks. Each step relies on fields the one before has filled, so the order matters.
 * Worker threads write to separate copies or jobs, and share just the atomic cancel flag and
 * progress counters. AllButNewest and AllButUsed turn an inspected result into index pairs.
 */
#include "catalogue/Duplicates.h"

#include "fontfiles/UsedFaces.h"
#include "util/NumberText.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Duplicates {
namespace {

// Goes through unsigned char because a plain char may be signed, and a byte such as 0xFF would
// then sign-extend into the higher bits. Big-endian whatever the machine: 00 01 00 00 gives
// 0x00010000. The caller must guarantee four readable bytes.
quint32 be32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]);
}

quint16 be16(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint16((u[0] << 8) | u[1]);
}

// The change time counts beside the modification time because a program can set the latter back
// after writing, while the former still moves on.
bool sameTimes(const struct stat& a, const struct stat& b) {
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Closes a descriptor when it goes.
struct TFd {
    int fd = -1;
    ~TFd() {
        if (fd >= 0)
            ::close(fd);
    }
};

// HashFile answers Changed with another attempt; the other results end it at once.
enum class TReadResult { Done, Changed, Failed, Missing, Cancelled };

// One attempt at a stable read: state before, contents, state after, then the path again. The hash
// parameter is assigned at the very end, so every other result leaves it as it was.
TReadResult hashOnce(const QByteArray& encoded, QByteArray& hash, const std::atomic<bool>* cancel,
                     std::atomic<qint64>* bytesRead) {
    // Not blocking: a FIFO put in place of a font must not hang the reader.
    TFd file{::open(encoded.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    if (file.fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? TReadResult::Missing : TReadResult::Failed;
    struct stat before {};
    // Checked on the open descriptor rather than the path, so the file judged here is the one that
    // is read.
    if (::fstat(file.fd, &before) != 0 || !S_ISREG(before.st_mode))
        return TReadResult::Failed;
    // BLAKE2b: a cryptographic hash, in Qt five times faster than its SHA-256.
    QCryptographicHash h(QCryptographicHash::Blake2b_256);
    constexpr qsizetype kBlock = 256 * 1024;
    std::unique_ptr<char[]> buffer(new char[kBlock]);
    qint64 total = 0;
    for (;;) {
        // Looked at once per block, so a cancel waits for at most one read of 256 KiB. Relaxed
        // order is enough because the flag guards no other data.
        if (cancel && cancel->load(std::memory_order_relaxed))
            return TReadResult::Cancelled;
        const ssize_t n = ::read(file.fd, buffer.get(), kBlock);
        if (n < 0) {
            // A signal interrupted the read before any data arrived; this is no failure and the
            // same block is tried again.
            if (errno == EINTR)
                continue;
            return TReadResult::Failed;
        }
        if (n == 0)
            break;
        h.addData(QByteArrayView(buffer.get(), n));
        total += n;
        if (bytesRead)
            bytesRead->fetch_add(n, std::memory_order_relaxed);
    }
    struct stat after {};
    struct stat byPath {};
    if (::fstat(file.fd, &after) != 0)
        return TReadResult::Failed;
    // Written to meanwhile, or replaced under its name (a new file renamed onto it).
    if (!sameTimes(before, after) || total != after.st_size)
        return TReadResult::Changed;
    // The descriptor keeps pointing at the old file after a rename or delete, so the path has to
    // be looked up anew to notice either.
    if (::stat(encoded.constData(), &byPath) != 0)
        return TReadResult::Missing;
    if (byPath.st_dev != after.st_dev || byPath.st_ino != after.st_ino)
        return TReadResult::Changed;
    hash = h.result();
    return TReadResult::Done;
}

// Identity of a file on disk. An inode number is unique within one device only, hence both fields.
struct TFileKey {
    std::uint64_t device = 0, inode = 0;
    bool operator==(const TFileKey&) const = default;
};

// Found by QHash and QSet through argument-dependent lookup, so it has to stay in the namespace of
// TFileKey and use the same fields as its operator==.
size_t qHash(const TFileKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.device, k.inode);
}

// One file to hash: the first copy's path stands for every copy with its identity.
struct THashJob {
    QString path;
    qint64 size = 0;
    QByteArray hash;
    unsigned marks = 0;
};

// A copy marked mkChanged still counts as readable: it stays in the ordering and is compared by
// version and format, though it has no hash.
bool readable(const TCopy& c) {
    return !(c.marks & (mkVanished | mkUnreadable));
}

} // namespace

QString OutlineText(TOutline outline) {
    switch (outline) {
    case TOutline::TrueType:
        return QStringLiteral("TrueType");
    case TOutline::Cff:
        return QStringLiteral("CFF");
    case TOutline::Type1:
        return QStringLiteral("Type 1");
    case TOutline::Unknown:
        break;
    }
    return QString();
}

// Reads the header and table directory only, not the font data, which keeps it cheap for many
// files. Anything short or inconsistent gives Unknown.
TOutline ReadOutline(const QString& path, int faceIndex) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return TOutline::Unknown;
    char head[12];
    if (file.read(head, 12) != 12)
        return TOutline::Unknown;
    // A collection starts with a face count at byte 8 and one 4-byte offset per face from byte 12,
    // so the offset of face 2 is at byte 20. The header read there replaces the collection's in
    // head, and the code below serves both cases.
    if (be32(head) == 0x74746366u) { // "ttcf"
        const quint32 faces = be32(head + 8);
        if (faceIndex < 0 || quint32(faceIndex) >= faces || !file.seek(12 + 4 * qint64(faceIndex)))
            return TOutline::Unknown;
        char offset[4];
        if (file.read(offset, 4) != 4 || !file.seek(be32(offset)) || file.read(head, 12) != 12)
            return TOutline::Unknown;
    }
    const quint16 tables = be16(head + 4);
    // Bounds the directory read to 16 KiB (1024 records of 16 bytes), whatever a damaged count
    // claims.
    if (tables == 0 || tables > 1024)
        return TOutline::Unknown;
    const QByteArray directory = file.read(qint64(tables) * 16);
    if (directory.size() != qsizetype(tables) * 16)
        return TOutline::Unknown;
    TOutline found = TOutline::Unknown;
    for (int i = 0; i < tables; ++i) {
        const quint32 tag = be32(directory.constData() + i * 16);
        // Returns at once while 'glyf' is merely remembered, so a face listing both kinds counts
        // as CFF regardless of table order.
        if (tag == 0x43464620u || tag == 0x43464632u) // "CFF ", "CFF2"
            return TOutline::Cff;
        if (tag == 0x676c7966u) // "glyf"
            found = TOutline::TrueType;
    }
    return found;
}

// Builds the new font in memory: copies the face's header and directory, then appends each table
// and points its directory record to the new place. Tags, checksums and lengths are taken over
// unchanged.
QByteArray ReadFaceAsFont(const QString& path, int faceIndex, QString* error, qint64 maxBytes) {
    const auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return QByteArray();
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(
            QStringLiteral("Die Datei lässt sich nicht öffnen: %1").arg(file.errorString()));
    if (file.size() > maxBytes)
        return fail(QStringLiteral("Die Datei ist zu groß für die Vorschau."));
    const QByteArray all = file.readAll();
    if (all.size() < 12 || be32(all.constData()) != 0x74746366u) // not "ttcf": as it is
        return all;
    const auto damaged = [&] { return fail(QStringLiteral("Die Sammlung ist beschädigt.")); };
    const quint32 faces = be32(all.constData() + 8);
    // The first two tests must come before the size test: they rule out a negative index. For face
    // 1 the offset entry ends at byte 20, so the file needs at least 20 bytes.
    if (faceIndex < 0 || quint32(faceIndex) >= faces || 12 + 4 * qint64(faceIndex) + 4 > all.size())
        return damaged();
    // Held in 64 bits so that the additions below cannot wrap around for an offset near 4 GiB.
    const qint64 start = be32(all.constData() + 12 + 4 * faceIndex);
    if (start + 12 > all.size())
        return damaged();
    const quint16 tables = be16(all.constData() + start + 4);
    if (tables == 0 || start + 12 + qint64(tables) * 16 > all.size())
        return damaged();
    // The face's header and directory, each table's data after them (4-byte aligned).
    QByteArray out = all.mid(start, 12 + qsizetype(tables) * 16);
    for (int i = 0; i < tables; ++i) {
        const char* record = all.constData() + start + 12 + i * 16;
        // Table offsets in a collection count from the start of the file, not of the face, so
        // start is not added.
        const qint64 offset = be32(record + 8);
        const qint64 length = be32(record + 12);
        if (offset + length > all.size())
            return damaged();
        // The size is a multiple of 4 here: 12 + 16 per table at first, padded after each table.
        // With 2 tables the first lands at 44; if it is 10 bytes long, the end at 54 is padded and
        // the second lands at 56.
        const quint32 newOffset = quint32(out.size());
        // Points at the offset field of this record in the output. It must be used before the
        // append below, which may reallocate the buffer and leave the pointer dangling.
        char* own = out.data() + 12 + i * 16 + 8;
        own[0] = char(newOffset >> 24);
        own[1] = char(newOffset >> 16);
        own[2] = char(newOffset >> 8);
        own[3] = char(newOffset);
        out.append(all.constData() + offset, qsizetype(length));
        while (out.size() % 4)
            out.append('\0');
    }
    return out;
}

// Collects digit runs joined by single dots and stops at the first other character. The parts stay
// text, so leading zeros survive for the comparison.
QStringList VersionNumbers(const QString& version) {
    QStringView s = QStringView(version).trimmed();
    const QLatin1StringView word("Version");
    if (!s.startsWith(word, Qt::CaseInsensitive))
        return {};
    s = s.mid(word.size());
    while (!s.isEmpty() && s.front().isSpace())
        s = s.mid(1);
    QStringList parts;
    qsizetype i = 0;
    for (;;) {
        const qsizetype start = i;
        while (i < s.size() && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'))
            ++i;
        if (i == start)
            break;
        parts << s.mid(start, i - start).toString();
        // Steps over a dot only if a digit follows. In "2.037;x" the dot at index 1 leads on to
        // "037" and the semicolon ends the loop; "2." gives just {"2"}.
        if (i + 1 < s.size() && s[i] == QLatin1Char('.') && s[i + 1] >= QLatin1Char('0') &&
            s[i + 1] <= QLatin1Char('9'))
            ++i;
        else
            break;
    }
    return parts;
}

namespace {

// Takes the parsed numbers along with the texts so that Inspect can parse each version once and
// compare it many times. The texts matter only when neither side has numbers; surrounding blanks
// are then ignored.
int compareParsed(const QStringList& pa, const QString& a, const QStringList& pb,
                  const QString& b) {
    if (!pa.isEmpty() && !pb.isEmpty())
        return CompareNumberParts(pa, pb);
    if (pa.isEmpty() != pb.isEmpty())
        return pa.isEmpty() ? -1 : 1;
    return a.trimmed() == b.trimmed() ? 0 : (a.trimmed() < b.trimmed() ? -1 : 1);
}

} // namespace

int CompareVersions(const QString& a, const QString& b) {
    return compareParsed(VersionNumbers(a), a, VersionNumbers(b), b);
}

// The words follow the table's order, not the order in which marks were set: marks 3 gives
// "gleiche Datei, andere Version".
QString MarkText(unsigned marks) {
    static const std::pair<TMark, const char*> kWords[] = {
        {mkSameFile, "gleiche Datei"},     {mkOtherVersion, "andere Version"},
        {mkOtherFormat, "anderes Format"}, {mkOtherContent, "anderer Inhalt"},
        {mkChanged, "geändert"},           {mkVanished, "nicht mehr vorhanden"},
        {mkUnreadable, "nicht lesbar"},
    };
    QStringList words;
    for (const auto& [mark, word] : kWords)
        if (marks & mark)
            words << QString::fromUtf8(word);
    return words.join(QStringLiteral(", "));
}

// A single pass with a hash from key to group index. The groups keep pointers to the items without
// owning them, so the items must outlive the groups. Null items are skipped.
std::vector<TGroup> FindGroups(const std::vector<const TFontFileItem*>& items) {
    std::vector<TGroup> groups;
    QHash<QString, int> byKey;
    byKey.reserve(qsizetype(items.size()));
    for (const TFontFileItem* item : items) {
        if (!item)
            continue;
        const std::string& name = !item->FPSname.empty() ? item->FPSname : item->FFontName;
        if (name.empty())
            continue;
        // The separator keeps name and style number apart: without it "Foo1" with style 2 and
        // "Foo" with style 12 would share the key "foo12".
        QString key = QString::fromStdString(name).toCaseFolded();
        key += QChar(0x1f);
        key += QString::number(int(item->FFontStyle));
        // Holds an index instead of a pointer, since groups grows and moves its elements.
        auto it = byKey.find(key);
        if (it == byKey.end()) {
            it = byKey.insert(key, int(groups.size()));
            TGroup g;
            g.name = item->FFontName.empty() ? item->psName() : item->fontName();
            g.family = item->family();
            g.style = item->subFamily();
            groups.push_back(std::move(g));
        }
        TCopy c;
        c.item = item;
        c.path = item->FFullFileName;
        c.face = item->FFaceIndex;
        c.version = QString::fromStdString(item->FVersion);
        c.size = item->FFileSize;
        c.installed = item->FInstalled;
        // Type 1 is settled from the listing because ReadOutline understands only sfnt files;
        // Inspect leaves this value alone and reads the outline for the rest.
        c.outline = item->FFontType == ftType1 ? TOutline::Type1 : TOutline::Unknown;
        groups[std::size_t(it.value())].copies.push_back(std::move(c));
    }
    std::vector<TGroup> out;
    for (TGroup& g : groups)
        if (g.copies.size() >= 2)
            out.push_back(std::move(g));
    // Stable, so groups whose names differ in case only, or share a name with another style, keep
    // the order in which they first appeared.
    std::stable_sort(out.begin(), out.end(), [](const TGroup& a, const TGroup& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return out;
}

// Makes at most two attempts, the second only after a change during the first.
unsigned HashFile(const QString& path, QByteArray& hash, const std::atomic<bool>* cancel,
                  std::atomic<qint64>* bytesRead) {
    const QByteArray encoded = QFile::encodeName(path);
    for (int attempt = 0; attempt < 2; ++attempt) {
        switch (hashOnce(encoded, hash, cancel, bytesRead)) {
        case TReadResult::Done:
            return 0;
        case TReadResult::Missing:
            return mkVanished;
        case TReadResult::Failed:
            return mkUnreadable;
        // This mark does not reach a copy in Inspect, which checks the cancel flag after hashing
        // and returns before it merges the marks.
        case TReadResult::Cancelled:
            return mkUnreadable;
        case TReadResult::Changed:
            break;
        }
    }
    // Ensures that a caller reusing its array does not take an older hash for this file's.
    hash.clear();
    return mkChanged;
}

TInspector::TInspector(const TInspectOptions& options) : m_options(options) {
}

// Works on the groups in place and blocks until done. Neither the cancel flag nor the progress
// counters are reset here, so a further run needs a new TInspector.
bool TInspector::Inspect(std::vector<TGroup>& groups) {
    QThreadPool pool;
    pool.setMaxThreadCount(m_options.threads > 0 ? m_options.threads
                                                 : std::max(1, QThread::idealThreadCount()));

    // 1. Identity, size and outlines of every copy.
    std::vector<TCopy*> all;
    for (TGroup& g : groups)
        for (TCopy& c : g.copies)
            all.push_back(&c);
    QtConcurrent::blockingMap(&pool, all, [this](TCopy* c) {
        if (m_cancel.load(std::memory_order_relaxed))
            return;
        const QByteArray encoded = QFile::encodeName(c->path);
        struct stat st {};
        // Follows symbolic links, so device, inode and link count are those of the target.
        if (::stat(encoded.constData(), &st) != 0) {
            c->marks |= errno == ENOENT || errno == ENOTDIR ? mkVanished : mkUnreadable;
            c->canonical = c->path;
            return;
        }
        c->device = std::uint64_t(st.st_dev);
        c->inode = std::uint64_t(st.st_ino);
        c->links = std::uint64_t(st.st_nlink);
        c->size = qint64(st.st_size);
        if (!S_ISREG(st.st_mode)) {
            c->marks |= mkUnreadable;
            c->canonical = c->path;
            return;
        }
        char resolved[PATH_MAX];
        // Resolves links and dots so that step 2 can recognise one file behind several paths and
        // step 5 can compare with fontconfig's file. The listed path stands in if resolving fails.
        c->canonical =
            ::realpath(encoded.constData(), resolved) ? QFile::decodeName(resolved) : c->path;
        if (c->outline != TOutline::Type1)
            c->outline = ReadOutline(c->path, c->face);
    });
    if (m_cancel.load())
        return false;

    // 2. A file reached twice by one path (a folder listed twice, a symbolic link) is one copy;
    // so is a file with a single link seen under two paths (a folder mounted a second time).
    for (TGroup& g : groups) {
        // The face belongs to both keys: two faces of one collection share path and inode but are
        // separate copies.
        QSet<std::pair<QString, int>> seen;
        QSet<std::pair<TFileKey, int>> single;
        std::vector<TCopy> kept;
        kept.reserve(g.copies.size());
        for (TCopy& c : g.copies) {
            if (seen.contains({c.canonical, c.face}))
                continue;
            // With a link count of 1 there is one directory entry, so a second path to the same
            // inode must lead to that same entry. With 2 or more the paths may be real hard links,
            // and both copies stay.
            if (readable(c) && c.links == 1) {
                const std::pair<TFileKey, int> key{TFileKey{c.device, c.inode}, c.face};
                if (single.contains(key))
                    continue;
                single.insert(key);
            }
            seen.insert({c.canonical, c.face});
            kept.push_back(std::move(c));
        }
        g.copies = std::move(kept);
    }
    // Done before hashing, so that no file is read for a group that has nothing left to compare.
    groups.erase(std::remove_if(groups.begin(), groups.end(),
                                [](const TGroup& g) { return g.copies.size() < 2; }),
                 groups.end());

    // 3. Candidates: copies of one size in one group that are different files. Each file is
    // hashed once, whatever the number of its links and groups.
    std::vector<THashJob> jobs;
    // Shared by all groups, so a collection whose faces fall into several groups is read once. The
    // value is an index into jobs.
    QHash<TFileKey, int> jobOf;
    for (TGroup& g : groups) {
        // Sets of identities rather than counts of copies: two hard links of 100 bytes make one
        // entry and need no hash, while two separate files of 100 bytes make two and are both
        // hashed.
        QHash<qint64, QSet<TFileKey>> filesBySize;
        for (const TCopy& c : g.copies)
            if (readable(c))
                filesBySize[c.size].insert({c.device, c.inode});
        for (const TCopy& c : g.copies) {
            if (!readable(c) || filesBySize.value(c.size).size() < 2)
                continue;
            const TFileKey key{c.device, c.inode};
            if (!jobOf.contains(key)) {
                jobOf.insert(key, int(jobs.size()));
                jobs.push_back({c.path, c.size, {}, 0});
            }
        }
    }
    qint64 total = 0;
    for (const THashJob& j : jobs)
        total += j.size;
    // Set before the workers start, so that a progress display has the totals when the first bytes
    // are counted.
    m_bytesTotal.store(total);
    m_filesTotal.store(int(jobs.size()));
    QtConcurrent::blockingMap(&pool, jobs, [this](THashJob& job) {
        if (m_cancel.load(std::memory_order_relaxed))
            return;
        job.marks = HashFile(job.path, job.hash, &m_cancel, &m_bytesDone);
        m_filesDone.fetch_add(1, std::memory_order_relaxed);
    });
    if (m_cancel.load())
        return false;
    // Brings each job's result back to every copy with that identity, hard links and other faces
    // included. A mark such as mkVanished from hashing makes the copy unreadable for step 5, which
    // is why this comes before the sorting.
    for (TGroup& g : groups)
        for (TCopy& c : g.copies) {
            const auto it = jobOf.constFind(TFileKey{c.device, c.inode});
            if (!readable(c) || it == jobOf.constEnd())
                continue;
            const THashJob& job = jobs[std::size_t(it.value())];
            c.hash = job.hash;
            c.marks |= job.marks;
        }

    // 4. What fontconfig gives for each group's family and style.
    std::vector<UsedFaces::TMatch> matches;
    if (m_options.askFontconfig) {
        std::vector<UsedFaces::TQuery> queries;
        queries.reserve(groups.size());
        // One query per group in the same order, so a match belongs to the group with its index.
        // Groups must not be added or removed from here on.
        for (const TGroup& g : groups)
            queries.push_back({g.family, g.style});
        matches = UsedFaces::matchFaces(queries);
    }

    // 5. Reference, order, content classes and marks.
    for (std::size_t gi = 0; gi < groups.size(); ++gi) {
        TGroup& g = groups[gi];
        if (gi < matches.size() && !matches[gi].file.isEmpty())
            for (TCopy& c : g.copies)
                c.used = c.canonical == matches[gi].file && c.face == matches[gi].index;

        // Newest first: a readable copy before a missing one, then by version, then the used
        // one, then an installed one; the listing's order otherwise.
        std::vector<QStringList> numbers(g.copies.size());
        for (std::size_t i = 0; i < g.copies.size(); ++i)
            numbers[i] = VersionNumbers(g.copies[i].version);
        // Sorts indices instead of copies, because the parsed numbers must be rearranged in step
        // with their copies.
        std::vector<int> order(g.copies.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
            const TCopy& a = g.copies[std::size_t(x)];
            const TCopy& b = g.copies[std::size_t(y)];
            if (readable(a) != readable(b))
                return readable(a);
            if (const int v = compareParsed(numbers[std::size_t(x)], a.version,
                                            numbers[std::size_t(y)], b.version))
                return v > 0;
            if (a.used != b.used)
                return a.used;
            if (a.installed != b.installed)
                return a.installed;
            return false;
        });
        std::vector<TCopy> sorted;
        std::vector<QStringList> sortedNumbers;
        sorted.reserve(order.size());
        for (const int i : order) {
            sorted.push_back(std::move(g.copies[std::size_t(i)]));
            sortedNumbers.push_back(std::move(numbers[std::size_t(i)]));
        }
        g.copies = std::move(sorted);
        // The sort has put the newest readable copy first, so the reference is index 0. The used
        // copy's index is known only after the sort and is found in the loop below.
        g.reference = 0;
        g.used = -1;

        // Equal content: the same file, or the same size and hash.
        QHash<TFileKey, int> classOfFile;
        QHash<QByteArray, int> classOfHash;
        QHash<int, int> members;
        for (std::size_t i = 0; i < g.copies.size(); ++i) {
            TCopy& c = g.copies[i];
            if (c.used && g.used < 0)
                g.used = int(i);
            if (!readable(c))
                continue;
            const TFileKey key{c.device, c.inode};
            const QByteArray hashKey =
                c.hash.isEmpty() ? QByteArray() : c.hash + QByteArray::number(c.size);
            int cls = classOfFile.value(key, -1);
            // An empty hash means not hashed or changed while read. It must not be looked up or
            // stored, or all such copies would fall into one class.
            if (cls < 0 && !hashKey.isEmpty())
                cls = classOfHash.value(hashKey, -1);
            if (cls < 0)
                cls = int(i);
            classOfFile.insert(key, cls);
            if (!hashKey.isEmpty())
                classOfHash.insert(hashKey, cls);
            c.contentClass = cls;
            ++members[cls];
        }
        const TCopy& ref = g.copies[0];
        for (std::size_t i = 0; i < g.copies.size(); ++i) {
            TCopy& c = g.copies[i];
            if (!readable(c))
                continue;
            // Applies to the reference as well, unlike the marks below, which describe a
            // difference from it.
            if (members.value(c.contentClass) >= 2)
                c.marks |= mkSameFile;
            if (i == 0 || !readable(ref))
                continue;
            bool differs = false;
            if (compareParsed(sortedNumbers[i], c.version, sortedNumbers[0], ref.version) != 0) {
                c.marks |= mkOtherVersion;
                differs = true;
            }
            // An unknown outline proves no difference, so both sides must be known.
            if (c.outline != ref.outline && c.outline != TOutline::Unknown &&
                ref.outline != TOutline::Unknown) {
                c.marks |= mkOtherFormat;
                differs = true;
            }
            // Left for copies that agree in version and format yet fall into another class. After
            // a change during reading there is no hash, so different classes would say nothing
            // about the bytes.
            if (!differs && c.contentClass != ref.contentClass && !(c.marks & mkChanged) &&
                !(ref.marks & mkChanged))
                c.marks |= mkOtherContent;
        }
    }
    // A cancel during the last two steps does not interrupt them but still makes the result count
    // as cancelled.
    return !m_cancel.load();
}

// The pairs are positions, so they hold only until the groups or their copies are rearranged.
// Copies marked vanished or unreadable are included too.
std::vector<std::pair<int, int>> AllButNewest(const std::vector<TGroup>& groups) {
    std::vector<std::pair<int, int>> out;
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (std::size_t c = 0; c < groups[g].copies.size(); ++c)
            if (int(c) != groups[g].reference)
                out.emplace_back(int(g), int(c));
    return out;
}

std::vector<std::pair<int, int>> AllButUsed(const std::vector<TGroup>& groups) {
    std::vector<std::pair<int, int>> out;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        // Without this test the comparison with -1 would match no copy and the whole group would
        // be chosen, leaving none behind.
        if (groups[g].used < 0)
            continue;
        for (std::size_t c = 0; c < groups[g].copies.size(); ++c)
            if (int(c) != groups[g].used)
                out.emplace_back(int(g), int(c));
    }
    return out;
}

} // namespace Duplicates
