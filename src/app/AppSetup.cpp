#include "app/AppSetup.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

void setApplicationIdentity() {
    QCoreApplication::setOrganizationName(QStringLiteral("Tavelin"));
    QCoreApplication::setApplicationName(QStringLiteral("Glyphmoor"));
    QCoreApplication::setApplicationVersion(QLatin1String(kProductVersion));
    // No display name: Qt would append it to every window title, which already names the product.
    QGuiApplication::setDesktopFileName(QStringLiteral("de.tavelin.Glyphmoor"));
}

bool installQtGermanTranslation(QTranslator& translator) {
    const QString dirs[] = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                            QStringLiteral("/usr/share/qt6/translations")};
    for (const QString& dir : dirs) {
        if (translator.load(QStringLiteral("qtbase_de"), dir))
            return QCoreApplication::installTranslator(&translator);
    }
    return false;
}

void setIconThemeFallback() {
    const QString fallback = QIcon::fallbackThemeName();
    if (fallback.isEmpty() || fallback == QLatin1String("hicolor"))
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
}
