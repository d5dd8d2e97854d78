// Program entry: scripted commands run without a display, everything else starts the window.
#include "app/GuiMain.h"
#include "cli/gui/Cli.h"
#include "platform/FontMatch.h"

int main(int argc, char** argv) {
    // The program's own FcFontMatch is linked in (gm_fontmatch); a build that lost it warns.
    FontMatch::checkAtStart();
    if (auto code = runCommandLine(argc, argv))
        return *code;
    return runGui(argc, argv);
}
