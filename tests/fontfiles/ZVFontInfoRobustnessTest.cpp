// Thousands of damaged variants of real fonts: truncated, bit-flipped, with extreme values in
// place of offsets and counts, and plain random files. Every call must either return or raise
// the read error, and every name read must be valid UTF-8.
#include "fontfiles/ZVFontInfo.h"

#include "common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kRngStart = 20261218; // fixed random start value: runs are repeatable

// Walks the string one sequence at a time: the lead byte gives the number of continuation bytes,
// then each of those must look like 10xxxxxx. An empty string passes.
bool validUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // n counts the continuation bytes after the lead. 0xC5 masked with 0xE0 is 0xC0, so n is
        // 1. The value 4 marks bytes that cannot start a sequence: 0x80 to 0xBF, and 0xF8 upwards.
        const size_t n = c < 0x80             ? 0
                         : (c & 0xE0) == 0xC0 ? 1
                         : (c & 0xF0) == 0xE0 ? 2
                         : (c & 0xF8) == 0xF0 ? 3
                                              : 4;
        // A sequence that runs past the end is rejected here, before s[i + k] is read. With a
        // two-byte lead as the last byte, i + 1 equals the size.
        if (n == 4 || i + n >= s.size() + (n == 0))
            return false;
        for (size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n + 1;
    }
    return true;
}

// Tally over all variants of a test. Faults are collected as text instead of failing at once, so
// one bad variant does not end the run.
struct Outcome {
    int returned = 0;
    int raised = 0;
    std::vector<std::string> faults;
};

// Reads one file with a fresh object and sorts the result into returned, raised or fault. A call
// that returns with bad contents counts as returned and adds a fault as well.
void readOnce(const QString& path, Outcome& o, const std::string& what) {
    TZVFontInfo fi;
    try {
        const int code = fi.LoadFromFile(path);
        // The tests write the file just before and give it an extension of a supported kind, so a
        // code other than 0 is a fault even for damaged contents.
        if (code != 0)
            o.faults.push_back(what + ": code " + std::to_string(code));
        ++o.returned;
        for (const TSharedText* s :
             {&fi.FFontName, &fi.FFamily, &fi.FSubFamily, &fi.FIdentifier, &fi.FPSname,
              &fi.FVersion, &fi.FCopyright, &fi.FTrademark, &fi.FDescription,
              &fi.FLicenseDescription, &fi.FSampleText, &fi.FDesigner})
            if (!validUtf8(*s))
                o.faults.push_back(what + ": invalid UTF-8");
        // Damage may wipe out every name, yet the reader must still offer something to display.
        if (fi.FNiceName.isEmpty())
            o.faults.push_back(what + ": empty display name");
    } catch (const EFontReadError&) {
        // The expected error has its own handler ahead of the general one, which would record it
        // as a fault.
        ++o.raised;
    } catch (const std::exception& e) {
        o.faults.push_back(what + ": unexpected exception " + e.what());
    }
}

// A file that cannot be opened gives an empty array, so callers check for emptiness where it
// matters.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Rewrites the file in place and cuts it to the new length. (Truncating to zero first makes
// ext4 flush every small rewrite to disk, which slows thousands of variants down.)
void writeAll(const QString& path, const QByteArray& data) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, data.constData(), size_t(data.size()), 0), data.size());
    // Without this cut, a short variant would keep the tail of a longer one before it: 12 bytes
    // written over 5000 would leave 4988 old bytes behind.
    ASSERT_EQ(::ftruncate(fd, data.size()), 0);
    ::close(fd);
}

// Damages a copy of data in one of several ways.
QByteArray damage(const QByteArray& data, std::mt19937& rng, std::string& how) {
    // Gives 0 to n - 1, and 0 for n = 0, where the modulo would divide by zero.
    auto pick = [&](quint64 n) { return n ? quint64(rng() % n) : 0; };
    // Most structure a reader looks at lies in the first KiB or so, so half the damage goes there.
    auto position = [&]() -> int {
        if (data.isEmpty())
            return 0;
        return int(rng() % 2 ? pick(std::min<qsizetype>(data.size(), 1024)) : pick(data.size()));
    };
    // QByteArray copies on write, so changes to out leave the caller's original intact for the
    // next variant.
    QByteArray out = data;
    switch (rng() % 4) {
    case 0: { // truncate
        // Two in three cuts fall within the first 4096 bytes. The + 1 lets the full length come up
        // too: for 10 bytes the result is 0 to 10, and 10 cuts nothing.
        const int len = rng() % 3 ? int(pick(std::min<qsizetype>(data.size(), 4096) + 1))
                                  : int(pick(data.size() + 1));
        how = "truncated to " + std::to_string(len);
        return out.left(len);
    }
    case 1: { // flip bits
        const int flips = 1 + int(pick(16));
        how = std::to_string(flips) + " bits flipped";
        for (int i = 0; i < flips && !out.isEmpty(); ++i) {
            const int at = position(); // one call: operand order would be unspecified
            out[at] = char(out[at] ^ (1 << pick(8)));
        }
        return out;
    }
    case 2: { // extreme 16- or 32-bit values in place of counts and offsets
        // Values on either side of the 8-, 16- and 32-bit borders, signed and unsigned. The last
        // one wraps to 0 when 16 is added in 32 bits.
        static const quint32 values[] = {0,          1,          0x7F,       0x80,
                                         0xFF,       0x7FFF,     0x8000,     0xFFFF,
                                         0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFF0};
        const int count = 1 + int(pick(4));
        how = std::to_string(count) + " extreme values";
        for (int i = 0; i < count && out.size() >= 4; ++i) {
            // Moved back so that four bytes fit even when only two are written. The loop condition
            // keeps size - 4 from going negative.
            const int at = std::min<int>(position(), int(out.size()) - 4);
            const quint32 v = values[pick(std::size(values))];
            const int width = rng() % 2 ? 2 : 4;
            // Writes big-endian, the byte order of sfnt files. With width 2 only the low half is
            // used, so 0x80000000 becomes 00 00 and 0xFFFFFFF0 becomes FF F0.
            for (int k = 0; k < width; ++k)
                out[at + k] = char((v >> (8 * (width - 1 - k))) & 0xFF);
        }
        return out;
    }
    default: { // random block
        const int len = 1 + int(pick(64));
        how = "random block of " + std::to_string(len);
        const int at = position();
        for (int k = 0; k < len && at + k < out.size(); ++k)
            out[at + k] = char(rng());
        return out;
    }
    }
}

struct Source {
    QString path;    // the file that is damaged
    QString partner; // Type 1: the other file of the pair, copied unchanged (may be empty)
    int variants;
};

// Builds the list in name order. The generator runs on from source to source, so an added or
// missing font changes the damage done to those after it.
std::vector<Source> sources() {
    std::vector<Source> list;
    const QDir fixtures(gmtest::fixturesDir());
    for (const QString& name :
         fixtures.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf"),
                             QStringLiteral("*.ttc"), QStringLiteral("*.otc")},
                            QDir::Files, QDir::Name))
        list.push_back({fixtures.filePath(name), QString(), 300});
    for (const QString& name :
         fixtures.entryList({QStringLiteral("*.pfb")}, QDir::Files, QDir::Name)) {
        const QString pfb = fixtures.filePath(name);
        const QString pfm = pfb.left(pfb.size() - 4) + QStringLiteral(".pfm");
        const bool pair = QFileInfo::exists(pfm);
        list.push_back({pfb, pair ? pfm : QString(), 250});
        // Both halves of a pair get a turn at being damaged while the other stays whole.
        if (pair)
            list.push_back({pfm, pfb, 250});
    }
    // Fonts of Debian's font packages that the set-up installs.
    for (const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                             "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                             "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
                             "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
                             "/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb"})
        if (QFileInfo::exists(QString::fromLatin1(path)))
            list.push_back({QString::fromLatin1(path), QString(), 150});
    return list;
}

TEST(ZVFontInfoRobustness, DamagedVariantsOfRealFonts) {
    const QString dir = gmtest::makeTempDir(QStringLiteral("damaged"));
    const std::vector<Source> list = sources();
    // Guards against a run that passes because there was hardly anything to damage.
    ASSERT_GE(list.size(), 20u) << "fixture fonts missing";
    std::mt19937 rng(kRngStart);
    Outcome o;
    for (const Source& src : list) {
        const QByteArray original = readAll(src.path);
        ASSERT_FALSE(original.isEmpty()) << src.path.toStdString();
        // The suffix is kept because the reader goes by it. Both halves of a pair get the base
        // name "probe", so they lie side by side as a pair.
        const QString target = dir + QStringLiteral("/probe.") + QFileInfo(src.path).suffix();
        if (!src.partner.isEmpty())
            writeAll(dir + QStringLiteral("/probe.") + QFileInfo(src.partner).suffix(),
                     readAll(src.partner));
        for (int i = 0; i < src.variants; ++i) {
            std::string how;
            writeAll(target, damage(original, rng, how));
            readOnce(target, o, QFileInfo(src.path).fileName().toStdString() + " " + how);
        }
        QFile::remove(target);
        // A partner left behind would be lying beside the next source with the same suffix.
        if (!src.partner.isEmpty())
            QFile::remove(dir + QStringLiteral("/probe.") + QFileInfo(src.partner).suffix());
    }
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(o.faults.empty()) << o.faults.size() << " faults, first: " << o.faults.front();
    EXPECT_GT(o.raised, 100) << "damage that the reader must notice";
    EXPECT_GT(o.returned, 100);
    std::printf("[ robustness ] %d variants returned, %d raised the read error\n", o.returned,
                o.raised);
}

TEST(ZVFontInfoRobustness, RandomFiles) {
    const QString dir = gmtest::makeTempDir(QStringLiteral("random"));
    std::mt19937 rng(kRngStart + 1);
    // Known openings carry the random bytes past a first look at the file type. Lengths are
    // explicit where a literal holds zero bytes, which would otherwise end it.
    static const QByteArray starts[] = {
        QByteArray(),       QByteArray("ttcf"),        QByteArray("\0\1\0\0", 4),
        QByteArray("OTTO"), QByteArray("\x80\x01", 2), QByteArray("%!PS-AdobeFont")};
    static const char* exts[] = {"ttf", "otf", "ttc", "otc", "pfb", "pfm"};
    Outcome o;
    for (int i = 0; i < 1500; ++i) {
        QByteArray data = starts[rng() % std::size(starts)];
        const quint32 limit = rng() % 4 ? 600 : 8192;
        const int len = int(rng() % limit);
        // Seven in eight bytes are fully random. The rest are split between zero and newline,
        // which makes small numbers and line ends more frequent.
        for (int k = 0; k < len; ++k)
            data.append(char(rng() % 8 ? rng() % 256 : (rng() % 2 ? 0 : '\n')));
        const char* ext = exts[rng() % std::size(exts)];
        const QString path = dir + QStringLiteral("/zufall.") + QLatin1String(ext);
        writeAll(path, data);
        // Type 1: sometimes with a random partner beside it.
        const QString other =
            dir + (QLatin1String(ext) == QLatin1String("pfb") ? QStringLiteral("/zufall.pfm")
                                                              : QStringLiteral("/zufall.pfb"));
        // An earlier round may have left this file, and the rounds without a partner must really
        // have none.
        QFile::remove(other);
        // The partner is a tail of the same data, anything from the whole of it down to an empty
        // file.
        if (rng() % 2)
            writeAll(other, data.mid(int(rng() % (data.size() + 1))));
        readOnce(path, o, std::string("random ") + ext + " #" + std::to_string(i));
    }
    EXPECT_TRUE(o.faults.empty()) << o.faults.size() << " faults, first: " << o.faults.front();
}

} // namespace
