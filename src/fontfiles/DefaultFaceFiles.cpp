#include "fontfiles/DefaultFaceFiles.h"

#include <QFile>
#include <QFileInfo>

#include <fontconfig/fontconfig.h>

#include <memory>

namespace DefaultFaceFiles {

QStringList genericFamilyFiles() {
    QStringList out;
    std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> config(FcInitLoadConfigAndFonts(),
                                                                 &FcConfigDestroy);
    if (!config)
        return out;
    for (const char* family : {"sans-serif", "serif", "monospace"}) {
        // Not FcNameParse: its name syntax reads "sans-serif" as family "sans", size "serif".
        std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(),
                                                                        &FcPatternDestroy);
        if (!pattern ||
            !FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family)))
            continue;
        FcConfigSubstitute(config.get(), pattern.get(), FcMatchPattern);
        FcDefaultSubstitute(pattern.get());
        FcResult result = FcResultNoMatch;
        std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> match(
            FcFontMatch(config.get(), pattern.get(), &result), &FcPatternDestroy);
        FcChar8* file = nullptr;
        if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file)
            continue;
        const QString path = QFile::decodeName(reinterpret_cast<const char*>(file));
        const QString canonical = QFileInfo(path).canonicalFilePath();
        const QString name = canonical.isEmpty() ? path : canonical;
        if (!out.contains(name))
            out << name;
    }
    return out;
}

} // namespace DefaultFaceFiles
