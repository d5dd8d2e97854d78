/*
 * Turns a search text into a list of terms and tests font items against it; an item matches when
 * every term agrees, so an empty query matches any font. parse() lets tokenize() split the text at
 * spaces outside quotes, maps keys to kinds, checks the values and gathers plain words into one
 * name term. matches() runs test() on the terms and applies their negation. chips() and without()
 * work with the text as typed, so that a term can be shown and taken out again. Terms keep caches
 * for language answers and nested search sets, filled while testing.
 */
#include "catalogue/FontQuery.h"

#include "catalogue/FontDirItem.h"
#include "catalogue/FontSets.h"
#include "fontfiles/SafeText.h"
#include "platform/FontLanguages.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace {

// What a term looks at. A new kind needs a case in test() and in parse(), a key in kKeys and, if
// it works as a bare word, an entry in isFlagWord().
enum class TKind {
    Name,
    Language,
    Mono,
    Italic,
    Bold,
    Type,
    Installed,
    Contains,
    Weight,
    Width,
    Variable,
    Colour,
    Folder,
    Set,
};

// Folded key (and its English aliases) -> kind.
struct TKeyName {
    const char* key;
    TKind kind;
};
// parse() compares these with a key that went through FoldForSearch(), so they must be written in
// folded form, as enthalt for the key shown to the user as enthält. Several keys may share a kind,
// but a key must stand here once: the search runs to the end and a later entry would win.
const TKeyName kKeys[] = {
    {"sprache", TKind::Language},
    {"lang", TKind::Language},
    {"language", TKind::Language},
    {"typ", TKind::Type},
    {"type", TKind::Type},
    {"format", TKind::Type},
    {"installiert", TKind::Installed},
    {"installed", TKind::Installed},
    {"enthalt", TKind::Contains},
    {"enthaelt", TKind::Contains},
    {"zeichen", TKind::Contains},
    {"contains", TKind::Contains},
    {"chars", TKind::Contains},
    {"gewicht", TKind::Weight},
    {"strichstarke", TKind::Weight},
    {"weight", TKind::Weight},
    {"breite", TKind::Width},
    {"width", TKind::Width},
    {"stil", TKind::Italic},
    {"style", TKind::Italic}, // value decides (kursiv, fett)
    {"mono", TKind::Mono},
    {"festbreite", TKind::Mono},
    {"monospace", TKind::Mono},
    {"fixed", TKind::Mono},
    {"kursiv", TKind::Italic},
    {"italic", TKind::Italic},
    {"fett", TKind::Bold},
    {"bold", TKind::Bold},
    {"variabel", TKind::Variable},
    {"variable", TKind::Variable},
    {"farbe", TKind::Colour},
    {"farbig", TKind::Colour},
    {"color", TKind::Colour},
    {"colour", TKind::Colour},
    {"ordner", TKind::Folder},
    {"folder", TKind::Folder},
    {"dir", TKind::Folder},
    {"sammlung", TKind::Set},
    {"set", TKind::Set},
    {"collection", TKind::Set},
    {"name", TKind::Name},
};

// Words that stand as terms on their own (no value): the flags.
bool isFlagWord(const QString& folded, TKind* kind) {
    static const QHash<QString, TKind> flags = {
        {QStringLiteral("mono"), TKind::Mono},
        {QStringLiteral("festbreite"), TKind::Mono},
        {QStringLiteral("monospace"), TKind::Mono},
        {QStringLiteral("kursiv"), TKind::Italic},
        {QStringLiteral("italic"), TKind::Italic},
        {QStringLiteral("fett"), TKind::Bold},
        {QStringLiteral("bold"), TKind::Bold},
        {QStringLiteral("variabel"), TKind::Variable},
        {QStringLiteral("variable"), TKind::Variable},
        {QStringLiteral("farbe"), TKind::Colour},
        {QStringLiteral("farbig"), TKind::Colour},
        {QStringLiteral("color"), TKind::Colour},
        {QStringLiteral("colour"), TKind::Colour},
        {QStringLiteral("installiert"), TKind::Installed},
        {QStringLiteral("installed"), TKind::Installed},
    };
    auto it = flags.constFind(folded);
    if (it == flags.constEnd())
        return false;
    *kind = *it;
    return true;
}

bool yesNo(const QString& folded, bool* value) {
    static const QStringList yes = {
        QStringLiteral("ja"), QStringLiteral("yes"),  QStringLiteral("j"),   QStringLiteral("y"),
        QStringLiteral("1"),  QStringLiteral("true"), QStringLiteral("wahr")};
    static const QStringList no = {QStringLiteral("nein"),  QStringLiteral("no"),
                                   QStringLiteral("n"),     QStringLiteral("0"),
                                   QStringLiteral("false"), QStringLiteral("falsch")};
    if (yes.contains(folded)) {
        *value = true;
        return true;
    }
    if (no.contains(folded)) {
        *value = false;
        return true;
    }
    return false;
}

// A weight class 100...900 from OS/2 usWeightClass (old fonts give 1...9).
int weightClassOf(int w) {
    // 0 stands for no known weight. As the bounds of a weight term are at least 100 after parse(),
    // such a font fails any range.
    if (w <= 0)
        return 0;
    if (w < 10)
        w *= 100;
    // Rounds to the nearest hundred, halves upwards: 349 gives 300, 350 gives 400. The clamp
    // catches both ends: 20 rounds to 0 and becomes 100, 1000 becomes 900.
    return std::clamp((w + 50) / 100 * 100, 100, 900);
}

int namedWeight(const QString& folded) {
    static const QHash<QString, int> names = {
        {QStringLiteral("dunn"), 100},        {QStringLiteral("thin"), 100},
        {QStringLiteral("extraleicht"), 200}, {QStringLiteral("extralight"), 200},
        {QStringLiteral("leicht"), 300},      {QStringLiteral("light"), 300},
        {QStringLiteral("normal"), 400},      {QStringLiteral("regular"), 400},
        {QStringLiteral("mittel"), 500},      {QStringLiteral("medium"), 500},
        {QStringLiteral("halbfett"), 600},    {QStringLiteral("semibold"), 600},
        {QStringLiteral("fett"), 700},        {QStringLiteral("bold"), 700},
        {QStringLiteral("extrafett"), 800},   {QStringLiteral("extrabold"), 800},
        {QStringLiteral("schwarz"), 900},     {QStringLiteral("black"), 900},
    };
    // 0 says that the word is no weight name, which parseRange() takes as the sign to try numbers.
    return names.value(folded, 0);
}

int namedWidth(const QString& folded) {
    static const QHash<QString, int> names = {
        {QStringLiteral("ultraschmal"), 1},   {QStringLiteral("ultracondensed"), 1},
        {QStringLiteral("extraschmal"), 2},   {QStringLiteral("extracondensed"), 2},
        {QStringLiteral("schmal"), 3},        {QStringLiteral("condensed"), 3},
        {QStringLiteral("halbschmal"), 4},    {QStringLiteral("semicondensed"), 4},
        {QStringLiteral("normal"), 5},        {QStringLiteral("halbbreit"), 6},
        {QStringLiteral("semiexpanded"), 6},  {QStringLiteral("breit"), 7},
        {QStringLiteral("expanded"), 7},      {QStringLiteral("extrabreit"), 8},
        {QStringLiteral("extraexpanded"), 8}, {QStringLiteral("ultrabreit"), 9},
        {QStringLiteral("ultraexpanded"), 9},
    };
    return names.value(folded, 0);
}

// "700", "600-900" or a name: [lo, hi]; false when not one of these.
bool parseRange(const QString& folded, int (*named)(const QString&), int minV, int maxV, int* lo,
                int* hi) {
    if (const int n = named(folded)) {
        *lo = *hi = n;
        return true;
    }
    static const QRegularExpression re(QStringLiteral("^(\\d{1,4})(?:-(\\d{1,4}))?$"));
    const auto m = re.match(folded);
    if (!m.hasMatch())
        return false;
    *lo = m.captured(1).toInt();
    *hi = m.captured(2).isEmpty() ? *lo : m.captured(2).toInt();
    // Bounds may come in either order: 900-600 becomes 600-900. After the swap it is enough to
    // check the lower one against minV and the upper one against maxV. When that check fails, lo
    // and hi have been written already, so the caller must go by the result.
    if (*lo > *hi)
        std::swap(*lo, *hi);
    return *lo >= minV && *hi <= maxV;
}

// "őű", "U+20BF", "U+0150,U+0171" or "U+0150 U+0171": the code points, each once.
bool parseCharacters(const QString& value, std::vector<char32_t>* out) {
    // The whole value has to consist of U+ codes to be read as codes. In a mixed value such as
    // U+20BFx the U, the plus and the digits count as characters to look for.
    static const QRegularExpression codes(
        QStringLiteral("^\\s*[uU]\\+[0-9A-Fa-f]{1,6}(?:[\\s,;]+[uU]\\+[0-9A-Fa-f]{1,6})*\\s*$"));
    std::vector<char32_t> cps;
    if (codes.match(value).hasMatch()) {
        static const QRegularExpression one(QStringLiteral("[uU]\\+([0-9A-Fa-f]{1,6})"));
        for (auto it = one.globalMatch(value); it.hasNext();) {
            const uint cp = it.next().captured(1).toUInt(nullptr, 16);
            if (cp > 0x10FFFF)
                return false;
            cps.push_back(char32_t(cp));
        }
    } else {
        // toUcs4() joins surrogate pairs, so a character beyond FFFF counts once and not as two
        // halves.
        for (const char32_t c : value.toUcs4())
            cps.push_back(c);
    }
    std::sort(cps.begin(), cps.end());
    cps.erase(std::unique(cps.begin(), cps.end()), cps.end());
    if (cps.empty())
        return false;
    *out = std::move(cps);
    return true;
}

// The language's orthography is covered: every range of it lies in one range of the face.
bool covers(const TCoverage& face, const TCoverage& need) {
    // Needs the face's ranges sorted and not overlapping. upper_bound() finds the first range that
    // starts after r.first, so the one before it is the only one that can hold r.first. With a
    // face of 20-7E and A0-FF, a need of 41-5A steps back to 20-7E and fits; 70-A5 lands on the
    // same range and fails at 7E. An empty need counts as covered.
    for (const TCodeRange& r : need) {
        auto it = std::upper_bound(face.begin(), face.end(), r.first,
                                   [](char32_t cp, const TCodeRange& f) { return cp < f.first; });
        if (it == face.begin())
            return false;
        --it;
        if (it->last < r.last)
            return false;
    }
    return true;
}

QString typeCaption(TFontType t) {
    return FontTypeText(t);
}

} // namespace

struct TFontQuery::TTerm {
    // The kind decides which of the fields below mean something: value for names, folders, sets
    // and languages, lo and hi for weight and width, chars for contained characters. The rest keep
    // their defaults.
    TKind kind = TKind::Name;
    bool negate = false;
    QString text;     // as it stands in the query (for chips and without())
    QString caption;  // German chip caption
    QString value;    // folded name text, folder path, set name, language code
    // True in the terms that parse() hands out: it turns installiert:nein into a negated term that
    // wants true.
    bool flag = true; // Installed, Mono, Variable, ...: the wanted value
    TFontType type = ftTrueType;
    int lo = 0, hi = 0;
    std::vector<char32_t> chars;
    std::shared_ptr<const TCoverage> orthography;
    // Language answers per coverage: the faces of a family share theirs. A freed coverage's
    // entry has expired and is worked out again.
    struct TCached {
        std::weak_ptr<const TCoverage> coverage;
        bool supported;
    };
    mutable QHash<const TCoverage*, TCached> languageCache;
    bool supports(const std::shared_ptr<const TCoverage>& coverage) const;
    // A search set named by "sammlung:": its own query, parsed on first use.
    mutable std::shared_ptr<TFontQuery> searchSet;
    // Stays true after a failed parse too, so a set query that can't be read is not parsed again
    // for each font.
    mutable bool searchSetTried = false;
    // A flag written as a bare word ("bold", "mono"): the name containing the word counts too,
    // as the plain name filter always took it.
    QString orName;

    bool test(const TFontFileItem& item, const TFontQueryContext& ctx) const;
};

namespace {
thread_local int tSetDepth = 0; // search sets naming search sets: cut off cycles
}

bool TFontQuery::TTerm::test(const TFontFileItem& item, const TFontQueryContext& ctx) const {
    const TFontFacts& f = item.FFacts;
    switch (kind) {
    case TKind::Name:
        // The context can supply the name key; without its function the key is folded anew on each
        // call.
        return (ctx.nameKey ? ctx.nameKey(item) : nameKeyOf(item)).contains(value);
    case TKind::Language:
        // A font without coverage data supports no language, and so passes a negated language
        // term.
        return f.coverage && orthography && supports(f.coverage);
    case TKind::Mono:
        return f.fixedPitch == flag;
    case TKind::Italic:
        return (((item.FFontStyle & fsItalic) != 0) || f.italic()) == flag;
    case TKind::Bold:
        return (((item.FFontStyle & fsBold) != 0) || f.bold()) == flag;
    case TKind::Type:
        return item.FFontType == type;
    case TKind::Installed:
        return item.FInstalled == flag;
    case TKind::Contains:
        if (!f.coverage)
            return false;
        for (const char32_t c : chars)
            if (!CoverageContains(*f.coverage, c))
                return false;
        return true;
    case TKind::Weight: {
        const int w = weightClassOf(f.weightClass);
        return w >= lo && w <= hi;
    }
    case TKind::Width:
        return f.widthClass >= lo && f.widthClass <= hi;
    case TKind::Variable:
        return f.variable == flag;
    case TKind::Colour:
        return (f.colourTables != 0) == flag;
    case TKind::Folder:
        // An absolute value ends in a slash from parse(), so /fonts/a/ takes in its subfolders but
        // not /fonts/ab/. Any other value may sit anywhere in the folded path.
        return QDir::isAbsolutePath(value) ? item.FFilePath.startsWith(value)
                                           : FoldForSearch(item.FFilePath).contains(value);
    case TKind::Set: {
        if (!ctx.sets)
            return false;
        const TFontSet* set = ctx.sets->find(value);
        if (!set)
            return false;
        if (!set->isSearch())
            return set->contains(item.FFullFileName, item.FFaceIndex);
        // The query is parsed for the first font that reaches this point, and the term keeps the
        // result for its lifetime.
        if (!searchSetTried) {
            searchSetTried = true;
            auto q = std::make_shared<TFontQuery>();
            if (TFontQuery::parse(set->query, q.get(), nullptr))
                searchSet = q;
        }
        // Eight levels are allowed. A set whose query names itself goes down from depth 0 to 7 and
        // gets false at depth 8, which ends the descent.
        if (!searchSet || tSetDepth >= 8)
            return false;
        ++tSetDepth;
        const bool r = searchSet->matches(item, ctx);
        --tSetDepth;
        return r;
    }
    }
    return false;
}

bool TFontQuery::TTerm::supports(const std::shared_ptr<const TCoverage>& coverage) const {
    // Looked up by address alone, which a new coverage may get after an old one is freed; the
    // expired weak pointer gives that away, and insert() then replaces the entry. The caller makes
    // sure that coverage and orthography are not null.
    auto it = languageCache.find(coverage.get());
    if (it != languageCache.end() && !it->coverage.expired())
        return it->supported;
    const bool supported = covers(*coverage, *orthography);
    languageCache.insert(coverage.get(), TCached{coverage, supported});
    return supported;
}

QString TFontQuery::nameKeyOf(const TFontFileItem& item) {
    return FoldForSearch(item.FNiceName + QLatin1Char('\n') + item.family() + QLatin1Char('\n') +
                         item.FFileName);
}

bool TFontQuery::matches(const TFontFileItem& item, const TFontQueryContext& context) const {
    for (const auto& t : m_terms) {
        bool hit = t->test(item, context);
        if (!hit && !t->orName.isEmpty())
            hit = (context.nameKey ? context.nameKey(item) : nameKeyOf(item)).contains(t->orName);
        // A hit must be the opposite of negate: for -kursiv an italic font gives true for both and
        // drops out, an upright one gives no hit and stays in.
        if (hit == t->negate)
            return false;
    }
    return true;
}

namespace {

// The four marks are not paired: any of them opens or closes, so „Kunde X“ and "Kunde X" read
// alike.
bool isQuote(QChar c) {
    return c == QLatin1Char('"') || c == QChar(0x201E) || c == QChar(0x201C) || c == QChar(0x201D);
}

struct TToken {
    QString text;  // as written
    QString key;   // before ':' (empty: none)
    QString value; // after ':' or the word, quotes removed
    bool hasKey = false;
    bool negate = false;
    bool quoted = false;
};

bool tokenize(const QString& s, std::vector<TToken>* out, QString* error) {
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        while (i < n && s.at(i).isSpace())
            ++i;
        if (i >= n)
            break;
        TToken t;
        const qsizetype start = i;
        QString part;
        bool inQuote = false;
        // Spaces end a token only outside quotes: sammlung:"Kunde X" stays one token with the key
        // sammlung, the value Kunde X and the text with its quotes.
        while (i < n && (inQuote || !s.at(i).isSpace())) {
            const QChar c = s.at(i);
            if (isQuote(c)) {
                inQuote = !inQuote;
                // A quote seen earlier also bars a later colon from making a key, so "a:b" in
                // quotes is a word to search. After the first colon further ones belong to the
                // value: name:a:b gives a:b.
                t.quoted = true;
            } else if (c == QLatin1Char(':') && !inQuote && !t.hasKey && !t.quoted) {
                t.hasKey = true;
                t.key = part;
                part.clear();
            } else {
                part += c;
            }
            ++i;
        }
        if (inQuote) {
            if (error)
                *error = QStringLiteral("Ein Anführungszeichen ist nicht geschlossen.");
            return false;
        }
        t.text = s.mid(start, i - start);
        t.value = part;
        if (t.hasKey && t.key.startsWith(QLatin1Char('-'))) {
            t.negate = true;
            t.key = t.key.mid(1);
        } else if (!t.hasKey && !t.quoted && t.value.startsWith(QLatin1Char('-')) &&
                   t.value.size() > 1) {
            TKind k;
            // On a bare word the dash is taken off just in front of a flag word. In -kursiv it
            // negates; any other word keeps it as part of the name to search.
            if (isFlagWord(FoldForSearch(t.value.mid(1)), &k)) {
                t.negate = true;
                t.value = t.value.mid(1);
            }
        }
        out->push_back(std::move(t));
    }
    return true;
}

// Shown in the message for an unknown key. The aliases in kKeys are left out, and a new key has to
// be added here by hand.
QString keyList() {
    return QStringLiteral("sprache, typ, installiert, enthält, gewicht, breite, stil, mono, "
                          "kursiv, fett, variabel, farbe, ordner, sammlung, name");
}

} // namespace

bool TFontQuery::parse(const QString& text, TFontQuery* out, QString* error,
                       const TFontSetList* sets) {
    // The result is built in a local query and moved to out at the very end, so a failed parse
    // leaves out as it was and gives the reason in error, which may be null.
    std::vector<TToken> tokens;
    if (!tokenize(text, &tokens, error))
        return false;
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    TFontQuery q;
    q.m_text = text;
    QStringList nameWords;
    for (const TToken& tok : tokens) {
        auto term = std::make_shared<TTerm>();
        term->negate = tok.negate;
        term->text = tok.text;
        const QString foldedValue = FoldForSearch(tok.value.trimmed());
        TKind kind = TKind::Name;
        if (!tok.hasKey) {
            // Quotes switch the flag meaning off: fett asks for bold fonts, "fett" in quotes for
            // the word in the name.
            if (!tok.quoted && isFlagWord(foldedValue, &kind)) {
                term->kind = kind;
                // Not for a negated word: -bold drops fonts by their style alone, and a regular
                // font with bold in its name stays in.
                if (!tok.negate)
                    term->orName = foldedValue;
            } else {
                if (tok.negate || tok.value.isEmpty()) {
                    continue;
                }
                nameWords << FoldForSearch(tok.value);
                continue;
            }
        } else {
            const QString foldedKey = FoldForSearch(tok.key);
            bool known = false;
            for (const TKeyName& k : kKeys)
                if (foldedKey == QLatin1String(k.key)) {
                    kind = k.kind;
                    known = true;
                }
            if (!known)
                return fail(QStringLiteral("Unbekannter Suchbegriff \"%1:\". Bekannt sind: %2.")
                                .arg(tok.key, keyList()));
            if (tok.value.trimmed().isEmpty())
                return fail(QStringLiteral("Nach \"%1:\" fehlt ein Wert.").arg(tok.key));
            term->kind = kind;
            // "stil:" takes the style as its value.
            if (foldedKey == QLatin1String("stil") || foldedKey == QLatin1String("style")) {
                if (foldedValue == QLatin1String("kursiv") ||
                    foldedValue == QLatin1String("italic"))
                    term->kind = TKind::Italic;
                else if (foldedValue == QLatin1String("fett") ||
                         foldedValue == QLatin1String("bold"))
                    term->kind = TKind::Bold;
                else if (foldedValue == QLatin1String("normal") ||
                         foldedValue == QLatin1String("regular")) {
                    // Neither bold nor italic: two negated terms.
                    auto b = std::make_shared<TTerm>();
                    b->kind = TKind::Bold;
                    // Not bold and not italic, as terms are joined by and. Both carry the text of
                    // the one token, so chips() shows one chip and without() takes out both
                    // together.
                    b->negate = !tok.negate;
                    b->text = tok.text;
                    b->caption = QStringLiteral("Stil: normal");
                    q.m_terms.push_back(b);
                    term->kind = TKind::Italic;
                    term->negate = !tok.negate;
                    term->caption = QStringLiteral("Stil: normal");
                    q.m_terms.push_back(term);
                    continue;
                } else
                    return fail(QStringLiteral("\"%1\" ist kein Stil; möglich sind kursiv, fett "
                                               "und normal.")
                                    .arg(tok.value));
                kind = term->kind;
            }
        }
        switch (term->kind) {
        case TKind::Name:
            nameWords << FoldForSearch(tok.value);
            continue;
        case TKind::Mono:
        case TKind::Italic:
        case TKind::Bold:
        case TKind::Installed:
        case TKind::Variable:
        case TKind::Colour:
            // For stil: the value was read as a style above, and a bare flag has no value, so yes
            // or no is asked for the remaining keys, as in mono:nein.
            if (tok.hasKey && FoldForSearch(tok.key) != QLatin1String("stil") &&
                FoldForSearch(tok.key) != QLatin1String("style") &&
                !yesNo(foldedValue, &term->flag))
                return fail(QStringLiteral("Bei \"%1:\" gilt ja oder nein, nicht \"%2\".")
                                .arg(tok.key, tok.value));
            break;
        case TKind::Language: {
            const QString code = FontLanguages::codeFor(tok.value);
            FontLanguages::TRanges ranges;
            if (code.isEmpty() || !FontLanguages::orthography(code, &ranges))
                return fail(QStringLiteral("Die Sprache \"%1\" ist unbekannt (erwartet wird ein "
                                           "Sprachcode wie hu oder el oder ein Name wie "
                                           "Ungarisch).")
                                .arg(tok.value));
            auto cov = std::make_shared<TCoverage>();
            cov->reserve(ranges.size());
            for (const auto& [a, b] : ranges)
                cov->push_back(TCodeRange{a, b});
            term->orthography = cov;
            term->value = code;
            term->caption = QStringLiteral("Sprache: %1").arg(FontLanguages::germanName(code));
            break;
        }
        case TKind::Type:
            // File endings are accepted beside the type names, those of collections too: ttc
            // counts as TrueType and otc as OpenType. The spelling type 1 needs quotes because of
            // its space.
            if (foldedValue == QLatin1String("ttf") || foldedValue == QLatin1String("truetype") ||
                foldedValue == QLatin1String("ttc"))
                term->type = ftTrueType;
            else if (foldedValue == QLatin1String("otf") ||
                     foldedValue == QLatin1String("opentype") ||
                     foldedValue == QLatin1String("cff") || foldedValue == QLatin1String("otc"))
                term->type = ftOpenType;
            else if (foldedValue == QLatin1String("type1") || foldedValue == QLatin1String("t1") ||
                     foldedValue == QLatin1String("type 1") ||
                     foldedValue == QLatin1String("pfb") || foldedValue == QLatin1String("pfm") ||
                     foldedValue == QLatin1String("ps"))
                term->type = ftType1;
            else
                return fail(QStringLiteral("\"%1\" ist kein Schrifttyp; möglich sind ttf, otf und "
                                           "type1.")
                                .arg(tok.value));
            term->caption = QStringLiteral("Typ: %1").arg(typeCaption(term->type));
            break;
        case TKind::Contains:
            if (!parseCharacters(tok.value, &term->chars))
                return fail(QStringLiteral("Bei \"%1:\" werden Zeichen erwartet, etwa őű oder "
                                           "U+20BF.")
                                .arg(tok.key));
            term->caption = QStringLiteral("enthält: %1").arg(ShowControls(tok.value.trimmed()));
            break;
        case TKind::Weight:
            // 1 to 1000 is let in so that single digits work as well: 7 becomes 700 below.
            if (!parseRange(foldedValue, namedWeight, 1, 1000, &term->lo, &term->hi))
                return fail(QStringLiteral("Bei \"%1:\" wird eine Strichstärke von 100 bis 900 "
                                           "erwartet (etwa 700 oder 600-900).")
                                .arg(tok.key));
            // Rounded like the fonts' own weights in test(), so both sides meet on the same step:
            // a query for 650 becomes 700 and finds a font of class 650.
            term->lo = weightClassOf(term->lo);
            term->hi = weightClassOf(term->hi);
            term->caption = term->lo == term->hi
                                ? QStringLiteral("Strichstärke: %1").arg(term->lo)
                                : QStringLiteral("Strichstärke: %1–%2").arg(term->lo).arg(term->hi);
            break;
        case TKind::Width:
            if (!parseRange(foldedValue, namedWidth, 1, 9, &term->lo, &term->hi))
                return fail(QStringLiteral("Bei \"%1:\" wird eine Breite von 1 (ultraschmal) bis "
                                           "9 (ultrabreit) erwartet.")
                                .arg(tok.key));
            term->caption = term->lo == term->hi
                                ? QStringLiteral("Breite: %1").arg(term->lo)
                                : QStringLiteral("Breite: %1–%2").arg(term->lo).arg(term->hi);
            break;
        case TKind::Folder: {
            const QString v = tok.value.trimmed();
            // cleanPath() takes off a trailing slash and resolves dots, then one slash is added:
            // /fonts/./a gives /fonts/a/. The root already ends in its slash and gets no second
            // one.
            term->value = QDir::isAbsolutePath(v)
                              ? QDir::cleanPath(v) +
                                    (v == QLatin1String("/") ? QString() : QStringLiteral("/"))
                              : FoldForSearch(v);
            term->caption = QStringLiteral("Ordner: %1").arg(ShowControls(v));
            break;
        }
        case TKind::Set:
            term->value = tok.value.trimmed();
            // Without a list the name is not checked here, and the term finds fonts only if the
            // context given to matches() knows the set.
            if (sets && !sets->find(term->value))
                return fail(QStringLiteral("Eine Sammlung \"%1\" gibt es nicht.")
                                .arg(ShowControls(term->value)));
            term->caption = QStringLiteral("Sammlung: %1").arg(ShowControls(term->value));
            break;
        }
        if (term->caption.isEmpty()) {
            static const QHash<int, QString> captions = {
                {int(TKind::Mono), QStringLiteral("Festbreite")},
                {int(TKind::Italic), QStringLiteral("Kursiv")},
                {int(TKind::Bold), QStringLiteral("Fett")},
                {int(TKind::Installed), QStringLiteral("Installiert")},
                {int(TKind::Variable), QStringLiteral("Variabel")},
                {int(TKind::Colour), QStringLiteral("Farbe")},
            };
            term->caption = captions.value(int(term->kind));
            // A wanted no is turned into negation, so that flag is true from here on:
            // installiert:nein becomes nicht Installiert, while -installiert:nein flips back and
            // becomes Installiert.
            if (!term->flag) {
                term->flag = true;
                term->negate = !term->negate;
            }
        }
        if (term->negate)
            term->caption = QStringLiteral("nicht ") + term->caption;
        q.m_terms.push_back(term);
    }
    if (!nameWords.isEmpty()) {
        // The words together, as the plain name filter has always taken its text.
        auto term = std::make_shared<TTerm>();
        // The words must stand together and in this order in the name: sans kursiv serif gives the
        // value sans serif, with kursiv as a term of its own. Text and caption stay empty, as
        // chips() leaves name terms out.
        term->kind = TKind::Name;
        term->value = nameWords.join(QLatin1Char(' '));
        q.m_terms.insert(q.m_terms.begin(), term);
    }
    *out = std::move(q);
    return true;
}

std::vector<TFontQuery::TChip> TFontQuery::chips() const {
    std::vector<TChip> out;
    for (const auto& t : m_terms)
        if (t->kind != TKind::Name &&
            (out.empty() || out.back().text != t->text)) // "stil:normal" gives two terms
            out.push_back({t->caption, t->text});
    return out;
}

QString TFontQuery::without(const QString& termText) const {
    // Splits the text anew, so it works on the typed tokens and not on the terms. Text that can't
    // be split comes back unchanged.
    std::vector<TToken> tokens;
    if (!tokenize(m_text, &tokens, nullptr))
        return m_text;
    QStringList kept;
    bool dropped = false;
    for (const TToken& t : tokens) {
        // Only the first equal token goes: taking fett out of fett mono fett leaves mono fett.
        // Spaces between the rest shrink to one.
        if (!dropped && t.text == termText) {
            dropped = true;
            continue;
        }
        kept << t.text;
    }
    return kept.join(QLatin1Char(' '));
}

// Help for the user that repeats what parse() accepts; a new key has to be described here by hand,
// as in keyList().
QString TFontQuery::keysHelp() {
    return QStringLiteral(
        "Wörter suchen im Namen. Dazu kommen, beliebig kombiniert:\n"
        "sprache:hu – unterstützt die Sprache (Code oder Name, etwa Ungarisch)\n"
        "enthält:őű oder enthält:U+20BF – enthält alle diese Zeichen\n"
        "typ:ttf, typ:otf, typ:type1 – Schrifttyp\n"
        "installiert:ja oder installiert:nein\n"
        "kursiv, fett, stil:normal – Stil\n"
        "gewicht:700 oder gewicht:600-900 – Strichstärke (100 bis 900)\n"
        "breite:3 oder breite:schmal – Breite (1 bis 9)\n"
        "mono – Festbreite; variabel – variable Schrift; farbe – Farbschrift\n"
        "ordner:/pfad – liegt in diesem Ordner; sammlung:\"Kunde X\" – in dieser Sammlung\n"
        "Ein \"-\" davor kehrt einen Begriff um, etwa -kursiv.");
}
