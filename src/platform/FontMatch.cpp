#include "platform/FontMatch.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace FontMatch {
namespace {

std::atomic<std::uint64_t> g_indexed{0};
std::atomic<std::uint64_t> g_forwarded{0};
std::atomic<void (*)()> g_catchUp{nullptr}; // set by the replacement when it is linked in

// The start address of the module (executable or library) that holds addr; null when unknown.
const void* moduleOf(const void* addr) {
    Dl_info info{};
    if (!addr || dladdr(addr, &info) == 0)
        return nullptr;
    return info.dli_fbase;
}

} // namespace

bool enabled() {
    static const bool on = [] {
        const char* v = std::getenv("GLYPHMOOR_FONTMATCH");
        return !(v && std::strcmp(v, "0") == 0);
    }();
    return on;
}

bool active() {
    // What the libraries bind to, and fontconfig's function behind this module's.
    void* bound = dlsym(RTLD_DEFAULT, "FcFontMatch");
    void* fontconfigs = dlsym(RTLD_NEXT, "FcFontMatch");
    return bound && fontconfigs && bound != fontconfigs &&
           moduleOf(bound) == moduleOf(reinterpret_cast<const void*>(&active));
}

bool checkAtStart() {
    const bool on = active();
    if (!on && enabled())
        std::fputs("Warnung: Die eigene Schriftsuche für Qt (FcFontMatch) ist nicht aktiv; jede "
                   "Schrift wird über fontconfig gesucht, die Anzeige wird bei vielen Schriften "
                   "langsamer.\n",
                   stderr);
    return on;
}

TCounts counts() {
    return {g_indexed.load(std::memory_order_relaxed), g_forwarded.load(std::memory_order_relaxed)};
}

void catchUp() {
    if (void (*fn)() = g_catchUp.load(std::memory_order_acquire); fn && enabled())
        fn();
}

void setCatchUp(void (*fn)()) {
    g_catchUp.store(fn, std::memory_order_release);
}

void countIndexed() {
    g_indexed.fetch_add(1, std::memory_order_relaxed);
}

void countForwarded() {
    g_forwarded.fetch_add(1, std::memory_order_relaxed);
}

} // namespace FontMatch
