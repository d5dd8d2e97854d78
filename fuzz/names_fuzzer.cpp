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
    quint16 codes[] = {0x0000, 0x0041, 0x1F60, 0x4E00, 0xFFFF, 0};
    if (size >= 2)
        codes[5] = quint16(data[0] << 8 | data[1]);
    for (const quint16 code : codes) {
        const TUnicodeInfo info = names.GetUnicodeInfo(code);
        (void)info;
    }
    if (size >= 3)
        (void)FindCharacter(names, QString::fromLatin1(reinterpret_cast<const char*>(data), 3));
    return 0;
}
