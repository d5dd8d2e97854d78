#include "app/GuiMain.h"

#include "app/AppGuard.h"
#include "app/MainDlg.h"
#include "app/ProcessFormats.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace {

// Qt's own German texts for its standard dialogs and buttons ("Ja", "Nein", "Abbrechen").
void loadQtTranslation(QTranslator& translator) {
    const QString dirs[] = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                            QStringLiteral("/usr/share/qt6/translations")};
    for (const QString& dir : dirs) {
        if (translator.load(QStringLiteral("qtbase_de"), dir)) {
            QCoreApplication::installTranslator(&translator);
            return;
        }
    }
}

} // namespace

int runGui(int argc, char** argv) {
    TGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tavelin"));
    QCoreApplication::setApplicationName(QStringLiteral("Glyphmoor"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tavelin Glyphmoor"));
    QGuiApplication::setDesktopFileName(QStringLiteral("de.tavelin.Glyphmoor"));
    QCoreApplication::setApplicationVersion(QStringLiteral("4.5"));
    // The window ends the program itself once closing has finished; a window hidden in the tray
    // must not end it when some other window closes.
    QGuiApplication::setQuitOnLastWindowClosed(false);

    QTranslator qtGerman;
    loadQtTranslation(qtGerman);
    fixProcessFormats();
    // Outside a desktop session the icon theme may be empty; Adwaita (from Debian) then serves.
    if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == "hicolor")
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));

    std::unique_ptr<TMainDlg> mainDlg;
    const bool started = runGuarded([&] {
        mainDlg = std::make_unique<TMainDlg>();
        QObject::connect(mainDlg.get(), &TMainDlg::closed, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        mainDlg->SetTitle();
        mainDlg->startUp();
        mainDlg->show();
        return true;
    });
    if (!started)
        return 1;
    const int code = app.exec();
    mainDlg.reset();
    return code;
}
