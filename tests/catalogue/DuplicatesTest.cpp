/*
 * Checks how copies of one font are found among listed files, told apart and picked out.
 * FindGroups joins items by their names, then TInspector looks at the files behind each group,
 * marks the copies, settles the reference and the used one, and can drop a group that turns out to
 * be a single file. AllButNewest and AllButUsed choose from the inspected groups, so Inspect has
 * to run first. The items belong to vectors in each test, and FindGroups gets plain pointers to
 * them. Answers about the used face are compared with fc-match run as its own process.
 */
#include "catalogue/Duplicates.h"

#include "common/TestEnv.h"
#include "fontfiles/UsedFaces.h"
#include "platform/FontMatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRawFont>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using namespace Duplicates;

namespace {

QString dupFixture(const QString& name) {
    return gmtest::fixturesDir() + "/duplicates/" + name;
}

bool haveDupFixtures() {
    return QFileInfo::exists(dupFixture("dup-base.otf"));
}

// A failed load is reported through EXPECT, as ASSERT cannot be used in a function that returns a
// value; the item is handed back all the same.
std::unique_ptr<TFontFileItem> readItem(const QString& path) {
    auto item = std::make_unique<TFontFileItem>(path);
    EXPECT_EQ(item->LoadFromFile(), 0) << path.toStdString();
    return item;
}

// Builds an item without touching the disk, so the path may be invented. The full name also serves
// as the family.
std::unique_ptr<TFontFileItem> namedItem(const QString& path, const char* ps, const char* full,
                                         TFontStyles style = 0, const char* version = "") {
    auto item = std::make_unique<TFontFileItem>(path);
    item->FPSname = ps;
    item->FFontName = full;
    item->FFamily = full;
    item->FFontStyle = style;
    item->FVersion = version;
    return item;
}

// The pointers stay valid only while the vector keeps its items.
std::vector<const TFontFileItem*> pointers(const std::vector<std::unique_ptr<TFontFileItem>>& v) {
    std::vector<const TFontFileItem*> out;
    for (const auto& i : v)
        out.push_back(i.get());
    return out;
}

// A null result means that the path is no copy of the group, which some tests expect. The pointer
// leads into g.copies and holds while that list is unchanged.
const TCopy* copyAt(const TGroup& g, const QString& path) {
    for (const TCopy& c : g.copies)
        if (c.path == path)
            return &c;
    return nullptr;
}

// QFile::copy refuses to overwrite, so an existing target is removed first.
bool copyFile(const QString& from, const QString& to) {
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile::remove(to);
    return QFile::copy(from, to);
}

// The path is made canonical so that links do not spoil the comparison. When fc-match prints
// nothing, or names a file that does not exist, the result is empty.
QString fcMatchFile(const QString& query) {
    QProcess p;
    p.start("fc-match", {"--format", "%{file}", query});
    p.waitForFinished(60000);
    return QFileInfo(QString::fromUtf8(p.readAllStandardOutput())).canonicalFilePath();
}

} // namespace

TEST(Duplicates, VersionStringsCompareAsNumbers) {
    // want is the sign of the comparison: 1 when a is the newer, 0 when both count as equal, -1
    // when b is the newer.
    struct Case {
        const char* a;
        const char* b;
        int want;
    } cases[] = {
        {"Version 1.10", "Version 1.9", 1},
        {"Version 2.000", "Version 2", 0},
        {"Version 2.037;PS 2.0;hotconv", "Version 2.037", 0},
        {"version 1.0; ttfautohint (v1.8)", "Version 1.0", 0},
        {"Version 123456789012345678901234567890.1", "Version 99999999999.1", 1},
        {"Version 007.5", "Version 7.5", 0},
        {"Version1.2", "Version 1.1", 1},
        {"1.0", "Version 0.1", -1}, // no "Version": below every numbered one
        {"Beta", "Beta", 0},
        {"Alpha", "Beta", -1},
        {"", "Version 1.0", -1},
    };
    // Each pair is also compared the other way round, where the sign must flip: 1.10 against 1.9
    // gives 1 because 10 is above 9, and swapped it gives -1. A missing part counts as zero, so
    // 2.000 equals 2. The number with 30 digits would not fit a 64-bit integer.
    for (const Case& c : cases) {
        EXPECT_EQ(CompareVersions(c.a, c.b), c.want) << c.a << " / " << c.b;
        EXPECT_EQ(CompareVersions(c.b, c.a), -c.want) << c.b << " / " << c.a;
    }
    // The parts stay strings, which is why their length has no limit. A dot with no digit after it
    // ends the number, and "Ver" is not accepted in place of "Version".
    EXPECT_EQ(VersionNumbers("Version 2.1.5"), QStringList({"2", "1", "5"}));
    EXPECT_EQ(VersionNumbers("Version 3. beta"), QStringList({"3"}));
    EXPECT_TRUE(VersionNumbers("Ver 3.0").isEmpty());
}

TEST(Duplicates, GroupsByPostScriptNameElseFullNameAndStyle) {
    // Eight items give two groups. The first two share a PostScript name apart from case, and
    // their differing full names do not matter; the third has the same name but another style and
    // stays alone. Without a PostScript name the full name decides, again ignoring case.
    std::vector<std::unique_ptr<TFontFileItem>> items;
    items.push_back(namedItem("/a/1.ttf", "Foo-Bold", "Foo Bold", fsBold));
    items.push_back(namedItem("/b/1.ttf", "foo-bold", "Something Else", fsBold)); // case
    items.push_back(namedItem("/c/1.ttf", "Foo-Bold", "Foo Bold", 0));            // other style
    items.push_back(namedItem("/a/2.ttf", "", "Bar Regular"));
    items.push_back(namedItem("/b/2.ttf", "", "BAR REGULAR"));
    items.push_back(namedItem("/a/3.ttf", "Single", "Single"));
    items.push_back(namedItem("/a/4.ttf", "", "")); // no name: never grouped
    items.push_back(namedItem("/b/4.ttf", "", ""));
    const std::vector<TGroup> groups = FindGroups(pointers(items));
    ASSERT_EQ(groups.size(), 2u);
    // Groups come sorted by name, not in listing order: Bar was listed after Foo.
    EXPECT_EQ(groups[0].name, "Bar Regular");
    EXPECT_EQ(groups[0].copies.size(), 2u);
    EXPECT_EQ(groups[1].name, "Foo Bold");
    ASSERT_EQ(groups[1].copies.size(), 2u);
    EXPECT_EQ(groups[1].copies[0].path, "/a/1.ttf");
    EXPECT_EQ(groups[1].copies[1].path, "/b/1.ttf");
}

// The same file twice, an older version, the face with CFF outlines and a copy with other bytes:
// one group, each copy marked for what sets it apart from the newest.
TEST(Duplicates, MarksSameFileOtherVersionFormatAndContent) {
    if (!haveDupFixtures())
        GTEST_SKIP() << "fixtures missing";
    const QString dir = gmtest::makeTempDir("dups");
    const QString base1 = dir + "/a/LiberationSans.ttf";
    const QString base2 = dir + "/b/LiberationSans.ttf";
    const QString old = dir + "/c/LiberationSans-old.ttf";
    const QString otf = dir + "/d/LiberationSans.otf";
    const QString other = dir + "/e/LiberationSans.ttf";
    ASSERT_TRUE(copyFile(dupFixture("dup-base.ttf"), base1));
    ASSERT_TRUE(copyFile(dupFixture("dup-base.ttf"), base2));
    ASSERT_TRUE(copyFile(dupFixture("dup-old.ttf"), old));
    ASSERT_TRUE(copyFile(dupFixture("dup-base.otf"), otf));
    ASSERT_TRUE(copyFile(dupFixture("dup-base.ttf"), other));
    {
        // Same size, one byte of the last table changed.
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Only the byte before the last is replaced, so the size stays equal and nothing but the
        // content can tell this copy apart.
        ASSERT_TRUE(f.seek(f.size() - 2));
        char byte = 0;
        f.getChar(&byte);
        f.seek(f.size() - 2);
        // An XOR with a value other than zero is sure to change the byte. The second seek is
        // needed because getChar has moved the position on.
        f.putChar(char(byte ^ 0x5a));
    }
    std::vector<std::unique_ptr<TFontFileItem>> items;
    // The old version is listed first, so the reference must come from comparing versions and not
    // from the order. Between the equal base1 and base2 the order does decide.
    for (const QString& p : {old, base1, otf, base2, other})
        items.push_back(readItem(p));
    std::vector<TGroup> groups = FindGroups(pointers(items));
    ASSERT_EQ(groups.size(), 1u);
    TInspector inspector({0, false});
    ASSERT_TRUE(inspector.Inspect(groups));
    ASSERT_EQ(groups.size(), 1u);
    const TGroup& g = groups[0];
    ASSERT_EQ(g.copies.size(), 5u);
    EXPECT_EQ(g.copies[0].path, base1); // newest; the first listed of the equal ones
    EXPECT_EQ(g.reference, 0);
    struct Want {
        QString path;
        unsigned marks;
        TOutline outline;
    } wants[] = {
        {base1, mkSameFile, TOutline::TrueType},     {base2, mkSameFile, TOutline::TrueType},
        {old, mkOtherVersion, TOutline::TrueType},   {otf, mkOtherFormat, TOutline::Cff},
        {other, mkOtherContent, TOutline::TrueType},
    };
    for (const Want& w : wants) {
        const TCopy* c = copyAt(g, w.path);
        ASSERT_TRUE(c) << w.path.toStdString();
        // The marks are compared as a whole, so an additional mark on a copy fails too.
        EXPECT_EQ(c->marks, w.marks)
            << w.path.toStdString() << ": " << MarkText(c->marks).toStdString();
        EXPECT_EQ(c->outline, w.outline) << w.path.toStdString();
    }
    // Only the three files of the one size are hashed; the old version and the .otf differ in
    // size from them.
    EXPECT_EQ(inspector.filesTotal(), 3);
    EXPECT_EQ(copyAt(g, old)->version, "Version 1.00");
    // Marks are single bits that can be combined, and the text joins their names with a comma.
    EXPECT_EQ(MarkText(mkSameFile | mkOtherVersion), "gleiche Datei, andere Version");

    // Five copies less the reference leave four.
    EXPECT_EQ(AllButNewest(groups).size(), 4u);
    // A group without a used copy yields no choice at all, rather than all five of its copies.
    EXPECT_TRUE(AllButUsed(groups).empty()); // fontconfig not asked: no copy in use
}

// Many hard links of one file: one group, every copy "gleiche Datei", no file hashed; one real
// copy beside them: two files hashed, not one per link.
TEST(Duplicates, HardLinksAreOneFileHashedOnce) {
    if (!haveDupFixtures())
        GTEST_SKIP() << "fixtures missing";
    const QString dir = gmtest::makeTempDir("links");
    const QString first = dir + "/f0.ttf";
    ASSERT_TRUE(copyFile(dupFixture("dup-base.ttf"), first));
    // The font is read once and the other items are copied from this one with only the path
    // changed, which saves parsing the same file 500 times.
    const auto model = readItem(first);
    std::vector<std::unique_ptr<TFontFileItem>> items;
    constexpr int kLinks = 500;
    for (int i = 0; i < kLinks; ++i) {
        const QString path = dir + QString("/f%1.ttf").arg(i);
        // Index 0 is the original file itself, so 499 links are made.
        if (i > 0)
            ASSERT_EQ(
                ::link(QFile::encodeName(first).constData(), QFile::encodeName(path).constData()),
                0);
        auto item = std::make_unique<TFontFileItem>(*model);
        item->FFullFileName = path;
        items.push_back(std::move(item));
    }
    // The first round has 500 paths to one file and nothing to hash. The second adds a real copy,
    // giving 501 copies but only two different files to read.
    for (bool withCopy : {false, true}) {
        auto all = pointers(items);
        // Declared outside the if, so that the item lives on through the inspection while the list
        // points to it.
        std::unique_ptr<TFontFileItem> copy;
        if (withCopy) {
            ASSERT_TRUE(copyFile(first, dir + "/copy/f.ttf"));
            copy = readItem(dir + "/copy/f.ttf");
            all.push_back(copy.get());
        }
        std::vector<TGroup> groups = FindGroups(all);
        TInspector inspector({0, false});
        ASSERT_TRUE(inspector.Inspect(groups));
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(groups[0].copies.size(), all.size());
        for (const TCopy& c : groups[0].copies)
            ASSERT_EQ(c.marks, unsigned(mkSameFile)) << c.path.toStdString();
        EXPECT_EQ(inspector.filesTotal(), withCopy ? 2 : 0);
    }
}

// A file listed twice through one path (a link, a folder named twice) is one copy; a file gone
// since the listing is reported, not taken for equal.
TEST(Duplicates, SamePathOnceAndVanishedFilesReported) {
    if (!haveDupFixtures())
        GTEST_SKIP() << "fixtures missing";
    const QString dir = gmtest::makeTempDir("vanish");
    ASSERT_TRUE(copyFile(dupFixture("dup-base.ttf"), dir + "/a.ttf"));
    ASSERT_TRUE(copyFile(dupFixture("dup-base.ttf"), dir + "/b.ttf"));
    ASSERT_TRUE(copyFile(dupFixture("dup-base.ttf"), dir + "/gone.ttf"));
    // QFile::link makes a symbolic link here, so two of the four paths lead to the same file.
    ASSERT_TRUE(QFile::link(dir + "/a.ttf", dir + "/link.ttf"));
    std::vector<std::unique_ptr<TFontFileItem>> items;
    for (const char* n : {"a.ttf", "link.ttf", "b.ttf", "gone.ttf"})
        items.push_back(readItem(dir + "/" + n));
    // Removed only after its item was read: the names still put it in the group, but Inspect no
    // longer finds the file.
    ASSERT_TRUE(QFile::remove(dir + "/gone.ttf"));
    std::vector<TGroup> groups = FindGroups(pointers(items));
    TInspector inspector({2, false});
    ASSERT_TRUE(inspector.Inspect(groups));
    ASSERT_EQ(groups.size(), 1u);
    const TGroup& g = groups[0];
    // Four items become three copies: link.ttf falls together with a.ttf, which was listed before
    // it, while the vanished file keeps its place.
    ASSERT_EQ(g.copies.size(), 3u);
    EXPECT_FALSE(copyAt(g, dir + "/link.ttf"));
    EXPECT_EQ(copyAt(g, dir + "/a.ttf")->marks, unsigned(mkSameFile));
    EXPECT_EQ(copyAt(g, dir + "/b.ttf")->marks, unsigned(mkSameFile));
    EXPECT_EQ(copyAt(g, dir + "/gone.ttf")->marks, unsigned(mkVanished));
    EXPECT_EQ(g.copies.back().path, dir + "/gone.ttf"); // a missing copy is never the newest
}

// Reading a file that is written to all the time: read twice, then "geändert", no hash. A FIFO
// put in place of a font is not read (no hang), a missing file is reported as such.
TEST(Duplicates, HashOfChangingFifoAndMissingFiles) {
    const QString dir = gmtest::makeTempDir("hash");
    const QString big = dir + "/big.ttf";
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 32 blocks of 1 MiB make a file large enough that its time stamp changes many times
        // during one read.
        const QByteArray block(1 << 20, 'x');
        for (int i = 0; i < 32; ++i)
            ASSERT_EQ(f.write(block), block.size());
    }
    QByteArray hash;
    // A result of 0 means no mark, so the file was read undisturbed.
    EXPECT_EQ(HashFile(big, hash, nullptr, nullptr), 0u);
    EXPECT_EQ(hash.size(), 32);

    std::atomic<bool> stop{false};
    // This thread changes only the file times, never the bytes, so the change has to be noticed
    // from the time stamp.
    std::thread toucher([&] {
        const QByteArray name = QFile::encodeName(big);
        long n = 0;
        while (!stop.load()) {
            // The seconds grow with each round, so each call sets a time that differs from the one
            // before.
            struct timeval tv[2] = {{1000 + n, 0}, {1000 + n, 0}};
            ::utimes(name.constData(), tv);
            ++n;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    QByteArray changedHash;
    const unsigned marks = HashFile(big, changedHash, nullptr, nullptr);
    // The thread is stopped and joined before the results are checked; leaving the test while it
    // is still joinable would end the whole program.
    stop.store(true);
    toucher.join();
    EXPECT_EQ(marks, unsigned(mkChanged));
    EXPECT_TRUE(changedHash.isEmpty());

    const QString fifo = dir + "/fifo.ttf";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(HashFile(fifo, hash, nullptr, nullptr), unsigned(mkUnreadable));
    EXPECT_EQ(HashFile(dir + "/missing.ttf", hash, nullptr, nullptr), unsigned(mkVanished));

    // With cancel already set, not a single byte may be read. The return value is left unchecked.
    std::atomic<bool> cancel{true};
    std::atomic<qint64> read{0};
    HashFile(big, hash, &cancel, &read);
    EXPECT_EQ(read.load(), 0);
}

TEST(Duplicates, CancelledInspectionReportsFalse) {
    if (!haveDupFixtures())
        GTEST_SKIP() << "fixtures missing";
    const QString dir = gmtest::makeTempDir("cancel");
    std::vector<std::unique_ptr<TFontFileItem>> items;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(copyFile(dupFixture("dup-base.ttf"), dir + QString("/%1.ttf").arg(i)));
        items.push_back(readItem(dir + QString("/%1.ttf").arg(i)));
    }
    std::vector<TGroup> groups = FindGroups(pointers(items));
    TInspector inspector({0, false});
    // cancel() is called before Inspect starts, so the request must still hold when the work
    // begins.
    inspector.cancel();
    EXPECT_FALSE(inspector.Inspect(groups));
}

// Two copies installed (the user's fonts folder of this run): "wird verwendet" names the one
// that fc-match, run as its own process, names.
TEST(Duplicates, UsedCopyIsTheOneFcMatchNames) {
    if (!haveDupFixtures())
        GTEST_SKIP() << "fixtures missing";
    const QString fonts = gmtest::userFontsDir();
    const QString newer = fonts + "/dups/new/LiberationSans.ttf";
    const QString older = fonts + "/dups/old/LiberationSans.ttf";
    // This copy has the same bytes as the newer one but lies outside the fonts folder, so
    // fontconfig has no reason to name it.
    const QString elsewhere = gmtest::makeTempDir("notinstalled") + "/LiberationSans.ttf";
    ASSERT_TRUE(copyFile(dupFixture("dup-old.ttf"), older));
    ASSERT_TRUE(copyFile(dupFixture("dup-base.ttf"), newer));
    ASSERT_TRUE(copyFile(dupFixture("dup-base.ttf"), elsewhere));
    std::vector<std::unique_ptr<TFontFileItem>> items;
    for (const QString& p : {older, elsewhere, newer}) {
        items.push_back(readItem(p));
        // The flag is set by hand from the path: only the two copies below the user's fonts folder
        // count as installed.
        items.back()->FInstalled = p.startsWith(fonts);
    }
    std::vector<TGroup> groups = FindGroups(pointers(items));
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].family, "Liberation Sans");
    EXPECT_EQ(groups[0].style, "Regular");
    // Built with its defaults, this inspector also settles which copy is used, unlike those in the
    // tests above.
    TInspector inspector;
    ASSERT_TRUE(inspector.Inspect(groups));
    const TGroup& g = groups[0];

    const QString fcChoice = fcMatchFile("Liberation Sans:style=Regular");
    // Either installed copy is accepted here, since which one fontconfig prefers is not for this
    // test to say. What counts is that the group agrees with it.
    ASSERT_TRUE(fcChoice == QFileInfo(newer).canonicalFilePath() ||
                fcChoice == QFileInfo(older).canonicalFilePath())
        << fcChoice.toStdString();
    // used is an index into copies and is negative when no copy of the group is in use.
    ASSERT_GE(g.used, 0);
    EXPECT_EQ(g.copies[std::size_t(g.used)].canonical, fcChoice);
    int usedCount = 0;
    for (const TCopy& c : g.copies)
        usedCount += c.used ? 1 : 0;
    EXPECT_EQ(usedCount, 1);
    EXPECT_FALSE(copyAt(g, elsewhere)->used);

    // All but the used one: the other two copies.
    const auto chosen = AllButUsed(groups);
    ASSERT_EQ(chosen.size(), 2u);
    // Each chosen entry is a pair of the group's index and the copy's index within that group.
    for (const auto& [gi, ci] : chosen)
        EXPECT_NE(g.copies[std::size_t(ci)].canonical, fcChoice);

    // A family nobody has: fontconfig offers some other file, which is no copy of the group.
    const auto none = UsedFaces::matchFaces({{"Glyphmoor Nowhere Family", "Regular"}});
    ASSERT_EQ(none.size(), 1u);
    EXPECT_NE(none[0].file, fcChoice);
    // The copies are removed from the fonts folder so that they do not affect later font lookups
    // in this run.
    QFile::remove(older);
    QFile::remove(newer);
}

// The faces of a collection group each on its own; the file behind both groups is hashed once.
TEST(Duplicates, FacesOfACollectionGroupPerFace) {
    const QString fixture = gmtest::fixturesDir() + "/GlyphmoorDuo.ttc";
    if (!QFileInfo::exists(fixture))
        GTEST_SKIP() << "fixtures missing";
    const QString dir = gmtest::makeTempDir("faces");
    std::vector<std::unique_ptr<TFontFileItem>> items;
    // Two files with two faces each give four items, which must fall into two groups of two.
    for (const char* sub : {"a", "b"}) {
        const QString path = dir + "/" + sub + "/GlyphmoorDuo.ttc";
        ASSERT_TRUE(copyFile(fixture, path));
        std::vector<TZVFontInfo> faces;
        ASSERT_EQ(TZVFontInfo::LoadFaces(path, faces), 0);
        ASSERT_EQ(faces.size(), 2u);
        for (const TZVFontInfo& face : faces) {
            auto item = std::make_unique<TFontFileItem>(path);
            // Assigns only the font information part of the item, so each face of the file gets an
            // item of its own.
            static_cast<TZVFontInfo&>(*item) = face;
            items.push_back(std::move(item));
        }
    }
    std::vector<TGroup> groups = FindGroups(pointers(items));
    TInspector inspector({0, false});
    ASSERT_TRUE(inspector.Inspect(groups));
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].name, "Glyphmoor Duo Bold");
    EXPECT_EQ(groups[1].name, "Glyphmoor Duo Regular");
    for (const TGroup& g : groups) {
        ASSERT_EQ(g.copies.size(), 2u);
        const int face = g.name.endsWith("Bold") ? 1 : 0;
        for (const TCopy& c : g.copies) {
            EXPECT_EQ(c.face, face);
            EXPECT_EQ(c.marks, unsigned(mkSameFile));
            EXPECT_EQ(c.outline, TOutline::TrueType);
        }
    }
    // Four copies, but only two files: hashing per copy would give 4.
    EXPECT_EQ(inspector.filesTotal(), 2);
}

// A folder mounted a second time shows the one file under two paths: that is no copy (moving
// "the other one" to the trash would take the only file). Needs the right to mount.
TEST(Duplicates, FileSeenThroughASecondMountIsOneCopy) {
    if (!haveDupFixtures())
        GTEST_SKIP() << "fixtures missing";
    const QString dir = gmtest::makeTempDir("bind");
    QDir().mkpath(dir + "/real");
    QDir().mkpath(dir + "/again");
    // One real file is made; after the bind mount it can be reached under both folders.
    ASSERT_TRUE(copyFile(dupFixture("dup-base.ttf"), dir + "/real/LiberationSans.ttf"));
    if (QProcess::execute("mount", {"--bind", dir + "/real", dir + "/again"}) != 0)
        GTEST_SKIP() << "cannot mount here";
    // The destructor unmounts even when an ASSERT leaves the test early. It is declared only after
    // the mount has worked, so a skipped test unmounts nothing.
    struct TUnmount {
        QString path;
        ~TUnmount() { QProcess::execute("umount", {path}); }
    } unmount{dir + "/again"};
    std::vector<std::unique_ptr<TFontFileItem>> items;
    items.push_back(readItem(dir + "/real/LiberationSans.ttf"));
    items.push_back(readItem(dir + "/again/LiberationSans.ttf"));
    std::vector<TGroup> groups = FindGroups(pointers(items));
    // By name alone the two paths still look like two copies. Only Inspect finds the one file
    // behind them, and a group left with a single copy is dropped.
    ASSERT_EQ(groups.size(), 1u);
    TInspector inspector({0, false});
    ASSERT_TRUE(inspector.Inspect(groups));
    EXPECT_TRUE(groups.empty());
}

// "wird verwendet" asks fontconfig itself: the program's own FcFontMatch passes these calls on.
TEST(Duplicates, UsedFacesAreFontconfigsOwnAnswer) {
    const FontMatch::TCounts before = FontMatch::counts();
    const auto m = UsedFaces::matchFaces({{"DejaVu Sans", "Book"}, {"DejaVu Sans", "Bold"}});
    const FontMatch::TCounts after = FontMatch::counts();
    ASSERT_EQ(m.size(), 2u);
    // The counters are compared only when the program's own matching is active. The two queries
    // must then raise forwarded by 2 and leave indexed as it was.
    if (FontMatch::active()) {
        EXPECT_EQ(after.forwarded - before.forwarded, 2u);
        EXPECT_EQ(after.indexed, before.indexed);
    }
    EXPECT_EQ(m[0].file, fcMatchFile("DejaVu Sans:style=Book"));
    EXPECT_EQ(m[1].file, fcMatchFile("DejaVu Sans:style=Bold"));
    // Rules out that both queries merely got the same fallback file.
    EXPECT_NE(m[0].file, m[1].file);
}

// The preview of a collection's copy draws that face: the face taken out as a font of its own
// reads as that face; other files stay as they are; damage is a German text, not a crash.
TEST(Duplicates, FaceTakenOutOfACollection) {
    const QString ttc = gmtest::fixturesDir() + "/GlyphmoorDuo.ttc";
    if (!QFileInfo::exists(ttc))
        GTEST_SKIP() << "fixtures missing";
    const QString dir = gmtest::makeTempDir("face-out");
    for (const auto& [face, name] :
         {std::pair{0, "Glyphmoor Duo Regular"}, std::pair{1, "Glyphmoor Duo Bold"}}) {
        QString error;
        const QByteArray data = ReadFaceAsFont(ttc, face, &error);
        ASSERT_FALSE(data.isEmpty()) << error.toStdString();
        const QString out = dir + QString("/face%1.ttf").arg(face);
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        // Closing writes out what is still buffered, so LoadFromFile on the next lines sees the
        // complete font.
        f.close();
        TZVFontInfo info;
        ASSERT_EQ(info.LoadFromFile(out), 0);
        EXPECT_EQ(info.fontName(), name);
        QRawFont raw;
        raw.loadFromData(data, 20, QFont::PreferDefaultHinting);
        EXPECT_TRUE(raw.isValid());
        // Checks both directions: face 1 must be Bold, and face 0 must not be.
        EXPECT_EQ(raw.styleName() == "Bold", face == 1);
    }
    QString error;
    // The collection has faces 0 and 1, so 2 is the first index out of range.
    EXPECT_TRUE(ReadFaceAsFont(ttc, 2, &error).isEmpty());
    EXPECT_EQ(error, "Die Sammlung ist beschädigt.");
    QFile whole(ttc);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const QString cut = dir + "/cut.ttc";
    QFile c(cut);
    ASSERT_TRUE(c.open(QIODevice::WriteOnly));
    // Half of the file keeps the beginning of the collection but loses data further on.
    c.write(bytes.left(bytes.size() / 2));
    c.close();
    // error still holds the message from the failed call above; without clearing it, the check
    // below would pass whatever this call reports.
    error.clear();
    EXPECT_TRUE(ReadFaceAsFont(cut, 1, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    const QString ttf = gmtest::fixturesDir() + "/GlyphmoorSans-Regular.ttf";
    QFile t(ttf);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    // A file that is no collection comes back byte for byte, and the error pointer may be left
    // out.
    EXPECT_EQ(ReadFaceAsFont(ttf, 0), t.readAll());
}
