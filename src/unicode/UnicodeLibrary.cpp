/*
 * Answers questions about Unicode blocks from sorted, generated tables, and about single
 * characters from a names list held in memory as text. Loading turns the input into UTF-8, records
 * where each line starts, empties the index and then parses the lines once, so that the index
 * holds line numbers instead of strings. Queries look up an entry, fetch its lines through
 * lineData and decode just those. Text, line starts and index describe the same input and have to
 * change together, because a line number means nothing against another text. The free functions
 * near the end work on one shared TUnicodeNames object.
 */
#include "unicode/UnicodeLibrary.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>

namespace {
#include "UnicodeBlocksData.inc"
} // namespace

// The extern declaration in the header gives this const object external linkage; without that
// include it would be private to this file. The span refers to the generated array and copies no
// rows.
const std::span<const TUnicodeBlock> UnicodeBlocks(kBlockRows);

std::span<const TCodeRange> UnicodeAssignedRanges() {
    return kAssignedRanges;
}

QString UnicodeDataVersion() {
    return QString::fromLatin1(kUnicodeDataVersion);
}

std::span<const int> UnicodePlanesWithBlocks() {
    // Built on the first call and kept in a static vector, so the returned span stays valid after
    // the function ends.
    static const std::vector<int> planes = [] {
        std::vector<int> out;
        // A block that crosses a plane border adds each plane it reaches. As the rows are sorted,
        // comparing with the last plane added is enough to keep the list ascending and free of
        // duplicates.
        for (const TUnicodeBlock& b : UnicodeBlocks)
            for (int p = int(b.StartCode >> 16); p <= int(b.StopCode >> 16); ++p)
                if (out.empty() || out.back() < p)
                    out.push_back(p);
        return out;
    }();
    return planes;
}

QString UnicodePlaneName(int plane) {
    switch (plane) {
    case 0:
        return QStringLiteral("Mehrsprachige Basisebene");
    case 1:
        return QStringLiteral("Ergänzende mehrsprachige Ebene");
    case 2:
        return QStringLiteral("Ergänzende ideografische Ebene");
    case 3:
        return QStringLiteral("Tertiäre ideografische Ebene");
    case 14:
        return QStringLiteral("Ergänzende Ebene für besondere Zwecke");
    case 15:
        return QStringLiteral("Private Nutzung A");
    case 16:
        return QStringLiteral("Private Nutzung B");
    // Planes without a name, such as 4, give an empty string.
    default:
        return QString();
    }
}

int FirstUnicodeBlockOfPlane(int plane) {
    const char32_t start = char32_t(plane) << 16;
    // Finds the first row that ends at or after the start of the plane. For plane 1 that is the
    // first row whose StopCode is at least 0x10000.
    const auto it =
        std::lower_bound(UnicodeBlocks.begin(), UnicodeBlocks.end(), start,
                         [](const TUnicodeBlock& b, char32_t code) { return b.StopCode < code; });
    // In a plane without blocks the search lands on a row of a later plane, or at the end. Plane 4
    // starts at 0x40000, and the next row belongs to plane 14, so the result is -1.
    if (it == UnicodeBlocks.end() || int(it->StartCode >> 16) > plane)
        return -1;
    return int(it - UnicodeBlocks.begin());
}

namespace {

// Codes below this limit index m_index directly; those from it upwards live in the sorted vector
// m_far.
constexpr int kCodePoints = 0x10000;

// Upper case only, unlike hexValue: this decides whether a line of the names list is a character
// line, and a line starting with a lower case letter is not one.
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
    // Six digits give at most 0xFFFFFF, so the value cannot overflow qint32 or be mistaken for -1.
    // It can still lie above U+10FFFF, which callers have to check.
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

// Gives null when there is no TAB, also for an empty stretch where p equals end.
const char* findTab(const char* p, const char* end) {
    return static_cast<const char*>(std::memchr(p, '\t', size_t(end - p)));
}

// The fields of a block header "@@" TAB start TAB name TAB end: false when a TAB is missing.
struct THeaderFields {
    // The pointers lead into the line that was split and are not zero-terminated: use them with
    // their lengths, and only while that text buffer is unchanged.
    const char* start;
    qsizetype startLength;
    const char* name;
    qsizetype nameLength;
    const char* end;
    qsizetype endLength;
};

bool splitHeader(const char* p, qsizetype length, THeaderFields& f) {
    const char* stop = p + length;
    // The caller must have seen the "@@" TAB prefix; on a shorter line this pointer could pass the
    // end and make the length given to memchr wrong.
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
    // The last field runs to the end of the line. Anything after the digits, even a blank, makes
    // parseHexField return -1, and the header is then not indexed.
    f.end = tab2 + 1;
    f.endLength = stop - f.end;
    return true;
}

// Changes a to z only. Bytes of multi-byte UTF-8 characters stay as they are and have to match
// exactly.
char upperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// Whether hay contains needle (already upper case), ignoring ASCII case.
bool containsFolded(const char* hay, qsizetype hayLength, const QByteArray& needle) {
    const qsizetype n = needle.size();
    if (n == 0 || n > hayLength)
        return false;
    const char first = needle[0];
    // The bound keeps hay[i + k] inside the text. Looking for "SIGN" in "EURO SIGN" (9 bytes)
    // tries i from 0 to 5 and matches at 5.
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
    // The marker has one byte for "@" and two for "@+". Several TABs may follow it, and all of
    // them are skipped.
    qsizetype i = markerLength;
    while (i < length && p[i] == '\t')
        ++i;
    return QString::fromUtf8(p + i, length - i);
}

} // namespace

// The table gets its full size here, so lookups by code are in range even before a list is loaded.
TUnicodeNames::TUnicodeNames() : m_index(kCodePoints) {
}

// Empties the index but keeps the text and its line starts: loaded() does not change, and
// SetUnicodeIndices can rebuild the entries from the same text.
void TUnicodeNames::InitializeUnicodeIndices() {
    std::fill(m_index.begin(), m_index.end(), TUnicodeIndex());
    m_far.clear();
    m_farBlocks.clear();
}

bool TUnicodeNames::LoadNamesListFile(const QString& fileName, qint64 maxBytes) {
    QFile file(fileName);
    QByteArray bytes;
    bool ok = file.open(QIODevice::ReadOnly);
    if (ok) {
        // A file that reports a size is checked before any byte is read. Sequential devices and
        // files reporting size 0 take the bounded read instead.
        if (!file.isSequential() && file.size() > 0) {
            ok = file.size() <= maxBytes;
            if (ok)
                bytes = file.readAll();
        } else {
            // Read at most one byte more than allowed: also ends on devices without an end.
            bytes = file.read(maxBytes + 1);
            // Receiving the one extra byte shows that the input is over the limit.
            ok = bytes.size() <= maxBytes;
        }
        ok = ok && file.error() == QFileDevice::NoError;
    }
    // A failed load also drops the list that was loaded before. Text, line starts and entries go
    // together, so no entry points into missing lines.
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
        // UTF-16 is converted to UTF-8 here, so the line splitting and parsing below deal with a
        // single encoding.
        QStringDecoder decode(bom("\xFF\xFE", 2) ? QStringConverter::Utf16LE
                                                 : QStringConverter::Utf16BE);
        const QString text = decode(bytes.sliced(2));
        m_text = text.toUtf8();
    } else {
        m_text = bytes;
    }
    // Done before the data pointer is taken, as shrinking may move the buffer.
    m_text.squeeze();

    m_lineStart.clear();
    const char* data = m_text.constData();
    const qsizetype size = m_text.size();
    // The real file has about 30 bytes per line.
    m_lineStart.reserve(size_t(size / 28 + 2));
    qsizetype pos = 0;
    // A line may end in LF, CR or CR LF. CR is looked for only before the next LF, so whichever
    // comes first ends the line. "A", CR, LF, "B" gives the starts 0 and 3, and the closing entry
    // below adds 4.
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
    // The extra entry lets lineData take the next start as the end of any line, the last one
    // included. Empty text leaves just this entry, so lineCount() is 0.
    m_lineStart.push_back(quint32(size));
    m_lineStart.shrink_to_fit();
    // A second file replaces the first: no entry may keep a line number of the old one.
    InitializeUnicodeIndices();
    SetUnicodeIndices();
}

// Returns a pointer into m_text, not zero-terminated and valid until the text changes. Null means
// the number is out of range, which includes the -1 of an unset index field, so callers can pass
// those fields directly. An empty line gives a valid pointer and length 0.
const char* TUnicodeNames::lineData(int line, qsizetype& length) const {
    if (line < 0 || line >= lineCount()) {
        length = 0;
        return nullptr;
    }
    const char* data = m_text.constData();
    const qsizetype start = m_lineStart[size_t(line)];
    qsizetype end = m_lineStart[size_t(line) + 1];
    // Removes exactly one line end, in the same three forms that the loader splits at.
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

// Finds or creates the entry to be filled. For codes beyond U+FFFF the pointer leads into m_far,
// and the next insert can invalidate it.
TUnicodeIndex* TUnicodeNames::entryFor(char32_t code) {
    if (code < char32_t(kCodePoints))
        return &m_index[size_t(code)];
    // The file lists its characters in ascending order: the new one goes at the end.
    if (m_far.empty() || m_far.back().code < code) {
        m_far.push_back({code, TUnicodeIndex()});
        return &m_far.back().e;
    }
    // Reached when a code is out of order or repeated. Inserting at the found position keeps m_far
    // sorted for the binary searches, and a repeated code gets its existing entry back.
    auto it = std::lower_bound(m_far.begin(), m_far.end(), code,
                               [](const TFarEntry& f, char32_t c) { return f.code < c; });
    if (it == m_far.end() || it->code != code)
        it = m_far.insert(it, {code, TUnicodeIndex()});
    return &it->e;
}

// Never inserts. For a code up to U+FFFF the result is not null even if the list has no such
// character, so callers must also test Description and Count. Entries from m_far come without a
// BlockName, which index() adds.
const TUnicodeIndex* TUnicodeNames::findEntry(char32_t code) const {
    if (code < char32_t(kCodePoints))
        return &m_index[size_t(code)];
    const auto it = std::lower_bound(m_far.begin(), m_far.end(), code,
                                     [](const TFarEntry& f, char32_t c) { return f.code < c; });
    return it != m_far.end() && it->code == code ? &it->e : nullptr;
}

TUnicodeIndex TUnicodeNames::index(char32_t code) const {
    if (code < char32_t(kCodePoints))
        return m_index[size_t(code)];
    TUnicodeIndex e;
    if (code > kLastCodePoint)
        return e;
    // A far code without a character line keeps the empty entry but can still receive a block
    // below.
    if (const TUnicodeIndex* found = findEntry(code))
        e = *found;
    // The last header whose range holds the code, as a later header overwrites an earlier one.
    for (auto it = m_farBlocks.rbegin(); it != m_farBlocks.rend(); ++it)
        if (it->first <= code && code <= it->last) {
            e.BlockName = it->line;
            break;
        }
    return e;
}

// Reads the lines once, carrying along the open character entry and the sub-header and notice in
// force. Only the far vectors are emptied here: m_index keeps old values for codes the text does
// not mention, so InitializeUnicodeIndices has to run first when the text has changed.
void TUnicodeNames::SetUnicodeIndices() {
    m_far.clear();
    m_farBlocks.clear();
    TUnicodeIndex* cur = nullptr; // the entry of the character being read
    int n = 0;                    // lines of that entry so far
    qint32 sh = -1, nt = -1;
    auto storeCount = [&cur, &n] {
        // Count has 16 bits. Without the cap, 65536 lines would wrap to 0, which readers take as
        // no entry.
        if (cur)
            cur->Count = quint16(std::min(n, 0xFFFF));
    };
    const int lines = lineCount();
    for (int i = 0; i < lines; ++i) {
        qsizetype length = 0;
        const char* p = lineData(i, length);
        if (length == 0)
            continue;
        const char c = p[0];
        if (c == '\t') {
            if (cur)
                ++n;
        } else if (isUpperHexDigit(c)) {
            // Closes the previous entry while cur is still valid; entryFor below may move the
            // entries of m_far.
            storeCount();
            // The code point is the hex run up to the first TAB, written as the names list
            // writes it: four digits up to FFFF, five or six above (no leading zero).
            const char* tab = findTab(p, p + length);
            const qsizetype run = tab ? tab - p : length;
            // "0041" and "1F600" pass, "01F600" fails for its leading zero. "110000" has the right
            // form but is turned down by the range test below.
            bool entry = run >= 4 && run <= 6 && (run == 4 || p[0] != '0');
            for (qsizetype k = 0; entry && k < run; ++k)
                entry = isUpperHexDigit(p[k]);
            const qint32 code = entry ? parseHexField(p, run) : -1;
            if (code >= 0 && char32_t(code) <= kLastCodePoint) {
                // Beyond U+FFFF the vector may grow: the pointer is taken after the insert.
                cur = entryFor(char32_t(code));
                // BlockName is left alone: for codes up to U+FFFF the block header has set it, for
                // the others index() works it out. If a code is listed twice, the later line
                // replaces these fields.
                cur->Description = i;
                cur->SubBlockName = sh;
                cur->SubBlockAdd = nt;
                cur->Count = 0;
                n = 1;
            } else {
                // A line that is turned down still ends the previous entry, so TAB lines after it
                // are not counted for the wrong character.
                cur = nullptr;
                n = 0;
            }
        } else if (c == '@') {
            // A notice right after a character's lines belongs to that character.
            if (cur && startsWith(p, length, "@+\t")) {
                ++n;
                continue;
            }
            // Every other "@" line ends the entry: its annotations are not the character's.
            storeCount();
            cur = nullptr;
            n = 0;
            if (startsWith(p, length, "@@@\t") || startsWith(p, length, "@@@+\t")) {
                // title, subtitle
            } else if (startsWith(p, length, "@@\t")) {
                THeaderFields f;
                if (splitHeader(p, length, f)) {
                    const qint32 first = parseHexField(f.start, f.startLength);
                    const qint32 last = parseHexField(f.end, f.endLength);
                    // parseHexField gives -1 for a bad field, so this test turns down unreadable
                    // numbers as well as reversed ranges.
                    if (first >= 0 && last >= first && char32_t(first) <= kLastCodePoint) {
                        // A range may cross U+FFFF. With FFF0 to 1000F, the codes FFF0 to FFFF are
                        // marked in the table, and 10000 to 1000F is stored as one far range.
                        const qint32 bmpLast = std::min(last, kCodePoints - 1);
                        for (qint32 code = first; code <= bmpLast; ++code)
                            m_index[size_t(code)].BlockName = i;
                        if (last >= kCodePoints)
                            m_farBlocks.push_back({char32_t(std::max(first, qint32(kCodePoints))),
                                                   std::min(char32_t(last), kLastCodePoint), i});
                    }
                }
                // A new block starts without sub-header and notice, even if its header line could
                // not be split.
                sh = -1;
                nt = -1;
            } else if (startsWith(p, length, "@\t")) {
                sh = i;
                // A new sub-header ends the notice that belonged to the one before.
                nt = -1;
            } else if (startsWith(p, length, "@+\t")) {
                nt = i;
            }
        }
        // A pointer into m_far stays valid only until the next insert; entryFor is the only
        // place that inserts, and it runs right before `cur` is set again.
    }
    // The last character has no later line to close it.
    storeCount();
    m_far.shrink_to_fit();
    m_farBlocks.shrink_to_fit();
}

// Fills the three texts from the line numbers in the index. A code can have a block but no
// character line; then only BlockText is set and the other two stay empty.
void TUnicodeNames::GetUnicodeInfo(char32_t Code, QString& BlockText, QString& SubBlockText,
                                   QStringList& Lines) const {
    Lines.clear();
    SubBlockText.clear();
    const TUnicodeIndex e = index(Code);
    // Stays in place when no block header covers the code.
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
    // The separator is added even if one or both parts are empty, so a character without
    // sub-header and notice gives just "; ".
    SubBlockText = sub + QLatin1String("; ") + notice;
    const int last = std::min(lineCount(), e.Description + int(e.Count));
    Lines.reserve(last - e.Description);
    for (int line = e.Description; line < last; ++line) {
        const char* p = lineData(line, length);
        const char* tab = findTab(p, p + length);
        // A line without a TAB adds an empty string, so Lines keeps one item for each line of the
        // entry.
        Lines.append(tab ? QString::fromUtf8(tab + 1, p + length - tab - 1) : QString());
    }
}

TUnicodeInfo TUnicodeNames::GetUnicodeInfo(char32_t Code) const {
    TUnicodeInfo info;
    GetUnicodeInfo(Code, info.BlockText, info.SubBlockText, info.Lines);
    return info;
}

QString TUnicodeNames::CharacterName(char32_t code) const {
    // Asks findEntry rather than index(), as the name does not need the block and the search
    // through m_farBlocks can be spared.
    const TUnicodeIndex* e = code <= kLastCodePoint ? findEntry(code) : nullptr;
    if (!e || e->Description < 0 || e->Count == 0)
        return QString();
    qsizetype length = 0;
    const char* p = lineData(e->Description, length);
    const char* tab = findTab(p, p + length);
    return tab ? QString::fromUtf8(tab + 1, p + length - tab - 1) : QString();
}

bool TUnicodeNames::nameMatches(const TUnicodeIndex& e, const QByteArray& needle) const {
    if (e.Description < 0 || e.Count == 0)
        return false;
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
        // Cross references and other annotations are passed over, so a character is not found
        // through a name that merely appears in its notes.
        if (line != e.Description && !alias)
            continue;
        if (containsFolded(body, bodyLength, needle))
            return true;
    }
    return false;
}

int TUnicodeNames::FindByName(const QString& text, int after) const {
    // Upper case is applied to the UTF-8 bytes, which changes ASCII letters only, just as
    // upperAscii does for the list. QString's toUpper would also change other letters, and those
    // would then no longer match.
    const QByteArray needle = text.trimmed().toUtf8().toUpper();
    if (needle.isEmpty() || !loaded())
        return -1;
    // The plane of U+0000...U+FFFF by its table, the other planes by their entries; from the
    // code after `after` to the end, then from U+0000 up to `after`.
    const char32_t from = after < 0 ? 0 : char32_t(after) + 1;
    auto searchRange = [&](char32_t lo, char32_t hi) -> int { // [lo, hi)
        // Skipped when lo is already beyond U+FFFF. If hi is at most 0x10000, the loop over m_far
        // below ends at once instead.
        for (char32_t code = lo; code < std::min(hi, char32_t(kCodePoints)); ++code)
            if (nameMatches(m_index[size_t(code)], needle))
                return int(code);
        auto it = std::lower_bound(m_far.begin(), m_far.end(), lo,
                                   [](const TFarEntry& f, char32_t c) { return f.code < c; });
        for (; it != m_far.end() && it->code < hi; ++it)
            if (nameMatches(it->e, needle))
                return int(it->code);
        return -1;
    };
    const int found = searchRange(from, kLastCodePoint + 1);
    return found >= 0 ? found : searchRange(0, from);
}

qint64 TUnicodeNames::memoryBytes() const {
    // Counts reserved capacity, not used size, and leaves out the object itself.
    return qint64(m_text.capacity()) + qint64(m_lineStart.capacity() * sizeof(quint32)) +
           qint64(m_index.capacity() * sizeof(TUnicodeIndex)) +
           qint64(m_far.capacity() * sizeof(TFarEntry)) +
           qint64(m_farBlocks.capacity() * sizeof(TFarBlock));
}

bool ParseCodePointText(const QString& text, char32_t& code) {
    QString t = text.trimmed();
    if (t.startsWith(QLatin1String("U+"), Qt::CaseInsensitive) ||
        t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        t = t.mid(2);
    // Also turns down a bare "U+". Six digits at most keep the value from overflowing before the
    // range check.
    if (t.isEmpty() || t.size() > 6)
        return false;
    char32_t value = 0;
    for (const QChar ch : t) {
        const char16_t u = ch.unicode();
        // The test for ASCII has to come before the narrowing to char: U+0130 cut to eight bits
        // would be 0x30 and pass as the digit 0.
        const int digit = u < 128 ? hexValue(char(u)) : -1;
        if (digit < 0)
            return false;
        value = value * 16 + char32_t(digit);
    }
    if (value > 0x10FFFF)
        return false;
    // Written only on success; after a failure the caller's value is unchanged.
    code = value;
    return true;
}

// Tries the readings in a fixed order: a single character, a clear code point, a name, and last a
// word made of hex letters. Thus "7" gives U+0037, not U+0007.
int FindCharacter(const TUnicodeNames& names, const QString& text, int after, char32_t maxCode) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return -1;
    auto shown = [maxCode](char32_t code) { return code <= maxCode ? int(code) : -1; };
    // One character: that character itself (also a digit, a hex letter or a surrogate pair).
    if (t.size() == 1)
        return shown(t[0].unicode());
    if (t.size() == 2 && t[0].isHighSurrogate() && t[1].isLowSurrogate())
        return shown(QChar::surrogateToUcs4(t[0], t[1]));
    char32_t code = 0;
    // If this succeeds, the text is made of ASCII hex digits after any prefix, so the digit test
    // below can be met only by 0 to 9.
    const bool hex = ParseCodePointText(t, code);
    const bool marked = t.startsWith(QLatin1String("U+"), Qt::CaseInsensitive) ||
                        t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    bool digit = false;
    for (const QChar ch : t)
        digit = digit || ch.isDigit();
    // "U+20AC" and "20AC" name the code point; "FACE" or "BEEF" are words first.
    if (hex && (marked || digit))
        return shown(code);
    const int found = names.FindByName(t, after);
    if (found >= 0 && char32_t(found) <= maxCode)
        return found;
    // Reached when no name gave a usable result: "FACE" then stands for U+FACE, if maxCode allows
    // it.
    return hex ? shown(code) : -1;
}

// Built on the first call and shared by the functions below, so a load through one of them changes
// what the others answer.
TUnicodeNames& UnicodeNames() {
    static TUnicodeNames names;
    return names;
}

void InitializeUnicodeIndices() {
    UnicodeNames().InitializeUnicodeIndices();
}

bool LoadNamesListFile(const QString& FileName) {
    // Uses the default size limit, kMaxNamesListBytes.
    return UnicodeNames().LoadNamesListFile(FileName);
}

void SetUnicodeIndices() {
    UnicodeNames().SetUnicodeIndices();
}

void GetUnicodeInfo(char32_t Code, QString& BlockText, QString& SubBlockText, QStringList& Lines) {
    UnicodeNames().GetUnicodeInfo(Code, BlockText, SubBlockText, Lines);
}

int UnicodeBlockOf(char32_t code) {
    // The first row whose end is not below the code (the rows are sorted and disjoint).
    const auto it =
        std::lower_bound(UnicodeBlocks.begin(), UnicodeBlocks.end(), code,
                         [](const TUnicodeBlock& b, char32_t c) { return b.StopCode < c; });
    // For a code in a gap between blocks the row found starts after it, and for a code beyond the
    // last block there is no row; both give -1.
    if (it == UnicodeBlocks.end() || it->StartCode > code)
        return -1;
    return int(it - UnicodeBlocks.begin());
}
