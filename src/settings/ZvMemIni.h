#pragma once
// TZvMemIniFile: an INI file held in memory with hashed, case-insensitive lookups, loaded at once
// and written back as a whole (atomically: a temporary file in the same folder, then renamed).
#include "settings/CustomIniFile.h"

#include <QHash>
#include <QIODevice>

#include <optional>
#include <vector>

// Text encodings of an INI file. Ansi stands for the system's 8-bit code page, which is UTF-8
// (without byte-order mark) on this platform.
enum class TZvTextEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

class TZvMemIniFile : public TCustomIniFile {
public:
    // Loads the file at once. With an encoding, a file starting with that encoding's byte-order
    // mark is decoded in it, any other file as Ansi, and the file is written in the given
    // encoding. Without one the encoding comes from the byte-order mark (UTF-8, UTF-16 LE/BE),
    // else Ansi. A missing file or empty name gives an empty store. A file that exists but cannot
    // be read throws EZvIniError. Files larger than MaxLoadBytes are not read (see LoadProblem).
    explicit TZvMemIniFile(const QString& fileName,
                           std::optional<TZvTextEncoding> encoding = std::nullopt);
    ~TZvMemIniFile() override;

    static constexpr qint64 MaxLoadBytes = 64 * 1024 * 1024;

    TZvTextEncoding Encoding() const { return FEncoding; }
    void SetEncoding(TZvTextEncoding encoding) { FEncoding = encoding; }

    bool SectionExists(const QString& section) const override;
    QString ReadString(const QString& section, const QString& name,
                       const QString& def) const override;
    // Line breaks in a name would break the file's structure; each becomes one blank. A value
    // with line breaks is stored on one line in a marked, escaped form and reads back exactly.
    void WriteString(const QString& section, const QString& name, const QString& value) override;
    QStringList ReadSection(const QString& section) const override;
    QStringList ReadSections() const override;
    QStringList ReadSectionValues(const QString& section) const override;
    void EraseSection(const QString& section) override;
    void DeleteKey(const QString& section, const QString& name) override;
    bool ValueExists(const QString& section, const QString& name) const override;
    // Writes the file (see TCustomIniFile::UpdateFile; the old file stays as it was on failure).
    bool UpdateFile(QString* error = nullptr) override;

    void Clear();
    // The text form: per section "[name]", its lines, one empty line.
    QStringList GetStrings() const;
    // Replaces the whole content by the parsed lines / text.
    void SetStrings(const QStringList& lines);
    void SetStrings(const QString& text);
    // The whole file content in the store's encoding, with its byte-order mark.
    QByteArray ToBytes() const;
    void SaveToStream(QIODevice& stream) const;
    // Writes the file; false with a German text in *error when that fails (old file intact).
    bool Save(QString* error = nullptr) const;

    // German text for a settings file that exists but cannot be read, with the reason as the
    // file layer gives it ("Es ist ein Gerät").
    static QString UnreadableText(const QString& fileName, const QString& why);
    // The German text for a settings file above MaxLoadBytes, which is neither read nor written.
    static QString TooLargeText(const QString& fileName);

    // Splits raw file bytes into text, as loading does (exposed for tests).
    // decodeError (when given) is set when part of the text cannot be decoded.
    static QString DecodeBytes(const QByteArray& bytes, std::optional<TZvTextEncoding>& encoding,
                               bool* decodeError = nullptr);

    // Empty, or a German text when the file was not read whole or not decoded cleanly: a file
    // larger than MaxLoadBytes is not read and never written (Save fails with this text); a
    // damaged file is read as far as possible and copied to "<name>.defekt" before the first
    // save writes over it.
    const QString& LoadProblem() const { return FLoadProblem; }
    static QString BackupSuffix();

private:
    struct Line {
        QString name;  // trimmed text before the first "="; empty for a bare line
        QString value; // text after "=", or the whole bare line
        bool bare = false;
    };
    struct Section {
        QString name;
        std::vector<Line> lines;
        QHash<QString, int> index; // case-folded name -> first line with that name
        void reindex();
        int find(const QString& name) const;
    };

    const Section* findSection(const QString& name) const;
    Section* findSection(const QString& name);
    Section& addSection(const QString& name);
    void reindexSections();
    void parseLine(QStringView line, Section*& current);

    std::vector<Section> FSections;
    QHash<QString, int> FSectionIndex; // case-folded name -> first section with that name
    TZvTextEncoding FEncoding = TZvTextEncoding::Ansi;
    QString FLoadProblem;
    bool FSaveRefused = false;
    mutable bool FKeepOldBeside = false;
};
