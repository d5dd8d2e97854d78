/*
 * Turns each query into a fontconfig pattern, lets fontconfig pick the closest font and records
 * that font's file and face index. One configuration, loaded per call, serves the whole list and
 * is freed on return. Answers are sized up front and filled by position, so a skipped query keeps
 * its default one.
 */
#include "fontfiles/UsedFaces.h"

#include <QFile>
#include <QFileInfo>

#include <fontconfig/fontconfig.h>

#include <memory>

namespace UsedFaces {

std::vector<TMatch> matchFaces(const std::vector<TQuery>& queries, bool* ok) {
    std::vector<TMatch> out(queries.size());
    if (ok)
        *ok = false;
    std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> config(FcInitLoadConfigAndFonts(),
                                                                 &FcConfigDestroy);
    if (!config)
        return out;
    // Reports only that fontconfig loaded; a query left unanswered further down does not reset it.
    if (ok)
        *ok = true;
    for (std::size_t i = 0; i < queries.size(); ++i) {
        const TQuery& q = queries[i];
        if (q.family.isEmpty())
            continue;
        // Built by hand, not with FcNameParse: a family may hold "-" or ":".
        std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(),
                                                                        &FcPatternDestroy);
        if (!pattern)
            continue;
        const QByteArray family = q.family.toUtf8();
        const QByteArray style = q.style.toUtf8();
        FcPatternAddString(pattern.get(), FC_FAMILY,
                           reinterpret_cast<const FcChar8*>(family.constData()));
        if (!style.isEmpty())
            FcPatternAddString(pattern.get(), FC_STYLE,
                               reinterpret_cast<const FcChar8*>(style.constData()));
        // Both substitutions must come before FcFontMatch: this one applies the configuration's
        // rules, such as family aliases, the next fills in properties still unset.
        FcConfigSubstitute(config.get(), pattern.get(), FcMatchPattern);
        FcDefaultSubstitute(pattern.get());
        FcResult result = FcResultNoMatch;
        std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> match(
            FcFontMatch(config.get(), pattern.get(), &result), &FcPatternDestroy);
        // Points into match's own storage, so it is decoded while match is alive.
        FcChar8* file = nullptr;
        if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file)
            continue;
        const QString path = QFile::decodeName(reinterpret_cast<const char*>(file));
        const QString canonical = QFileInfo(path).canonicalFilePath();
        // canonicalFilePath is empty for a file that no longer exists; fontconfig's own path then
        // stands.
        out[i].file = canonical.isEmpty() ? path : canonical;
        int index = 0;
        if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) == FcResultMatch)
            out[i].index = index;
    }
    return out;
}

} // namespace UsedFaces
