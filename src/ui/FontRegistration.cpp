/*
 * Registers, deregisters and lists fonts by turning the given file name into a full path and
 * passing it to FontRegistry. The four changing functions share resolveFontFile, whose empty
 * result stops them before the registry is called.
 */
#include "ui/FontRegistration.h"

#include "fontfiles/FontRegistry.h"
#include "platform/AppPaths.h"
#include "ui/Messages.h"
#include "util/ZVUtil.h"

#include <QDir>

namespace {

// A bare file name lies in the user's fonts folder; an absolute path names the file itself.
QString resolveFontFile(const QString& fileName) {
    // An empty name is refused without a box; the caller only sees false.
    if (fileName.isEmpty())
        return QString();
    // Must come before the slash test, because an absolute path contains slashes too.
    // "/a/../b.ttf" becomes "/b.ttf", "b.ttf" goes to the fonts folder and "a/b.ttf" is refused.
    if (QDir::isAbsolutePath(fileName))
        return QDir::cleanPath(fileName);
    if (fileName.contains(QLatin1Char('/'))) {
        Msg::error(QStringLiteral("FileName with a Path is not allowed!"));
        return QString();
    }
    return AppPaths::joinPath(FontRegistry::fontsDir(), fileName);
}

} // namespace

bool FontTTFRegister(const QString& fontName, const QString& fileName) {
    (void)fontName; // fontconfig names fonts by their files
    const QString path = resolveFontFile(fileName);
    return !path.isEmpty() && FontRegistry::registerFont(path);
}

bool FontType1Register(const QString& psName, const QString& fileName) {
    (void)psName;
    const QString path = resolveFontFile(fileName);
    // Registering and deregistering both map the path through Type1OutlineFile, so the same given
    // name leads to the same registry entry.
    return !path.isEmpty() && FontRegistry::registerFont(Type1OutlineFile(path));
}

bool FontTTFDeRegister(const QString& fileName) {
    const QString path = resolveFontFile(fileName);
    return !path.isEmpty() && FontRegistry::deregisterFont(path);
}

bool FontType1DeRegister(const QString& fileName) {
    const QString path = resolveFontFile(fileName);
    return !path.isEmpty() && FontRegistry::deregisterFont(Type1OutlineFile(path));
}

bool FontTTFGetRegistered(QStringList& list) {
    bool ok = false;
    // The list is overwritten even when the query fails, so callers have to check the result
    // before using it.
    list = FontRegistry::installedFonts(&ok).trueType;
    return ok;
}

bool FontType1GetRegistered(QStringList& list) {
    bool ok = false;
    list = FontRegistry::installedFonts(&ok).type1;
    return ok;
}
