#pragma once
// The font files fontconfig chooses for the generic families "sans-serif", "serif" and
// "monospace": hiding one of them changes the text of every program, so uninstalling warns.
#include <QStringList>

namespace DefaultFaceFiles {

// Canonical full paths of the matched files (each once); empty when fontconfig cannot be
// initialised. Reads a fresh configuration.
QStringList genericFamilyFiles();

} // namespace DefaultFaceFiles
