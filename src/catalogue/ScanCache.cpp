#include "catalogue/ScanCache.h"

#include "platform/Locations.h"
#include "platform/OwnFiles.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <sys/stat.h>
#include <unordered_map>
#include <utility>

namespace {

// File layout (little-endian): the magic, the format version, the number of entries, the size of
// the payload and its FNV-1a hash, then the payload: the table of distinct narrow texts, the
// table of distinct coverages (code point ranges as pairs of variable-length numbers: the gap
// after the previous range and the length), then per entry the path, the key, the reader's
// fields in their declared order (narrow texts as indexes into the table), the face index and
// count and the filter facts (coverage as an index into its table). The faces of one file are
// stored one after another, face 0 first.
constexpr char kMagic[8] = {'G', 'M', 'S', 'C', 'A', 'N', '\r', '\n'};
constexpr quint32 kVersion = 5;
constexpr quint32 kNoCoverage = 0xFFFFFFFF;
// Texts are stored as the host's UTF-16 code units: the layout is little-endian.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the scan cache layout is little-endian");
constexpr std::size_t kHeaderSize = 8 + 4 + 4 + 8 + 8;
// Far more than any font collection; a count beyond it marks a damaged file.
constexpr quint32 kMaxEntries = 10'000'000;
// Face index and count, then the facts: OS/2 present, weight, width, fsSelection, fsType,
// flags (fixed pitch, variable), colour tables, glyph count, coverage index.
constexpr std::size_t kFaceAndFactsBytes = 2 + 2 + 1 + 2 + 2 + 2 + 2 + 1 + 1 + 2 + 4;
// The least a stored text and a stored entry take in the payload: counts are checked against
// the payload's size before anything is allocated for them.
constexpr std::size_t kMinTextBytes = 4;
constexpr std::size_t kMinEntryBytes =
    4 + 6 * 8 + 1 + 4 + TScanCache::kNarrowFields * 4 + 4 + 4 + kFaceAndFactsBytes;

// FNV-1a over 64-bit words (the tail bytewise): finds damage, fast enough for megabytes.
quint64 fnv1a(const char* data, std::size_t n) {
    quint64 h = 1469598103934665603ull;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 w;
        std::memcpy(&w, data + i, 8);
        h ^= w;
        h *= 1099511628211ull;
    }
    for (; i < n; ++i) {
        h ^= static_cast<unsigned char>(data[i]);
        h *= 1099511628211ull;
    }
    return h;
}

class TWriter {
public:
    QByteArray bytes;
    // The host is little-endian (static_assert above): values are stored as they lie.
    template <typename T> void num(T v) {
        bytes.append(reinterpret_cast<const char*>(&v), static_cast<qsizetype>(sizeof(T)));
    }
    void text(const QString& s) {
        num<quint32>(static_cast<quint32>(s.size()));
        bytes.append(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
    }
    void narrow(const std::string& s) {
        num<quint32>(static_cast<quint32>(s.size()));
        bytes.append(s.data(), static_cast<qsizetype>(s.size()));
    }
    // 7 bits a byte, the high bit set on all but the last.
    void varint(quint32 v) {
        while (v >= 0x80) {
            bytes.append(static_cast<char>((v & 0x7F) | 0x80));
            v >>= 7;
        }
        bytes.append(static_cast<char>(v));
    }
};

class TReader {
public:
    TReader(const char* data, std::size_t size) : m_p(data), m_end(data + size) {}
    bool ok = true;
    template <typename T> T num() {
        if (!ok || static_cast<std::size_t>(m_end - m_p) < sizeof(T)) {
            ok = false;
            return T{};
        }
        T v;
        std::memcpy(&v, m_p, sizeof(T));
        m_p += sizeof(T);
        return v;
    }
    QString text() {
        const quint32 n = num<quint32>();
        if (!ok || static_cast<std::size_t>(m_end - m_p) / 2 < n) {
            ok = false;
            return {};
        }
        QString s(static_cast<qsizetype>(n), Qt::Uninitialized);
        std::memcpy(s.data(), m_p, std::size_t{n} * 2);
        m_p += std::size_t{n} * 2;
        return s;
    }
    std::string narrow() {
        const quint32 n = num<quint32>();
        if (!ok || static_cast<std::size_t>(m_end - m_p) < n) {
            ok = false;
            return {};
        }
        std::string s(m_p, n);
        m_p += n;
        return s;
    }
    quint32 varint() {
        quint32 v = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            if (!ok || m_p == m_end) {
                ok = false;
                return 0;
            }
            const auto b = static_cast<unsigned char>(*m_p++);
            v |= quint32(b & 0x7F) << shift;
            if (!(b & 0x80))
                return v;
        }
        ok = false;
        return 0;
    }
    std::size_t left() const { return static_cast<std::size_t>(m_end - m_p); }
    bool atEnd() const { return m_p == m_end; }

private:
    const char* m_p;
    const char* m_end;
};

// The reader's narrow fields in their declared order.
template <typename Info> auto narrowFields(Info& i) {
    return std::array{&i.FFontName,           &i.FIdentifier,      &i.FFamily,
                      &i.FSubFamily,          &i.FPSname,          &i.FVersion,
                      &i.FTrademark,          &i.FCopyright,       &i.FPreferredSubfamily,
                      &i.FDesigner,           &i.FPreferredFamily, &i.FDescription,
                      &i.FManufacturerName,   &i.FSampleText,      &i.FURLDesigner,
                      &i.FLicenseDescription, &i.FLicenseInfoURL,  &i.FURLVendor};
}
static_assert(std::tuple_size_v<decltype(narrowFields(std::declval<TZVFontInfo&>()))> ==
              TScanCache::kNarrowFields);

void writeFacts(TWriter& out, const TFontFacts& f, quint32 coverage) {
    out.num<quint8>(f.hasOs2 ? 1 : 0);
    out.num<quint16>(f.weightClass);
    out.num<quint16>(f.widthClass);
    out.num<quint16>(f.fsSelection);
    out.num<quint16>(f.fsType);
    out.num<quint8>(static_cast<quint8>((f.fixedPitch ? 1 : 0) | (f.variable ? 2 : 0)));
    out.num<quint8>(f.colourTables);
    out.num<quint16>(static_cast<quint16>(std::min<quint32>(f.glyphCount, 0xFFFF)));
    out.num<quint32>(coverage);
}

// False for values the reader cannot produce.
bool readFacts(TReader& in, TFontFacts& f, quint32& coverage) {
    const quint8 hasOs2 = in.num<quint8>();
    f.weightClass = in.num<quint16>();
    f.widthClass = in.num<quint16>();
    f.fsSelection = in.num<quint16>();
    f.fsType = in.num<quint16>();
    const quint8 flags = in.num<quint8>();
    f.colourTables = in.num<quint8>();
    f.glyphCount = in.num<quint16>();
    coverage = in.num<quint32>();
    f.hasOs2 = hasOs2 == 1;
    f.fixedPitch = (flags & 1) != 0;
    f.variable = (flags & 2) != 0;
    return in.ok && hasOs2 <= 1 && flags <= 3 && f.colourTables <= 31;
}

void writeCoverage(TWriter& out, const TCoverage& c) {
    out.varint(static_cast<quint32>(c.size()));
    quint32 next = 0; // first code point after the previous range
    for (const TCodeRange& r : c) {
        out.varint(r.first - next);
        out.varint(r.last - r.first);
        next = r.last + 1;
    }
}

// Only sorted, disjoint, not touching ranges within Unicode, as the reader makes them.
bool readCoverage(TReader& in, TCoverage& c) {
    const quint32 n = in.varint();
    if (!in.ok || n > in.left() / 2)
        return false;
    c.reserve(n);
    quint64 next = 0;
    for (quint32 i = 0; i < n; ++i) {
        const quint64 first = next + in.varint();
        const quint64 last = first + in.varint();
        if (!in.ok || last > 0x10FFFF || (i > 0 && first == next))
            return false;
        c.push_back({char32_t(first), char32_t(last)});
        next = last + 1;
    }
    return true;
}

} // namespace

TScanFileKey ScanFileKey(const QString& path) {
    TScanFileKey key;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return key;
    key.size = static_cast<qint64>(st.st_size);
    key.mtimeNs = static_cast<qint64>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    key.inode = static_cast<quint64>(st.st_ino);
    key.device = static_cast<quint64>(st.st_dev);
    key.ctimeNs = static_cast<qint64>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    return key;
}

bool ScanCacheable(const QString& path) {
    for (const char* ext : {".ttf", ".otf", ".ttc", ".otc"})
        if (path.endsWith(QLatin1String(ext), Qt::CaseInsensitive))
            return true;
    return false;
}

QString TScanCache::defaultFile() {
    return Locations::cacheHome() + QStringLiteral("/Tavelin/Glyphmoor/ScanCache.bin");
}

void TScanCache::clear() {
    m_texts.clear();
    m_entries.clear();
    m_index.clear();
}

const TScanCache::Entry* TScanCache::find(const QString& path, const TScanFileKey& key) const {
    if (!key.valid())
        return nullptr;
    const auto it = m_index.constFind(path);
    if (it == m_index.constEnd())
        return nullptr;
    const Entry& e = m_entries[static_cast<std::size_t>(*it)];
    return e.key == key ? &e : nullptr;
}

void TScanCache::apply(const Entry& e, TZVFontInfo& info) const {
    info = TZVFontInfo();
    info.FFileSize = e.fileSize;
    info.FFileName = e.fileName;
    info.FFilePath = e.filePath;
    info.FNiceName = e.niceName;
    const auto fields = narrowFields(info);
    for (int i = 0; i < kNarrowFields; ++i)
        *fields[static_cast<std::size_t>(i)] = m_texts[e.narrow[static_cast<std::size_t>(i)]];
    info.FFontStyle = e.style;
    info.FFontType = e.type;
    info.FFaceIndex = e.faceIndex;
    info.FFaceCount = e.faceCount;
    info.FFacts = e.facts;
}

bool TScanCache::load(const QString& file, const std::atomic<bool>* abort) {
    auto aborted = [abort] { return abort && abort->load(std::memory_order_relaxed); };
    clear();
    QByteArray all;
    if (OwnFiles::readRegular(file, kMaxFileBytes, &all) != OwnFiles::ReadStatus::Read)
        return false;
    if (static_cast<std::size_t>(all.size()) < kHeaderSize ||
        std::memcmp(all.constData(), kMagic, sizeof kMagic) != 0)
        return false;
    TReader head(all.constData() + sizeof kMagic, kHeaderSize - sizeof kMagic);
    const quint32 version = head.num<quint32>();
    const quint32 count = head.num<quint32>();
    const quint64 payloadSize = head.num<quint64>();
    const quint64 hash = head.num<quint64>();
    const char* payload = all.constData() + kHeaderSize;
    const std::size_t available = static_cast<std::size_t>(all.size()) - kHeaderSize;
    if (!head.ok || version != kVersion || count > kMaxEntries || payloadSize != available ||
        fnv1a(payload, available) != hash)
        return false;

    // A hash proves no more than that the file is whole: counts that its size cannot hold mark
    // a damaged or forged file, and must not become allocations.
    if (count > available / kMinEntryBytes)
        return false;
    TReader in(payload, available);
    const quint32 textCount = in.num<quint32>();
    if (!in.ok || textCount > kMaxEntries * kNarrowFields || textCount > available / kMinTextBytes)
        return false;
    std::vector<std::string> texts;
    texts.reserve(textCount);
    for (quint32 n = 0; n < textCount && in.ok; ++n)
        texts.push_back(in.narrow());
    const quint32 coverageCount = in.num<quint32>();
    if (!in.ok || coverageCount > in.left())
        return false;
    std::vector<std::shared_ptr<const TCoverage>> coverages;
    coverages.reserve(coverageCount);
    for (quint32 n = 0; n < coverageCount; ++n) {
        auto c = std::make_shared<TCoverage>();
        if (!readCoverage(in, *c))
            return false;
        coverages.push_back(std::move(c));
    }
    std::vector<Entry> entries;
    entries.reserve(count);
    QHash<QString, int> index;
    index.reserve(static_cast<qsizetype>(count));
    QString lastFolder;
    for (quint32 n = 0; n < count && in.ok; ++n) {
        if (n % 512 == 0 && aborted())
            return false;
        Entry e;
        e.path = in.text();
        e.key.size = in.num<qint64>();
        e.key.mtimeNs = in.num<qint64>();
        e.key.inode = in.num<quint64>();
        e.key.device = in.num<quint64>();
        e.key.ctimeNs = in.num<qint64>();
        e.fileSize = in.num<qint64>();
        // The file name and folder as the reader derives them from an absolute path are not
        // stored (flag 1); any other form is (flag 0).
        const quint8 derived = in.num<quint8>();
        if (derived == 1) {
            const qsizetype slash = e.path.lastIndexOf(QLatin1Char('/'));
            e.fileName = e.path.mid(slash + 1);
            // The files of a folder follow one another: their items share its text.
            const QStringView folder = QStringView(e.path).left(slash + 1);
            if (folder != lastFolder)
                lastFolder = folder.toString();
            e.filePath = lastFolder;
        } else if (derived == 0) {
            e.fileName = in.text();
            e.filePath = in.text();
        } else {
            return false;
        }
        e.niceName = in.text();
        bool textsOk = true;
        for (quint32& t : e.narrow) {
            t = in.num<quint32>();
            textsOk = textsOk && t < textCount;
        }
        const quint32 style = in.num<quint32>();
        const quint32 type = in.num<quint32>();
        e.faceIndex = in.num<quint16>();
        e.faceCount = in.num<quint16>();
        quint32 coverage = kNoCoverage;
        const bool factsOk = readFacts(in, e.facts, coverage);
        // Only what the reader can produce: the four style flags, the three kinds it reads, a
        // face of the file's faces.
        if (!in.ok || !textsOk || !factsOk || style > 15 || type > ftType1 || !e.key.valid() ||
            e.path.isEmpty() || e.faceCount < 1 || e.faceIndex >= e.faceCount ||
            (coverage != kNoCoverage && coverage >= coverageCount))
            return false;
        if (coverage != kNoCoverage)
            e.facts.coverage = coverages[coverage];
        e.style = static_cast<TFontStyles>(style);
        e.type = static_cast<TFontType>(type);
        if (e.faceIndex == 0) {
            if (index.contains(e.path))
                return false;
            index.insert(e.path, static_cast<int>(entries.size()));
        } else {
            // A further face follows the faces before it of the same file and key.
            const auto it = index.constFind(e.path);
            if (it == index.constEnd())
                return false;
            Entry& head = entries[static_cast<std::size_t>(*it)];
            const Entry& previous = entries.back();
            if (static_cast<std::size_t>(*it) + static_cast<std::size_t>(head.moreFaces) + 1 !=
                    entries.size() ||
                previous.faceIndex >= e.faceIndex || head.faceCount != e.faceCount ||
                !(head.key == e.key))
                return false;
            ++head.moreFaces;
        }
        entries.push_back(std::move(e));
    }
    if (!in.ok || !in.atEnd())
        return false;
    m_texts = std::move(texts);
    m_entries = std::move(entries);
    m_index = std::move(index);
    return true;
}

// ---------------------------------------------------------------------------------------------

struct TScanCacheWriter::Impl {
    struct Record {
        QString path;
        TScanFileKey key;
        qint64 fileSize = 0;
        QString fileName, filePath, niceName;
        std::array<std::string_view, TScanCache::kNarrowFields> narrow;
        TFontStyles style = 0;
        TFontType type = ftTrueType;
        int faceIndex = 0, faceCount = 1;
        TFontFacts facts;
    };
    // The faces of one file, by face index.
    struct Group {
        bool older = false; // from an older cache
        std::vector<Record> faces;
    };
    std::vector<Group> groups;
    QHash<QString, int> index; // path -> group
    int records = 0;

    Group& group(const QString& path, bool older) {
        const auto it = index.constFind(path);
        if (it != index.constEnd())
            return groups[static_cast<std::size_t>(*it)];
        index.insert(path, static_cast<int>(groups.size()));
        groups.push_back({older, {}});
        return groups.back();
    }
    void put(Group& g, Record r) {
        // Another key: the file changed, and its earlier faces are gone with it.
        if (!g.faces.empty() && !(g.faces.front().key == r.key)) {
            records -= static_cast<int>(g.faces.size());
            g.faces.clear();
        }
        auto at = std::lower_bound(g.faces.begin(), g.faces.end(), r.faceIndex,
                                   [](const Record& x, int face) { return x.faceIndex < face; });
        if (at != g.faces.end() && at->faceIndex == r.faceIndex) {
            *at = std::move(r);
            return;
        }
        g.faces.insert(at, std::move(r));
        ++records;
    }
};

TScanCacheWriter::TScanCacheWriter() : d(std::make_unique<Impl>()) {
}

TScanCacheWriter::~TScanCacheWriter() = default;

int TScanCacheWriter::size() const {
    return d->records;
}

void TScanCacheWriter::add(const QString& path, const TScanFileKey& key, const TZVFontInfo& info) {
    if (!key.valid() || info.FFaceCount < 1 || info.FFaceCount > 0xFFFF || info.FFaceIndex < 0 ||
        info.FFaceIndex >= info.FFaceCount)
        return;
    Impl::Record r;
    r.path = path;
    r.key = key;
    r.fileSize = info.FFileSize;
    r.fileName = info.FFileName;
    r.filePath = info.FFilePath;
    r.niceName = info.FNiceName;
    const auto fields = narrowFields(info);
    for (std::size_t i = 0; i < fields.size(); ++i)
        r.narrow[i] = *fields[i];
    r.style = info.FFontStyle;
    r.type = info.FFontType;
    r.faceIndex = info.FFaceIndex;
    r.faceCount = info.FFaceCount;
    r.facts = info.FFacts;
    Impl::Group& g = d->group(path, false);
    if (g.older) { // what the reader found now replaces what an older cache said
        d->records -= static_cast<int>(g.faces.size());
        g.faces.clear();
        g.older = false;
    }
    d->put(g, std::move(r));
}

void TScanCacheWriter::addOlder(const TScanCache& cache, const TScanCache::Entry& e) {
    Impl::Group& g = d->group(e.path, true);
    if (!g.older)
        return;
    Impl::Record r;
    r.path = e.path;
    r.key = e.key;
    r.fileSize = e.fileSize;
    r.fileName = e.fileName;
    r.filePath = e.filePath;
    r.niceName = e.niceName;
    for (std::size_t i = 0; i < r.narrow.size(); ++i)
        r.narrow[i] = cache.text(e.narrow[i]);
    r.style = e.style;
    r.type = e.type;
    r.faceIndex = e.faceIndex;
    r.faceCount = e.faceCount;
    r.facts = e.facts;
    d->put(g, std::move(r));
}

bool TScanCacheWriter::save(const QString& file) const {
    // The text table: every distinct text once.
    std::unordered_map<std::string_view, quint32> textIndex;
    std::vector<std::string_view> texts;
    std::vector<const Impl::Record*> records;
    records.reserve(static_cast<std::size_t>(d->records));
    for (const Impl::Group& g : d->groups)
        if (!g.faces.empty() && g.faces.front().faceIndex == 0) // a file's entries begin at face 0
            for (const Impl::Record& r : g.faces)
                records.push_back(&r);
    // The coverage table: every distinct coverage once (faces of one family, copies of a font).
    std::unordered_map<const TCoverage*, quint32> coverageIndex;
    // Distinct coverages by a hash of their ranges (compared in full on a match).
    std::unordered_multimap<quint64, std::pair<const TCoverage*, quint32>> coverageByHash;
    std::vector<quint32> coverageRefs;
    coverageRefs.reserve(records.size());
    TWriter coverageBytes;
    quint32 coverageCount = 0;
    for (const Impl::Record* r : records) {
        const TCoverage* c = r->facts.coverage.get();
        if (!c) {
            coverageRefs.push_back(kNoCoverage);
            continue;
        }
        const auto known = coverageIndex.find(c);
        if (known != coverageIndex.end()) {
            coverageRefs.push_back(known->second);
            continue;
        }
        static_assert(sizeof(TCodeRange) == 8, "ranges are hashed as their bytes");
        const quint64 hash =
            fnv1a(reinterpret_cast<const char*>(c->data()), c->size() * sizeof(TCodeRange));
        quint32 ref = kNoCoverage;
        const auto [from, to] = coverageByHash.equal_range(hash);
        for (auto it = from; it != to && ref == kNoCoverage; ++it)
            if (*it->second.first == *c)
                ref = it->second.second;
        if (ref == kNoCoverage) {
            ref = coverageCount++;
            writeCoverage(coverageBytes, *c);
            coverageByHash.emplace(hash, std::make_pair(c, ref));
        }
        coverageIndex.emplace(c, ref);
        coverageRefs.push_back(ref);
    }
    std::vector<std::array<quint32, TScanCache::kNarrowFields>> refs;
    refs.reserve(records.size());
    for (const Impl::Record* rp : records) {
        const Impl::Record& r = *rp;
        std::array<quint32, TScanCache::kNarrowFields> ref{};
        for (std::size_t i = 0; i < r.narrow.size(); ++i) {
            const auto [it, added] =
                textIndex.try_emplace(r.narrow[i], static_cast<quint32>(texts.size()));
            if (added)
                texts.push_back(r.narrow[i]);
            ref[i] = it->second;
        }
        refs.push_back(ref);
    }
    // The file's head goes in front of the body: room for it first, filled in at the end, so
    // the file is never copied whole in memory.
    TWriter out;
    out.bytes.reserve(static_cast<qsizetype>(kHeaderSize) +
                      static_cast<qsizetype>(records.size()) * 320 + coverageBytes.bytes.size());
    out.bytes.resize(static_cast<qsizetype>(kHeaderSize));
    out.num<quint32>(static_cast<quint32>(texts.size()));
    for (std::string_view t : texts) {
        out.num<quint32>(static_cast<quint32>(t.size()));
        out.bytes.append(t.data(), static_cast<qsizetype>(t.size()));
    }
    out.num<quint32>(coverageCount);
    out.bytes.append(coverageBytes.bytes);
    for (std::size_t n = 0; n < records.size(); ++n) {
        const Impl::Record& r = *records[n];
        out.text(r.path);
        out.num<qint64>(r.key.size);
        out.num<qint64>(r.key.mtimeNs);
        out.num<quint64>(r.key.inode);
        out.num<quint64>(r.key.device);
        out.num<qint64>(r.key.ctimeNs);
        out.num<qint64>(r.fileSize);
        const qsizetype slash = r.path.lastIndexOf(QLatin1Char('/'));
        const bool derived = r.path.startsWith(QLatin1Char('/')) &&
                             QStringView(r.path).mid(slash + 1) == r.fileName &&
                             QStringView(r.path).left(slash + 1) == r.filePath;
        out.num<quint8>(derived ? 1 : 0);
        if (!derived) {
            out.text(r.fileName);
            out.text(r.filePath);
        }
        out.text(r.niceName);
        for (quint32 t : refs[n])
            out.num<quint32>(t);
        out.num<quint32>(static_cast<quint32>(r.style));
        out.num<quint32>(static_cast<quint32>(r.type));
        out.num<quint16>(static_cast<quint16>(r.faceIndex));
        out.num<quint16>(static_cast<quint16>(r.faceCount));
        writeFacts(out, r.facts, coverageRefs[n]);
    }
    const qsizetype body = out.bytes.size() - static_cast<qsizetype>(kHeaderSize);
    TWriter head;
    head.bytes.append(kMagic, sizeof kMagic);
    head.num<quint32>(kVersion);
    head.num<quint32>(static_cast<quint32>(records.size()));
    head.num<quint64>(static_cast<quint64>(body));
    head.num<quint64>(fnv1a(out.bytes.constData() + static_cast<qsizetype>(kHeaderSize),
                            static_cast<std::size_t>(body)));
    Q_ASSERT(head.bytes.size() == static_cast<qsizetype>(kHeaderSize));
    std::memcpy(out.bytes.data(), head.bytes.constData(),
                static_cast<std::size_t>(static_cast<qsizetype>(kHeaderSize)));

    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    // Atomically, and never through a link or into anything but a regular file.
    return Registry::writeFileAtomically(file, out.bytes);
}

TScanCachePreload::TScanCachePreload(const QString& file) : m_file(file) {
    if (m_file.isEmpty())
        return;
    m_read = QtConcurrent::run([this] {
        // The key first: a change during the read shows as another key at the take.
        m_key = ScanFileKey(m_file);
        m_cache.load(m_file);
    });
}

TScanCachePreload::~TScanCachePreload() {
    m_read.waitForFinished();
}

bool TScanCachePreload::take(const QString& file, TScanCache& cache) {
    m_read.waitForFinished();
    if (std::exchange(m_taken, true) || m_file.isEmpty() || file != m_file)
        return false;
    if (!(ScanFileKey(m_file) == m_key))
        return false;
    cache = std::move(m_cache);
    m_cache.clear();
    return true;
}
