#pragma once
// The query of the font list's filter field, which the command line shares
// (`glyphmoor --list --filter QUERY`): words and key:value terms, all of which a face must meet.
//
//   sprache:hu mono kursiv typ:otf installiert:nein enthält:őű gewicht:700 variabel
//   sammlung:"Kunde X" dejavu
//
// Keys are German, English aliases are accepted (lang, type, installed, contains, weight, width,
// style, folder, set ...); a "-" before a term negates it; plain words stay the name filter
// (display name, family or file name, without regard to case and accents). Parsing checks every
// term: unknown keys, missing values and unbalanced quotes give a German message.
#include "fontfiles/FontTables.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TFontFileItem;
class TFontSetList;

// What matching needs beyond the item.
struct TFontQueryContext {
    // The sets for "sammlung:" (null: no face is in any set).
    const TFontSetList* sets = nullptr;
    // The item's folded name text (display name, family and file name); null: built each time.
    std::function<QString(const TFontFileItem&)> nameKey;
};

class TFontQuery {
public:
    // One term as the filter row shows it (a chip): its German caption and the text of the term.
    struct TChip {
        QString caption; // "Sprache: Ungarisch"
        QString text;    // "sprache:hu", as it stands in the query
    };

    // Parses the text; false with a German message in *error (out is left as it was).
    // sets, when given, is used to check that the sets named exist.
    static bool parse(const QString& text, TFontQuery* out, QString* error,
                      const TFontSetList* sets = nullptr);

    bool isEmpty() const { return m_terms.empty(); }
    const QString& text() const { return m_text; }
    // Whether the face meets every term.
    bool matches(const TFontFileItem& item, const TFontQueryContext& context) const;
    // The terms other than the name words, for the chips of the filter row.
    std::vector<TChip> chips() const;
    // The query without the term (as chips() gives it).
    QString without(const QString& termText) const;

    // The folded name text of an item (what plain words are looked for in).
    static QString nameKeyOf(const TFontFileItem& item);
    // The keys and what they do, one line each (German; for the field's tooltip and --help).
    static QString keysHelp();

    struct TTerm;

private:
    QString m_text;
    std::vector<std::shared_ptr<const TTerm>> m_terms;
};
