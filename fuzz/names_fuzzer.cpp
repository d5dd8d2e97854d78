// libFuzzer entry for the Unicode names-list parser: the input is a whole names file (with or
// without a byte-order mark). Every input must load, and every query must return, without a
// crash, a hang or a read outside the buffer.
#include "unicode/UnicodeLibrary.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TUnicodeNames names;
    names.LoadNamesListData(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    // The code points the input names first, and a few fixed ones.
    char32_t codes[] = {0x0000, 0x0041, 0x1F60, 0x4E00, 0xFFFF, 0x1F600, 0x10FFFF, 0};
    if (size >= 3)
        codes[7] = char32_t(data[0] << 16 | data[1] << 8 | data[2]);
    for (const char32_t code : codes) {
        const TUnicodeInfo info = names.GetUnicodeInfo(code);
        (void)info;
    }
    if (size >= 3)
        (void)FindCharacter(names, QString::fromLatin1(reinterpret_cast<const char*>(data), 3));
    return 0;
}
