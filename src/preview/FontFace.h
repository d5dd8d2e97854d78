#pragma once
// Face resolution: turns a font file's names into a face name the font database can draw with,
// and combines a font's own style with the user's default styles.
#include "fontfiles/ZVFontInfo.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class QFont;
class QPaintDevice;
class TFontFileItem;

// The face names the font database offers now, for case-insensitive lookups. Qt lists a family
// that several foundries provide as "Family [Foundry]"; such entries are kept without the
// bracket part. The list is rebuilt on the next lookup after a font was added or removed
// (Qt's fontDatabaseChanged, a load or unload through TemporaryFonts, or invalidate() from code
// that loads fonts itself), so loading many fonts first and looking up afterwards builds it once.
class TFaceList : public QObject {
    Q_OBJECT
public:
    // The one list of the program (created on first use, lives in the application object).
    static TFaceList& instance();

    // Whether the font database offers `name` (case-insensitive, "Default" included).
    bool contains(const QString& name);
    // The names in database order, "Default" first, without repeats of the previous entry.
    QStringList names();
    // Forget the list; the next lookup builds it anew.
    void invalidate();
    // Builds the list now if fonts came or went since it was built (for a quiet moment, e.g.
    // after the background loading of many fonts, instead of at the next lookup).
    void prepare() { ensureBuilt(); }
    // How many times the list has been built (for tests of the cache).
    int buildCount() const { return m_builds; }

    // "Family [Foundry]" -> "Family"; other names unchanged.
    static QString withoutFoundry(const QString& entry);

private:
    explicit TFaceList(QObject* parent);
    void ensureBuilt();

    bool m_valid = false;
    quint64 m_temporaryFontChanges = 0; // TemporaryFonts::changeCount() of the built list
    int m_builds = 0;
    QStringList m_names;
    QSet<QString> m_keys; // case-folded names
};

// Resolves the face name to draw a font file with. Looks up, ignoring case and in this order:
// the family, the full name, the full name without its last "." part with its first character
// in upper case, the family followed by " CE". The first hit is returned as the program's own
// string; without a hit faceName is the family and the result false (a substitute face draws).
bool GetFontName(const TZVFontInfo& font, QString& faceName);
bool GetFontName(const QString& family, const QString& fontName, QString& faceName);
// An item of the font list: as above, and when none of those names is known but the item's file
// is loaded as a temporary font, the face the font database knows that file by (its first
// face). fontconfig names a face by its typographic family where the reader takes the older
// family name: "Noto Sans OldPersian" is known here as "Noto Sans Old Persian".
bool GetFontName(const TFontFileItem& item, QString& faceName);

// The full name without its "extension" (from the last "." after the last "\", "/" or ":"),
// first character in upper case.
QString FontNameWithoutExtension(const QString& fontName);

// `style` with every default style added.
TFontStyles GetFontStyle(TFontStyles style, TFontStyles defaultStyles);
// German words of the default styles joined by ", ", or "Normal" when there are none.
QString GetDefStyleString(TFontStyles defaultStyles);

// Style set of a QFont (bold means a weight above medium) and the reverse.
TFontStyles StylesOfFont(const QFont& font);
void ApplyStyles(QFont& font, TFontStyles style);

// A font shown "in its own face": without font merging Qt would draw missing characters from
// another font (and QFontMetrics::inFont would answer true for them).
void SetOwnFace(QFont& font);
// The face at a point size with the styles applied, in its own face.
QFont OwnFaceFont(const QString& face, qreal pointSize, TFontStyles style = {});
// A font whose line height (QFontMetrics::height(), ascent plus descent) is cellHeightPx pixels
// on the device (null: the screen), never more and as close as possible, in its own face. The
// height of a Windows-style cell; Qt's pixel size is the em, which is smaller. A height below
// the smallest the face can give returns its smallest font.
QFont FontForCellHeight(const QString& face, int cellHeightPx, TFontStyles style = {},
                        const QPaintDevice* device = nullptr);
// Qt's font cache looks at every entry it holds whenever it takes a new engine once it holds more
// than a few hundred, and it keeps the engines of faces shown long ago: after a few hundred fonts
// were shown that costs more than making the engine. This starts the cache anew when many
// engines were made since the last start (the engines in use are made again as they are drawn).
// Called before a refresh takes new fonts.
void RenewFontCacheWhenFull();
// Whether the font's own face has a glyph for the character (no fallback font counted).
bool FaceHasCharacter(const QFont& font, char32_t ucs4);
