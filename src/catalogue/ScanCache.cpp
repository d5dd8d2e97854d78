#include "catalogue/ScanCache.h"

#include "platform/Locations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstring>
#include <sys/stat.h>

namespace {

// File layout (little-endian): the magic, the format version, the number of entries, the size of
// the payload and its FNV-1a hash, then the payload: per entry the path, the key and the reader's
// fields in their declared order.
constexpr char kMagic[8] = {'G', 'M', 'S', 'C', 'A', 'N', '\r', '\n'};
constexpr quint32 kVersion = 1;
constexpr std::size_t kHeaderSize = 8 + 4 + 4 + 8 + 8;
// Far more than any font collection; a count beyond it marks a damaged file.
constexpr quint32 kMaxEntries = 10'000'000;

quint64 fnv1a(const char* data, std::size_t n) {
    quint64 h = 1469598103934665603ull;
    for (std::size_t i = 0; i < n; ++i) {
        h ^= static_cast<unsigned char>(data[i]);
        h *= 1099511628211ull;
    }
    return h;
}

class TWriter {
public:
    QByteArray bytes;
    template <typename T> void num(T v) {
        char b[sizeof(T)];
        for (std::size_t i = 0; i < sizeof(T); ++i)
            b[i] = static_cast<char>((static_cast<quint64>(v) >> (8 * i)) & 0xff);
        bytes.append(b, static_cast<qsizetype>(sizeof(T)));
    }
    void text(const QString& s) {
        num<quint32>(static_cast<quint32>(s.size()));
        for (QChar c : s)
            num<quint16>(c.unicode());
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
        quint64 v = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            v |= static_cast<quint64>(static_cast<unsigned char>(m_p[i])) << (8 * i);
        m_p += sizeof(T);
        return static_cast<T>(v);
    }
    QString text() {
        const quint32 n = num<quint32>();
        if (!ok || static_cast<std::size_t>(m_end - m_p) / 2 < n) {
            ok = false;
            return {};
        }
        QString s(static_cast<qsizetype>(n), Qt::Uninitialized);
        QChar* out = s.data();
        for (quint32 i = 0; i < n; ++i)
            out[i] = QChar(num<quint16>());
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
    m_entries.clear();
    m_index.clear();
}

const TZVFontInfo* TScanCache::find(const QString& path, const TScanFileKey& key) const {
    if (!key.valid())
        return nullptr;
    const auto it = m_index.constFind(path);
    if (it == m_index.constEnd())
        return nullptr;
    const Entry& e = m_entries[static_cast<std::size_t>(*it)];
    return e.key == key ? &e.info : nullptr;
}

void TScanCache::put(const QString& path, const TScanFileKey& key, const TZVFontInfo& info) {
    if (!key.valid())
        return;
    const auto it = m_index.constFind(path);
    if (it != m_index.constEnd()) {
        Entry& e = m_entries[static_cast<std::size_t>(*it)];
        e.key = key;
        e.info = info;
        return;
    }
    m_index.insert(path, static_cast<int>(m_entries.size()));
    m_entries.push_back({path, key, info});
}

void TScanCache::mergeOlder(const TScanCache& older) {
    for (const Entry& e : older.m_entries)
        if (!m_index.contains(e.path)) {
            m_index.insert(e.path, static_cast<int>(m_entries.size()));
            m_entries.push_back(e);
        }
}

bool TScanCache::load(const QString& file) {
    clear();
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray all = f.readAll();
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

    TReader in(payload, available);
    std::vector<Entry> entries;
    entries.reserve(count);
    QHash<QString, int> index;
    index.reserve(static_cast<qsizetype>(count));
    for (quint32 n = 0; n < count && in.ok; ++n) {
        Entry e;
        e.path = in.text();
        e.key.size = in.num<qint64>();
        e.key.mtimeNs = in.num<qint64>();
        e.key.inode = in.num<quint64>();
        e.key.device = in.num<quint64>();
        TZVFontInfo& info = e.info;
        info.FFileSize = in.num<qint64>();
        info.FFileName = in.text();
        info.FFilePath = in.text();
        info.FNiceName = in.text();
        for (std::string* s : narrowFields(info))
            *s = in.narrow();
        const quint32 style = in.num<quint32>();
        const quint32 type = in.num<quint32>();
        // Only what the reader can produce: the four style flags, the three kinds it reads.
        if (!in.ok || style > 15 || type > ftType1 || !e.key.valid() || e.path.isEmpty() ||
            index.contains(e.path))
            return false;
        info.FFontStyle = static_cast<TFontStyles>(style);
        info.FFontType = static_cast<TFontType>(type);
        index.insert(e.path, static_cast<int>(entries.size()));
        entries.push_back(std::move(e));
    }
    if (!in.ok || !in.atEnd())
        return false;
    m_entries = std::move(entries);
    m_index = std::move(index);
    return true;
}

bool TScanCache::save(const QString& file) const {
    TWriter out;
    out.bytes.reserve(static_cast<qsizetype>(m_entries.size()) * 512);
    for (const Entry& e : m_entries) {
        out.text(e.path);
        out.num<qint64>(e.key.size);
        out.num<qint64>(e.key.mtimeNs);
        out.num<quint64>(e.key.inode);
        out.num<quint64>(e.key.device);
        const TZVFontInfo& info = e.info;
        out.num<qint64>(info.FFileSize);
        out.text(info.FFileName);
        out.text(info.FFilePath);
        out.text(info.FNiceName);
        for (const std::string* s : narrowFields(info))
            out.narrow(*s);
        out.num<quint32>(static_cast<quint32>(info.FFontStyle));
        out.num<quint32>(static_cast<quint32>(info.FFontType));
    }
    TWriter head;
    head.bytes.append(kMagic, sizeof kMagic);
    head.num<quint32>(kVersion);
    head.num<quint32>(static_cast<quint32>(m_entries.size()));
    head.num<quint64>(static_cast<quint64>(out.bytes.size()));
    head.num<quint64>(fnv1a(out.bytes.constData(), static_cast<std::size_t>(out.bytes.size())));

    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(head.bytes) != head.bytes.size() || f.write(out.bytes) != out.bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}
