#include "cli/gui/Cli.h"
#include "platform/AppIdentity.h"
#include "util/ProcessFormats.h"

#include <QApplication>

std::unique_ptr<QCoreApplication> makeGuiCommandApplication(int& argc, char** argv) {
    // Commands draw fonts but show no window: without a display they run offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    auto app = std::make_unique<QApplication>(argc, argv);
    setApplicationIdentity();
    fixProcessFormats();
    return app;
}
