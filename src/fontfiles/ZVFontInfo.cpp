#include "fontfiles/ZVFontInfo.h"

#include "platform/AppPaths.h"
#include "platform/PendingFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <unistd.h>

// ---------------------------------------------------------------------------------------------
// Style and type texts

QString FontStyleWords(TFontStyles style) {
    QStringList words;
    if (style & fsBold)
        words << QStringLiteral("Fett");
    if (style & fsItalic)
        words << QStringLiteral("Kursiv");
    if (style & fsUnderline)
        words << QStringLiteral("Unterstrichen");
    if (style & fsStrikeOut)
        words << QStringLiteral("Durchgestrichen");
    return words.join(QStringLiteral(", "));
}

QString FontStyleText(TFontStyles style) {
    const QString words = FontStyleWords(style);
    return words.isEmpty() ? QStringLiteral("Normal") : words;
}

QString LoadResultText(int code) {
    switch (code) {
    case TZVFontInfo::lfOk:
        return QString();
    case TZVFontInfo::lfUnsupported:
        return QStringLiteral("Die Dateiendung wird nicht unterstützt.");
    case TZVFontInfo::lfBitmapFont:
        return QStringLiteral("Bitmap-Schriften (.fon) werden nicht unterstützt.");
    case TZVFontInfo::lfOtherPF:
        return QStringLiteral("Von Type-1-Schriften werden nur .pfm- und .pfb-Dateien gelesen.");
    case TZVFontInfo::lfFileNotFound:
        return QStringLiteral("Die Datei wurde nicht gefunden.");
    case EACCES:
    case EPERM:
        return QStringLiteral("Die Datei kann nicht geöffnet werden: Zugriff verweigert.");
    case ELOOP:
        return QStringLiteral(
            "Die Datei kann nicht geöffnet werden: zu viele symbolische Verknüpfungen (Schleife).");
    case EISDIR:
        return QStringLiteral("Die Datei kann nicht geöffnet werden: Sie ist ein Ordner.");
    case EIO:
        return QStringLiteral("Die Datei kann nicht geöffnet werden: Ein- oder Ausgabefehler.");
    default:
        return QStringLiteral("Die Datei kann nicht geöffnet werden (Systemfehler %1).").arg(code);
    }
}

QString FontTypeText(TFontType type) {
    switch (type) {
    case ftTrueType:
        return QStringLiteral("TrueType");
    case ftOpenType:
        return QStringLiteral("OpenType");
    case ftType1:
        return QStringLiteral("Type 1");
    case ftBitmap:
        return QStringLiteral("Bitmap");
    case ftPrinter:
        return QStringLiteral("Drucker");
    }
    return QString();
}

EFontReadError::EFontReadError(const QString& fileName, const QString& detail)
    : std::runtime_error(QStringLiteral("Die Schriftdatei \"%1\" kann nicht gelesen werden: %2")
                             .arg(fileName, detail)
                             .toStdString()),
      m_fileName(fileName), m_detail(detail) {
}

namespace {

// ---------------------------------------------------------------------------------------------
// Text decoding into UTF-8

// Writes cp as UTF-8 at p and returns the position after it.
inline char* putUtf8(char* p, char32_t cp) {
    if (cp < 0x80) {
        *p++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *p++ = static_cast<char>(0xC0 | (cp >> 6));
        *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *p++ = static_cast<char>(0xE0 | (cp >> 12));
        *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *p++ = static_cast<char>(0xF0 | (cp >> 18));
        *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return p;
}

// Windows name records: UTF-16BE. A trailing odd byte is dropped, an unpaired surrogate becomes
// U+FFFD and U+0000 is left out (names are used as C strings by the font machinery).
// Decoding writes into a buffer of the thread's own and hands out a view of it, valid until the
// thread's next decoding: the field's shared text copies it at its exact size (or finds an equal
// text), so decoding allocates nothing of its own.
char* decodeBuffer(size_t bytes) {
    thread_local std::vector<char> buffer;
    if (buffer.size() < std::max<size_t>(bytes, 1))
        buffer.resize(std::max<size_t>(bytes, 1));
    return buffer.data();
}

std::string_view decodeUtf16BE(const unsigned char* src, size_t n) {
    const size_t units = n / 2;
    // No unit needs more than 3 bytes (a pair needs 4 for 2).
    char* const out = decodeBuffer(units * 3);
    char* p = out;
    for (size_t i = 0; i < units; ++i) {
#ifdef __SSE2__
        // Eight ASCII units other than U+0000 at a time (most names are ASCII).
        while (i + 8 <= units) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i));
            // As little-endian 16-bit lanes a unit reads (low << 8) | high.
            const __m128i zero = _mm_setzero_si128();
            const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(0x80FF)), zero);
            const __m128i nul = _mm_cmpeq_epi16(v, zero);
            if (_mm_movemask_epi8(_mm_andnot_si128(nul, ascii)) != 0xFFFF)
                break;
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p),
                             _mm_packus_epi16(_mm_srli_epi16(v, 8), zero));
            p += 8;
            i += 8;
        }
#endif
        // Four ASCII units at a time; U+0000 is left out here too.
        while (i + 4 <= units) {
            const unsigned char* q = src + 2 * i;
            if ((q[0] | q[2] | q[4] | q[6]) != 0 || ((q[1] | q[3] | q[5] | q[7]) & 0x80) != 0)
                break;
            for (int k = 1; k < 8; k += 2) {
                *p = static_cast<char>(q[k]);
                p += q[k] != 0;
            }
            i += 4;
        }
        if (i == units)
            break;
        char32_t u = (char32_t(src[2 * i]) << 8) | src[2 * i + 1];
        if (u < 0x80) { // the common case
            if (u != 0)
                *p++ = static_cast<char>(u);
            continue;
        }
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < units) {
                const char32_t lo = (char32_t(src[2 * i + 2]) << 8) | src[2 * i + 3];
                if (lo >= 0xDC00 && lo <= 0xDFFF) {
                    p = putUtf8(p, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                    ++i;
                    continue;
                }
            }
            u = 0xFFFD;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            u = 0xFFFD;
        }
        if (u != 0)
            p = putUtf8(p, u);
    }
    return std::string_view(out, size_t(p - out));
}

// Windows-1252 positions 0x80-0x9F; the unassigned ones become U+FFFD.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

enum class Codepage { MacRoman, Windows1252, Latin1 };

std::string_view decode8Bit(const unsigned char* src, size_t n, Codepage cp) {
    char* const out = decodeBuffer(n * 3);
    char* p = out;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = src[i];
        if (c == 0)
            continue;
        if (c < 0x80)
            *p++ = static_cast<char>(c);
        else if (cp == Codepage::MacRoman)
            p = putUtf8(p, FontTables::MacRomanChar(c));
        else if (cp == Codepage::Windows1252 && c < 0xA0)
            p = putUtf8(p, kCp1252High[c - 0x80]);
        else
            p = putUtf8(p, c);
    }
    return std::string_view(out, size_t(p - out));
}

std::string latin1(const std::string& s) {
    return std::string(
        decode8Bit(reinterpret_cast<const unsigned char*>(s.data()), s.size(), Codepage::Latin1));
}

// ---------------------------------------------------------------------------------------------
// Positioned reads on one open file

quint16 be16(const unsigned char* p) {
    return quint16((p[0] << 8) | p[1]);
}
quint32 be32(const unsigned char* p) {
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
}
quint16 le16(const unsigned char* p) {
    return quint16(p[0] | (p[1] << 8));
}
quint32 le32(const unsigned char* p) {
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

// A buffer of the reader: bytes left uninitialised, its room kept when it is reused.
struct Buffer {
    std::unique_ptr<unsigned char[]> data;
    size_t capacity = 0;

    unsigned char* room(size_t n) {
        if (capacity < n) {
            const size_t c = std::max<size_t>(n, 4096);
            data = std::make_unique_for_overwrite<unsigned char[]>(c);
            capacity = c;
        }
        return data.get();
    }
};

// The reader's buffers of one thread, handed from file to file, so reading a file allocates no
// buffer once they have grown to the sizes the fonts need (no heap growing and shrinking per
// file). Only a few and only modest buffers are kept; a larger one goes back to the system.
class BufferPool {
public:
    // The kept buffer of the least room that holds n bytes, else the one of the most room.
    Buffer take(size_t n) {
        if (m_free.empty())
            return Buffer();
        size_t best = 0;
        for (size_t i = 1; i < m_free.size(); ++i) {
            const size_t c = m_free[i].capacity, b = m_free[best].capacity;
            if (b >= n ? (c >= n && c < b) : c > b)
                best = i;
        }
        Buffer out = std::move(m_free[best]);
        m_free[best] = std::move(m_free.back());
        m_free.pop_back();
        m_kept -= out.capacity;
        return out;
    }
    void give(Buffer&& b) {
        if (b.capacity == 0 || b.capacity > kKeepOne || m_kept + b.capacity > kKeepAll ||
            m_free.size() >= kKeepCount)
            return; // b frees its bytes
        m_kept += b.capacity;
        m_free.push_back(std::move(b));
    }

private:
    static constexpr size_t kKeepOne = 1024 * 1024, kKeepAll = 3 * 1024 * 1024, kKeepCount = 48;
    std::vector<Buffer> m_free;
    size_t m_kept = 0;
};

BufferPool& bufferPool() {
    thread_local BufferPool pool;
    return pool;
}

// Open file descriptor with a few cached windows of the file, so the handful of small reads the
// reader makes cost one system call per region. Closed on every path by the destructor. The
// windows' buffers come from the thread's pool and go back to it.
class FontFile {
public:
    explicit FontFile(const QString& displayName) : m_name(displayName) {}
    void setName(const QString& displayName) { m_name = displayName; }
    ~FontFile() {
        if (m_fd >= 0)
            ::close(m_fd);
        BufferPool& pool = bufferPool();
        for (size_t i = 0; i < m_count; ++i)
            pool.give(std::move(m_windows[i].buf));
        pool.give(std::move(m_scratch));
    }
    FontFile(const FontFile&) = delete;
    FontFile& operator=(const FontFile&) = delete;

    // Opens read-only; returns 0 or the errno value. O_NONBLOCK keeps a FIFO from blocking.
    int open(const QByteArray& path) {
        do
            m_fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        while (m_fd < 0 && errno == EINTR);
        if (m_fd < 0)
            return errno;
        struct stat st {};
        if (::fstat(m_fd, &st) != 0)
            return errno;
        if (!S_ISREG(st.st_mode))
            fail(QStringLiteral("Die Datei ist keine reguläre Datei."));
        m_size = quint64(st.st_size);
        return 0;
    }

    quint64 size() const { return m_size; }

    [[noreturn]] void fail(const QString& detail) const { throw EFontReadError(m_name, detail); }

    // Reads [off, off + n) into a cached window (clamped to the file's end). A read error
    // leaves no window: the read that needs the bytes meets it again and reports it.
    void prefetch(quint64 off, quint64 n) {
        if (off >= m_size)
            return;
        n = std::min(n, m_size - off);
        if (n == 0 || window(off, n))
            return;
        // A collection of many faces: the oldest window makes room (the search stays short).
        Window& w = m_windows[m_count < kWindows ? m_count++ : m_next++ % kWindows];
        if (w.buf.capacity < n) {
            bufferPool().give(std::move(w.buf));
            w.buf = bufferPool().take(size_t(n));
        }
        w.off = off;
        w.size = 0;
        size_t got = 0;
        if (tryRead(off, w.buf.room(size_t(n)), size_t(n), got) == 0)
            w.size = got;
    }

    // The bytes [off, off + n) when one window holds all of them, else null.
    const unsigned char* window(quint64 off, quint64 n) const {
        for (size_t i = 0; i < m_count; ++i) {
            const Window& w = m_windows[i];
            if (off >= w.off && off - w.off <= w.size && w.size - (off - w.off) >= n)
                return w.buf.data.get() + (off - w.off);
        }
        return nullptr;
    }

    // Record i of `size` bytes of a table whose records start at `start`: straight from
    // `records` (a window holding them all) when there is one, else read into `b`.
    const unsigned char* record(const unsigned char* records, quint64 start, quint32 i, size_t size,
                                unsigned char* b, const QString& what) {
        if (records)
            return records + size_t(i) * size;
        readExact(start + quint64(i) * size, b, size, what);
        return b;
    }

    // Reads exactly n bytes or raises the read error.
    void readExact(quint64 off, unsigned char* out, size_t n, const QString& what) {
        if (off > m_size || n > m_size - off || readSome(off, out, n) != n)
            fail(QStringLiteral("Die Datei endet vor dem Ende %1.").arg(what));
    }

    // Reads up to n bytes (fewer at the end of the file); never raises for a short file.
    size_t readSome(quint64 off, unsigned char* out, size_t n) {
        if (off >= m_size || n == 0)
            return 0; // also keeps a null buffer of an empty string away from memcpy
        n = size_t(std::min<quint64>(n, m_size - off));
        if (const unsigned char* p = window(off, n)) {
            std::memcpy(out, p, n);
            return n;
        }
        return rawRead(off, out, n);
    }

    // Up to n bytes from off (fewer at the end of the file), from a window or else read into
    // the file's scratch buffer: valid until the next call of view.
    std::string_view view(quint64 off, quint64 n) {
        if (off >= m_size || n == 0)
            return {};
        n = std::min<quint64>(n, m_size - off);
        const unsigned char* p = window(off, n);
        if (!p) {
            if (m_scratch.capacity < n) {
                bufferPool().give(std::move(m_scratch));
                m_scratch = bufferPool().take(size_t(n));
            }
            unsigned char* out = m_scratch.room(size_t(n));
            n = rawRead(off, out, size_t(n));
            p = out;
        }
        return {reinterpret_cast<const char*>(p), size_t(n)};
    }

private:
    struct Window {
        quint64 off = 0;
        size_t size = 0;
        Buffer buf;
    };
    static constexpr size_t kWindows = 32;

    size_t rawRead(quint64 off, unsigned char* out, size_t n) {
        size_t done = 0;
        if (const int err = tryRead(off, out, n, done))
            fail(QStringLiteral("Lesefehler: ") + WriteErrorText(err));
        return done;
    }

    // Reads up to n bytes; returns 0 or the errno value of a failed read.
    int tryRead(quint64 off, unsigned char* out, size_t n, size_t& done) {
        done = 0;
        while (done < n) {
            const ssize_t r = ::pread(m_fd, out + done, n - done, off_t(off + done));
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            if (r == 0)
                break;
            done += size_t(r);
        }
        return 0;
    }

    QString m_name;
    int m_fd = -1;
    quint64 m_size = 0;
    std::array<Window, kWindows> m_windows;
    size_t m_count = 0, m_next = 0;
    Buffer m_scratch;
};

QByteArray encodePath(const QString& path) {
    return QFile::encodeName(path);
}

// Whether the path exists (stat); fills its size.
int statPath(const QByteArray& path, qint64& size) {
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return errno;
    size = qint64(st.st_size);
    return 0;
}

bool isMissing(int err) {
    return err == ENOENT || err == ENOTDIR;
}

// Style from a sub-family text; case-sensitive substring test.
TFontStyles styleFromSubFamily(const std::string& sub) {
    auto has = [&](const char* word) { return sub.find(word) != std::string::npos; };
    TFontStyles style = 0;
    if (has("Bold"))
        style |= fsBold;
    if (has("Italic") || has("Oblique"))
        style |= fsItalic;
    if (has("Underline"))
        style |= fsUnderline;
    if (has("StrikeOut"))
        style |= fsStrikeOut;
    return style;
}

inline char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

// Whether s, from position at, begins with prefix (ASCII letters compared without case).
bool startsWithNoCase(std::string_view s, std::string_view prefix, size_t at = 0) {
    if (s.size() < at || s.size() - at < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (asciiLower(s[at + i]) != asciiLower(prefix[i]))
            return false;
    return true;
}

bool endsWithNoCase(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && startsWithNoCase(s, suffix, s.size() - suffix.size());
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\r' || c == '\n' || c == 0;
}

std::string trimLeft(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    return s.substr(i);
}

std::string trim(const std::string& s) {
    std::string t = trimLeft(s);
    while (!t.empty() && isBlank(t.back()))
        t.pop_back();
    return t;
}

// One entry "/Key value" of a PFB header line. Returns false when the line does not carry the
// key; otherwise value is set (possibly empty).
// A PostScript string's escapes: "\\050c\\051" reads "(c)"; "\\(", "\\)", "\\\\" and the
// control letters stand for their characters, an unknown escape for the character itself.
std::string unescapePostScript(const std::string& text) {
    if (text.find('\\') == std::string::npos)
        return text;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char e = text[++i];
        if (e >= '0' && e <= '7') {
            int code = e - '0';
            for (int n = 1;
                 n < 3 && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '7'; ++n)
                code = code * 8 + (text[++i] - '0');
            if (code & 0xFF) // a NUL byte would cut the name short later on
                out += char(code & 0xFF);
            continue;
        }
        switch (e) {
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        default:
            out += e;
            break;
        }
    }
    return out;
}

bool readEntry(const std::string& line, std::string_view key, std::string& value) {
    if (line.empty() || line[0] != '/' || !startsWithNoCase(line, key, 1))
        return false;
    value.clear();
    const size_t p = key.size() + 2; // 0-based index after "/", the key and one further character
    if (line.size() < p + 1)
        return true;
    const char c = line[p];
    if (c == '(') {
        const size_t close = line.rfind(')');
        if (close != std::string::npos && close > p + 1)
            value = unescapePostScript(line.substr(p + 1, close - p - 1));
    } else if (c == '/') {
        const size_t space = line.find(' ', p + 1);
        if (space != std::string::npos)
            value = line.substr(p + 1, space - p - 1);
    } else if (c != ' ') {
        const size_t space = line.find(' ', p);
        if (space != std::string::npos)
            value = line.substr(p, space - p);
    }
    return true;
}

// Lines of the clear-text part of a PFB file, read in growing chunks up to a limit.
class LineReader {
public:
    LineReader(FontFile& file, quint64 limit) : m_file(file), m_limit(limit) {}

    bool atEnd() {
        fill();
        return m_pos >= m_buf.size();
    }

    // Next line without its line break (CR, LF or CR LF).
    std::string next() {
        std::string line;
        for (;;) {
            fill();
            if (m_pos >= m_buf.size())
                return line;
            const unsigned char* begin = m_buf.data() + m_pos;
            const unsigned char* end = m_buf.data() + m_buf.size();
            const unsigned char* p = begin;
            while (p != end && *p != '\n' && *p != '\r')
                ++p;
            line.append(reinterpret_cast<const char*>(begin), size_t(p - begin));
            m_pos += size_t(p - begin);
            if (p == end)
                continue; // the line goes on in the next chunk
            ++m_pos;
            if (*p == '\r') {
                fill();
                if (m_pos < m_buf.size() && m_buf[m_pos] == '\n')
                    ++m_pos;
            }
            return line;
        }
    }

private:
    void fill() {
        if (m_pos < m_buf.size() || m_read >= m_limit)
            return;
        const quint64 chunk = std::min<quint64>(m_read == 0 ? 4096 : 16384, m_limit - m_read);
        m_buf.resize(size_t(chunk));
        m_buf.resize(m_file.readSome(m_read, m_buf.data(), size_t(chunk)));
        m_read += chunk;
        m_pos = 0;
        if (m_buf.size() < chunk)
            m_read = m_limit; // end of file
    }

    FontFile& m_file;
    quint64 m_limit;
    quint64 m_read = 0;
    std::vector<unsigned char> m_buf;
    size_t m_pos = 0;
};

constexpr quint64 kPfbHeaderMax = 256 * 1024;
constexpr quint64 kWindowMax = 64 * 1024;

// Opens the partner of a Type 1 file: the path with its extension replaced by newExtLower in
// the letter case of the given extension, else all lower, else all upper case. Returns 0, the
// errno value of the first spelling that exists but cannot be opened, or ENOENT.
int openPartner(FontFile& file, const QString& path, const QString& givenExt,
                const char* newExtLower) {
    const QString base = path.left(path.size() - givenExt.size());
    const QString lower = QString::fromLatin1(newExtLower);
    QString mirrored = lower;
    for (int i = 0; i < mirrored.size() && i < givenExt.size(); ++i)
        if (givenExt[i].isUpper())
            mirrored[i] = mirrored[i].toUpper();
    const QString candidates[] = {mirrored, lower, lower.toUpper()};
    int err = ENOENT;
    for (int i = 0; i < 3; ++i) {
        if (i > 0 && candidates[i] == candidates[0])
            continue;
        const QString candidate = base + candidates[i];
        file.setName(candidate);
        err = file.open(encodePath(candidate));
        if (!isMissing(err))
            return err;
    }
    return err;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The reader

namespace {

void storeName(TZVFontInfo& fi, quint16 nameId, std::string_view value) {
    TSharedText* target = nullptr;
    switch (nameId) {
    case 0:
        target = &fi.FCopyright;
        break;
    case 1:
        target = &fi.FFamily;
        break;
    case 2:
        target = &fi.FSubFamily;
        break;
    case 3:
        target = &fi.FIdentifier;
        break;
    case 4:
        target = &fi.FFontName;
        break;
    case 5:
        target = &fi.FVersion;
        break;
    case 6:
        target = &fi.FPSname;
        break;
    case 7:
        target = &fi.FTrademark;
        break;
    case 8:
        target = &fi.FManufacturerName;
        break;
    case 9:
        target = &fi.FDesigner;
        break;
    case 10:
        target = &fi.FDescription;
        break;
    case 11:
        target = &fi.FURLVendor;
        break;
    case 12:
        target = &fi.FURLDesigner;
        break;
    case 13:
        target = &fi.FLicenseDescription;
        break;
    case 14:
        target = &fi.FLicenseInfoURL;
        break;
    case 16:
        target = &fi.FPreferredFamily;
        break;
    case 17:
        target = &fi.FPreferredSubfamily;
        break;
    case 19:
        target = &fi.FSampleText;
        break;
    default:
        return;
    }
    *target = value;
}

// The most faces a collection may have: FreeType and fontconfig keep a face index in 16 bits.
constexpr quint32 kMaxFaces = 65535;

// Number of faces of an sfnt file (1 for a single font). Raises the read error for a
// collection header that is cut short or claims more faces than the file can hold.
int sfntFaceCount(FontFile& f) {
    unsigned char b[12];
    f.prefetch(0, 4096);
    f.readExact(0, b, 12, QStringLiteral("des Tabellenverzeichnisses"));
    if (std::memcmp(b, "ttcf", 4) != 0)
        return 1;
    // Version 1 and 2 headers share the first 12 bytes and the offset array; version 2 adds
    // the DSIG fields after it, which are not needed.
    const quint32 count = be32(b + 8);
    if (count == 0)
        f.fail(QStringLiteral("Die Schriftsammlung enthält keine Schrift."));
    // Every face needs its 4-byte offset and a table directory of at least 12 bytes.
    const quint64 room = f.size() > 12 ? (f.size() - 12) / 16 : 0;
    if (count > room || count > kMaxFaces)
        f.fail(QStringLiteral("Der Kopf der Schriftsammlung gibt %1 Schriften an, die Datei kann "
                              "aber höchstens %2 fassen.")
                   .arg(count)
                   .arg(std::min<quint64>(room, kMaxFaces)));
    return int(count);
}

// Start of the table directory of face index (0 for a single font).
quint64 sfntFaceOffset(FontFile& f, int index, int count) {
    if (index < 0 || index >= count)
        f.fail(QStringLiteral("Die Datei hat keine Schrift mit der Nummer %1 (sie enthält %2).")
                   .arg(index)
                   .arg(count));
    unsigned char b[4];
    f.readExact(0, b, 4, QStringLiteral("des Tabellenverzeichnisses"));
    if (std::memcmp(b, "ttcf", 4) != 0)
        return 0;
    f.prefetch(12, std::min<quint64>(quint64(count) * 4, kWindowMax));
    f.readExact(12 + quint64(index) * 4, b, 4, QStringLiteral("des Sammlungskopfes"));
    return be32(b);
}

// The table records of one face's directory that the reader uses.
struct SfntTables {
    struct Rec {
        quint64 offset = 0, length = 0;
        bool present = false;
    };
    Rec name, os2, post, maxp, cmap, fvar, stat, gsub, gpos;
    TColourTables colour = 0;
};

// A table tag as the big-endian number its four bytes make.
constexpr quint32 tagValue(const char (&tag)[5]) {
    return (quint32(quint8(tag[0])) << 24) | (quint32(quint8(tag[1])) << 16) |
           (quint32(quint8(tag[2])) << 8) | quint32(quint8(tag[3]));
}

SfntTables readDirectory(FontFile& f, quint64 base) {
    unsigned char b[16];
    f.prefetch(base, 4096);
    f.readExact(base, b, 12, QStringLiteral("des Tabellenverzeichnisses"));
    const quint16 numTables = be16(b + 4);
    f.prefetch(base + 12, std::min<quint64>(quint64(numTables) * 16, kWindowMax));
    // The records straight from the window when it holds them all (the usual case), else one
    // by one.
    const unsigned char* records = f.window(base + 12, quint64(numTables) * 16);
    SfntTables t;
    for (quint32 i = 0; i < numTables; ++i) {
        const unsigned char* r =
            f.record(records, base + 12, i, 16, b, QStringLiteral("des Tabellenverzeichnisses"));
        SfntTables::Rec rec{be32(r + 8), be32(r + 12), true};
        SfntTables::Rec* into = nullptr;
        switch (be32(r)) {
        case tagValue("name"):
            into = &t.name;
            break;
        case tagValue("OS/2"):
            into = &t.os2;
            break;
        case tagValue("post"):
            into = &t.post;
            break;
        case tagValue("maxp"):
            into = &t.maxp;
            break;
        case tagValue("cmap"):
            into = &t.cmap;
            break;
        case tagValue("fvar"):
            into = &t.fvar;
            break;
        case tagValue("STAT"):
            into = &t.stat;
            break;
        case tagValue("GSUB"):
            into = &t.gsub;
            break;
        case tagValue("GPOS"):
            into = &t.gpos;
            break;
        case tagValue("COLR"):
            t.colour |= ctCOLR;
            break;
        case tagValue("CPAL"):
            t.colour |= ctCPAL;
            break;
        case tagValue("SVG "):
            t.colour |= ctSVG;
            break;
        case tagValue("CBDT"):
            t.colour |= ctCBDT;
            break;
        case tagValue("sbix"):
            t.colour |= ctSbix;
            break;
        default:
            break;
        }
        // The first record of a tag counts, as for the names.
        if (into && !into->present)
            *into = rec;
    }
    return t;
}

// The bytes of a table, at most cap of them (fewer when the file ends earlier).
std::string readTable(FontFile& f, const SfntTables::Rec& rec, quint64 cap) {
    if (!rec.present)
        return std::string();
    return std::string(f.view(rec.offset, std::min(rec.length, cap)));
}

// The same without a copy: valid until the next view of f.
std::string_view viewTable(FontFile& f, const SfntTables::Rec& rec, quint64 cap) {
    return rec.present ? f.view(rec.offset, std::min(rec.length, cap)) : std::string_view();
}

constexpr quint64 kCmapMax = 16 * 1024 * 1024;

// How much of each table the scan's reading takes.
constexpr quint64 kNameMax = 256 * 1024, kOs2Max = 64, kPostMax = 16, kMaxpMax = 6, kFvarMax = 16;
// Tables apart by at most this many bytes are read in one go (copying the gap costs less than
// another system call).
constexpr quint64 kJoinGap = 8 * 1024;

// Reads the tables the scan needs of one face in as few reads as they allow: the parts not yet
// in a window, sorted by offset, joined where they lie close together.
[[maybe_unused]] void prefetchTables(FontFile& f, const SfntTables& t) {
    struct Range {
        quint64 begin = 0, end = 0;
    };
    std::array<Range, 6> ranges;
    size_t n = 0;
    auto want = [&](const SfntTables::Rec& rec, quint64 cap) {
        if (!rec.present || rec.offset >= f.size())
            return;
        const quint64 length = std::min({rec.length, cap, f.size() - rec.offset});
        if (length > 0 && !f.window(rec.offset, length))
            ranges[n++] = {rec.offset, rec.offset + length};
    };
    want(t.name, std::clamp<quint64>(t.name.length, 6, kNameMax));
    want(t.os2, kOs2Max);
    want(t.post, kPostMax);
    want(t.maxp, kMaxpMax);
    want(t.fvar, kFvarMax);
    want(t.cmap, kCmapMax);
    for (size_t i = 1; i < n; ++i) // by offset (six at most)
        for (size_t k = i; k > 0 && ranges[k].begin < ranges[k - 1].begin; --k)
            std::swap(ranges[k], ranges[k - 1]);
    for (size_t i = 0; i < n;) {
        Range group = ranges[i++];
        while (i < n && ranges[i].begin <= group.end + kJoinGap)
            group.end = std::max(group.end, ranges[i++].end);
        f.prefetch(group.begin, group.end - group.begin);
    }
}

[[maybe_unused]] void readFacts(TZVFontInfo& fi, FontFile& f, const SfntTables& t) {
    TFontFacts& facts = fi.FFacts;
    facts = TFontFacts();
    FontTables::ReadOs2(viewTable(f, t.os2, kOs2Max), facts);
    FontTables::ReadPost(viewTable(f, t.post, kPostMax), facts);
    FontTables::ReadMaxp(viewTable(f, t.maxp, kMaxpMax), facts);
    facts.variable = FontTables::FvarHasAxes(viewTable(f, t.fvar, kFvarMax));
    facts.colourTables = t.colour;
    if (t.cmap.present)
        facts.coverage = std::make_shared<const TCoverage>(
            FontTables::ReadCmapCoverage(viewTable(f, t.cmap, kCmapMax)));
}

// Reads the names and facts of face index of an sfnt file (single font or collection).
void readSfnt(TZVFontInfo& fi, FontFile& f, int index, int faceCount) {
    unsigned char b[16];
    const SfntTables tables = readDirectory(f, sfntFaceOffset(f, index, faceCount));
    fi.FFaceIndex = index;
    fi.FFaceCount = faceCount;
    if (!tables.name.present)
        f.fail(QStringLiteral("Die Datei hat keine Namenstabelle (name)."));
    const quint64 tableOffset = tables.name.offset, tableLength = tables.name.length;
#ifndef GLYPHMOOR_BENCH_WITHOUT_FACTS
    prefetchTables(f, tables);
#endif

    f.prefetch(tableOffset, std::clamp<quint64>(tableLength, 6, kWindowMax));
    f.readExact(tableOffset, b, 6, QStringLiteral("des Kopfes der Namenstabelle"));
    const quint16 count = be16(b + 2);
    const quint64 storage = tableOffset + be16(b + 4);
    f.prefetch(tableOffset + 6, std::min<quint64>(quint64(count) * 12, kWindowMax));

    // A later used record overwrites an earlier one with the same name ID, so only the last
    // used record of each ID is read and decoded.
    struct Chosen {
        bool used = false, windows = false;
        quint16 length = 0, offset = 0;
    };
    std::array<Chosen, 20> chosen{};
    // The records straight from the window when it holds them all, else one by one.
    const unsigned char* records = f.window(tableOffset + 6, quint64(count) * 12);
    for (quint32 i = 0; i < count; ++i) {
        const unsigned char* r =
            f.record(records, tableOffset + 6, i, 12, b, QStringLiteral("der Namenseinträge"));
        const quint16 platform = be16(r), encoding = be16(r + 2), language = be16(r + 4);
        const quint16 nameId = be16(r + 6);
        const bool windows =
            platform == 3 && (encoding == 1 || encoding == 0) && language == 0x0409;
        const bool mac = platform == 1 && encoding == 0 && language == 0;
        if ((windows || mac) && nameId < chosen.size())
            chosen[nameId] = {true, windows, be16(r + 8), be16(r + 10)};
    }
    for (quint16 id = 0; id < chosen.size(); ++id) {
        const Chosen& c = chosen[id];
        if (!c.used)
            continue;
        const std::string_view str = f.view(storage + c.offset, c.length);
        const auto* bytes = reinterpret_cast<const unsigned char*>(str.data());
        storeName(fi, id,
                  c.windows ? decodeUtf16BE(bytes, str.size())
                            : decode8Bit(bytes, str.size(), Codepage::MacRoman));
    }
    fi.FFontStyle = styleFromSubFamily(fi.FSubFamily);
#ifndef GLYPHMOOR_BENCH_WITHOUT_FACTS
    readFacts(fi, f, tables);
#endif
}

// PFM header: italic, underline, strike-out bytes and the weight; face name from the 400 bytes
// at offset 199 (second zero-terminated string).
struct PfmHeader {
    unsigned char italic = 0, underline = 0, strikeOut = 0;
    quint16 weight = 0;
};

PfmHeader readPfm(TZVFontInfo& fi, FontFile& f) {
    unsigned char buf[599] = {};
    f.prefetch(0, sizeof buf);
    f.readExact(0, buf, 147, QStringLiteral("des PFM-Kopfes"));
    f.readSome(199, buf + 199, 400);
    PfmHeader h;
    h.italic = buf[80];
    h.underline = buf[81];
    h.strikeOut = buf[82];
    h.weight = le16(buf + 83);
    // The face name is the second zero-terminated string of the 400 bytes at offset 199, where
    // Windows PFM files keep the device name ("PostScript") and the face name. Files laid out
    // differently (fontforge puts the names right after the extension) have other data there;
    // for them, and only when the header's face-name offset points into the file, that offset
    // is used instead.
    const unsigned char* names = buf + 199;
    const unsigned char* end = names + 400;
    const unsigned char* p = static_cast<const unsigned char*>(std::memchr(names, 0, 400));
    const bool classicLayout =
        p && p - names == 10 &&
        startsWithNoCase(std::string_view(reinterpret_cast<const char*>(names), 10), "PostScript");
    const quint32 faceOffset = le32(buf + 105);
    if (!classicLayout && faceOffset >= 147 && faceOffset < f.size()) {
        unsigned char face[400];
        const size_t n = f.readSome(faceOffset, face, sizeof face);
        const unsigned char* q = static_cast<const unsigned char*>(std::memchr(face, 0, n));
        fi.FFontName = decode8Bit(face, size_t((q ? q : face + n) - face), Codepage::Windows1252);
    } else if (p) {
        ++p;
        const unsigned char* q = static_cast<const unsigned char*>(std::memchr(p, 0, end - p));
        fi.FFontName = decode8Bit(p, size_t((q ? q : end) - p), Codepage::Windows1252);
    }
    return h;
}

// A copyright text as compared: lower case, single spaces, without leading "Copyright" words
// ("Copyright: Copyright (c) 2026 X" says the same as "(c) 2026 X").
std::string copyrightKey(const std::string& text) {
    std::string s;
    for (const char c : text) {
        const char lower = char(std::tolower(static_cast<unsigned char>(c)));
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!s.empty() && s.back() != ' ')
                s += ' ';
        } else {
            s += lower;
        }
    }
    while (true) {
        size_t at = s.rfind("copyright", 0) == 0 ? 9 : std::string::npos;
        if (at == std::string::npos)
            break;
        while (at < s.size() && (s[at] == ':' || s[at] == ' '))
            ++at;
        s.erase(0, at);
    }
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// The header's comment lines as the licence text: a line that only restates the copyright
// notice or repeats an earlier line is left out.
std::string licenseFromComments(const std::vector<std::string>& lines, const std::string& notice) {
    const std::string noticeKey = copyrightKey(notice);
    std::vector<std::string> seen;
    std::string license;
    for (const std::string& line : lines) {
        const std::string key = copyrightKey(line);
        if ((!noticeKey.empty() && key == noticeKey) ||
            std::find(seen.begin(), seen.end(), key) != seen.end())
            continue;
        seen.push_back(key);
        if (!license.empty())
            license += ' ';
        license += line;
    }
    return license;
}

// Clear-text header of a PFB file. Returns the style the header itself implies (used when no
// PFM file is beside it).
TFontStyles readPfb(TZVFontInfo& fi, FontFile& f) {
    unsigned char head[6] = {};
    f.prefetch(0, 4096);
    quint64 limit = std::min(f.size(), kPfbHeaderMax);
    if (f.readSome(0, head, 6) == 6 && head[0] == 0x80 && head[1] == 0x01)
        limit = std::min<quint64>(limit, 6 + quint64(le32(head + 2)));
    LineReader lines(f, limit);

    while (!lines.atEnd()) {
        const std::string line = lines.next();
        const size_t at = line.find("%!");
        if (at != std::string::npos) {
            fi.FIdentifier = latin1(line.substr(at + 2));
            break;
        }
    }

    std::string current, value;
    std::vector<std::string> comments;
    bool inside = false;
    bool italicAngle = false;
    while (!lines.atEnd() && !endsWithNoCase(current, "eexec")) {
        current = trimLeft(lines.next());
        if (!current.empty() && current[0] == '%') {
            if (current.size() >= 2 && current[1] != '%') {
                const std::string text = trim(current.substr(1));
                if (!text.empty())
                    comments.push_back(text);
            }
            continue;
        }
        if (!inside) {
            if (startsWithNoCase(current, "/FontInfo"))
                inside = true;
            else if (readEntry(current, "FontName", value))
                fi.FPSname = latin1(value);
        } else if (startsWithNoCase(current, "end")) {
            inside = false;
        } else if (readEntry(current, "version", value)) {
            fi.FVersion = latin1(value);
        } else if (readEntry(current, "Notice", value)) {
            fi.FCopyright = latin1(value);
        } else if (readEntry(current, "FullName", value)) {
            if (fi.FFontName.empty())
                fi.FFontName = latin1(value);
        } else if (readEntry(current, "FamilyName", value)) {
            fi.FFamily = latin1(value);
        } else if (readEntry(current, "Weight", value)) {
            fi.FSubFamily = latin1(value);
        } else if (readEntry(current, "ItalicAngle", value)) {
            bool ok = false;
            const double angle = QByteArray::fromStdString(value).toDouble(&ok);
            italicAngle = ok && angle != 0.0;
        }
    }
    fi.FLicenseDescription = latin1(licenseFromComments(comments, fi.FCopyright));

    TFontStyles style = styleFromSubFamily(fi.FSubFamily);
    if (italicAngle)
        style |= fsItalic;
    return style;
}

} // namespace

int TFontReadResult::code() const {
    switch (status) {
    case Status::Ok:
        return TZVFontInfo::lfOk;
    case Status::Unsupported:
        return TZVFontInfo::lfUnsupported;
    case Status::BitmapFont:
        return TZVFontInfo::lfBitmapFont;
    case Status::OtherPF:
        return TZVFontInfo::lfOtherPF;
    case Status::FileNotFound:
        return TZVFontInfo::lfFileNotFound;
    case Status::NotOpened:
        return systemError;
    case Status::Damaged:
        break;
    }
    return -1;
}

namespace {
// The reader's result code as the areas above take it.
TFontReadResult readResult(int code) {
    TFontReadResult r;
    switch (code) {
    case TZVFontInfo::lfOk:
        return r;
    case TZVFontInfo::lfUnsupported:
        r.status = TFontReadResult::Status::Unsupported;
        break;
    case TZVFontInfo::lfBitmapFont:
        r.status = TFontReadResult::Status::BitmapFont;
        break;
    case TZVFontInfo::lfOtherPF:
        r.status = TFontReadResult::Status::OtherPF;
        break;
    case TZVFontInfo::lfFileNotFound:
        r.status = TFontReadResult::Status::FileNotFound;
        break;
    default:
        r.status = TFontReadResult::Status::NotOpened;
        r.systemError = code;
        break;
    }
    r.error = LoadResultText(code);
    return r;
}

TFontReadResult damaged(const EFontReadError& e) {
    TFontReadResult r;
    r.status = TFontReadResult::Status::Damaged;
    r.detail = e.detail();
    r.error = QString::fromStdString(e.what());
    return r;
}
} // namespace

TFontReadResult TZVFontInfo::Read(const QString& fullPath, int faceIndex) {
    try {
        return readResult(LoadFromFile(fullPath, faceIndex));
    } catch (const EFontReadError& e) {
        return damaged(e);
    }
}

TFontReadResult TZVFontInfo::ReadFaces(const QString& fullPath, std::vector<TZVFontInfo>& faces,
                                       QStringList* damagedFaces) {
    try {
        return readResult(LoadFaces(fullPath, faces, damagedFaces));
    } catch (const EFontReadError& e) {
        faces.clear();
        return damaged(e);
    }
}

int TZVFontInfo::LoadFromFile(const QString& fullPath, int faceIndex) {
    return load(fullPath, faceIndex, nullptr, nullptr);
}

int TZVFontInfo::LoadFaces(const QString& fullPath, std::vector<TZVFontInfo>& faces,
                           QStringList* damagedFaces) {
    TZVFontInfo first;
    std::vector<TZVFontInfo> more;
    const int code = first.load(fullPath, 0, &more, damagedFaces);
    faces.clear();
    faces.reserve(more.size() + 1);
    faces.push_back(std::move(first));
    for (TZVFontInfo& face : more)
        faces.push_back(std::move(face));
    return code;
}

// The fall-back full name and the display name, from the names read.
void TZVFontInfo::finishNames(bool styleInName) {
    if (FFontName.empty()) {
        const int nameDot = FFileName.lastIndexOf(QLatin1Char('.'));
        FFontName = (nameDot >= 0 ? FFileName.left(nameDot) : FFileName).toStdString();
    }
    FNiceName = fromNarrow(FFontName);
    if (FFontType == ftType1 && FFontStyle != 0 && !styleInName)
        FNiceName += QLatin1Char(' ') + FontStyleWords(FFontStyle);
}

// faces, when given, receives the faces after faceIndex 0 of a collection.
int TZVFontInfo::load(const QString& fullPath, int faceIndex, std::vector<TZVFontInfo>* faces,
                      QStringList* damagedFaces) {
    // Kind of file from the extension: after the last "." that follows the last "/".
    const int slash = fullPath.lastIndexOf(QLatin1Char('/'));
    const int dot = fullPath.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot > slash ? fullPath.mid(dot) : QString();
    const QString upper = ext.toUpper();
    TFontType type;
    if (upper == QLatin1String(".FON"))
        return lfBitmapFont;
    if (upper == QLatin1String(".PFM") || upper == QLatin1String(".PFB"))
        type = ftType1;
    else if (upper.contains(QLatin1String("PF")))
        return lfOtherPF;
    else if (upper == QLatin1String(".TTF") || upper == QLatin1String(".TTC"))
        type = ftTrueType;
    else if (upper == QLatin1String(".OTF") || upper == QLatin1String(".OTC"))
        type = ftOpenType;
    else
        return lfUnsupported;
    FFontType = type;

    // The given file is opened first; it stays open while its partner (Type 1) is read.
    const QByteArray encoded = encodePath(fullPath);
    FontFile given(fullPath);
    const int openError = given.open(encoded);
    if (isMissing(openError))
        return lfFileNotFound;

    // Common preparation. Every name field is emptied, so a reused object keeps nothing of the
    // file it described before.
    if (fullPath.startsWith(QLatin1Char('/'))) {
        // A folder's files are read one after the other: their items share its text.
        thread_local QString lastFolder;
        const QStringView folder = QStringView(fullPath).left(slash + 1);
        if (folder != lastFolder)
            lastFolder = folder.toString();
        FFilePath = lastFolder;
    } else {
        FFilePath = AppPaths::withTrailingSlash(QFileInfo(fullPath).absolutePath());
    }
    FFileName = fullPath.mid(slash + 1);
    qint64 size = qint64(given.size());
    if (openError != 0 && statPath(encoded, size) != 0)
        size = 0;
    FFileSize = size;
    for (TSharedText* s : {&FFontName, &FCopyright, &FFamily, &FSubFamily, &FIdentifier, &FVersion,
                           &FPSname, &FTrademark, &FPreferredSubfamily, &FDesigner,
                           &FPreferredFamily, &FDescription, &FManufacturerName, &FSampleText,
                           &FURLDesigner, &FLicenseDescription, &FLicenseInfoURL, &FURLVendor})
        s->clear();
    FFontStyle = 0;
    FNiceName.clear();
    FSystemFont = false;
    SystemFontDone = false;
    FFaceIndex = 0;
    FFaceCount = 1;
    FFacts = TFontFacts();
    if (openError != 0)
        return openError;

    // A Type 1 font read without a metrics file takes its name from the outline's FullName,
    // which already holds the style words ("C059 Bold"): its display name is that name alone.
    bool styleInName = false;
    if (type == ftType1) {
        const bool givenIsPfm = upper == QLatin1String(".PFM");
        PfmHeader pfm;
        bool havePfm = givenIsPfm;
        if (givenIsPfm) {
            pfm = readPfm(*this, given);
        } else {
            FontFile f(fullPath);
            const int err = openPartner(f, fullPath, ext, ".pfm");
            if (err != 0 && !isMissing(err))
                return err;
            if (err == 0) {
                pfm = readPfm(*this, f);
                havePfm = true;
            }
        }
        FontFile partner(fullPath);
        FontFile* pfb = &given;
        if (givenIsPfm) {
            const int err = openPartner(partner, fullPath, ext, ".pfb");
            if (err != 0 && !isMissing(err)) {
                FFontName.clear();
                return err;
            }
            pfb = err == 0 ? &partner : nullptr;
        }
        if (pfb) {
            const TFontStyles pfbStyle = readPfb(*this, *pfb);
            if (havePfm) {
                FFontStyle = 0;
                if (pfm.weight == 700)
                    FFontStyle |= fsBold;
                if (pfm.italic == 1)
                    FFontStyle |= fsItalic;
                if (pfm.underline == 1)
                    FFontStyle |= fsUnderline;
                if (pfm.strikeOut == 1)
                    FFontStyle |= fsStrikeOut;
            } else {
                FFontStyle = pfbStyle;
                styleInName = true;
            }
        }
    } else {
        const int count = sfntFaceCount(given);
        readSfnt(*this, given, faceIndex, count);
#ifdef GLYPHMOOR_BENCH_WITHOUT_FACTS
        faces = nullptr; // a benchmark build that measures the reading without further faces
#endif
        if (faces) {
            // The other faces of a collection, from the same opening; each starts as a copy of
            // the file's common fields with no names.
            TZVFontInfo common;
            common.FFontType = FFontType;
            common.FFilePath = FFilePath;
            common.FFileName = FFileName;
            common.FFileSize = FFileSize;
            faces->reserve(size_t(count - 1));
            for (int i = 1; i < count; ++i) {
                TZVFontInfo face = common;
                try {
                    readSfnt(face, given, i, count);
                } catch (const EFontReadError& e) {
                    if (damagedFaces)
                        damagedFaces->append(QStringLiteral("Schrift %1 von \"%2\": %3")
                                                 .arg(i)
                                                 .arg(FFileName, e.detail()));
                    continue;
                }
                face.finishNames(false);
                faces->push_back(std::move(face));
            }
        }
    }

    finishNames(styleInName);
    return lfOk;
}

bool TZVFontInfo::IsSystemFont(const std::string& fontName) {
    static const char* const kNames[] = {
        "Arial",           "Courier New", "Marlett",     "MS Sans Serif", "MS Serif", "System",
        "Times New Roman", "Wingdings",   "Arial Black", "Comic Sans MS", "Courier",  "Impact",
        "Lucida Console",  "Tahoma",      "Verdana",     "Webdings"};
    const QString name = QString::fromStdString(fontName);
    for (const char* n : kNames)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool TZVFontInfo::GetFSystemFont() const {
    if (!SystemFontDone) {
        FSystemFont = IsSystemFont(FFontName);
        SystemFontDone = true;
    }
    return FSystemFont;
}

bool TZVFontInfo::SystemFont() const {
    return GetFSystemFont();
}

// ---------------------------------------------------------------------------------------------
// Details of one face, on demand

namespace {
// The parts of these tables the details need: 'GSUB' and 'GPOS' reach their script and feature
// lists through 16-bit offsets (all within the first 256 KB); the others are small.
constexpr quint64 kLayoutMax = 256 * 1024;
constexpr quint64 kDetailTableMax = 4 * 1024 * 1024;
} // namespace

bool IsCollectionFile(const QString& path) {
    return path.endsWith(QLatin1String(".ttc"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".otc"), Qt::CaseInsensitive);
}

bool ReadFontDetails(const QString& fullPath, int faceIndex, TFontDetails* details,
                     QString* error) {
    *details = TFontDetails();
    const QString upper = fullPath.toUpper();
    for (const char* ext : {".PFM", ".PFB"})
        if (upper.endsWith(QLatin1String(ext)))
            return true; // Type 1 has none of these tables
    FontFile f(fullPath);
    const int err = f.open(encodePath(fullPath));
    if (err != 0) {
        if (error)
            *error = LoadResultText(isMissing(err) ? TZVFontInfo::lfFileNotFound : err);
        return false;
    }
    try {
        const int count = sfntFaceCount(f);
        const SfntTables t = readDirectory(f, sfntFaceOffset(f, faceIndex, count));
        const std::string name = readTable(f, t.name, kDetailTableMax);
        const FontTables::NameLookup names(name);
        FontTables::ReadFvar(readTable(f, t.fvar, kDetailTableMax), names, *details);
        FontTables::ReadStat(readTable(f, t.stat, kDetailTableMax), names, *details);
        FontTables::ReadLayoutFeatures(readTable(f, t.gsub, kLayoutMax), names, *details);
        FontTables::ReadLayoutFeatures(readTable(f, t.gpos, kLayoutMax), names, *details);
    } catch (const EFontReadError& e) {
        if (error)
            *error = QString::fromStdString(e.what());
        return false;
    }
    return true;
}
