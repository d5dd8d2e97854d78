#include "platform/Shell.h"

#include <QUrl>

namespace Shell {
int open(const QString&, const QString&) {
    return ErrFileNotFound;
}
QString defaultProgramFor(const QString&, bool* known) {
    if (known)
        *known = false;
    return {};
}
void setOpenHook(OpenHook) {
}
void setDefaultProgramHook(DefaultProgramHook) {
}
} // namespace Shell
