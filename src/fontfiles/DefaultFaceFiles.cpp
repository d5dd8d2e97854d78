#include "fontfiles/DefaultFaceFiles.h"

#include "fontfiles/UsedFaces.h"

namespace DefaultFaceFiles {

QStringList genericFamilyFiles() {
    // UsedFaces builds the pattern by hand: FcNameParse would read "sans-serif" as family
    // "sans", size "serif".
    const std::vector<UsedFaces::TMatch> matches =
        UsedFaces::matchFaces({{QStringLiteral("sans-serif"), {}},
                               {QStringLiteral("serif"), {}},
                               {QStringLiteral("monospace"), {}}});
    QStringList out;
    for (const UsedFaces::TMatch& match : matches)
        if (!match.file.isEmpty() && !out.contains(match.file))
            out << match.file;
    return out;
}

} // namespace DefaultFaceFiles
