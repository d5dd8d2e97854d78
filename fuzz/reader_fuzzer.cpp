// libFuzzer entry for the font file reader. The first input byte picks the kind of file (and,
// for Type 1, whether a partner file is written from the tail of the input); the rest becomes
// the file's contents. Every input must end in a return or in the reader's read error.
#include "fontfiles/ZVFontInfo.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

const std::string& workDir() {
    static const std::string dir = [] {
        char pattern[] = "/tmp/glyphmoor-fuzz-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (!made)
            std::abort();
        return std::string(made);
    }();
    return dir;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    static const char* const kinds[] = {"ttf", "otf", "ttc", "otc", "pfb", "pfm", "pfb", "pfm"};
    const unsigned pick = data[0];
    const std::string ext = kinds[pick & 7];
    const bool withPartner = (pick & 8) != 0 && (ext == "pfb" || ext == "pfm");
    ++data;
    --size;
    const std::string base = workDir() + "/f";
    const std::string other = base + (ext == "pfb" ? ".pfm" : ".pfb");
    size_t main = size;
    if (withPartner) {
        main = size / 2;
        writeFile(other, data + main, size - main);
    } else {
        ::unlink(other.c_str());
    }
    writeFile(base + "." + ext, data, main);

    const QString path = QString::fromStdString(base + "." + ext);
    TZVFontInfo fi;
    try {
        fi.LoadFromFile(path);
    } catch (const EFontReadError&) {
    }
    // Every face of a collection with its facts (OS/2, post, maxp, fvar, colour, cmap), and the
    // details read on demand (fvar axes and instances, STAT, GSUB/GPOS features).
    std::vector<TZVFontInfo> faces;
    QStringList damaged;
    try {
        TZVFontInfo::LoadFaces(path, faces, &damaged);
    } catch (const EFontReadError&) {
    }
    for (int face = 0; face < 3; ++face) {
        TFontDetails details;
        QString error;
        ReadFontDetails(path, face, &details, &error);
    }
    return 0;
}
