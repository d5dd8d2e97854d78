#pragma once
// The Unicode names library behind the character map: the fixed table of the 88 blocks of the
// block list and an index over a names list in the Unicode NamesList format ("DataNl.dat").
// Widget-free and QtCore only, so the command line and the fuzzer use it without a GUI.
//
// The file stays in memory as one UTF-8 byte buffer with an offset per line; the index holds,
// per code point of the Basic Multilingual Plane, line numbers into that buffer. Only the lines
// of one entry are decoded, when they are asked for.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

struct TUnicodeBlock {
    quint16 StartCode;
    quint16 StopCode; // inclusive
    const char* BlockName;
};

inline constexpr int kUnicodeBlockCount = 88;
extern const std::array<TUnicodeBlock, kUnicodeBlockCount> UnicodeBlocks;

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
    const TUnicodeIndex& index(quint16 code) const { return m_index[code]; }

    // Block text, sub-block text and the entry's lines (the text after each line's first TAB).
    void GetUnicodeInfo(quint16 Code, QString& BlockText, QString& SubBlockText,
                        QStringList& Lines) const;
    TUnicodeInfo GetUnicodeInfo(quint16 Code) const;

    // The first code point after `after` (wrapping round) whose name or alias lines contain
    // `text`, ignoring case; -1 when none does.
    int FindByName(const QString& text, int after = -1) const;

    // Bytes held: buffer, line offsets and the index.
    qint64 memoryBytes() const;

private:
    // Bytes of a line without its line end.
    const char* lineData(int line, qsizetype& length) const;
    void storeCount(int cp, int count);

    QByteArray m_text;                  // the file as UTF-8
    std::vector<quint32> m_lineStart;   // start of each line, then the end of the buffer
    std::vector<TUnicodeIndex> m_index; // 65536 entries
};

// Reads a code point typed by a user: "U+20AC", "u+20ac", "20AC" or "0x20AC" (one to six hex
// digits). False for anything else; the value may lie beyond the Basic Multilingual Plane.
bool ParseCodePointText(const QString& text, char32_t& code);

// The character a search text names: "U+20AC", "0x20AC" or hex digits with at least one decimal
// digit ("20AC") give that code point; a single character gives itself; anything else is a
// part of a name or alias, searched after `after` (a word of hex letters such as "FACE" is taken
// as a code point only when no name holds it). -1 when nothing matches or the code point lies
// beyond U+FFFF.
int FindCharacter(const TUnicodeNames& names, const QString& text, int after = -1);

// The library's module state (built on first use) and its operations under their unit names.
TUnicodeNames& UnicodeNames();
void InitializeUnicodeIndices();
bool LoadNamesListFile(const QString& FileName);
void SetUnicodeIndices();
void GetUnicodeInfo(quint16 Code, QString& BlockText, QString& SubBlockText, QStringList& Lines);
// The index of the block table row that holds `code`, or -1 (the first row whose start or end is
// not below the code decides, as the block list does).
int UnicodeBlockOf(quint16 code);
