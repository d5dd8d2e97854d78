#pragma once
// The font style set shared by the reader, the settings formats and the views: the flags the
// font objects use for their style.
#include <cstdint>

enum TFontStyleFlag : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = std::uint8_t; // any combination of TFontStyleFlag bits
