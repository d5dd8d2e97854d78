#include "platform/TemporaryFonts.h"

namespace TemporaryFonts {
bool addFont(const QString&) {
    return false;
}
bool removeFont(const QString&) {
    return false;
}
int useCount(const QString&) {
    return 0;
}
QStringList families(const QString&) {
    return {};
}
void removeAll() {
}
int count() {
    return 0;
}
QString loadableFile(const QString&) {
    return {};
}
} // namespace TemporaryFonts
