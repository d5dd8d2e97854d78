// Program entry: scripted commands run without a display, everything else starts the window.
#include "app/GuiMain.h"
#include "cli/gui/Cli.h"

int main(int argc, char** argv) {
    if (auto code = runCommandLine(argc, argv))
        return *code;
    return runGui(argc, argv);
}
