#include "platform/AppIdentity.h"

#include <QCoreApplication>
#include <QGuiApplication>

void setApplicationIdentity() {
    QCoreApplication::setOrganizationName(QStringLiteral("Tavelin"));
    QCoreApplication::setApplicationName(QStringLiteral("Glyphmoor"));
    QCoreApplication::setApplicationVersion(QLatin1String(kProductVersion));
    // No display name: Qt would append it to every window title, which already names the product.
    QGuiApplication::setDesktopFileName(QStringLiteral("de.tavelin.Glyphmoor"));
}
