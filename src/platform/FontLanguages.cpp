/*
 * Answers which characters a language needs and translates between language codes and names. The
 * codes are read from fontconfig once, on first use; orthographies are converted to ranges when
 * first asked for and then kept. Both live in one table shared by all callers and guarded by one
 * mutex. Codes and names pass through normalCode before they are looked up, so the spellings of
 * user input meet the table's lower-case, hyphenated form.
 */
#include "platform/FontLanguages.h"

#include <QHash>
#include <QLocale>
#include <QMutex>

#include <fontconfig/fontconfig.h>

#include <memory>

namespace FontLanguages {

namespace {

// German names of the languages a user is most likely to look for.
struct TLanguageName {
    const char* code;
    const char* name;
};
const TLanguageName kGermanNames[] = {
    {"af", "Afrikaans"},
    {"am", "Amharisch"},
    {"ar", "Arabisch"},
    {"az-az", "Aserbaidschanisch"},
    {"be", "Weißrussisch"},
    {"bg", "Bulgarisch"},
    {"bn", "Bengalisch"},
    {"bo", "Tibetisch"},
    {"br", "Bretonisch"},
    {"bs", "Bosnisch"},
    {"ca", "Katalanisch"},
    {"cs", "Tschechisch"},
    {"cy", "Walisisch"},
    {"da", "Dänisch"},
    {"de", "Deutsch"},
    {"el", "Griechisch"},
    {"en", "Englisch"},
    {"eo", "Esperanto"},
    {"es", "Spanisch"},
    {"et", "Estnisch"},
    {"eu", "Baskisch"},
    {"fa", "Persisch"},
    {"fi", "Finnisch"},
    {"fo", "Färöisch"},
    {"fr", "Französisch"},
    {"fy", "Friesisch"},
    {"ga", "Irisch"},
    {"gd", "Schottisch-Gälisch"},
    {"gl", "Galicisch"},
    {"gu", "Gujarati"},
    {"he", "Hebräisch"},
    {"hi", "Hindi"},
    {"hr", "Kroatisch"},
    {"hu", "Ungarisch"},
    {"hy", "Armenisch"},
    {"id", "Indonesisch"},
    {"is", "Isländisch"},
    {"it", "Italienisch"},
    {"ja", "Japanisch"},
    {"ka", "Georgisch"},
    {"kk", "Kasachisch"},
    {"km", "Khmer"},
    {"kn", "Kannada"},
    {"ko", "Koreanisch"},
    {"ku-am", "Kurdisch"},
    {"ky", "Kirgisisch"},
    {"la", "Latein"},
    {"lb", "Luxemburgisch"},
    {"lo", "Laotisch"},
    {"lt", "Litauisch"},
    {"lv", "Lettisch"},
    {"mk", "Mazedonisch"},
    {"ml", "Malayalam"},
    {"mn-mn", "Mongolisch"},
    {"mr", "Marathi"},
    {"ms", "Malaiisch"},
    {"mt", "Maltesisch"},
    {"my", "Birmanisch"},
    {"nb", "Norwegisch (Bokmål)"},
    {"ne", "Nepalesisch"},
    {"nl", "Niederländisch"},
    {"nn", "Norwegisch (Nynorsk)"},
    {"no", "Norwegisch"},
    {"pa", "Panjabi"},
    {"pl", "Polnisch"},
    {"ps-af", "Paschtu"},
    {"pt", "Portugiesisch"},
    {"rm", "Rätoromanisch"},
    {"ro", "Rumänisch"},
    {"ru", "Russisch"},
    {"se", "Nordsamisch"},
    {"si", "Singhalesisch"},
    {"sk", "Slowakisch"},
    {"sl", "Slowenisch"},
    {"sq", "Albanisch"},
    {"sr", "Serbisch"},
    {"sv", "Schwedisch"},
    {"sw", "Suaheli"},
    {"ta", "Tamil"},
    {"te", "Telugu"},
    {"tg", "Tadschikisch"},
    {"th", "Thailändisch"},
    {"tk", "Turkmenisch"},
    {"tr", "Türkisch"},
    {"uk", "Ukrainisch"},
    {"ur", "Urdu"},
    {"uz", "Usbekisch"},
    {"vi", "Vietnamesisch"},
    {"yi", "Jiddisch"},
    {"zh-cn", "Chinesisch (vereinfacht)"},
    {"zh-tw", "Chinesisch (traditionell)"},
    {"zh-hk", "Chinesisch (Hongkong)"},
    {"zu", "Zulu"},
};

// Example: " ZH_CN " becomes "zh-cn". It is applied to names as well, which is harmless as they
// are compared without regard to case.
QString normalCode(const QString& code) {
    QString c = code.trimmed().toLower();
    c.replace(QLatin1Char('_'), QLatin1Char('-'));
    return c;
}

// The table as read once: codes, and the orthographies as they are asked for.
struct TTable {
    QStringList codes;
    // Keyed by the normalised code; filled by orthography().
    QHash<QString, TRanges> ranges;
};

// Callers hold tableMutex() while they use the reference, because orthography() adds to the ranges
// later on.
TTable& table() {
    static TTable t = [] {
        TTable r;
        FcStrSet* langs = FcGetLangs();
        if (langs) {
            FcStrList* it = FcStrListCreate(langs);
            // The strings belong to the set, so each is copied into a QString before the set is
            // destroyed below.
            while (const FcChar8* s = FcStrListNext(it))
                r.codes << QString::fromUtf8(reinterpret_cast<const char*>(s));
            FcStrListDone(it);
            FcStrSetDestroy(langs);
        }
        // The order matters beyond display: codeFor() returns the first code that fits an English
        // name.
        r.codes.sort();
        return r;
    }();
    return t;
}

QMutex& tableMutex() {
    static QMutex m;
    return m;
}

// Walks the set page by page; each page is a bitmap of 32-bit words, one bit per character. Code
// points come in ascending order, which is what keeps the ranges sorted and disjoint.
TRanges rangesOf(const FcCharSet* set) {
    TRanges out;
    FcChar32 map[FC_CHARSET_MAP_SIZE];
    FcChar32 next = 0;
    for (FcChar32 base = FcCharSetFirstPage(set, map, &next); base != FC_CHARSET_DONE;
         base = FcCharSetNextPage(set, map, &next)) {
        for (int w = 0; w < FC_CHARSET_MAP_SIZE; ++w) {
            if (!map[w])
                continue;
            for (int b = 0; b < 32; ++b) {
                if (!(map[w] & (FcChar32(1) << b)))
                    continue;
                // Page 0, word 2, bit 1 gives 0 + 2 * 32 + 1 = 65 ("A"). If bit 2 is set too, 66
                // follows directly and the range grows from (65, 65) to (65, 66). Runs also
                // continue across word and page borders, since only the last range is looked at.
                const char32_t cp = char32_t(base + FcChar32(w) * 32 + FcChar32(b));
                if (!out.empty() && out.back().second + 1 == cp)
                    out.back().second = cp;
                else
                    out.emplace_back(cp, cp);
            }
        }
    }
    return out;
}

} // namespace

QStringList languages() {
    QMutexLocker lock(&tableMutex());
    return table().codes;
}

// ranges may be null when the caller only wants to know whether the code exists; it is left
// unchanged when the result is false.
bool orthography(const QString& code, TRanges* ranges) {
    const QString c = normalCode(code);
    QMutexLocker lock(&tableMutex());
    TTable& t = table();
    auto it = t.ranges.constFind(c);
    if (it == t.ranges.constEnd()) {
        const QByteArray utf8 = c.toUtf8();
        const FcCharSet* set = FcLangGetCharSet(reinterpret_cast<const FcChar8*>(utf8.constData()));
        // A character set alone is not enough: the code itself must also be listed, so a variant
        // that is not in the list is refused.
        if (!set || !t.codes.contains(c))
            return false;
        it = t.ranges.insert(c, rangesOf(set));
    }
    if (ranges)
        *ranges = *it;
    return true;
}

// The fallback is the normalised code, so "XX_YY" without an entry comes back as "xx-yy".
QString germanName(const QString& code) {
    const QString c = normalCode(code);
    for (const TLanguageName& n : kGermanNames)
        if (c == QLatin1String(n.code))
            return QString::fromUtf8(n.name);
    return c;
}

// Tries the code first, then the German names, then the English ones.
QString codeFor(const QString& nameOrCode) {
    const QString c = normalCode(nameOrCode);
    if (c.isEmpty())
        return {};
    // Works on a copy: languages() takes the mutex and releases it again. The mutex is not
    // recursive, so it must not be held when this is called.
    const QStringList codes = languages();
    if (codes.contains(c))
        return c;
    // A German name counts only if fontconfig lists its code; otherwise the search goes on.
    for (const TLanguageName& n : kGermanNames)
        if (QString::fromUtf8(n.name).compare(c, Qt::CaseInsensitive) == 0 &&
            codes.contains(QLatin1String(n.code)))
            return QString::fromLatin1(n.code);
    // English names, as Qt knows them ("hungarian").
    for (const QString& code : codes) {
        // The region is cut off, "zh-cn" to "zh", so "chinese" yields the first listed code that
        // begins with that language. A code Qt does not know becomes the C locale and is skipped.
        const QLocale locale(code.section(QLatin1Char('-'), 0, 0));
        if (locale.language() != QLocale::C &&
            QLocale::languageToString(locale.language()).compare(c, Qt::CaseInsensitive) == 0)
            return code;
    }
    return {};
}

} // namespace FontLanguages
