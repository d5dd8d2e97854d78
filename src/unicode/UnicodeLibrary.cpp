#include "unicode/UnicodeLibrary.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>

const std::array<TUnicodeBlock, kUnicodeBlockCount> UnicodeBlocks = {{
    {0x0000, 0x007F, "Basic Latin"},
    {0x0080, 0x00FF, "Latin-1 Supplement"},
    {0x0100, 0x017F, "Latin Extended-A"},
    {0x0180, 0x024F, "Latin Extended-B"},
    {0x0250, 0x02AF, "IPA Extensions"},
    {0x02B0, 0x02FF, "Spacing Modifier Letters"},
    {0x0300, 0x036F, "Combining Diacritical Marks"},
    {0x0370, 0x03FF, "Greek"},
    {0x0400, 0x04FF, "Cyrillic"},
    {0x0530, 0x058F, "Armenian"},
    {0x0590, 0x05FF, "Hebrew"},
    {0x0600, 0x06FF, "Arabic"},
    {0x0700, 0x074F, "Syriac"},
    {0x0780, 0x07BF, "Thaana"},
    {0x0900, 0x097F, "Devanagari"},
    {0x0980, 0x09FF, "Bengali"},
    {0x0A00, 0x0A7F, "Gurmukhi"},
    {0x0A80, 0x0AFF, "Gujarati"},
    {0x0B00, 0x0B7F, "Oriya"},
    {0x0B80, 0x0BFF, "Tamil"},
    {0x0C00, 0x0C7F, "Telugu"},
    {0x0C80, 0x0CFF, "Kannada"},
    {0x0D00, 0x0D7F, "Malayalam"},
    {0x0D80, 0x0DFF, "Sinhala"},
    {0x0E00, 0x0E7F, "Thai"},
    {0x0E80, 0x0EFF, "Lao"},
    {0x0F00, 0x0FFF, "Tibetan"},
    {0x1000, 0x109F, "Myanmar"},
    {0x10A0, 0x10FF, "Georgian"},
    {0x1100, 0x11FF, "Hangul Jamo"},
    {0x1200, 0x137F, "Ethiopic"},
    {0x13A0, 0x13FF, "Cherokee"},
    {0x1400, 0x167F, "Unified Canadian Aboriginal Syllabics"},
    {0x1680, 0x169F, "Ogham"},
    {0x16A0, 0x16FF, "Runic"},
    {0x1780, 0x17FF, "Khmer"},
    {0x1800, 0x18AF, "Mongolian"},
    {0x1E00, 0x1EFF, "Latin Extended Additional"},
    {0x1F00, 0x1FFF, "Greek Extended"},
    {0x2000, 0x206F, "General Punctuation"},
    {0x2070, 0x209F, "Superscripts and Subscripts"},
    {0x20A0, 0x20CF, "Currency Symbols"},
    {0x20D0, 0x20FF, "Combining Marks for Symbols"},
    {0x2100, 0x214F, "Letterlike Symbols"},
    {0x2150, 0x218F, "Number Forms"},
    {0x2190, 0x21FF, "Arrows"},
    {0x2200, 0x22FF, "Mathematical Operators"},
    {0x2300, 0x23FF, "Miscellaneous Technical"},
    {0x2400, 0x243F, "Control Pictures"},
    {0x2440, 0x245F, "Optical Character Recognition"},
    {0x2460, 0x24FF, "Enclosed Alphanumerics"},
    {0x2500, 0x257F, "Box Drawing"},
    {0x2580, 0x259F, "Block Elements"},
    {0x25A0, 0x25FF, "Geometric Shapes"},
    {0x2600, 0x26FF, "Miscellaneous Symbols"},
    {0x2700, 0x27BF, "Dingbats"},
    {0x2800, 0x28FF, "Braille Patterns"},
    {0x2E80, 0x2EFF, "CJK Radicals Supplement"},
    {0x2F00, 0x2FDF, "Kangxi Radicals"},
    {0x2FF0, 0x2FFF, "Ideographic Description Characters"},
    {0x3000, 0x303F, "CJK Symbols and Punctuation"},
    {0x3040, 0x309F, "Hiragana"},
    {0x30A0, 0x30FF, "Katakana"},
    {0x3100, 0x312F, "Bopomofo"},
    {0x3130, 0x318F, "Hangul Compatibility Jamo"},
    {0x3190, 0x319F, "Kanbun"},
    {0x31A0, 0x31BF, "Bopomofo Extended"},
    {0x3200, 0x32FF, "Enclosed CJK Letters and Months"},
    {0x3300, 0x33FF, "CJK Compatibility"},
    {0x3400, 0x4DB5, "CJK Unified Ideographs Extension A"},
    {0x4E00, 0x9FFF, "CJK Unified Ideographs"},
    {0xA000, 0xA48F, "Yi Syllables"},
    {0xA490, 0xA4CF, "Yi Radicals"},
    {0xAC00, 0xD7A3, "Hangul Syllables"},
    {0xD800, 0xDB7F, "High Surrogates"},
    {0xDB80, 0xDBFF, "High Private Use Surrogates"},
    {0xDC00, 0xDFFF, "Low Surrogates"},
    {0xE000, 0xF8FF, "Private Use"},
    {0xF900, 0xFAFF, "CJK Compatibility Ideographs"},
    {0xFB00, 0xFB4F, "Alphabetic Presentation Forms"},
    {0xFB50, 0xFDFF, "Arabic Presentation Forms-A"},
    {0xFE20, 0xFE2F, "Combining Half Marks"},
    {0xFE30, 0xFE4F, "CJK Compatibility Forms"},
    {0xFE50, 0xFE6F, "Small Form Variants"},
    {0xFE70, 0xFEFE, "Arabic Presentation Forms-B"},
    {0xFEFF, 0xFEFF, "Specials"},
    {0xFF00, 0xFFEF, "Halfwidth and Fullwidth Forms"},
    {0xFFF0, 0xFFFF, "Specials"},
}};

namespace {

constexpr int kCodePoints = 0x10000;

bool isUpperHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// One to six hex digits (either case) as a number; -1 for anything else.
qint32 parseHexField(const char* p, qsizetype length) {
    if (length < 1 || length > 6)
        return -1;
    qint32 value = 0;
    for (qsizetype i = 0; i < length; ++i) {
        const int digit = hexValue(p[i]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

bool startsWith(const char* p, qsizetype length, const char* prefix) {
    const qsizetype n = qsizetype(std::strlen(prefix));
    return length >= n && std::memcmp(p, prefix, size_t(n)) == 0;
}

const char* findTab(const char* p, const char* end) {
    return static_cast<const char*>(std::memchr(p, '\t', size_t(end - p)));
}

// The fields of a block header "@@" TAB start TAB name TAB end: false when a TAB is missing.
struct THeaderFields {
    const char* start;
    qsizetype startLength;
    const char* name;
    qsizetype nameLength;
    const char* end;
    qsizetype endLength;
};

bool splitHeader(const char* p, qsizetype length, THeaderFields& f) {
    const char* stop = p + length;
    const char* s = p + 3; // after "@@" TAB
    const char* tab1 = findTab(s, stop);
    if (!tab1)
        return false;
    const char* n = tab1 + 1;
    const char* tab2 = findTab(n, stop);
    if (!tab2)
        return false;
    f.start = s;
    f.startLength = tab1 - s;
    f.name = n;
    f.nameLength = tab2 - n;
    f.end = tab2 + 1;
    f.endLength = stop - f.end;
    return true;
}

char upperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// Whether hay contains needle (already upper case), ignoring ASCII case.
bool containsFolded(const char* hay, qsizetype hayLength, const QByteArray& needle) {
    const qsizetype n = needle.size();
    if (n == 0 || n > hayLength)
        return false;
    const char first = needle[0];
    for (qsizetype i = 0; i + n <= hayLength; ++i) {
        if (upperAscii(hay[i]) != first)
            continue;
        qsizetype k = 1;
        while (k < n && upperAscii(hay[i + k]) == needle[k])
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

// Text of a sub-header or notice line without its marker and the TABs after it.
QString headingText(const char* p, qsizetype length, qsizetype markerLength) {
    qsizetype i = markerLength;
    while (i < length && p[i] == '\t')
        ++i;
    return QString::fromUtf8(p + i, length - i);
}

} // namespace

TUnicodeNames::TUnicodeNames() : m_index(kCodePoints) {
}

void TUnicodeNames::InitializeUnicodeIndices() {
    std::fill(m_index.begin(), m_index.end(), TUnicodeIndex());
}

bool TUnicodeNames::LoadNamesListFile(const QString& fileName, qint64 maxBytes) {
    QFile file(fileName);
    QByteArray bytes;
    bool ok = file.open(QIODevice::ReadOnly);
    if (ok) {
        if (!file.isSequential() && file.size() > 0) {
            ok = file.size() <= maxBytes;
            if (ok)
                bytes = file.readAll();
        } else {
            // Read at most one byte more than allowed: also ends on devices without an end.
            bytes = file.read(maxBytes + 1);
            ok = bytes.size() <= maxBytes;
        }
        ok = ok && file.error() == QFileDevice::NoError;
    }
    if (!ok) {
        m_text.clear();
        m_lineStart.clear();
        InitializeUnicodeIndices();
        return false;
    }
    LoadNamesListData(bytes);
    return true;
}

void TUnicodeNames::LoadNamesListData(const QByteArray& bytes) {
    auto bom = [&bytes](const char* mark, int n) {
        return bytes.size() >= n && std::memcmp(bytes.constData(), mark, size_t(n)) == 0;
    };
    if (bom("\xEF\xBB\xBF", 3)) {
        m_text = bytes.mid(3);
    } else if (bom("\xFF\xFE", 2) || bom("\xFE\xFF", 2)) {
        QStringDecoder decode(bom("\xFF\xFE", 2) ? QStringConverter::Utf16LE
                                                 : QStringConverter::Utf16BE);
        const QString text = decode(bytes.sliced(2));
        m_text = text.toUtf8();
    } else {
        m_text = bytes;
    }
    m_text.squeeze();

    m_lineStart.clear();
    const char* data = m_text.constData();
    const qsizetype size = m_text.size();
    // The real file has about 30 bytes per line.
    m_lineStart.reserve(size_t(size / 28 + 2));
    qsizetype pos = 0;
    while (pos < size) {
        m_lineStart.push_back(quint32(pos));
        const char* lf =
            static_cast<const char*>(std::memchr(data + pos, '\n', size_t(size - pos)));
        const char* cr = static_cast<const char*>(
            std::memchr(data + pos, '\r', size_t((lf ? lf - data : size) - pos)));
        if (cr) {
            pos = cr - data + 1;
            if (pos < size && data[pos] == '\n')
                ++pos;
        } else if (lf) {
            pos = lf - data + 1;
        } else {
            pos = size;
        }
    }
    m_lineStart.push_back(quint32(size));
    m_lineStart.shrink_to_fit();
    // A second file replaces the first: no entry may keep a line number of the old one.
    InitializeUnicodeIndices();
    SetUnicodeIndices();
}

const char* TUnicodeNames::lineData(int line, qsizetype& length) const {
    if (line < 0 || line >= lineCount()) {
        length = 0;
        return nullptr;
    }
    const char* data = m_text.constData();
    const qsizetype start = m_lineStart[size_t(line)];
    qsizetype end = m_lineStart[size_t(line) + 1];
    if (end > start && data[end - 1] == '\n') {
        --end;
        if (end > start && data[end - 1] == '\r')
            --end;
    } else if (end > start && data[end - 1] == '\r') {
        --end;
    }
    length = end - start;
    return data + start;
}

QString TUnicodeNames::NamesListLine(int line) const {
    qsizetype length = 0;
    const char* p = lineData(line, length);
    return p ? QString::fromUtf8(p, length) : QString();
}

void TUnicodeNames::storeCount(int cp, int count) {
    m_index[size_t(cp)].Count = quint16(std::min(count, 0xFFFF));
}

void TUnicodeNames::SetUnicodeIndices() {
    int cp = -1; // the character whose entry is being read
    int n = 0;   // lines of that entry so far
    qint32 sh = -1, nt = -1;
    const int lines = lineCount();
    for (int i = 0; i < lines; ++i) {
        qsizetype length = 0;
        const char* p = lineData(i, length);
        if (length == 0)
            continue;
        const char c = p[0];
        if (c == '\t') {
            if (cp >= 0)
                ++n;
        } else if (isUpperHexDigit(c)) {
            if (cp >= 0)
                storeCount(cp, n);
            // The code point is the hex run up to the first TAB; only four digits make an entry
            // (five and six digits lie beyond this index).
            const char* tab = findTab(p, p + length);
            const qsizetype run = tab ? tab - p : length;
            bool entry = run == 4;
            for (qsizetype k = 0; entry && k < run; ++k)
                entry = isUpperHexDigit(p[k]);
            if (entry) {
                cp = parseHexField(p, 4);
                TUnicodeIndex& e = m_index[size_t(cp)];
                e.Description = i;
                e.SubBlockName = sh;
                e.SubBlockAdd = nt;
                n = 1;
            } else {
                cp = -1;
                n = 0;
            }
        } else if (c == '@') {
            // A notice right after a character's lines belongs to that character.
            if (cp >= 0 && startsWith(p, length, "@+\t")) {
                ++n;
                continue;
            }
            // Every other "@" line ends the entry: its annotations are not the character's.
            if (cp >= 0)
                storeCount(cp, n);
            cp = -1;
            n = 0;
            if (startsWith(p, length, "@@@\t") || startsWith(p, length, "@@@+\t")) {
                // title, subtitle
            } else if (startsWith(p, length, "@@\t")) {
                THeaderFields f;
                if (splitHeader(p, length, f)) {
                    const qint32 first = parseHexField(f.start, f.startLength);
                    qint32 last = parseHexField(f.end, f.endLength);
                    if (first >= 0 && first < kCodePoints && last >= 0) {
                        last = std::min(last, kCodePoints - 1);
                        for (qint32 code = first; code <= last; ++code)
                            m_index[size_t(code)].BlockName = i;
                    }
                }
                sh = -1;
                nt = -1;
            } else if (startsWith(p, length, "@\t")) {
                sh = i;
                nt = -1;
            } else if (startsWith(p, length, "@+\t")) {
                nt = i;
            }
        }
    }
    if (cp >= 0)
        storeCount(cp, n);
}

void TUnicodeNames::GetUnicodeInfo(quint16 Code, QString& BlockText, QString& SubBlockText,
                                   QStringList& Lines) const {
    Lines.clear();
    SubBlockText.clear();
    const TUnicodeIndex& e = m_index[Code];
    BlockText = QStringLiteral("<unknown>");
    qsizetype length = 0;
    if (const char* p = lineData(e.BlockName, length)) {
        THeaderFields f;
        if (splitHeader(p, length, f))
            BlockText = QString::fromUtf8(f.start, f.startLength) + QLatin1Char('-') +
                        QString::fromUtf8(f.end, f.endLength) + QLatin1String(":  ") +
                        QString::fromUtf8(f.name, f.nameLength);
    }
    if (e.Count == 0 || e.Description < 0)
        return;
    QString sub, notice;
    if (const char* p = lineData(e.SubBlockName, length))
        sub = headingText(p, length, 1);
    if (const char* p = lineData(e.SubBlockAdd, length))
        notice = headingText(p, length, 2);
    SubBlockText = sub + QLatin1String("; ") + notice;
    const int last = std::min(lineCount(), e.Description + int(e.Count));
    Lines.reserve(last - e.Description);
    for (int line = e.Description; line < last; ++line) {
        const char* p = lineData(line, length);
        const char* tab = findTab(p, p + length);
        Lines.append(tab ? QString::fromUtf8(tab + 1, p + length - tab - 1) : QString());
    }
}

TUnicodeInfo TUnicodeNames::GetUnicodeInfo(quint16 Code) const {
    TUnicodeInfo info;
    GetUnicodeInfo(Code, info.BlockText, info.SubBlockText, info.Lines);
    return info;
}

int TUnicodeNames::FindByName(const QString& text, int after) const {
    const QByteArray needle = text.trimmed().toUtf8().toUpper();
    if (needle.isEmpty() || !loaded())
        return -1;
    const int from = std::clamp(after + 1, 0, kCodePoints);
    for (int step = 0; step < kCodePoints; ++step) {
        const int code = (from + step) % kCodePoints;
        const TUnicodeIndex& e = m_index[size_t(code)];
        if (e.Description < 0 || e.Count == 0)
            continue;
        const int last = std::min(lineCount(), e.Description + int(e.Count));
        for (int line = e.Description; line < last; ++line) {
            qsizetype length = 0;
            const char* p = lineData(line, length);
            const char* tab = findTab(p, p + length);
            if (!tab)
                continue;
            const char* body = tab + 1;
            const qsizetype bodyLength = p + length - body;
            // The name, and the alias lines ("= ...").
            const bool alias = bodyLength >= 2 && body[0] == '=' && body[1] == ' ';
            if (line != e.Description && !alias)
                continue;
            if (containsFolded(body, bodyLength, needle))
                return code;
        }
    }
    return -1;
}

qint64 TUnicodeNames::memoryBytes() const {
    return qint64(m_text.capacity()) + qint64(m_lineStart.capacity() * sizeof(quint32)) +
           qint64(m_index.capacity() * sizeof(TUnicodeIndex));
}

bool ParseCodePointText(const QString& text, char32_t& code) {
    QString t = text.trimmed();
    if (t.startsWith(QLatin1String("U+"), Qt::CaseInsensitive) ||
        t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        t = t.mid(2);
    if (t.isEmpty() || t.size() > 6)
        return false;
    char32_t value = 0;
    for (const QChar ch : t) {
        const char16_t u = ch.unicode();
        const int digit = u < 128 ? hexValue(char(u)) : -1;
        if (digit < 0)
            return false;
        value = value * 16 + char32_t(digit);
    }
    if (value > 0x10FFFF)
        return false;
    code = value;
    return true;
}

int FindCharacter(const TUnicodeNames& names, const QString& text, int after) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return -1;
    // One character: that character itself (also a digit or a hex letter).
    if (t.size() == 1)
        return t[0].unicode();
    char32_t code = 0;
    const bool hex = ParseCodePointText(t, code);
    const bool marked = t.startsWith(QLatin1String("U+"), Qt::CaseInsensitive) ||
                        t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    bool digit = false;
    for (const QChar ch : t)
        digit = digit || ch.isDigit();
    // "U+20AC" and "20AC" name the code point; "FACE" or "BEEF" are words first.
    if (hex && (marked || digit))
        return code <= 0xFFFF ? int(code) : -1;
    const int found = names.FindByName(t, after);
    if (found >= 0)
        return found;
    return hex && code <= 0xFFFF ? int(code) : -1;
}

TUnicodeNames& UnicodeNames() {
    static TUnicodeNames names;
    return names;
}

void InitializeUnicodeIndices() {
    UnicodeNames().InitializeUnicodeIndices();
}

bool LoadNamesListFile(const QString& FileName) {
    return UnicodeNames().LoadNamesListFile(FileName);
}

void SetUnicodeIndices() {
    UnicodeNames().SetUnicodeIndices();
}

void GetUnicodeInfo(quint16 Code, QString& BlockText, QString& SubBlockText, QStringList& Lines) {
    UnicodeNames().GetUnicodeInfo(Code, BlockText, SubBlockText, Lines);
}

int UnicodeBlockOf(quint16 code) {
    for (int row = 0; row < kUnicodeBlockCount; ++row) {
        const TUnicodeBlock& b = UnicodeBlocks[size_t(row)];
        if (b.StartCode >= code || b.StopCode >= code)
            return (b.StartCode <= code && code <= b.StopCode) ? row : -1;
    }
    return -1;
}
