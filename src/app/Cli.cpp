#include "app/Cli.h"

#include <cstring>

std::optional<int> runCommandLine(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--", 2) == 0)
            return 0;
    return std::nullopt;
}
