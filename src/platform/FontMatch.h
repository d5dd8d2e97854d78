#pragma once
// Rendering options of a new font engine without a match over every font.
//
// Qt's fontconfig backend sets up every font engine it creates (one per face, pixel size and
// style) by asking fontconfig's FcFontMatch for a pattern that names the face's file. That call
// scores every font of the configuration: with 20,000 temporary fonts loaded it takes about
// 60 ms, with the 400 fonts of a plain desktop still 1.5 ms, and a size ladder creates nine
// engines per selected font. This layer provides FcFontMatch for the program: when the pattern
// names a file that exactly one font of the current configuration has, that font is the best
// match by fontconfig's own rules (the file is compared first, and an equal name scores
// best), so it prepares that font's rendering options (FcFontRenderPrepare, as FcFontMatch
// does) through an index of the configuration's files. Every other call goes to fontconfig's
// FcFontMatch unchanged.
#include <cstdint>

namespace FontMatch {

struct TCounts {
    std::uint64_t indexed = 0;   // answered from the file index
    std::uint64_t forwarded = 0; // passed on to fontconfig
};

// Whether the program's FcFontMatch is the one Qt calls (it is linked into the executable and
// fontconfig's own function was found behind it).
bool active();
// Calls answered so far, for benchmarks and tests.
TCounts counts();

} // namespace FontMatch
