/*
 * Registers the font files of items that are not installed as temporary fonts and removes them
 * again; null entries are skipped.
 */
#include "output/OutputFonts.h"

#include "catalogue/FontDirItem.h"
#include "catalogue/TemporaryFontLoader.h"
#include "platform/TemporaryFonts.h"

namespace OutputFonts {

bool loadTemporary(const std::vector<const TFontFileItem*>& items) {
    // Stays false after one failure, yet the later items are still loaded because addFont() stands
    // left of the &&.
    bool all = true;
    for (const TFontFileItem* item : items)
        if (item && !item->Installed())
            all = TemporaryFonts::addFont(TTemporaryFontLoader::resourceOf(*item)) && all;
    return all;
}

void unloadTemporary(const std::vector<const TFontFileItem*>& items) {
    for (const TFontFileItem* item : items)
        if (item && !item->Installed())
            TemporaryFonts::removeFont(TTemporaryFontLoader::resourceOf(*item));
}

} // namespace OutputFonts
