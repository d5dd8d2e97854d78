#include "catalogue/ScanCache.h"

#include "platform/Locations.h"
#include "platform/OwnFiles.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <string_view>
#include <sys/stat.h>
#include <unordered_map>
#include <utility>

namespace {

// File layout (little-endian): the magic, the format version, the number of entries, the size of
// the payload and its FNV-1a hash, then the payload: the table of distinct narrow texts, then per
// entry the path, the key and the reader's fields in their declared order (narrow texts as
// indexes into the table).
constexpr char kMagic[8] = {'G', 'M', 'S', 'C', 'A', 'N', '\r', '\n'};
constexpr quint32 kVersion = 4;
// Texts are stored as the host's UTF-16 code units: the layout is little-endian.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the scan cache layout is little-endian");
constexpr std::size_t kHeaderSize = 8 + 4 + 4 + 8 + 8;
// Far more than any font collection; a count beyond it marks a damaged file.
constexpr quint32 kMaxEntries = 10'000'000;
// The least a stored text and a stored entry take in the payload: counts are checked against
// the payload's size before anything is allocated for them.
constexpr std::size_t kMinTextBytes = 4;
constexpr std::size_t kMinEntryBytes = 4 + 6 * 8 + 1 + 4 + TScanCache::kNarrowFields * 4 + 4 + 4;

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
    std::vector<Entry> entries;
    entries.reserve(count);
    QHash<QString, int> index;
    index.reserve(static_cast<qsizetype>(count));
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
            e.filePath = e.path.left(slash + 1);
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
        // Only what the reader can produce: the four style flags, the three kinds it reads.
        if (!in.ok || !textsOk || style > 15 || type > ftType1 || !e.key.valid() ||
            e.path.isEmpty() || index.contains(e.path))
            return false;
        e.style = static_cast<TFontStyles>(style);
        e.type = static_cast<TFontType>(type);
        index.insert(e.path, static_cast<int>(entries.size()));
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
    };
    std::vector<Record> records;
    QHash<QString, int> index;

    void put(Record r) {
        const auto it = index.constFind(r.path);
        if (it != index.constEnd()) {
            records[static_cast<std::size_t>(*it)] = std::move(r);
            return;
        }
        index.insert(r.path, static_cast<int>(records.size()));
        records.push_back(std::move(r));
    }
};

TScanCacheWriter::TScanCacheWriter() : d(std::make_unique<Impl>()) {
}

TScanCacheWriter::~TScanCacheWriter() = default;

int TScanCacheWriter::size() const {
    return static_cast<int>(d->records.size());
}

void TScanCacheWriter::add(const QString& path, const TScanFileKey& key, const TZVFontInfo& info) {
    if (!key.valid())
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
    d->put(std::move(r));
}

void TScanCacheWriter::addOlder(const TScanCache& cache, const TScanCache::Entry& e) {
    if (d->index.contains(e.path))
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
    d->put(std::move(r));
}

bool TScanCacheWriter::save(const QString& file) const {
    // The text table: every distinct text once.
    std::unordered_map<std::string_view, quint32> textIndex;
    std::vector<std::string_view> texts;
    std::vector<std::array<quint32, TScanCache::kNarrowFields>> refs;
    refs.reserve(d->records.size());
    for (const Impl::Record& r : d->records) {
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
    TWriter out;
    out.bytes.reserve(static_cast<qsizetype>(d->records.size()) * 256);
    out.num<quint32>(static_cast<quint32>(texts.size()));
    for (std::string_view t : texts) {
        out.num<quint32>(static_cast<quint32>(t.size()));
        out.bytes.append(t.data(), static_cast<qsizetype>(t.size()));
    }
    for (std::size_t n = 0; n < d->records.size(); ++n) {
        const Impl::Record& r = d->records[n];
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
    }
    TWriter head;
    head.bytes.append(kMagic, sizeof kMagic);
    head.num<quint32>(kVersion);
    head.num<quint32>(static_cast<quint32>(d->records.size()));
    head.num<quint64>(static_cast<quint64>(out.bytes.size()));
    head.num<quint64>(fnv1a(out.bytes.constData(), static_cast<std::size_t>(out.bytes.size())));

    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    // Atomically, and never through a link or into anything but a regular file.
    return Registry::writeFileAtomically(file, head.bytes + out.bytes);
}
