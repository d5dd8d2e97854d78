/*
 * Resolves folder paths from XDG variables, Qt's standard locations and fixed system paths, and
 * maps shell folder numbers onto them. The small helpers choose and tidy a path; shellFolder()
 * sits on top and builds its answers from them and the other functions, adding a sub-folder where
 * needed. Nothing is cached and no folder is created, so a returned path need not exist.
 */
#include "platform/Locations.h"

#include <QDir>
#include <QStandardPaths>

namespace Locations {
namespace {

QString cleanDir(const QString& path) {
    return QDir::cleanPath(path); // an empty path stays empty
}

// An XDG variable counts only when it holds an absolute path.
QString xdgDir(const char* variable, const QString& fallbackBelowHome) {
    // A relative value counts as unset: XDG_CONFIG_HOME=conf gives .config below the home folder,
    // not a path that changes with the current folder.
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return cleanDir(value);
    return cleanDir(homeDir() + QLatin1Char('/') + fallbackBelowHome);
}

QString standard(QStandardPaths::StandardLocation location) {
    return cleanDir(QStandardPaths::writableLocation(location));
}

} // namespace

QString homeDir() {
    return cleanDir(QDir::homePath());
}

QString configHome() {
    return xdgDir("XDG_CONFIG_HOME", QStringLiteral(".config"));
}

QString firstConfigDir() {
    // The split drops empty entries and the loop skips relative ones, so "etc::/opt/xdg/" gives
    // "/opt/xdg".
    const QStringList dirs =
        qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& d : dirs)
        if (QDir::isAbsolutePath(d))
            return cleanDir(d);
    return QStringLiteral("/etc/xdg");
}

QString dataHome() {
    return xdgDir("XDG_DATA_HOME", QStringLiteral(".local/share"));
}
QString cacheHome() {
    return xdgDir("XDG_CACHE_HOME", QStringLiteral(".cache"));
}
QString fontsDir() {
    return dataHome() + QStringLiteral("/fonts");
}
QString documentsDir() {
    return standard(QStandardPaths::DocumentsLocation);
}
QString tempDir() {
    return cleanDir(QDir::tempPath());
}

// Numbers that this desktop does not tell apart share one answer, such as 0 and 16.
QString shellFolder(int number) {
    switch (number) {
    case 0:  // desktop
    case 16: // desktop directory
        return standard(QStandardPaths::DesktopLocation);
    case 2:  // programs
    case 11: // start menu
        return dataHome() + QStringLiteral("/applications");
    case 5:  // personal
    case 12: // my documents
        return documentsDir();
    case 7: // start-up
        return configHome() + QStringLiteral("/autostart");
    case 13:
        return standard(QStandardPaths::MusicLocation);
    case 14:
        return standard(QStandardPaths::MoviesLocation);
    case 20:
        return fontsDir();
    case 21:
        return standard(QStandardPaths::TemplatesLocation);
    case 22: // common start menu
    case 23: // common programs
        return QStringLiteral("/usr/share/applications");
    case 24: // common start-up
        return firstConfigDir() + QStringLiteral("/autostart");
    case 26:
        return configHome();
    case 28: // local application data
        return dataHome();
    case 32: // internet cache
        return cacheHome();
    case 35:
        return firstConfigDir();
    case 39:
        return standard(QStandardPaths::PicturesLocation);
    case 40: // profile
        return homeDir();
    default:
        // Callers must test for this before appending a name: an empty folder plus "/x" would
        // point to the root.
        return QString();
    }
}

} // namespace Locations
