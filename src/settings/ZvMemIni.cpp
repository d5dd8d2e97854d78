/*
 * Parses INI text into an ordered list of sections, each an ordered list of lines, and answers
 * lookups through hashes of case-folded names. Loading happens in the constructor: the raw bytes
 * go through DecodeBytes, then SetStrings, which hands each line to parseLine. Saving runs the
 * other way, from GetStrings through ToBytes to an atomic write. The hashes hold positions in the
 * vectors, so code that removes an element must rebuild the index afterwards. Values stay in their
 * stored, possibly escaped form in memory: WriteString encodes them and ReadString decodes them.
 * Flags set while loading decide whether Save may replace the old file and whether it copies that
 * file first.
 */
#include "settings/ZvMemIni.h"

#include "platform/OwnFiles.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// Keys must pass through here both when they are inserted into an index and when they are looked
// up; a raw name would miss its entry.
QString fold(const QString& s) {
    return s.toCaseFolded();
}

bool isBlankOrControl(QChar c) {
    return c.unicode() <= 0x20;
}

// Blanks and control characters off both ends.
QStringView trimmed(QStringView s) {
    // The second loop stops at begin, so a text of blanks alone gives an empty view. The result
    // points into the caller's text, which must outlive it.
    qsizetype begin = 0, end = s.size();
    while (begin < end && isBlankOrControl(s[begin]))
        ++begin;
    while (end > begin && isBlankOrControl(s[end - 1]))
        --end;
    return s.mid(begin, end - begin);
}

// A line break inside a name would split the line in the file and could even open a section;
// each one becomes a blank.
QString oneLine(const QString& s) {
    if (!s.contains(QLatin1Char('\n')) && !s.contains(QLatin1Char('\r')))
        return s;
    QString out = s;
    // The pair goes first so that it becomes one blank: "a\r\nb" gives "a b", while replacing the
    // single characters first would give two blanks.
    out.replace(QLatin1String("\r\n"), QLatin1String(" "));
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

// A value with line breaks is stored on one line: the mark U+23CE ("⏎") first, then the value
// with "\\" for a backslash, "\n" and "\r" for the breaks and "\xHH" for other control
// characters and a blank at its end (reading trims blanks). Plain values are stored unchanged,
// so older files read as before, and other readers of the file see one ordinary line that can
// never open a section. A plain value that itself starts with the mark is stored marked too.
constexpr char16_t kLinesMark = 0x23CE;

// A tab or a blank at either end does not by itself lead to the marked form; only a leading mark
// or a line break does.
bool needsMark(const QString& v) {
    if (v.startsWith(QChar(kLinesMark)))
        return true;
    for (const QChar c : v)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            return true;
    return false;
}

QString encodeValue(const QString& v) {
    if (!needsMark(v))
        return v;
    QString out{QChar(kLinesMark)};
    out.reserve(v.size() + 8);
    // Example: "a\nb " becomes the mark followed by "a\nb\x20" with the escapes spelled out.
    // Escaping just the last blank is enough, because the line then ends in a digit and trimming
    // stops there. Blanks at the start are shielded by the mark.
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QChar c = v[i];
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c.unicode() < 0x20 || (c == QLatin1Char(' ') && i == v.size() - 1))
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// Text without the mark is returned untouched, so a plain path such as C:\new keeps its backslash
// and is not read as an escape.
QString decodeValue(const QString& stored) {
    if (!stored.startsWith(QChar(kLinesMark)))
        return stored;
    QString out;
    out.reserve(stored.size());
    for (qsizetype i = 1; i < stored.size(); ++i) {
        const QChar c = stored[i];
        // A backslash as the very last character has nothing to escape and is kept as text.
        if (c != QLatin1Char('\\') || i + 1 >= stored.size()) {
            out += c;
            continue;
        }
        const QChar n = stored[++i];
        if (n == QLatin1Char('n')) {
            out += QLatin1Char('\n');
        } else if (n == QLatin1Char('r')) {
            out += QLatin1Char('\r');
        } else if (n == QLatin1Char('x') && i + 2 < stored.size()) {
            // With i on the "x", both digits must lie inside the text. For "\x20", mid gives "20",
            // which is 32, a blank; i += 2 then moves to the last digit and the loop's own step
            // passes it.
            bool ok = false;
            const int code = stored.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 2;
            } else {
                // Without valid hex digits only the backslash is dropped; the characters after the
                // "x" are read as ordinary text.
                out += n;
            }
        } else {
            // This branch also turns a doubled backslash back into one. An unknown escape yields
            // its letter.
            out += n;
        }
    }
    return out;
}

QByteArray bomOf(TZvTextEncoding encoding) {
    switch (encoding) {
    case TZvTextEncoding::Utf8:
        return QByteArray("\xEF\xBB\xBF", 3);
    case TZvTextEncoding::Utf16LE:
        return QByteArray("\xFF\xFE", 2);
    case TZvTextEncoding::Utf16BE:
        return QByteArray("\xFE\xFF", 2);
    case TZvTextEncoding::Ansi:
        break;
    }
    // Ansi has no mark. DecodeBytes tests for this empty result, and ToBytes can append it without
    // effect.
    return {};
}

QStringConverter::Encoding converterOf(TZvTextEncoding encoding) {
    switch (encoding) {
    case TZvTextEncoding::Utf16LE:
        return QStringConverter::Utf16LE;
    case TZvTextEncoding::Utf16BE:
        return QStringConverter::Utf16BE;
    default:
        // Ansi and Utf8 share this converter; in the written file they differ only by the
        // byte-order mark.
        return QStringConverter::Utf8;
    }
}

// The 8-bit code page is UTF-8 here; a file that is not valid UTF-8 (an older file written on
// Windows) is read as Windows-1252 so its umlauts survive.
// Ansi text is UTF-8 here, else (files from Windows) Windows-1252; a NUL byte means the file is
// no text at all (or UTF-16 without its mark).
QString decodeAnsi(QByteArrayView bytes, bool* error = nullptr) {
    // The NUL only raises the flag; decoding still goes on, so the caller gets as much text as
    // possible.
    if (error && bytes.contains('\0'))
        *error = true;
    QStringDecoder utf8(QStringConverter::Utf8);
    QString text = utf8.decode(bytes);
    // Example: a lone byte 0xFC, "ü" in Windows-1252, is never valid UTF-8 and so leads to the
    // fallback below. The fallback itself does not set *error.
    if (!utf8.hasError())
        return text;
    QStringDecoder cp1252("windows-1252");
    if (cp1252.isValid()) {
        QString t = cp1252.decode(bytes);
        if (!cp1252.hasError())
            return t;
    }
    // Latin-1 has a character for every byte, so this last resort cannot fail.
    return QString::fromLatin1(bytes.data(), bytes.size());
}

// Qt's UTF-16 decoder passes over unpaired surrogates and a cut-off last unit quietly.
bool utf16Valid(TZvTextEncoding encoding, QByteArrayView bytes) {
    if (encoding != TZvTextEncoding::Utf16LE && encoding != TZvTextEncoding::Utf16BE)
        return true;
    if (bytes.size() % 2 != 0)
        return false;
    const bool le = encoding == TZvTextEncoding::Utf16LE;
    bool expectLow = false;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
        // Joins two bytes in the file's byte order: 3D D8 in little endian gives 0xD83D, a high
        // surrogate.
        const unsigned u = le ? (b0 | (b1 << 8)) : ((b0 << 8) | b1);
        const bool high = u >= 0xD800 && u <= 0xDBFF;
        const bool low = u >= 0xDC00 && u <= 0xDFFF;
        // One comparison catches both faults: a high surrogate not followed by a low one, and a
        // low one without a high one before it.
        if (expectLow != low)
            return false;
        expectLow = high;
    }
    // A high surrogate as the last unit is still waiting for its partner here.
    return !expectLow;
}

QString decodeIn(TZvTextEncoding encoding, QByteArrayView bytes, bool* error = nullptr) {
    if (encoding == TZvTextEncoding::Ansi)
        return decodeAnsi(bytes, error);
    // The byte-order mark has been skipped; keep a second one as text rather than dropping it.
    // Stateless: a sequence cut off at the end counts as an error too.
    QStringDecoder decoder(converterOf(encoding), QStringConverter::Flag::ConvertInitialBom |
                                                      QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (!utf16Valid(encoding, bytes)) {
        // Lone surrogates become U+FFFD, so the file is written back clean.
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
            else if (text[i].isSurrogate())
                text[i] = QChar(QChar::ReplacementCharacter);
        }
        if (error)
            *error = true;
    }
    if (error && decoder.hasError())
        *error = true;
    return text;
}

} // namespace

QString TZvMemIniFile::TooLargeText(const QString& fileName) {
    return QStringLiteral("Die Einstellungsdatei \"%1\" ist größer als %2 MiB und wird nicht "
                          "gelesen. Sie bleibt unverändert; Einstellungen werden nicht in ihr "
                          "gespeichert.")
        .arg(QDir::toNativeSeparators(fileName))
        .arg(MaxLoadBytes / (1024 * 1024));
}

QString TZvMemIniFile::UnreadableText(const QString& fileName, const QString& why) {
    return QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2")
        .arg(QDir::toNativeSeparators(fileName), why);
}

void TZvMemIniFile::Section::reindex() {
    // The first line with a name wins: insert from the back.
    index.clear();
    // The test comes before the decrement, so the unsigned counter ends after 0 without wrapping.
    // Because insert replaces an existing entry, the lowest position is the one that remains.
    for (size_t i = lines.size(); i-- > 0;)
        if (!lines[i].bare && !lines[i].name.isEmpty())
            index.insert(fold(lines[i].name), int(i));
}

// Returns a position in lines, or -1. Lines with an empty name are not indexed, so an empty name
// is answered at once.
int TZvMemIniFile::Section::find(const QString& name) const {
    if (name.isEmpty())
        return -1;
    const auto it = index.constFind(fold(name));
    return it == index.constEnd() ? -1 : *it;
}

// The encoding is both input and output: a preset one is left as it is, an empty one receives what
// the byte-order mark shows, or Ansi.
QString TZvMemIniFile::DecodeBytes(const QByteArray& bytes,
                                   std::optional<TZvTextEncoding>& encoding, bool* decodeError) {
    if (encoding) {
        const QByteArray bom = bomOf(*encoding);
        if (!bom.isEmpty() && bytes.startsWith(bom))
            return decodeIn(*encoding, QByteArrayView(bytes).sliced(bom.size()), decodeError);
        // The preset encoding's mark is absent, so the bytes are read as Ansi. The preset value
        // stays, and the constructor's store will therefore be written in that encoding, for
        // example UTF-8 text read in and UTF-16 LE written out.
        return decodeAnsi(bytes, decodeError);
    }
    for (TZvTextEncoding e :
         {TZvTextEncoding::Utf8, TZvTextEncoding::Utf16LE, TZvTextEncoding::Utf16BE}) {
        const QByteArray bom = bomOf(e);
        if (bytes.startsWith(bom)) {
            encoding = e;
            return decodeIn(e, QByteArrayView(bytes).sliced(bom.size()), decodeError);
        }
    }
    encoding = TZvTextEncoding::Ansi;
    return decodeAnsi(bytes, decodeError);
}

TZvMemIniFile::TZvMemIniFile(const QString& fileName, std::optional<TZvTextEncoding> encoding)
    : TCustomIniFile(fileName), FEncoding(encoding.value_or(TZvTextEncoding::Ansi)) {
    if (fileName.isEmpty())
        return;
    QByteArray bytes;
    QString why;
    switch (OwnFiles::readRegular(fileName, MaxLoadBytes, &bytes, &why)) {
    case OwnFiles::ReadStatus::Missing:
        return;
    case OwnFiles::ReadStatus::Read:
        break;
    case OwnFiles::ReadStatus::TooLarge:
        // Not read, so never written back: a part of it would be lost.
        FLoadProblem = TooLargeText(fileName);
        FSaveRefused = true;
        return;
    case OwnFiles::ReadStatus::NotRegular: // a device, FIFO or folder: neither read nor replaced
    case OwnFiles::ReadStatus::Failed:
        // Throwing from the constructor leaves no object behind, so no store exists that could
        // later be saved over this path.
        throw EZvIniError(UnreadableText(fileName, why));
    }
    // DecodeBytes may fill this copy; the parameter stays as given, so the test below still tells
    // a requested encoding from a detected one.
    std::optional<TZvTextEncoding> detected = encoding;
    bool decodeError = false;
    const QString text = DecodeBytes(bytes, detected, &decodeError);
    if (!encoding)
        FEncoding = *detected;
    if (decodeError) {
        FLoadProblem = QStringLiteral("Die Einstellungsdatei \"%1\" ist beschädigt: Ein Teil "
                                      "ihres Textes kann nicht gelesen werden. Bevor sie "
                                      "überschrieben wird, wird sie als \"%2\" aufbewahrt.")
                           .arg(QDir::toNativeSeparators(fileName),
                                QDir::toNativeSeparators(fileName + BackupSuffix()));
        // Save reads this flag and copies the old file before its first write.
        FKeepOldBeside = true;
    }
    SetStrings(text);
}

QString TZvMemIniFile::BackupSuffix() {
    return QStringLiteral(".defekt");
}

TZvMemIniFile::~TZvMemIniFile() = default;

// The pointer leads into FSections and is valid only until a section is added or erased.
const TZvMemIniFile::Section* TZvMemIniFile::findSection(const QString& name) const {
    const auto it = FSectionIndex.constFind(fold(name));
    return it == FSectionIndex.constEnd() ? nullptr : &FSections[size_t(*it)];
}

TZvMemIniFile::Section* TZvMemIniFile::findSection(const QString& name) {
    const auto it = FSectionIndex.constFind(fold(name));
    return it == FSectionIndex.constEnd() ? nullptr : &FSections[size_t(*it)];
}

// A repeated header gets a section of its own, but the index keeps pointing to the first. With [A]
// and later [a], lookups see only the lines of [A], while GetStrings still writes both. The
// returned reference is valid until the next change to FSections.
TZvMemIniFile::Section& TZvMemIniFile::addSection(const QString& name) {
    const QString key = fold(name);
    if (!FSectionIndex.contains(key))
        FSectionIndex.insert(key, int(FSections.size()));
    FSections.push_back(Section{name, {}, {}});
    return FSections.back();
}

void TZvMemIniFile::reindexSections() {
    FSectionIndex.clear();
    // Runs from the back for the same reason as Section::reindex: the first section with a name
    // must end up in the index.
    for (size_t i = FSections.size(); i-- > 0;)
        FSectionIndex.insert(fold(FSections[i].name), int(i));
}

bool TZvMemIniFile::SectionExists(const QString& section) const {
    return findSection(section) != nullptr;
}

QString TZvMemIniFile::ReadString(const QString& section, const QString& name,
                                  const QString& def) const {
    const Section* s = findSection(section);
    if (!s)
        return def;
    const int i = s->find(name);
    // The default stands in only for a missing section or name; a line "x=" gives an empty string.
    return i < 0 ? def : decodeValue(s->lines[size_t(i)].value);
}

void TZvMemIniFile::WriteString(const QString& section, const QString& name, const QString& value) {
    const QString sectionName = oneLine(section);
    Section* s = findSection(sectionName);
    if (!s)
        s = &addSection(sectionName);
    const QString lineName = oneLine(name);
    const int i = s->find(lineName);
    if (i >= 0) {
        // Only the value changes; the line keeps its place and the spelling of its name.
        s->lines[size_t(i)].value = encodeValue(value);
        return;
    }
    s->lines.push_back(Line{lineName, encodeValue(value), false});
    // No entry for this name exists at this point, since find gave -1, so insert cannot displace
    // an earlier line. The position is taken after push_back, hence the minus one.
    if (!lineName.isEmpty())
        s->index.insert(fold(lineName), int(s->lines.size() - 1));
}

// Names come in file order, and a name that occurs twice is listed twice.
QStringList TZvMemIniFile::ReadSection(const QString& section) const {
    QStringList names;
    if (const Section* s = findSection(section))
        for (const Line& l : s->lines)
            if (!l.bare && !l.name.isEmpty())
                names << l.name;
    return names;
}

QStringList TZvMemIniFile::ReadSections() const {
    QStringList names;
    names.reserve(qsizetype(FSections.size()));
    for (const Section& s : FSections)
        names << s.name;
    return names;
}

// Values appear here in their stored form, so a value with line breaks shows its mark and escapes,
// unlike in ReadString.
QStringList TZvMemIniFile::ReadSectionValues(const QString& section) const {
    QStringList lines;
    if (const Section* s = findSection(section))
        for (const Line& l : s->lines)
            lines << (l.bare ? l.value : l.name + QLatin1Char('=') + l.value);
    return lines;
}

void TZvMemIniFile::EraseSection(const QString& section) {
    const auto it = FSectionIndex.constFind(fold(section));
    if (it == FSectionIndex.constEnd())
        return;
    // The position is read from the index before reindexSections clears it. All later sections
    // move down by one, which is why the rebuild must follow.
    FSections.erase(FSections.begin() + *it);
    reindexSections();
}

void TZvMemIniFile::DeleteKey(const QString& section, const QString& name) {
    Section* s = findSection(section);
    if (!s)
        return;
    const int i = s->find(name);
    if (i < 0)
        return;
    s->lines.erase(s->lines.begin() + i);
    // Positions behind the erased line have shifted. A later line with the same name now becomes
    // the visible one: with x=1 and x=2, deleting x once makes ReadString return 2.
    s->reindex();
}

bool TZvMemIniFile::ValueExists(const QString& section, const QString& name) const {
    const Section* s = findSection(section);
    return s && s->find(name) >= 0;
}

void TZvMemIniFile::Clear() {
    FSections.clear();
    FSectionIndex.clear();
}

// Bare lines and repeated names are written where they stood. Parsing drops comment lines and
// blank lines, so those do not come back.
QStringList TZvMemIniFile::GetStrings() const {
    QStringList out;
    for (const Section& s : FSections) {
        out << QLatin1Char('[') + s.name + QLatin1Char(']');
        for (const Line& l : s.lines)
            out << (l.bare ? l.value : l.name + QLatin1Char('=') + l.value);
        out << QString();
    }
    return out;
}

// The caller owns current and passes it to every call, so a header line decides where the
// following lines go.
void TZvMemIniFile::parseLine(QStringView raw, Section*& current) {
    const QStringView line = trimmed(raw);
    if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
        return;
    if (line.size() >= 2 && line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
        // Adding a section can move the whole vector; current is replaced in the same step, so it
        // never points to the old storage. Example: "[ Main ]" has 8 characters, mid(1, 6) leaves
        // " Main ", and trimming gives "Main".
        current = &addSection(trimmed(line.mid(1, line.size() - 2)).toString());
        return;
    }
    if (!current)
        return; // lines before the first header are dropped
    // Only the first "=" separates: "a=b=c" gives the name "a" and the value "b=c".
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) {
        // A line without "=" is kept so that it is written back, but it gets no index entry and
        // cannot be found by name.
        current->lines.push_back(Line{QString(), line.toString(), true});
        return;
    }
    Line l{trimmed(line.left(eq)).toString(), trimmed(line.mid(eq + 1)).toString(), false};
    if (!l.name.isEmpty()) {
        // The first line with a name wins.
        auto it = current->index.find(fold(l.name));
        // The size before push_back is the position the new line will get. This must happen before
        // the move below, which empties l.name.
        if (it == current->index.end())
            current->index.insert(fold(l.name), int(current->lines.size()));
    }
    current->lines.push_back(std::move(l));
}

// Each entry is taken as one line; line breaks inside an entry are not split here.
void TZvMemIniFile::SetStrings(const QStringList& lines) {
    Clear();
    Section* current = nullptr;
    for (const QString& line : lines)
        parseLine(line, current);
}

void TZvMemIniFile::SetStrings(const QString& text) {
    // Lines end with CR LF, CR or LF.
    Clear();
    Section* current = nullptr;
    // parseLine receives views into this text and copies what it keeps, so nothing refers to the
    // text after the call.
    const QStringView all(text);
    qsizetype start = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QChar c = all[i];
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        parseLine(all.mid(start, i - start), current);
        if (c == QLatin1Char('\r') && i + 1 < all.size() && all[i + 1] == QLatin1Char('\n'))
            ++i;
        // Example: in "[A]\r\nx=1" the break is found at 3, the line feed at 4 is skipped, and
        // start becomes 5. No break follows, so "x=1" is handed over after the loop.
        start = i + 1;
    }
    if (start < all.size())
        parseLine(all.mid(start), current);
}

QByteArray TZvMemIniFile::ToBytes() const {
    QString text;
    for (const QString& line : GetStrings()) {
        text += line;
        text += QLatin1String("\r\n");
    }
    QStringEncoder encoder(converterOf(FEncoding));
    // The encoder writes no byte-order mark of its own by default, so it is put in front by hand.
    // An empty store yields just the mark, or no bytes for Ansi.
    QByteArray bytes = bomOf(FEncoding);
    bytes += QByteArray(encoder.encode(text));
    return bytes;
}

void TZvMemIniFile::SaveToStream(QIODevice& stream) const {
    stream.write(ToBytes());
}

bool TZvMemIniFile::Save(QString* error) const {
    if (FFileName.isEmpty()) {
        if (error)
            *error = QStringLiteral("Kein Dateiname für die Konfigurationsdatei");
        return false;
    }
    // The file was too large to load, so this store is empty; writing it would wipe out the user's
    // settings.
    if (FSaveRefused) {
        if (error)
            *error = FLoadProblem;
        return false;
    }
    // If the damaged file has disappeared in the meantime, there is nothing to keep and the save
    // goes ahead.
    if (FKeepOldBeside && QFileInfo::exists(FFileName)) {
        // The damaged file stays beside the new one, for the user to look at.
        const QString backup = FFileName + BackupSuffix();
        // QFile::copy does not overwrite an existing file, so an older backup has to go first.
        QFile::remove(backup);
        if (!QFile::copy(FFileName, backup)) {
            if (error)
                *error = QStringLiteral("Die beschädigte Einstellungsdatei kann nicht als \"%1\" "
                                        "aufbewahrt werden; sie wird daher nicht überschrieben.")
                             .arg(QDir::toNativeSeparators(backup));
            return false;
        }
    }
    if (!Registry::writeFileAtomically(FFileName, ToBytes(), error))
        return false;
    // Cleared only after a successful write. From then on the file on disk is the new one, and
    // another copy would replace the damaged original in the backup. After a failed write the flag
    // stays set and the next attempt copies again.
    FKeepOldBeside = false;
    return true;
}

bool TZvMemIniFile::UpdateFile(QString* error) {
    // The text is collected locally so that it is available for the reporter even when the caller
    // passes no error string. It goes to one of the two, not to both.
    QString why;
    if (Save(&why))
        return true;
    if (error)
        *error = why;
    else
        ReportWriteError(why);
    return false;
}
