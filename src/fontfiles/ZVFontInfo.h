#pragma once
#include "fontfiles/FontStyles.h"
#include "fontfiles/FontTables.h"
#include "fontfiles/SharedText.h"
// Reads the naming and style information of one font file without installing it: TrueType and
// OpenType files and collections through their `name` table, Type 1 fonts through the PFM
// metrics file and the clear-text header of the PFB outline file.
//
// "Narrow" fields hold UTF-8 text (TSharedText: equal texts of all faces share one copy); "wide"
// fields are QString.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// Kind of font file. The reader produces only the first three.
enum TFontType { ftTrueType, ftOpenType, ftType1, ftBitmap, ftPrinter };

// German words of a style set: "Fett", "Kursiv", "Unterstrichen", "Durchgestrichen" in this
// order joined by ", "; an empty set gives "" (for use after a name).
QString FontStyleWords(TFontStyles style);
// Same, but an empty set reads "Normal".
QString FontStyleText(TFontStyles style);
// German type text: "TrueType", "OpenType", "Type 1" (others: "Bitmap", "Drucker").
QString FontTypeText(TFontType type);

// German text of a result code of TZVFontInfo::LoadFromFile (empty for 0).
QString LoadResultText(int code);

// Whether the path names a collection by its extension (.ttc, .otc).
bool IsCollectionFile(const QString& path);

// Reads the details of one face of an sfnt file (axes, named instances, 'STAT' names, feature
// tags per script, feature names). Returns false with a German text in error when the file or
// face cannot be read; a face without these tables gives true and empty details.
bool ReadFontDetails(const QString& fullPath, int faceIndex, TFontDetails* details, QString* error);

// UTF-8 field value as QString.
inline QString fromNarrow(const std::string& s) {
    return QString::fromStdString(s);
}
inline QString fromNarrow(const TSharedText& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Raised when a fixed-size structure of a font file cannot be read to its end.
class EFontReadError : public std::runtime_error {
public:
    EFontReadError(const QString& fileName, const QString& detail);
    const QString& fileName() const { return m_fileName; }
    const QString& detail() const { return m_detail; }

private:
    QString m_fileName;
    QString m_detail;
};

// What reading a font file gave, as the areas above the reader take it (TZVFontInfo::Read): the
// reader's own result and the system's error code kept apart, with a German text. The reader
// throws inside this area only.
struct TFontReadResult {
    enum class Status {
        Ok,
        Unsupported,  // extension not supported
        BitmapFont,   // ".fon"
        OtherPF,      // contains "PF" but not ".pfm"/".pfb"
        FileNotFound, // the file does not exist
        NotOpened,    // exists but cannot be opened (systemError)
        Damaged,      // a structure of the file cannot be read as far as needed (detail)
    };
    Status status = Status::Ok;
    int systemError = 0; // NotOpened: the system's error code
    QString detail;      // Damaged: what could not be read
    QString error;       // not Ok: German text for the user
    bool ok() const { return status == Status::Ok; }
    // The number "--info" shows as "Result": 0, 16...19, or the system's error code (a damaged
    // file has none and gives -1).
    int code() const;
};

class TZVFontInfo {
public:
    // Result codes of LoadFromFile; any other value is the system's error code (errno) of a file
    // that exists but cannot be opened.
    static constexpr int lfOk = 0;
    static constexpr int lfUnsupported = 16;  // extension not supported
    static constexpr int lfBitmapFont = 17;   // ".fon"
    static constexpr int lfOtherPF = 18;      // contains "PF" but not ".pfm"/".pfb" (e.g. ".pfa")
    static constexpr int lfFileNotFound = 19; // the file does not exist

    TZVFontInfo() = default;
    virtual ~TZVFontInfo() = default;
    TZVFontInfo(const TZVFontInfo&) = default;
    TZVFontInfo& operator=(const TZVFontInfo&) = default;
    // Moving keeps the read faces from being copied string by string.
    TZVFontInfo(TZVFontInfo&&) noexcept = default;
    TZVFontInfo& operator=(TZVFontInfo&&) noexcept = default;

    // Fills the object from the font file at fullPath and returns a result code (above); for a
    // collection (.ttc, .otc) from its face faceIndex (the faces are counted from 0). Throws
    // EFontReadError when the file's structure cannot be read as far as needed, for a face
    // index the collection does not have, and for a collection header that claims more faces
    // than the file can hold.
    int LoadFromFile(const QString& fullPath, int faceIndex = 0);
    // LoadFromFile for the areas above: the same reading, never an EFontReadError, the result
    // with a German text.
    TFontReadResult Read(const QString& fullPath, int faceIndex = 0);
    // Reads every face of the file from one opening: faces[0] is the face LoadFromFile reads,
    // the others follow in the collection's order (a single font gives one). The result code
    // and the read error are those of the first face; a later face that cannot be read is left
    // out and named in damagedFaces (German text, may be null).
    static int LoadFaces(const QString& fullPath, std::vector<TZVFontInfo>& faces,
                         QStringList* damagedFaces = nullptr);
    // LoadFaces for the areas above (no EFontReadError; faces is empty when the file is damaged).
    static TFontReadResult ReadFaces(const QString& fullPath, std::vector<TZVFontInfo>& faces,
                                     QStringList* damagedFaces = nullptr);

    // Whether FFontName is one of the core system fonts (whole name, case-insensitive); computed
    // on first use, then cached.
    bool SystemFont() const;
    static bool IsSystemFont(const std::string& fontName);

    // Convenience accessors for the most used narrow fields.
    QString fontName() const { return fromNarrow(FFontName); }
    QString family() const { return fromNarrow(FFamily); }
    QString subFamily() const { return fromNarrow(FSubFamily); }
    QString psName() const { return fromNarrow(FPSname); }

    // Fields in their declared order.
    std::int64_t FFileSize = 0;
    TSharedText FFontName;
    QString FFileName; // file name with extension, without folder
    QString FFilePath; // folder of the file, ending in "/"
    TSharedText FIdentifier;
    TSharedText FFamily;
    TSharedText FSubFamily;
    TSharedText FPSname;
    TSharedText FVersion;
    TSharedText FTrademark;
    TSharedText FCopyright;
    TFontStyles FFontStyle = 0;
    TSharedText FPreferredSubfamily;
    TSharedText FDesigner;
    TSharedText FPreferredFamily;
    TSharedText FDescription;
    TSharedText FManufacturerName;
    TSharedText FSampleText;
    TSharedText FURLDesigner;
    TSharedText FLicenseDescription;
    TSharedText FLicenseInfoURL;
    TSharedText FURLVendor;
    TFontType FFontType = ftTrueType;
    QString FNiceName;                // display name: the text of the font's row in the font list
    mutable bool FSystemFont = false; // cached answer of SystemFont
    mutable bool SystemFontDone = false; // SystemFont has run
    // Collections: the face this object describes and the number of faces of the file (0 and 1
    // for a single font and for Type 1).
    int FFaceIndex = 0;
    int FFaceCount = 1;
    // sfnt fonts: what the filters need (OS/2, post, maxp, fvar, colour tables, coverage).
    TFontFacts FFacts;

private:
    bool GetFSystemFont() const;
    int load(const QString& fullPath, int faceIndex, std::vector<TZVFontInfo>* faces,
             QStringList* damagedFaces);
    void finishNames(bool styleInName);
};
