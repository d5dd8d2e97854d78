#pragma once
// The Unicode names library behind the character map: the table of the Unicode blocks of all
// planes (made at build time from Debian's unicode-data Blocks.txt) and an index over a names
// list in the Unicode NamesList format ("DataNl.dat"). Widget-free and QtCore only, so the
// command line and the fuzzer use it without a GUI.
//
// The file stays in memory as one UTF-8 byte buffer with an offset per line; the index holds line
// numbers into that buffer: one entry per code point of the Basic Multilingual Plane, and for the
// other planes one entry per character line of the file (kept sorted) plus the block headers'
// ranges. Only the lines of one entry are decoded, when they are asked for.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <span>
#include <vector>

// A range of code points, both ends inclusive.
struct TCodeRange {
    char32_t first;
    char32_t last;
    bool operator==(const TCodeRange&) const = default;
};

struct TUnicodeBlock {
    char32_t StartCode;
    char32_t StopCode; // inclusive
    const char* BlockName;
    int AssignedCount; // characters assigned in the block (without controls and surrogates)
};

// Every row of Blocks.txt in file order (sorted, disjoint, all planes; English names).
extern const std::span<const TUnicodeBlock> UnicodeBlocks;
// The assigned code points (UnicodeData.txt, without controls and surrogates), sorted ranges.
std::span<const TCodeRange> UnicodeAssignedRanges();
// The version of the Unicode data the tables were made from ("15.0.0").
QString UnicodeDataVersion();

inline constexpr char32_t kLastCodePoint = 0x10FFFF;
inline constexpr int kUnicodePlanes = 17;
// The planes that hold at least one block, ascending (0, 1, 2, 3, 14, 15, 16).
std::span<const int> UnicodePlanesWithBlocks();
// German name of a plane ("Mehrsprachige Basisebene"; empty for a plane without a name).
QString UnicodePlaneName(int plane);
// The first row of UnicodeBlocks in the plane, or -1.
int FirstUnicodeBlockOfPlane(int plane);

// What the names list says about one code point, as line numbers (from 0; -1 none).
struct TUnicodeIndex {
    qint32 BlockName = -1;    // "@@" block header whose range covers the code point
    qint32 SubBlockName = -1; // "@" sub-header in force at the character line
    qint32 SubBlockAdd = -1;  // "@+" notice in force at the character line
    qint32 Description = -1;  // the character line
    quint16 Count = 0;        // lines of the entry starting at Description
};

// The three texts the information box shows for one code point.
struct TUnicodeInfo {
    QString BlockText;
    QString SubBlockText;
    QStringList Lines;
};

// Files larger than this are not read (the real names list has 1.7 MB).
inline constexpr qint64 kMaxNamesListBytes = 16 * 1024 * 1024;

class TUnicodeNames {
public:
    TUnicodeNames();

    // Every entry back to -1, -1, -1, -1, 0.
    void InitializeUnicodeIndices();
    // Reads the file (replacing earlier lines) and builds the index. False, with nothing loaded
    // and every entry empty, when the file cannot be read or is larger than maxBytes.
    bool LoadNamesListFile(const QString& fileName, qint64 maxBytes = kMaxNamesListBytes);
    // The same from bytes in memory: a byte-order mark selects UTF-8, UTF-16 LE or UTF-16 BE,
    // otherwise UTF-8. Invalid bytes are kept and read as replacement characters.
    void LoadNamesListData(const QByteArray& bytes);
    // Parses the lines into the index (LoadNamesList* call it).
    void SetUnicodeIndices();

    bool loaded() const { return lineCount() > 0; }
    int lineCount() const { return int(m_lineStart.empty() ? 0 : m_lineStart.size() - 1); }
    // One line of the file, decoded (empty for a number out of range).
    QString NamesListLine(int line) const;
    // The entry of any code point U+0000...U+10FFFF (all -1 and 0 beyond).
    TUnicodeIndex index(char32_t code) const;

    // Block text, sub-block text and the entry's lines (the text after each line's first TAB).
    void GetUnicodeInfo(char32_t Code, QString& BlockText, QString& SubBlockText,
                        QStringList& Lines) const;
    TUnicodeInfo GetUnicodeInfo(char32_t Code) const;
    // The name (first line of the entry), empty when the file has none.
    QString CharacterName(char32_t code) const;

    // The first code point after `after` (wrapping round, over all planes) whose name or alias
    // lines contain `text`, ignoring case; -1 when none does.
    int FindByName(const QString& text, int after = -1) const;

    // Bytes held: buffer, line offsets and the index.
    qint64 memoryBytes() const;

private:
    // An entry beyond the Basic Multilingual Plane.
    struct TFarEntry {
        char32_t code;
        TUnicodeIndex e;
    };
    // A block header's range beyond U+FFFF.
    struct TFarBlock {
        char32_t first, last;
        qint32 line;
    };
    // Bytes of a line without its line end.
    const char* lineData(int line, qsizetype& length) const;
    TUnicodeIndex* entryFor(char32_t code);
    const TUnicodeIndex* findEntry(char32_t code) const;
    bool nameMatches(const TUnicodeIndex& e, const QByteArray& needle) const;

    QByteArray m_text;                  // the file as UTF-8
    std::vector<quint32> m_lineStart;   // start of each line, then the end of the buffer
    std::vector<TUnicodeIndex> m_index; // 65536 entries, U+0000...U+FFFF
    std::vector<TFarEntry> m_far;       // character lines beyond U+FFFF, by code point
    std::vector<TFarBlock> m_farBlocks; // block headers reaching beyond U+FFFF, in file order
};

// Reads a code point typed by a user: "U+20AC", "u+20ac", "20AC" or "0x20AC" (one to six hex
// digits). False for anything else; the value may lie beyond the Basic Multilingual Plane.
bool ParseCodePointText(const QString& text, char32_t& code);

// Whether a code point is a character of its own: U+0000...U+10FFFF without the surrogates
// U+D800...U+DFFF (halves of UTF-16 pairs).
inline bool IsUnicodeScalar(char32_t code) {
    return code <= kLastCodePoint && (code < 0xD800 || code > 0xDFFF);
}

// The character a search text names: "U+20AC", "0x20AC" or hex digits with at least one decimal
// digit ("20AC", "1F600") give that code point; a single character (also a surrogate pair) gives
// itself; anything else is a part of a name or alias, searched after `after` (a word of hex
// letters such as "FACE" is taken as a code point only when no name holds it). -1 when nothing
// matches. `maxCode` is the last code point the caller shows.
int FindCharacter(const TUnicodeNames& names, const QString& text, int after = -1,
                  char32_t maxCode = kLastCodePoint);

// The library's module state (built on first use) and its operations under their unit names.
TUnicodeNames& UnicodeNames();
void InitializeUnicodeIndices();
bool LoadNamesListFile(const QString& FileName);
void SetUnicodeIndices();
void GetUnicodeInfo(char32_t Code, QString& BlockText, QString& SubBlockText, QStringList& Lines);
// The index of the block table row that holds `code`, or -1 (the first row whose start or end is
// not below the code decides, as the block list does).
int UnicodeBlockOf(char32_t code);
