// Program entry: scripted commands run without a display, everything else starts the window.
#include "app/Cli.h"
#include "app/GuiMain.h"

int main(int argc, char** argv) {
    if (auto code = runCommandLine(argc, argv))
        return *code;
    return runGui(argc, argv);
}
