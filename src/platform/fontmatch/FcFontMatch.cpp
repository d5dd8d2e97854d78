// The program's FcFontMatch; what it replaces and why: platform/FontMatch.h.
#include "platform/FontMatch.h"

#include <fontconfig/fontconfig.h>

#include <dlfcn.h>

#include <array>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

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

// The file and face index of a set's font; false when it names no file.
bool fileOf(FcPattern* font, std::string& file, int& index) {
    FcChar8* name = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &name) != FcResultMatch || !name)
        return false;
    file = reinterpret_cast<const char*>(name);
    index = 0;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    return true;
}

// What the index last read of one font set: how many fonts, and which the last of them was.
// Kept as a name and a position, never as a pointer: Qt builds the application set anew when a
// font is removed, and the old one is freed.
struct TSetMark {
    int scanned = 0;
    std::string lastFile;
    int lastIndex = 0;
    bool lastNamed = false;
};

// The files of a configuration's system and application fonts. Qt only appends to the
// application set while fonts are added and builds it anew when one is removed, so the index
// grows with the sets and is rebuilt when a set no longer starts with what was read.
class TFileIndex {
public:
    // The only font of config that names file, from the sets as they are now; null when none
    // or several do. config is referenced by the caller for the call.
    FcPattern* uniqueFont(FcConfig* config, const char* file) {
        const std::array<FcFontSet*, 2> sets = {FcConfigGetFonts(config, FcSetSystem),
                                                FcConfigGetFonts(config, FcSetApplication)};
        refresh(config, sets);
        const auto it = m_files.find(keyOf(file));
        if (it == m_files.end() || it->second.fonts != 1)
            return nullptr;
        FcFontSet* set = sets[static_cast<std::size_t>(it->second.set)];
        if (!set || it->second.index >= set->nfont)
            return nullptr;
        FcPattern* font = set->fonts[it->second.index];
        std::string own;
        int index = 0;
        if (!fileOf(font, own, index) || own != file)
            return nullptr;
        return font;
    }

    // Takes in what the sets of config gained since the last call.
    void catchUp(FcConfig* config) {
        refresh(config, {FcConfigGetFonts(config, FcSetSystem),
                         FcConfigGetFonts(config, FcSetApplication)});
    }

private:
    void refresh(FcConfig* config, const std::array<FcFontSet*, 2>& sets) {
        bool rebuild = config != m_config;
        for (std::size_t s = 0; s < sets.size() && !rebuild; ++s)
            rebuild = !stillStartsWithMark(sets[s], m_marks[s]);
        if (rebuild) {
            m_files.clear();
            m_marks = {};
            if (config != m_config) {
                // Held while the index describes it, so no other configuration takes its address.
                FcConfigReference(config);
                if (m_config)
                    FcConfigDestroy(m_config);
                m_config = config;
            }
        }
        for (std::size_t s = 0; s < sets.size(); ++s)
            if (sets[s])
                addFrom(s, sets[s]);
    }

    static bool stillStartsWithMark(FcFontSet* set, const TSetMark& mark) {
        const int n = set ? set->nfont : 0;
        if (n < mark.scanned)
            return false;
        if (mark.scanned == 0)
            return true;
        std::string file;
        int index = 0;
        const bool named = fileOf(set->fonts[mark.scanned - 1], file, index);
        return named == mark.lastNamed &&
               (!named || (file == mark.lastFile && index == mark.lastIndex));
    }

    void addFrom(std::size_t s, FcFontSet* set) {
        TSetMark& mark = m_marks[s];
        std::string file;
        int index = 0;
        for (int i = mark.scanned; i < set->nfont; ++i) {
            mark.lastNamed = fileOf(set->fonts[i], file, index);
            if (!mark.lastNamed)
                continue;
            mark.lastFile = file;
            mark.lastIndex = index;
            auto [it, added] =
                m_files.try_emplace(keyOf(file), TFileEntry{static_cast<int>(s), i, 0});
            ++it->second.fonts;
        }
        mark.scanned = set->nfont;
    }

    // A file is known by a hash of its name (tens of thousands of names would be megabytes):
    // two files of one hash count as one file of several fonts, which leaves their questions to
    // fontconfig, and the font found is checked against the file asked for.
    static std::size_t keyOf(std::string_view file) { return std::hash<std::string_view>{}(file); }

    FcConfig* m_config = nullptr; // referenced
    std::array<TSetMark, 2> m_marks{};
    std::unordered_map<std::size_t, TFileEntry> m_files;
};

std::mutex g_mutex;

// Never destroyed: Qt may still set up an engine while the program's statics go.
TFileIndex& fileIndex() {
    static auto* index = new TFileIndex;
    return *index;
}

FcPattern* forward(FcConfig* config, FcPattern* pattern, FcResult* result) {
    FontMatch::countForwarded();
    if (const TMatchFn fn = fontconfigMatch())
        return fn(config, pattern, result);
    if (result)
        *result = FcResultNoMatch;
    return nullptr;
}

// The prepared pattern of the only font of the current configuration that names the pattern's
// file and face; null (nothing done) when fontconfig has to decide.
FcPattern* answerFromIndex(FcPattern* pattern, const char* file) {
    // As fontconfig's own FcFontMatch: a reference on the configuration for the call.
    FcConfig* current = FcConfigReference(nullptr);
    if (!current)
        return nullptr;
    FcPattern* prepared = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        FcPattern* font = fileIndex().uniqueFont(current, file);
        // Faces of one file differ by index; a pattern that asks for another face than the
        // file's only font is fontconfig's to decide.
        int wanted = 0, own = 0;
        if (font && FcPatternGetInteger(pattern, FC_INDEX, 0, &wanted) == FcResultMatch &&
            FcPatternGetInteger(font, FC_INDEX, 0, &own) == FcResultMatch && wanted != own)
            font = nullptr;
        // Prepared while the index is held: the font belongs to a set another thread may
        // rebuild.
        if (font)
            prepared = FcFontRenderPrepare(current, pattern, font);
    }
    FcConfigDestroy(current);
    return prepared;
}

// The index brought up to date with the current configuration, outside an engine set-up.
void catchUpIndex() {
    FcConfig* current = FcConfigReference(nullptr);
    if (!current)
        return;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        fileIndex().catchUp(current);
    }
    FcConfigDestroy(current);
}

// Linked into a program, the replacement offers its catch-up to the loader of temporary fonts.
const bool g_catchUpOffered = (FontMatch::setCatchUp(&catchUpIndex), true);

} // namespace

// Takes the place of fontconfig's function in this program (the executable's definition is
// the one the libraries bind to); see platform/FontMatch.h.
extern "C" __attribute__((visibility("default"))) FcPattern*
FcFontMatch(FcConfig* config, FcPattern* pattern, FcResult* result) {
    FcChar8* file = nullptr;
    // Only Qt's question: the current configuration and a pattern that names a file.
    if (!FontMatch::enabled() || config || !pattern || !result ||
        FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch || !file)
        return forward(config, pattern, result);
    FcPattern* prepared = answerFromIndex(pattern, reinterpret_cast<const char*>(file));
    if (!prepared)
        return forward(config, pattern, result);
    FontMatch::countIndexed();
    *result = FcResultMatch;
    return prepared;
}
