/*
 * Fixed answers that touch no system state: paths, lists and texts come back empty, and
 * installedFonts, registerFont and deregisterFont report failure.
 */
#include "platform/FontRegistry.h"

namespace FontRegistry {
QString fontsDir() {
    return {};
}
QString rejectConfFile() {
    return {};
}
InstalledFonts installedFonts(bool* ok) {
    if (ok)
        *ok = false;
    return {};
}
bool registerFont(const QString&) {
    return false;
}
bool deregisterFont(const QString&) {
    return false;
}
QStringList rejectedFonts() {
    return {};
}
void refreshFontCache() {
}
QString rejectConfText(const QStringList&) {
    return {};
}
} // namespace FontRegistry
