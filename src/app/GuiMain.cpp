#include "app/GuiMain.h"

#include "app/AppGuard.h"
#include "app/AppSetup.h"
#include "app/MainDlg.h"
#include "app/MainOnlineUpdate.h"
#include "settings/ZvIni.h"
#include "ui/Messages.h"
#include "util/ProcessFormats.h"

#include <QTranslator>

#include <memory>

int runGui(int argc, char** argv) {
    TGuiApplication app(argc, argv);
    setApplicationIdentity();
    // The window ends the program itself once closing has finished; a window hidden in the tray
    // must not end it when some other window closes.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QTranslator qtGerman;
    installQtGermanTranslation(qtGerman);
    fixProcessFormats();
    setIconThemeFallback();
    // The settings store has no windows of its own: its late write errors become error boxes.
    TZvIni::setErrorReporter([](const QString& text) { Msg::error(text); });

    std::unique_ptr<TMainDlg> mainDlg;
    const bool started = runGuarded([&] {
        mainDlg = std::make_unique<TMainDlg>();
        wireOnlineUpdate(*mainDlg);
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
