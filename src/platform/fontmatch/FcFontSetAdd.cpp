// The program's FcFontSetAdd: a pattern Qt adds to the configuration's set of application fonts
// (a temporary font) is made smaller first, see TemporaryFonts::compactAddedPattern. Qt calls
// it while it holds its font database lock and before the pattern is in the set, so no other
// thread reads the pattern meanwhile. Every other set is left alone.
#include "platform/TemporaryFonts.h"

#include <fontconfig/fontconfig.h>

#include <dlfcn.h>

namespace {

using TAddFn = FcBool (*)(FcFontSet*, FcPattern*);

TAddFn fontconfigAdd() {
    static const TAddFn fn = reinterpret_cast<TAddFn>(dlsym(RTLD_NEXT, "FcFontSetAdd"));
    return fn;
}

} // namespace

// Takes the place of fontconfig's function for the libraries that call it (Qt); fontconfig's
// own calls inside its library stay with its own function.
extern "C" __attribute__((visibility("default"))) FcBool FcFontSetAdd(FcFontSet* set,
                                                                      FcPattern* font) {
    const TAddFn add = fontconfigAdd();
    if (!add)
        return FcFalse;
    if (set && font && set == FcConfigGetFonts(nullptr, FcSetApplication))
        TemporaryFonts::compactAddedPattern(font);
    return add(set, font);
}
