#pragma once
// The program's own FcFontMatch: what it replaces, why, and how to switch it off.
//
// Qt's fontconfig backend sets up every font engine it creates (one per face, pixel size and
// style) by asking fontconfig's FcFontMatch for a pattern that names the face's file. That call
// scores every font of the configuration: with 20,000 temporary fonts loaded it takes about
// 60 ms, with the 400 fonts of a plain desktop still 1.5 ms, and a size ladder creates nine
// engines per selected font. The program therefore defines FcFontMatch itself
// (platform/fontmatch/FcFontMatch.cpp, the object library gm_fontmatch that the program, the
// tests and the benchmarks link explicitly and that exports the symbol, so the libraries bind
// to it). When the pattern names a file that exactly one font of the current configuration has,
// that font is the best match by fontconfig's own rules (the file is compared first, and an
// equal name scores best), so it prepares that font's rendering options (FcFontRenderPrepare,
// as FcFontMatch does) through an index of the configuration's files. Every other call goes to
// fontconfig's FcFontMatch unchanged. Like fontconfig, each call holds a reference on the
// configuration (FcConfigReference/FcConfigDestroy); between calls the index keeps file names
// and positions only, never a pointer into a font set.
//
// GLYPHMOOR_FONTMATCH=0 in the environment (read once, at the first call) leaves every call to
// fontconfig: the replacement then only counts and forwards.
#include <cstdint>

namespace FontMatch {

struct TCounts {
    std::uint64_t indexed = 0;   // answered from the file index
    std::uint64_t forwarded = 0; // passed on to fontconfig
};

// False when GLYPHMOOR_FONTMATCH=0.
bool enabled();
// Whether the program's FcFontMatch is the one the libraries call: this executable defines and
// exports it, and fontconfig's own function was found behind it.
bool active();
// At start: a German warning on standard error when the replacement is not active (unless it
// is switched off). Returns active().
bool checkAtStart();
// Font engine set-ups so far (both kinds count engines made), for the font cache, benchmarks
// and tests. Only the replacement counts: without it both stay 0.
TCounts counts();

// Takes the fonts added since the last call into the replacement's file index. The index
// otherwise takes them in at the next font engine set-up: the first selection after a few
// thousand temporary fonts were loaded would wait for all of them (about 7 ms per 1,000). The
// temporary font loader calls it after each slice. Does nothing without the replacement or
// when it is switched off.
void catchUp();

// For the replacement (platform/fontmatch) only.
void countIndexed();
void countForwarded();
void setCatchUp(void (*fn)());

} // namespace FontMatch
