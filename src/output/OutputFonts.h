#pragma once
// Temporary fonts of items outside the font list (the command line, tests, benchmarks): the
// font list panel loads its own rows.
#include <vector>

class TFontFileItem;

namespace OutputFonts {

// Loads every item that is not installed as a temporary font (counted uses, see
// platform/TemporaryFonts.h). True when all loaded.
bool loadTemporary(const std::vector<const TFontFileItem*>& items);
// The matching removal.
void unloadTemporary(const std::vector<const TFontFileItem*>& items);

} // namespace OutputFonts
