/*
 * Checks that a font file's companions are found by base name within one folder, both through an
 * index that remembers the folder's listing and through a single search, and that file names are
 * matched against a list of masks.
 */
#include "catalogue/LinkedFiles.h"

#include "common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(LinkedFiles, SameBaseNameAndOneFurtherExtension) {
    const QString dir = gmtest::makeTempDir("linked");
    // Near misses for Foo: another letter case, two extensions, a longer base name, no extension.
    for (const char* name : {"Foo.pfm", "Foo.pfb", "Foo.afm", "Foo.INF", "foo.txt", "Foo.tar.gz",
                             "Foobar.ttf", "Foo", "arial.ttf", "arial.txt"})
        touch(dir + "/" + name);
    QDir().mkpath(dir + "/sub");
    touch(dir + "/sub/Foo.ttf");

    struct Case {
        QString file;
        QStringList expected;
    } cases[] = {
        {"Foo.pfm", {"Foo.INF", "Foo.afm", "Foo.pfb", "Foo.pfm"}}, // letter case of the base counts
        {"arial.ttf", {"arial.ttf", "arial.txt"}},
        {"missing.ttf", {}},
    };
    TLinkedFilesIndex index;
    for (const Case& c : cases) {
        QStringList got = index.linkedFiles(dir + "/", c.file);
        // Sorted on both sides because the order of the result is not part of what is checked.
        got.sort();
        QStringList want = c.expected;
        want.sort();
        EXPECT_EQ(got, want) << c.file.toStdString();
        EXPECT_EQ(SearchLinkedFiles(dir, c.file).size(), c.expected.size());
    }
    EXPECT_EQ(index.foldersListed(), 1); // one listing for the whole operation
}

TEST(LinkedFiles, FontMasks) {
    const QString masks = "*.ttf;*.ttc;*.otf;*.otc;*.pfm;*.pfb";
    EXPECT_TRUE(MatchesFontMasks("Foo.OTF", masks));
    EXPECT_TRUE(MatchesFontMasks("Foo.pfb", masks));
    EXPECT_FALSE(MatchesFontMasks("Foo.afm", masks));
    EXPECT_FALSE(MatchesFontMasks("Foo", masks));
}

} // namespace
