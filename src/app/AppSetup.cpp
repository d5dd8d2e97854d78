/*
 * Gives the window Qt's German texts, from the first folder where they load, and a fallback icon
 * theme.
 */
#include "app/AppSetup.h"

#include <QCoreApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

// Qt keeps only a pointer, so translator must outlive its use.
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
    // A fallback other than hicolor stays untouched.
    if (fallback.isEmpty() || fallback == QLatin1String("hicolor"))
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
}
