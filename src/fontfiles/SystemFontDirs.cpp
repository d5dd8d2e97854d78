#include "fontfiles/SystemFontDirs.h"

#include <QDir>
#include <QFile>

#include <fontconfig/fontconfig.h>

namespace SystemFontDirs {

QStringList configuredFontDirs() {
    QStringList result;
    // A fresh configuration without building the font set: its font folder list then holds only
    // the configured folders, not the sub-folders a scan would add.
    FcConfig* config = FcInitLoadConfig();
    if (!config)
        return result;
    if (FcStrList* list = FcConfigGetFontDirs(config)) {
        while (FcChar8* dir = FcStrListNext(list)) {
            const QString path =
                QDir::cleanPath(QFile::decodeName(reinterpret_cast<const char*>(dir)));
            if (!path.isEmpty() && !result.contains(path))
                result << path;
        }
        FcStrListDone(list);
    }
    FcConfigDestroy(config);
    return result;
}

} // namespace SystemFontDirs
