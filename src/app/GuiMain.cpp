#include "app/GuiMain.h"

#include "app/AppGuard.h"
#include "app/AppSetup.h"
#include "app/MainDlg.h"
#include "app/MainOnlineUpdate.h"
#include "cli/gui/Cli.h"
#include "platform/InstanceChannel.h"
#include "settings/ZvIni.h"
#include "ui/Messages.h"
#include "util/ProcessFormats.h"

#include <QTranslator>

#include <cstdio>
#include <memory>

void followInstanceChannel(TInstanceChannel& channel, TMainDlg& window) {
    QObject::connect(&channel, &TInstanceChannel::filesReceived, &window,
                     [&window](const QList<QByteArray>& handed) {
                         window.bringToFront();
                         if (!handed.isEmpty())
                             window.openFiles(handed);
                     });
}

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

    // One window per user: a running one takes the files and comes to the front.
    const TWindowArguments arguments = windowArguments(argc, argv);
    QList<QByteArray> files;
    for (const QByteArray& file : arguments.files)
        files << TInstanceChannel::absoluteArgument(file);
    TInstanceChannel channel;
    if (!arguments.newWindow) {
        TInstanceChannel::Start how{};
        QString error;
        if (channel.start(files, &how, &error)) {
            if (how == TInstanceChannel::Start::HandedOver)
                return 0;
        } else {
            std::fprintf(stderr, "%s\n", qPrintable(error));
        }
    }

    std::unique_ptr<TMainDlg> mainDlg;
    const bool started = runGuarded([&] {
        mainDlg = std::make_unique<TMainDlg>();
        wireOnlineUpdate(*mainDlg);
        QObject::connect(mainDlg.get(), &TMainDlg::closed, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        mainDlg->SetTitle();
        mainDlg->startUp(files);
        mainDlg->show();
        followInstanceChannel(channel, *mainDlg);
        return true;
    });
    if (!started)
        return 1;
    const int code = app.exec();
    mainDlg.reset();
    return code;
}
