#pragma once
// Fonts of the output: a face drawn in its own face (no glyphs from other fonts) and loading
// the temporary fonts of items outside the font list (command line, tests).
#include "fontfiles/FontStyles.h"

#include <QFont>
#include <QString>

#include <vector>

class TFontFileItem;

namespace OutputFonts {

// QFont of the face in points with NoFontMerging and the styles applied.
// TODO: OwnFaceFont of views/FontFace.h once it is on main.
QFont ownFaceFont(const QString& face, qreal pointSize, TFontStyles style = 0);

// Loads every item that is not installed as a temporary font (counted uses, see
// platform/TemporaryFonts.h), then renews the face list once. True when all loaded.
bool loadTemporary(const std::vector<const TFontFileItem*>& items);
// The matching removal.
void unloadTemporary(const std::vector<const TFontFileItem*>& items);

} // namespace OutputFonts
