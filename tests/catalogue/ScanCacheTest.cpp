// The scan cache: a scan with it lists exactly what a scan without it lists (every field of
// every item), reads only files whose key changed (also a file replaced by another of the same
// size and time), and ignores cache files it cannot trust.
#include "catalogue/ScanCache.h"
#include "catalogue/FontSearchThread.h"

#include "common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

bool haveFixtures() {
    return QFileInfo::exists(gmtest::fixturesDir() + "/GlyphmoorSans-Regular.ttf");
}

// A folder with every fixture font (sfnt, collections, Type 1 pairs, a file without names) and
// a damaged one.
QString makeFontFolder() {
    const QString dir = gmtest::makeTempDir("cachefonts");
    const QDir fixtures(gmtest::fixturesDir());
    for (const QString& name :
         fixtures.entryList({"*.ttf", "*.otf", "*.ttc", "*.otc", "*.pfb", "*.pfm", "*.afm"}))
        QFile::copy(fixtures.filePath(name), dir + "/" + name);
    QDir().mkpath(dir + "/sub");
    QFile::copy(fixtures.filePath("GlyphmoorSans-Bold.ttf"), dir + "/sub/Copy.ttf");
    // A collection of four faces and the fonts with variation axes, colour, fixed pitch and a
    // character map over all of Unicode (the facts the filters use).
    QDir().mkpath(dir + "/tables");
    for (const char* name : {"GlyphmoorQuad.ttc", "GlyphmoorVar.ttf", "GlyphmoorColour.ttf",
                             "GlyphmoorMono.ttf", "HostileCmapAll.ttf"})
        QFile::copy(fixtures.filePath(QStringLiteral("tables/") + name), dir + "/tables/" + name);
    QFile bad(dir + "/Damaged.ttf");
    bad.open(QIODevice::WriteOnly);
    const char head[] = {0, 1, 0, 0, 0, 12, 0, (char)0x80, 0, 3, 0, 0x20};
    bad.write(head, sizeof head);
    return dir;
}

struct ScanResult {
    TFontDirList list;
    std::vector<TFontFileItem*> listed;
    QStringList bad;
    TFontSearchThread::Stats stats;
};

std::unique_ptr<ScanResult> scan(const QString& dir, const QString& cacheFile) {
    auto r = std::make_unique<ScanResult>();
    auto d = std::make_unique<TFontDirItem>();
    d->SetDirectory(dir);
    d->SetSubDirs(true);
    d->SetActive(true);
    r->list.push_back(std::move(d));
    TFontSearchThread::scanBlocking(r->list, DefaultFontExt(), r->listed, r->bad, cacheFile,
                                    &r->stats);
    return r;
}

// Every field of every item, those without a row included, compared one by one.
void expectSameItems(const ScanResult& a, const ScanResult& b) {
    ASSERT_EQ(a.list.size(), b.list.size());
    EXPECT_EQ(a.bad, b.bad);
    ASSERT_EQ(a.listed.size(), b.listed.size());
    for (std::size_t i = 0; i < a.listed.size(); ++i)
        EXPECT_EQ(a.listed[i]->FFullFileName, b.listed[i]->FFullFileName);
    for (std::size_t d = 0; d < a.list.size(); ++d) {
        const TFontFileList& fa = a.list[d]->FFiles;
        const TFontFileList& fb = b.list[d]->FFiles;
        ASSERT_EQ(fa.size(), fb.size());
        for (std::size_t i = 0; i < fa.size(); ++i) {
            const TFontFileItem& x = *fa[i];
            const TFontFileItem& y = *fb[i];
            SCOPED_TRACE(x.FFullFileName.toStdString());
            EXPECT_EQ(x.FFullFileName, y.FFullFileName);
            EXPECT_EQ(x.FInstalled, y.FInstalled);
            EXPECT_EQ(x.FListed, y.FListed);
            EXPECT_EQ(x.FNoLink, y.FNoLink);
            EXPECT_EQ(x.FFolder == a.list[d].get(), y.FFolder == b.list[d].get());
            EXPECT_EQ(x.FFileSize, y.FFileSize);
            EXPECT_EQ(x.FFileName, y.FFileName);
            EXPECT_EQ(x.FFilePath, y.FFilePath);
            EXPECT_EQ(x.FNiceName, y.FNiceName);
            EXPECT_EQ(x.FFontStyle, y.FFontStyle);
            EXPECT_EQ(x.FFontType, y.FFontType);
            EXPECT_EQ(x.SystemFont(), y.SystemFont());
            EXPECT_EQ(x.FFaceIndex, y.FFaceIndex);
            EXPECT_EQ(x.FFaceCount, y.FFaceCount);
            EXPECT_EQ(x.FFacts, y.FFacts);
            const std::pair<const TSharedText*, const TSharedText*> narrow[] = {
                {&x.FFontName, &y.FFontName},
                {&x.FIdentifier, &y.FIdentifier},
                {&x.FFamily, &y.FFamily},
                {&x.FSubFamily, &y.FSubFamily},
                {&x.FPSname, &y.FPSname},
                {&x.FVersion, &y.FVersion},
                {&x.FTrademark, &y.FTrademark},
                {&x.FCopyright, &y.FCopyright},
                {&x.FPreferredSubfamily, &y.FPreferredSubfamily},
                {&x.FDesigner, &y.FDesigner},
                {&x.FPreferredFamily, &y.FPreferredFamily},
                {&x.FDescription, &y.FDescription},
                {&x.FManufacturerName, &y.FManufacturerName},
                {&x.FSampleText, &y.FSampleText},
                {&x.FURLDesigner, &y.FURLDesigner},
                {&x.FLicenseDescription, &y.FLicenseDescription},
                {&x.FLicenseInfoURL, &y.FLicenseInfoURL},
                {&x.FURLVendor, &y.FURLVendor}};
            for (const auto& [p, q] : narrow)
                EXPECT_EQ(*p, *q);
        }
    }
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(data), data.size());
}

// The sfnt files the reader reads without an error (the cache's entries; a collection's further
// faces are items of the same file).
int countSfnt(const ScanResult& r) {
    int n = 0;
    for (const auto& f : r.list[0]->FFiles)
        n += ScanCacheable(f->FFullFileName) && !r.bad.contains(f->FFullFileName) &&
                     f->FFaceIndex == 0
                 ? 1
                 : 0;
    return n;
}

// The cache's entries: one per face of those files.
int countSfntFaces(const ScanResult& r) {
    int n = 0;
    for (const auto& f : r.list[0]->FFiles)
        n += ScanCacheable(f->FFullFileName) && !r.bad.contains(f->FFullFileName) ? 1 : 0;
    return n;
}

} // namespace

TEST(ScanCache, ResultsWithAndWithoutTheCacheAreIdentical) {
    if (!haveFixtures())
        GTEST_SKIP() << "fixtures missing";
    const QString dir = makeFontFolder();
    const QString cache = gmtest::makeTempDir("cache1") + "/Tavelin/Glyphmoor/ScanCache.bin";
    const auto plain = scan(dir, {});
    EXPECT_FALSE(QFileInfo::exists(cache));
    const auto first = scan(dir, cache); // writes the cache
    ASSERT_TRUE(QFileInfo::exists(cache));
    EXPECT_EQ(first->stats.filesFromCache, 0);
    const auto second = scan(dir, cache); // served from it
    // Every readable sfnt file comes from the cache; the unreadable ones and Type 1 are read
    // again, and the unreadable ones reported again.
    EXPECT_EQ(second->stats.filesFromCache, countSfnt(*second));
    EXPECT_GT(second->stats.filesRead, 0);
    EXPECT_EQ(second->bad, QStringList({dir + "/Damaged.ttf", dir + "/GlyphmoorNoName.ttf"}));
    expectSameItems(*plain, *first);
    expectSameItems(*plain, *second);
}

TEST(ScanCache, ChangedAndReplacedFilesAreReadAgain) {
    if (!haveFixtures())
        GTEST_SKIP() << "fixtures missing";
    const QString dir = makeFontFolder();
    const QString cache = gmtest::makeTempDir("cache2") + "/ScanCache.bin";
    scan(dir, cache);

    // Replaced by another file of the same size and modification time: only the inode differs.
    const QString target = dir + "/GlyphmoorSans-Regular.ttf";
    QByteArray bytes = readAll(target);
    const QByteArray from = QByteArray("\0G\0l\0y\0p\0h\0m\0o\0o\0r\0 \0S\0a\0n\0s", 28);
    const QByteArray to = QByteArray("\0G\0l\0y\0p\0h\0m\0o\0o\0r\0 \0S\0a\0n\0z", 28);
    ASSERT_TRUE(bytes.contains(from));
    bytes.replace(from, to);
    struct stat old {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &old), 0);
    const QString tmp = dir + "/.replacement";
    writeAll(tmp, bytes);
    const timespec times[2] = {old.st_atim, old.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(tmp).constData(), times, 0), 0);
    ASSERT_EQ(::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(target).constData()),
              0);
    struct stat now {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &now), 0);
    ASSERT_EQ(now.st_size, old.st_size);
    ASSERT_EQ(now.st_mtim.tv_sec, old.st_mtim.tv_sec);
    ASSERT_EQ(now.st_mtim.tv_nsec, old.st_mtim.tv_nsec);
    ASSERT_NE(now.st_ino, old.st_ino);

    // Rewritten in place with another size.
    const QString grown = dir + "/GlyphmoorSerif-Bold.otf";
    QByteArray serif = readAll(grown);
    serif.append(QByteArray(16, '\0'));
    writeAll(grown, serif);

    const auto cached = scan(dir, cache);
    const auto plain = scan(dir, {});
    expectSameItems(*plain, *cached);
    bool sawReplaced = false;
    for (const TFontFileItem* item : cached->listed)
        if (item->FFullFileName == target) {
            sawReplaced = true;
            EXPECT_EQ(item->FFamily, "Glyphmoor Sanz");
        }
    EXPECT_TRUE(sawReplaced);
    EXPECT_EQ(cached->stats.filesFromCache, countSfnt(*cached) - 2); // replaced, grown
}

TEST(ScanCache, UntrustedCacheFilesAreIgnoredAndRebuilt) {
    if (!haveFixtures())
        GTEST_SKIP() << "fixtures missing";
    const QString dir = makeFontFolder();
    const QString cache = gmtest::makeTempDir("cache3") + "/ScanCache.bin";
    const auto plain = scan(dir, {});
    scan(dir, cache);
    const QByteArray good = readAll(cache);
    ASSERT_GT(good.size(), 64);

    QByteArray flipped = good;
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x20);
    QByteArray wrongVersion = good;
    wrongVersion[8] = 99;
    QByteArray badCount = good;
    badCount[12] = static_cast<char>(badCount[12] + 1);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"truncated header", good.left(20)},
        {"truncated payload", good.left(good.size() - 7)},
        {"one bit flipped", flipped},
        {"longer", good + QByteArray("x")},
        {"other version", wrongVersion},
        {"wrong count", badCount},
        {"foreign", QByteArray("[Settings]\nfoo=bar\n")},
        {"random", QByteArray(4096, '\x5a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeAll(cache, c.bytes);
        TScanCache probe;
        EXPECT_FALSE(probe.load(cache));
        EXPECT_TRUE(probe.isEmpty());
        const auto r = scan(dir, cache);
        EXPECT_EQ(r->stats.filesFromCache, 0);
        expectSameItems(*plain, *r);
        // Rebuilt: the next scan trusts the new file.
        TScanCache rebuilt;
        EXPECT_TRUE(rebuilt.load(cache));
        EXPECT_EQ(rebuilt.size(), countSfntFaces(*r));
    }
    // A cache folder that cannot be written: the scan lists all the same.
    const QString blocked = gmtest::makeTempDir("cache4") + "/file";
    writeAll(blocked, "x");
    const auto r = scan(dir, blocked + "/ScanCache.bin");
    expectSameItems(*plain, *r);
}

TEST(ScanCache, RoundTripKeepsEveryEntry) {
    TZVFontInfo info;
    info.FFontName = std::string("N\xe4me\0x", 7);
    info.FFamily = "Fam";
    info.FLicenseDescription = "shared licence";
    info.FNiceName = QStringLiteral("Łódź 𝒜");
    info.FFileName = "a.ttf";
    info.FFilePath = "/x/";
    info.FFontStyle = 3;
    info.FFontType = ftOpenType;
    info.FFileSize = 1234;
    TZVFontInfo other; // file name and folder not those of its path: stored as they are
    other.FLicenseDescription = "shared licence";
    other.FFileName = "other.ttf";
    other.FFilePath = "elsewhere/";
    const TScanFileKey key{1234, 5, 6, 7};
    TScanCacheWriter w;
    w.add("/x/a.ttf", key, info);
    w.add("/x/b.ttf", {1, 2, 3, 4}, other);
    w.add("/x/b.ttf", {1, 2, 3, 5}, other); // replaces the first
    EXPECT_EQ(w.size(), 2);
    const QString file = gmtest::makeTempDir("cache5") + "/c.bin";
    ASSERT_TRUE(w.save(file));
    TScanCache back;
    ASSERT_TRUE(back.load(file));
    EXPECT_EQ(back.size(), 2);
    const TScanCache::Entry* e = back.find("/x/a.ttf", key);
    ASSERT_NE(e, nullptr);
    TZVFontInfo got;
    got.FCopyright = "left over";
    back.apply(*e, got);
    EXPECT_EQ(got.FFontName, info.FFontName);
    EXPECT_EQ(got.FFamily, "Fam");
    EXPECT_EQ(got.FLicenseDescription, "shared licence");
    EXPECT_EQ(got.FCopyright, "");
    EXPECT_EQ(got.FNiceName, info.FNiceName);
    EXPECT_EQ(got.FFileName, "a.ttf");
    EXPECT_EQ(got.FFilePath, "/x/");
    EXPECT_EQ(got.FFontStyle, 3);
    EXPECT_EQ(got.FFontType, ftOpenType);
    EXPECT_EQ(got.FFileSize, 1234);
    const TScanCache::Entry* b = back.find("/x/b.ttf", {1, 2, 3, 5});
    ASSERT_NE(b, nullptr);
    TZVFontInfo gotOther;
    back.apply(*b, gotOther);
    EXPECT_EQ(gotOther.FFileName, "other.ttf");
    EXPECT_EQ(gotOther.FFilePath, "elsewhere/");
    EXPECT_EQ(back.find("/x/b.ttf", {1, 2, 3, 4}), nullptr);
    for (const TScanFileKey changed : {TScanFileKey{1235, 5, 6, 7}, TScanFileKey{1234, 6, 6, 7},
                                       TScanFileKey{1234, 5, 9, 7}, TScanFileKey{1234, 5, 6, 8}})
        EXPECT_EQ(back.find("/x/a.ttf", changed), nullptr);
    EXPECT_EQ(back.find("/x/c.ttf", key), nullptr);
    // An older cache's entries are kept behind the new ones, not over them.
    TScanCacheWriter again;
    again.add("/x/a.ttf", {9, 9, 9, 9}, other);
    for (const TScanCache::Entry& old : back.entries())
        again.addOlder(back, old);
    EXPECT_EQ(again.size(), 2);
    ASSERT_TRUE(again.save(file));
    ASSERT_TRUE(back.load(file));
    EXPECT_EQ(back.find("/x/a.ttf", key), nullptr);
    EXPECT_NE(back.find("/x/a.ttf", {9, 9, 9, 9}), nullptr);
    EXPECT_NE(back.find("/x/b.ttf", {1, 2, 3, 5}), nullptr);
}

TEST(ScanCache, FacesOfACollectionAndTheFilterFactsRoundTrip) {
    auto coverage = std::make_shared<const TCoverage>(
        TCoverage{{0x20, 0x7E}, {0xA0, 0x17F}, {0x4E00, 0x9FFF}, {0x20000, 0x2A6DF}});
    std::vector<TZVFontInfo> faces(3);
    for (int i = 0; i < 3; ++i) {
        TZVFontInfo& f = faces[std::size_t(i)];
        f.FFileName = "c.ttc";
        f.FFilePath = "/x/";
        f.FFontName = "Face " + std::to_string(i);
        f.FNiceName = QString::fromStdString(f.FFontName);
        f.FFaceIndex = i;
        f.FFaceCount = 4; // face 3 could not be read
        f.FFacts.hasOs2 = true;
        f.FFacts.weightClass = quint16(100 * (i + 3));
        f.FFacts.widthClass = 5;
        f.FFacts.fsSelection = i == 2 ? 0x21 : 0x40;
        f.FFacts.fsType = 8;
        f.FFacts.fixedPitch = i == 1;
        f.FFacts.variable = i == 2;
        f.FFacts.colourTables = i == 2 ? ctCOLR | ctCPAL : 0;
        f.FFacts.glyphCount = 65535;
        // Equal coverages are stored once, whether or not they share their object.
        f.FFacts.coverage = i == 1 ? std::make_shared<const TCoverage>(*coverage) : coverage;
    }
    TZVFontInfo single;
    single.FFacts.coverage = std::make_shared<const TCoverage>(TCoverage{{0, 0x10FFFF}});
    const TScanFileKey key{10, 20, 30, 40};
    TScanCacheWriter w;
    w.add("/x/c.ttc", key, faces[2]); // in any order: stored by face
    w.add("/x/c.ttc", key, faces[0]);
    w.add("/x/c.ttc", key, faces[1]);
    w.add("/x/s.ttf", {1, 2, 3, 4}, single);
    EXPECT_EQ(w.size(), 4);
    const QString file = gmtest::makeTempDir("cache-faces") + "/c.bin";
    ASSERT_TRUE(w.save(file));
    TScanCache back;
    ASSERT_TRUE(back.load(file));
    EXPECT_EQ(back.size(), 4);
    const TScanCache::Entry* e = back.find("/x/c.ttc", key);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->moreFaces, 2);
    for (int i = 0; i < 3; ++i) {
        TZVFontInfo got;
        back.apply(e[i], got);
        EXPECT_EQ(got.FFaceIndex, i);
        EXPECT_EQ(got.FFaceCount, 4);
        EXPECT_EQ(got.FFontName, faces[std::size_t(i)].FFontName);
        EXPECT_EQ(got.FFacts, faces[std::size_t(i)].FFacts);
    }
    EXPECT_EQ(e[0].facts.coverage, e[1].facts.coverage); // one coverage in memory too
    TZVFontInfo got;
    back.apply(*back.find("/x/s.ttf", {1, 2, 3, 4}), got);
    EXPECT_EQ(*got.FFacts.coverage, (TCoverage{{0, 0x10FFFF}}));

    // The file changed: its faces are read anew and replace all the older ones.
    TScanCacheWriter again;
    TZVFontInfo only = faces[0];
    only.FFaceCount = 1;
    again.add("/x/c.ttc", {11, 20, 30, 40}, only);
    for (const TScanCache::Entry& old : back.entries())
        again.addOlder(back, old);
    EXPECT_EQ(again.size(), 2);
    ASSERT_TRUE(again.save(file));
    ASSERT_TRUE(back.load(file));
    ASSERT_NE(back.find("/x/c.ttc", {11, 20, 30, 40}), nullptr);
    EXPECT_EQ(back.find("/x/c.ttc", {11, 20, 30, 40})->moreFaces, 0);
}

TEST(ScanCache, AFileRewrittenInPlaceWithItsOldTimeIsReadAgain) {
    if (!haveFixtures())
        GTEST_SKIP() << "fixtures missing";
    const QString dir = makeFontFolder();
    const QString cache = gmtest::makeTempDir("cache-ctime") + "/ScanCache.bin";
    scan(dir, cache);

    // Same inode, same size, the old modification time put back: only the change time differs.
    const QString target = dir + "/GlyphmoorSans-Regular.ttf";
    QByteArray bytes = readAll(target);
    const QByteArray from = QByteArray("\0G\0l\0y\0p\0h\0m\0o\0o\0r\0 \0S\0a\0n\0s", 28);
    const QByteArray to = QByteArray("\0G\0l\0y\0p\0h\0m\0o\0o\0r\0 \0S\0a\0n\0z", 28);
    ASSERT_TRUE(bytes.contains(from));
    bytes.replace(from, to);
    struct stat old {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &old), 0);
    // The kernel's clock for file times moves in ticks of a few milliseconds.
    ::usleep(30'000);
    writeAll(target, bytes);
    const timespec times[2] = {old.st_atim, old.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(target).constData(), times, 0), 0);
    struct stat now {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &now), 0);
    ASSERT_EQ(now.st_ino, old.st_ino);
    ASSERT_EQ(now.st_size, old.st_size);
    ASSERT_EQ(now.st_mtim.tv_nsec, old.st_mtim.tv_nsec);

    const auto cached = scan(dir, cache);
    bool seen = false;
    for (const TFontFileItem* item : cached->listed)
        if (item->FFullFileName == target) {
            seen = true;
            EXPECT_EQ(item->FFamily, "Glyphmoor Sanz");
        }
    EXPECT_TRUE(seen);
    EXPECT_EQ(cached->stats.filesFromCache, countSfnt(*cached) - 1);
}

namespace {

// The cache's hash (FNV-1a over 64-bit words, the tail bytewise), so a test can forge a file
// whose hash holds.
quint64 cacheHash(const QByteArray& data) {
    quint64 h = 1469598103934665603ull;
    qsizetype i = 0;
    for (; i + 8 <= data.size(); i += 8) {
        quint64 w;
        std::memcpy(&w, data.constData() + i, 8);
        h ^= w;
        h *= 1099511628211ull;
    }
    for (; i < data.size(); ++i) {
        h ^= static_cast<unsigned char>(data[i]);
        h *= 1099511628211ull;
    }
    return h;
}

template <typename T> void put(QByteArray& out, T v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// A cache file with a valid hash around the payload; the version is read from a real cache.
QByteArray forgedCache(quint32 version, quint32 entries, const QByteArray& payload) {
    QByteArray file("GMSCAN\r\n", 8);
    put<quint32>(file, version);
    put<quint32>(file, entries);
    put<quint64>(file, static_cast<quint64>(payload.size()));
    put<quint64>(file, cacheHash(payload));
    return file + payload;
}

// Limits the address space of this process for one scope: an allocation beyond it fails as it
// would on a machine with little memory.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(rlim_t extraBytes) {
        ::getrlimit(RLIMIT_AS, &m_old);
        rlim_t used = 0;
        QFile status("/proc/self/status");
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("VmSize:"))
                    used = line.mid(7).trimmed().split(' ').value(0).toULongLong() * 1024;
        rlimit lim = m_old;
        lim.rlim_cur = used + extraBytes;
        m_set = used > 0 && ::setrlimit(RLIMIT_AS, &lim) == 0;
    }
    ~AddressSpaceLimit() { ::setrlimit(RLIMIT_AS, &m_old); }
    bool set() const { return m_set; }

private:
    rlimit m_old{};
    bool m_set = false;
};

} // namespace

TEST(ScanCache, CountsTheFileCannotHoldAreRefusedBeforeAllocating) {
    // Take the format version from a real cache, so the forged files pass that check.
    const QString dir = gmtest::makeTempDir("cache-forged");
    TScanCacheWriter w;
    TZVFontInfo info;
    w.add("/x/a.ttf", {1, 2, 3, 4}, info);
    ASSERT_TRUE(w.save(dir + "/real.bin"));
    const QByteArray real = readAll(dir + "/real.bin");
    quint32 version = 0;
    std::memcpy(&version, real.constData() + 8, 4);

    QByteArray manyTexts;
    put<quint32>(manyTexts, 180'000'000); // texts claimed
    manyTexts.append(QByteArray(60, '\0'));
    QByteArray manyEntries;
    put<quint32>(manyEntries, 0); // no texts
    manyEntries.append(QByteArray(200, '\0'));
    QByteArray longText;
    put<quint32>(longText, 1);
    put<quint32>(longText, 0xFFFFFFF0u); // a text of 4 GB in a file of a few bytes
    longText.append(QByteArray(16, 'a'));
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"180,000,000 texts", forgedCache(version, 0, manyTexts)},
        {"9,000,000 entries", forgedCache(version, 9'000'000, manyEntries)},
        {"a text longer than the file", forgedCache(version, 0, longText)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir + "/ScanCache.bin";
        writeAll(file, c.bytes);
        TScanCache cache;
        bool loaded = true;
        {
            // 1 GB more than now: far more than the file needs, far less than the counts claim.
            AddressSpaceLimit limit(rlim_t(1) << 30);
            ASSERT_TRUE(limit.set());
            EXPECT_NO_THROW(loaded = cache.load(file));
        }
        EXPECT_FALSE(loaded);
        EXPECT_TRUE(cache.isEmpty());
    }
}

TEST(ScanCache, NothingButARegularFileIsReadOrWritten) {
    if (!haveFixtures())
        GTEST_SKIP() << "fixtures missing";
    const QString dir = makeFontFolder();
    const auto plain = scan(dir, {});
    const QString cacheDir = gmtest::makeTempDir("cache-link");
    const QString cache = cacheDir + "/ScanCache.bin";

    // A link to another file: the scan lists as without a cache and the file keeps its bytes.
    const QString victim = cacheDir + "/victim.txt";
    writeAll(victim, "keep me\n");
    ASSERT_TRUE(QFile::link(victim, cache));
    expectSameItems(*plain, *scan(dir, cache));
    EXPECT_EQ(readAll(victim), QByteArray("keep me\n"));
    EXPECT_TRUE(QFileInfo(cache).isSymLink());
    // A dangling link: nothing is created at its target.
    QFile::remove(cache);
    ASSERT_TRUE(QFile::link(cacheDir + "/nowhere.bin", cache));
    scan(dir, cache);
    EXPECT_FALSE(QFileInfo::exists(cacheDir + "/nowhere.bin"));
    EXPECT_TRUE(QFileInfo(cache).isSymLink());
    // A link to a device and a FIFO: not read endlessly, not waited on, left in place.
    QFile::remove(cache);
    ASSERT_TRUE(QFile::link("/dev/zero", cache));
    TScanCache probe;
    EXPECT_FALSE(probe.load(cache));
    expectSameItems(*plain, *scan(dir, cache));
    QFile::remove(cache);
    ASSERT_EQ(::mkfifo(QFile::encodeName(cache).constData(), 0600), 0);
    EXPECT_FALSE(probe.load(cache));
    expectSameItems(*plain, *scan(dir, cache));
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(cache).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // A regular file again: written and trusted.
    QFile::remove(cache);
    scan(dir, cache);
    EXPECT_TRUE(probe.load(cache));
}

TEST(ScanCache, AFileReadAheadIsTakenOnlyWhileItIsUnchanged) {
    // The first scan may take the cache read while the window was being built: never once the
    // file has been replaced or rewritten since, and never for another file.
    const QString dir = gmtest::makeTempDir("cachepreload");
    const QString file = dir + "/c.bin";
    auto write = [&file](const QString& path, qint64 size) {
        TZVFontInfo info;
        info.FNiceName = path;
        info.FFileName = "a.ttf";
        info.FFilePath = "/x/";
        TScanCacheWriter w;
        w.add(path, TScanFileKey{size, 5, 6, 7}, info);
        return w.save(file);
    };
    ASSERT_TRUE(write("/x/a.ttf", 10));
    enum class Change { None, Replaced, RewrittenInPlace, Removed, OtherFile };
    for (const Change change : {Change::None, Change::Replaced, Change::RewrittenInPlace,
                                Change::Removed, Change::OtherFile}) {
        ASSERT_TRUE(write("/x/a.ttf", 10));
        TScanCachePreload ahead(file);
        ahead.wait(); // the changes below come after the read
        switch (change) {
        case Change::None:
        case Change::OtherFile:
            break;
        case Change::Replaced: // a new file in its place (what the scan's save does)
            ASSERT_TRUE(write("/x/b.ttf", 20));
            break;
        case Change::RewrittenInPlace: {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            const QByteArray all = f.readAll();
            f.seek(0);
            f.write(all);
            f.write("x"); // one byte longer
            break;
        }
        case Change::Removed:
            ASSERT_TRUE(QFile::remove(file));
            break;
        }
        TScanCache taken;
        const bool ok = ahead.take(change == Change::OtherFile ? dir + "/d.bin" : file, taken);
        EXPECT_EQ(ok, change == Change::None) << int(change);
        if (ok) {
            ASSERT_EQ(taken.size(), 1);
            EXPECT_EQ(taken.entries().front().path, QStringLiteral("/x/a.ttf"));
        } else {
            EXPECT_TRUE(taken.isEmpty()) << int(change);
        }
        // Once only.
        TScanCache again;
        EXPECT_FALSE(ahead.take(file, again));
    }
}
