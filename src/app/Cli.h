#pragma once
#include <optional>

// Runs the command-line interface (`glyphmoor --help`, `--info FILE...`) when the arguments ask
// for it and returns its exit status; returns no value when the window should start instead.
std::optional<int> runCommandLine(int argc, char** argv);
