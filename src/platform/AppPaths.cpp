/*
 * Finds the program's folder, its name and its data files, and joins paths as plain text. dataFile
 * builds on programDir, and both use withTrailingSlash, so a folder can be put directly in front
 * of a file name.
 */
#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace AppPaths {

QString programDir() {
    QString dir = QCoreApplication::applicationDirPath();
    return withTrailingSlash(dir.isEmpty() ? QStringLiteral(".") : dir);
}

QString programNameOf(const QString& executableFileName) {
    const QLatin1String suffix("-main");
    // The size test keeps a file called just "-main" from becoming an empty name; "glyphmoor-main"
    // gives "glyphmoor".
    if (executableFileName.size() > suffix.size() && executableFileName.endsWith(suffix))
        return executableFileName.chopped(suffix.size());
    return executableFileName;
}

QString programName() {
    return programNameOf(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

QString dataFile(const QString& name) {
    const QString beside = programDir() + name;
    if (QFileInfo::exists(beside))
        return beside;
    const QString installed = withTrailingSlash(QStringLiteral(GLYPHMOOR_DATADIR)) + name;
    if (QFileInfo::exists(installed))
        return installed;
    return beside;
}

// Example: "fonts/" and "./a.ttf" give "fonts/a.ttf".
QString joinPath(const QString& a, const QString& b) {
    QString second = b;
    if (second.startsWith(QLatin1String("./")))
        second.remove(0, 2);
    else if (second.startsWith(QLatin1Char('/')))
        second.remove(0, 1);
    if (a.isEmpty())
        return second;
    if (second.isEmpty())
        return a;
    return a.endsWith(QLatin1Char('/')) ? a + second : a + QLatin1Char('/') + second;
}

QString withTrailingSlash(const QString& path) {
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

// Compares text only: "/a" equals "/a/", but links and ".." are not resolved.
bool sameDir(const QString& a, const QString& b) {
    return withTrailingSlash(a) == withTrailingSlash(b);
}

} // namespace AppPaths
