#include "platform/FontMatch.h"

#include <fontconfig/fontconfig.h>

#include <dlfcn.h>

#include <array>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

namespace FontMatch {
namespace {

using TMatchFn = FcPattern* (*)(FcConfig*, FcPattern*, FcResult*);

TMatchFn fontconfigMatch() {
    static const TMatchFn fn = reinterpret_cast<TMatchFn>(dlsym(RTLD_NEXT, "FcFontMatch"));
    return fn;
}

// Where a file's font is, and how many fonts of the configuration name that file.
struct TFileEntry {
    int set = 0;
    int index = 0;
    int fonts = 0;
};

// The files of the current configuration's system and application fonts. Qt only appends to
// the application set while fonts are added and builds it anew when one is removed, so the
// index grows with the sets and is rebuilt when a set is another or lost fonts.
class TFileIndex {
public:
    FcPattern* uniqueFont(FcConfig* config, const char* file) {
        refresh(config);
        const auto it = m_files.find(file);
        if (it == m_files.end() || it->second.fonts != 1)
            return nullptr;
        FcFontSet* set = m_sets[static_cast<std::size_t>(it->second.set)];
        if (!set || it->second.index >= set->nfont)
            return nullptr;
        FcPattern* font = set->fonts[it->second.index];
        FcChar8* own = nullptr;
        // The set may have been rebuilt to the same size at the same address: the entry must
        // still name this file.
        if (FcPatternGetString(font, FC_FILE, 0, &own) != FcResultMatch ||
            std::strcmp(reinterpret_cast<const char*>(own), file) != 0)
            return nullptr;
        return font;
    }

private:
    void refresh(FcConfig* config) {
        const std::array<FcFontSet*, 2> now = {FcConfigGetFonts(config, FcSetSystem),
                                               FcConfigGetFonts(config, FcSetApplication)};
        bool rebuild = config != m_config;
        for (std::size_t s = 0; s < now.size() && !rebuild; ++s) {
            if (now[s] != m_sets[s])
                rebuild = true;
            else if (now[s] && (now[s]->nfont < m_scanned[s] ||
                                (m_scanned[s] > 0 && now[s]->fonts[m_scanned[s] - 1] != m_last[s])))
                rebuild = true;
        }
        if (rebuild) {
            m_files.clear();
            m_scanned = {0, 0};
            m_last = {nullptr, nullptr};
            m_config = config;
        }
        for (std::size_t s = 0; s < now.size(); ++s) {
            m_sets[s] = now[s];
            if (now[s])
                addFrom(s, now[s]);
        }
    }

    void addFrom(std::size_t s, FcFontSet* set) {
        for (int i = m_scanned[s]; i < set->nfont; ++i) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file)
                continue;
            auto [it, added] = m_files.try_emplace(reinterpret_cast<const char*>(file),
                                                   TFileEntry{static_cast<int>(s), i, 0});
            ++it->second.fonts;
        }
        m_scanned[s] = set->nfont;
        m_last[s] = set->nfont > 0 ? set->fonts[set->nfont - 1] : nullptr;
    }

    FcConfig* m_config = nullptr;
    std::array<FcFontSet*, 2> m_sets{};
    std::array<int, 2> m_scanned{};
    std::array<FcPattern*, 2> m_last{};
    std::unordered_map<std::string, TFileEntry> m_files;
};

std::mutex g_mutex;
TCounts g_counts;

// Never destroyed: Qt may still set up an engine while the program's statics go.
TFileIndex& fileIndex() {
    static auto* index = new TFileIndex;
    return *index;
}

FcPattern* forward(FcConfig* config, FcPattern* pattern, FcResult* result) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        ++g_counts.forwarded;
    }
    if (const TMatchFn fn = fontconfigMatch())
        return fn(config, pattern, result);
    if (result)
        *result = FcResultNoMatch;
    return nullptr;
}

} // namespace

bool active() {
    return fontconfigMatch() != nullptr &&
           dlsym(RTLD_DEFAULT, "FcFontMatch") == reinterpret_cast<void*>(&::FcFontMatch);
}

TCounts counts() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_counts;
}

} // namespace FontMatch

// Takes the place of fontconfig's function in this program (the executable's definition is
// the one the libraries bind to); see FontMatch.h.
extern "C" __attribute__((visibility("default"))) FcPattern*
FcFontMatch(FcConfig* config, FcPattern* pattern, FcResult* result) {
    FcChar8* file = nullptr;
    // Only Qt's question: the current configuration and a pattern that names a file.
    if (config || !pattern || !result ||
        FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch || !file)
        return FontMatch::forward(config, pattern, result);
    FcConfig* current = FcConfigGetCurrent();
    if (!current)
        return FontMatch::forward(config, pattern, result);
    std::unique_lock<std::mutex> lock(FontMatch::g_mutex);
    FcPattern* font = FontMatch::fileIndex().uniqueFont(current, reinterpret_cast<const char*>(file));
    if (font) {
        // Faces of one file differ by index; a pattern that asks for another face than the
        // file's only font is fontconfig's to decide.
        int wanted = 0, own = 0;
        if (FcPatternGetInteger(pattern, FC_INDEX, 0, &wanted) == FcResultMatch &&
            FcPatternGetInteger(font, FC_INDEX, 0, &own) == FcResultMatch && wanted != own)
            font = nullptr;
    }
    if (!font) {
        lock.unlock();
        return FontMatch::forward(config, pattern, result);
    }
    ++FontMatch::g_counts.indexed;
    // Prepared while the index is held: the font belongs to a set another thread may rebuild.
    FcPattern* prepared = FcFontRenderPrepare(current, pattern, font);
    *result = prepared ? FcResultMatch : FcResultNoMatch;
    return prepared;
}
