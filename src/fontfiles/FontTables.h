#pragma once
// What an sfnt face holds beyond its names: the facts the font list's filters use (OS/2 weight,
// width, selection and embedding flags, fixed pitch, variable, colour tables, glyph count and
// the character coverage from 'cmap'), read by the scan and kept in the scan cache; and the
// details shown on demand (axes and named instances of 'fvar', 'STAT' names, the GSUB/GPOS
// feature tags per script with the stylistic-set names of the 'name' table).
//
// The parsers take the bytes of one table and never read outside them: a damaged table yields
// what is sound in it. Every loop is bounded by the table's size and by a work budget, so no
// input makes them slow.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "unicode/UnicodeLibrary.h"

// Code point ranges, sorted, disjoint and not touching (adjacent ranges are merged); the same
// form TUnicodeCoverage keeps.
using TCoverage = std::vector<TCodeRange>;

// Whether the coverage holds the code point (binary search).
bool CoverageContains(const TCoverage& coverage, char32_t cp);
// Number of code points of the coverage.
quint32 CoverageSize(const TCoverage& coverage);

// Colour tables of a face.
enum TColourTableFlag : std::uint8_t {
    ctCOLR = 1,
    ctCPAL = 2,
    ctSVG = 4,
    ctCBDT = 8,
    ctSbix = 16,
};
using TColourTables = std::uint8_t;
// The colour tables present, by their table names ("COLR/CPAL, SVG, CBDT, sbix"); empty when
// none.
QString ColourTablesText(TColourTables tables);

// Embedding permission of OS/2 fsType, in German: "Installierbar", "Eingeschränkt",
// "Nur Vorschau und Druck", "Bearbeitbar" (bits 1, 2, 3; the lowest set bit wins, as the
// format's readers do).
QString EmbeddingText(quint16 fsType);

// The facts the filters need; cheap to read (a few small tables) and kept in the scan cache.
struct TFontFacts {
    bool hasOs2 = false;
    quint16 weightClass = 0; // OS/2 usWeightClass (0 without OS/2)
    quint16 widthClass = 0;  // OS/2 usWidthClass (1-9; 0 without OS/2)
    quint16 fsSelection = 0; // OS/2 fsSelection
    quint16 fsType = 0;      // OS/2 fsType (embedding)
    bool fixedPitch = false; // post.isFixedPitch != 0
    bool variable = false;   // 'fvar' with at least one axis
    TColourTables colourTables = 0;
    quint32 glyphCount = 0; // maxp.numGlyphs
    // Code points the face maps to a glyph other than .notdef. Shared: faces of one family
    // often have the same coverage, and copies of an item must not copy it.
    std::shared_ptr<const TCoverage> coverage;

    bool italic() const { return (fsSelection & 0x0001) != 0; }
    bool bold() const { return (fsSelection & 0x0020) != 0; }
    bool operator==(const TFontFacts& o) const;
};

// One axis of a variable font.
struct TFontAxis {
    QString tag; // four characters, e.g. "wght"
    double minValue = 0;
    double defaultValue = 0;
    double maxValue = 0;
    QString name;        // from the 'name' table; the tag when it gives none
    bool hidden = false; // flag HIDDEN_AXIS
};

// One named instance of a variable font.
struct TFontInstance {
    QString name;                    // subfamily name, e.g. "Bold Italic"
    QString psName;                  // empty when the font gives none
    std::vector<double> coordinates; // one per axis, in axis order
};

// One design axis of 'STAT'.
struct TStatAxis {
    QString tag;
    QString name;
    QStringList values; // e.g. "Thin", "Regular", "Bold"
};

// Feature tags of one script (GSUB and GPOS together, every language system), sorted.
struct TFontScriptFeatures {
    QString script; // e.g. "latn", "DFLT"
    QStringList features;
};

// A feature's name from the font's 'name' table (stylistic sets "ss01"-"ss20" and character
// variants "cv01"-"cv99" may name themselves).
struct TFontFeatureName {
    QString feature;
    QString name;
};

// The details of one face, read on demand (Info grid, --info, drawing with variations).
struct TFontDetails {
    std::vector<TFontAxis> axes;
    std::vector<TFontInstance> instances;
    std::vector<TStatAxis> statAxes; // design axes of 'STAT' with the names of their values
    QStringList statCombinations;    // names of 'STAT' values that combine several axes
    std::vector<TFontScriptFeatures> scripts;
    std::vector<TFontFeatureName> featureNames;
    // Every feature tag of the face (all scripts), sorted and unique.
    QStringList allFeatures() const;
    // The font's own name of a feature; empty when it gives none.
    QString featureName(const QString& tag) const;
};

// German texts of the details for the Info grid and the command line.
// "wght „Weight“: 100 bis 900, Standard 400" (numbers without needless decimals, in C form).
QString AxisText(const TFontAxis& axis);
// "Bold (wght 700, wdth 100)"
QString InstanceText(const TFontInstance& instance, const std::vector<TFontAxis>& axes);
// "kern, liga, ss01 „Einstöckiges a“" (every tag once; the font's own names where it has them).
QString FeaturesText(const TFontDetails& details);
// "DFLT: kern, liga" one line per script.
QString ScriptFeaturesText(const TFontDetails& details);
// A collection's face: "Index 3 (4. von 10 Schriften)"; empty for a single font.
QString FaceIndexText(int faceIndex, int faceCount);

// ---------------------------------------------------------------------------------------------
// Parsers over the bytes of one table (used by the reader; exposed for the tests and the fuzz
// target).
namespace FontTables {

// Resolves a name ID of the face's 'name' table to text (Windows English first, then any
// Windows Unicode record, then Unicode platform, then Mac Roman English).
class NameLookup {
public:
    explicit NameLookup(std::string_view nameTable);
    QString text(quint16 nameId) const;

private:
    struct Best {
        int rank = 99;
        bool utf16 = false;
        quint16 length = 0;
        quint16 offset = 0;
    };
    std::string_view m_table;
    std::size_t m_storage = 0;
    std::vector<std::pair<quint16, Best>> m_best; // sorted by name ID
};

// Unicode of a Mac Roman byte.
char16_t MacRomanChar(unsigned char c);

void ReadOs2(std::string_view os2, TFontFacts& facts);
void ReadPost(std::string_view post, TFontFacts& facts);
void ReadMaxp(std::string_view maxp, TFontFacts& facts);
// Whether 'fvar' declares at least one axis (header only).
bool FvarHasAxes(std::string_view fvar);
// The coverage of the best Unicode subtable (TUnicodeCoverage::FromCmapTable).
TCoverage ReadCmapCoverage(std::string_view cmap);
void ReadFvar(std::string_view fvar, const NameLookup& names, TFontDetails& details);
void ReadStat(std::string_view stat, const NameLookup& names, TFontDetails& details);
// Adds the scripts and feature tags of a GSUB or GPOS table to details.scripts (merged per
// script); feature names of stylistic sets and character variants to details.featureNames.
void ReadLayoutFeatures(std::string_view table, const NameLookup& names, TFontDetails& details);

} // namespace FontTables
