/*
 * Checks the file finder: masks, depth, ignored folders, links, aborting, event order and size
 * filters. The search tests build a small tree with touch() below a fresh temporary folder, set up
 * a TFindFile and compare what it hands to its handlers with fixed values. run() collects the
 * found paths relative to the root and sorts them, so directory order does not matter; tests about
 * events, aborting or sizes install handlers of their own and call Execute() directly.
 */
#include "fontfiles/FindFile.h"

#include "common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <unistd.h>

namespace {

void touch(const QString& path, int size = 0) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(QByteArray(size, 'x'));
}

// Relative paths ("sub/name") of everything the finder reports below root.
QStringList run(TFindFile& ff, const QString& root) {
    // Replaces any OnFound set before. The handler refers to the local list, so a later Execute()
    // needs run() again or a handler of its own.
    QStringList found;
    ff.OnFound = [&](TFindFile&, const QString& folder, qint64, const TFindEntry& e) {
        QString rel = QDir(root).relativeFilePath(folder + "/" + e.Name);
        found << rel;
    };
    ff.Execute();
    found.sort();
    return found;
}

// A name without a dot is matched as if it ended in one: README fits "README." and "*.*" but not
// the bare mask README, and ABCABD fails "*ABD" for the same reason. In names with dots the star
// may span them, so A.B.C fits "*.C".
TEST(FindFileMask, WildcardsAndImplicitDot) {
    struct Case {
        const char* name;
        const char* mask;
        bool match;
    } cases[] = {
        {"ARIAL.TTF", "*.TTF", true},
        {"ARIAL.TTF.BAK", "*.TTF", false},
        {"README", "README", false},
        {"README", "README.", true},
        {"README", "*.*", true},
        {"A.B.C", "*.C", true},
        {"AB.TTF", "?B.TTF", true},
        {"B.TTF", "?B.TTF", false},
        {"X.PFM", "X.*", true},
        {"XY.PFB", "X.*", false},
        {"ABCABD.T", "*ABD.T", true},
        {"ABCABD", "*ABD", false},
        {"ABC.TTF", "A*C*.T?F", true},
        {".HIDDEN.TTF", "*.TTF", true},
        {"", "*", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TFindFile::matchesMask(c.name, c.mask), c.match) << c.name << " / " << c.mask;
}

// Masks ignore case, and a list is split at semicolons with blanks and empty pieces passed over.
// In the exclude list "A*" drops both Arial files, yet a lone "*" or "*.*" drops nothing, as the
// cases with *.pfm show. An empty mask finds every file.
TEST(FindFileSearch, MasksExcludeAndEmptyMask) {
    const QString root = gmtest::makeTempDir("ff-mask");
    // Names of ASCII letters only and names with others (upper case of "ß" is "SS") are matched
    // alike.
    for (const char* n : {"ARIAL.TTF", "arial.ttf", "arial.ttf.bak", "ReadMe", "x.otf", "c.TTC",
                          "y.pfm", ".hidden.ttf", "Straße.TTF", "Ünicode"})
        touch(root + "/" + QString::fromUtf8(n));
    struct Case {
        QString mask, exclude;
        QStringList expected;
    } cases[] = {
        {"*.ttf;*.ttc;*.otf",
         "",
         {".hidden.ttf", "ARIAL.TTF", "arial.ttf", "c.TTC", "x.otf",
          QString::fromUtf8("Straße.TTF")}},
        {"readme", "", {}},
        {"readme.", "", {"ReadMe"}},
        {"*.", "", {"ReadMe", QString::fromUtf8("Ünicode")}},
        {"STRASSE.*", "", {QString::fromUtf8("Straße.TTF")}},
        {"",
         "",
         {".hidden.ttf", "ARIAL.TTF", "ReadMe", "arial.ttf", "arial.ttf.bak", "c.TTC", "x.otf",
          "y.pfm", QString::fromUtf8("Straße.TTF"), QString::fromUtf8("Ünicode")}},
        {"*.ttf;*.pfm",
         "*.PFM;*",
         {".hidden.ttf", "ARIAL.TTF", "arial.ttf", QString::fromUtf8("Straße.TTF")}},
        {"*.ttf", "STRASSE.*;A*", {".hidden.ttf"}},
        {" *.pfm ; ", "*.*", {"y.pfm"}},
    };
    for (const Case& c : cases) {
        TFindFile ff;
        ff.setLocation(root);
        ff.setFileMask(c.mask);
        ff.setFileMaskExclude(c.exclude);
        QStringList expected = c.expected;
        expected.sort();
        EXPECT_EQ(run(ff, root), expected) << c.mask.toStdString();
    }
}

// Depth counts levels below the location: 0 is the location alone, 1 adds its direct subfolders,
// -1 has no limit. Folders starting with a dot are walked like others. The expected lists are
// compared as they stand and so must be written in sorted order.
TEST(FindFileSearch, DepthHiddenFoldersAndSubDirs) {
    const QString root = gmtest::makeTempDir("ff-depth");
    touch(root + "/f0.ttf");
    touch(root + "/s1/f1.ttf");
    touch(root + "/s1/s2/f2.ttf");
    touch(root + "/.hid/h.ttf");
    struct Case {
        int depth;
        QStringList expected;
    } cases[] = {
        {0, {"f0.ttf"}},
        {1, {".hid/h.ttf", "f0.ttf", "s1/f1.ttf"}},
        {-1, {".hid/h.ttf", "f0.ttf", "s1/f1.ttf", "s1/s2/f2.ttf"}},
    };
    for (const Case& c : cases) {
        TFindFile ff;
        ff.setLocation(root + "/");
        ff.setFolderDepth(c.depth);
        ff.setFileMask("*.ttf");
        EXPECT_EQ(run(ff, root), c.expected) << c.depth;
    }
    TFindFile ff;
    ff.setSubDirs(true);
    EXPECT_EQ(ff.FolderDepth(), -1);
    EXPECT_TRUE(ff.SubDirs());
    ff.setSubDirs(false);
    EXPECT_EQ(ff.FolderDepth(), 0);
}

// Bin names are recognised in several spellings, and .Trash needs a number after the dash:
// .Trash-1000 is skipped, .Trash-abc is walked. The ignore lists match case exactly, so Skipname
// and Ignored.ttf survive the entries skipname and ignored.ttf.
TEST(FindFileSearch, RecycleBinsAndIgnoreLists) {
    const QString root = gmtest::makeTempDir("ff-ignore");
    for (const char* n : {"$Recycle.Bin", "RECYCLER", "recycled", ".Trash", ".Trash-1000", "Trash",
                          ".Trash-abc", "keep", "skipname", "skippath", "Skipname"})
        touch(root + "/" + n + "/f.ttf");
    touch(root + "/ignored.ttf");
    touch(root + "/Ignored.ttf");

    TFindFile ff;
    ff.setLocation(root);
    ff.setSubDirs(true);
    ff.IgnoreFolder() << "skipname";
    ff.IgnoreFolderPath() << root + "/skippath";
    ff.IgnoreFile() << "ignored.ttf";
    QStringList newFolders, upFolders;
    ff.OnNewFolder = [&](TFindFile&, const QString& f, bool&) {
        newFolders << QDir(root).relativeFilePath(f);
    };
    ff.OnNewFolderUp = [&](TFindFile&, const QString& f, bool ignored) {
        upFolders << QDir(root).relativeFilePath(f) + (ignored ? "!" : "");
    };
    const QStringList expected = {".Trash-abc/f.ttf", "Ignored.ttf", "Skipname/f.ttf",
                                  "keep/f.ttf"};
    EXPECT_EQ(run(ff, root), expected);
    newFolders.sort();
    EXPECT_EQ(newFolders, QStringList({".Trash-abc", "Skipname", "keep"}));

    // With folder events at ignored folders, they are announced and closed as ignored.
    ff.setNewFolderAtIgnore(true);
    newFolders.clear();
    upFolders.clear();
    run(ff, root);
    EXPECT_TRUE(newFolders.contains(".Trash-1000"));
    EXPECT_TRUE(upFolders.contains("$Recycle.Bin!"));
    EXPECT_TRUE(upFolders.contains("keep"));

    // Without the recycler rule the bins are walked.
    ff.setIgnoreRecycler(false);
    ff.ClearIgnore();
    // Eleven folders with one file each and the two files in the root make 13.
    EXPECT_EQ(run(ff, root).size(), 13);
}

// The tree holds a loop (a/up leads back to the root), two more ways into a, and a link without a
// target. A walk that followed links without remembering real folders would repeat files or never
// end; the dangling link must not be reported.
TEST(FindFileSearch, LinkLoopsAndLinkedLocation) {
    const QString root = gmtest::makeTempDir("ff-links");
    touch(root + "/a/f.ttf");
    touch(root + "/b/g.ttf");
    ASSERT_EQ(::symlink("..", QFile::encodeName(root + "/a/up").constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(root + "/a").constData(),
                        QFile::encodeName(root + "/b/toA").constData()),
              0);
    ASSERT_EQ(::symlink(QFile::encodeName(root + "/a").constData(),
                        QFile::encodeName(root + "/linkedLoc").constData()),
              0);
    ASSERT_EQ(::symlink("nowhere.ttf", QFile::encodeName(root + "/b/dangling.ttf").constData()), 0);

    TFindFile ff;
    ff.setLocation(root);
    ff.setSubDirs(true);
    int opened = 0, closed = 0;
    ff.OnNewFolder = [&](TFindFile&, const QString&, bool&) { ++opened; };
    ff.OnNewFolderUp = [&](TFindFile&, const QString&, bool) { ++closed; };
    QStringList found = run(ff, root);
    // Each real folder is entered once, whichever link reaches it first.
    EXPECT_EQ(found.size(), 2) << found.join(",").toStdString();
    EXPECT_EQ(opened, 2); // a and b (or the links first reaching them)
    EXPECT_EQ(closed, opened);

    // A location that is itself a link is entered.
    TFindFile linked;
    linked.setLocation(root + "/linkedLoc");
    linked.setSubDirs(true);
    found = run(linked, root);
    // The walk starts in a and climbs through a/up to the root, from where it also reaches
    // b/g.ttf. The reported path keeps the link's name.
    ASSERT_GE(found.size(), 2);
    EXPECT_TRUE(found.contains("linkedLoc/f.ttf"));
}

// The one-argument setLocation() throws, while the form with an error string returns false and
// keeps the old location. A plain file is refused as well. A trailing slash is cut, except for the
// root folder itself.
TEST(FindFileSearch, LocationChecksAndEmptyLocation) {
    TFindFile ff;
    try {
        ff.setLocation("/nonexistent/glyphmoor-xyz");
        FAIL() << "no error";
    } catch (const EFindFileError& e) {
        EXPECT_EQ(e.message(), "/nonexistent/glyphmoor-xyz\n\rdirectory does not exists");
    }
    const QString root = gmtest::makeTempDir("ff-loc");
    touch(root + "/a.ttf");
    ff.setLocation(root + "/");
    EXPECT_EQ(ff.Location(), root);
    // The form for the other areas: the German text instead of the exception, location kept.
    QString error;
    EXPECT_FALSE(ff.setLocation("/nonexistent/glyphmoor-xyz", &error));
    EXPECT_EQ(error, "Der Ordner \"/nonexistent/glyphmoor-xyz\" existiert nicht.");
    EXPECT_EQ(ff.Location(), root);
    EXPECT_FALSE(ff.setLocation(root + "/a.ttf", &error));
    EXPECT_TRUE(ff.setLocation(root, &error));
    ff.setLocation("/");
    EXPECT_EQ(ff.Location(), "/");

    // An empty location searches nothing, not the current folder.
    const QString old = QDir::currentPath();
    // root holds a.ttf, so taking an empty location for the current folder would raise n above 0.
    QDir::setCurrent(root);
    TFindFile empty;
    empty.setLocation("");
    int n = 0;
    empty.OnFound = [&](TFindFile&, const QString&, qint64, const TFindEntry&) { ++n; };
    empty.Execute();
    empty.setLocations({"", ""});
    empty.Execute();
    // Put back before the check, since the current folder belongs to the whole process and so to
    // later tests.
    QDir::setCurrent(old);
    EXPECT_EQ(n, 0);
}

// r1 stops after its first file, and the search then goes on with r2, whose five files lie one
// level down. So Abort() must not carry over to the next location.
TEST(FindFileSearch, AbortEndsOnlyTheCurrentLocation) {
    const QString r1 = gmtest::makeTempDir("ff-ab1"), r2 = gmtest::makeTempDir("ff-ab2");
    for (int i = 0; i < 5; ++i) {
        touch(QString("%1/f%2.ttf").arg(r1).arg(i));
        touch(QString("%1/s/f%2.ttf").arg(r2).arg(i));
    }
    TFindFile ff;
    ff.setLocations({r1, r2});
    ff.setSubDirs(true);
    int first = 0, second = 0;
    ff.OnFound = [&](TFindFile& s, const QString& folder, qint64, const TFindEntry&) {
        if (folder.startsWith(r1)) {
            ++first;
            s.Abort();
        } else {
            ++second;
        }
    };
    ff.Execute();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 5);

    // OnQueryAbort can end the walk too.
    first = second = 0;
    // The counts were reset, so the second file of r2 makes this true; a result of exactly 2 shows
    // that the question is asked again before a third file is reported.
    ff.OnQueryAbort = [&](TFindFile&, bool& abort) { abort = first + second >= 2; };
    ff.setLocations({r2});
    ff.Execute();
    EXPECT_EQ(second, 2);
}

// There are 20 folders with 50 files, and the handler sleeps at least 1 ms per file, so a full
// walk takes a second or more. Stopping after 10 files leaves wide room below the limit of 100.
// The first round uses Abort(), the second the external flag.
TEST(FindFileSearch, AbortFromAnotherThreadAndExternalFlag) {
    const QString root = gmtest::makeTempDir("ff-thread");
    for (int d = 0; d < 20; ++d)
        for (int i = 0; i < 50; ++i)
            touch(QString("%1/d%2/f%3.ttf").arg(root).arg(d).arg(i));
    for (int external = 0; external < 2; ++external) {
        TFindFile ff;
        std::atomic<bool> stop{false};
        ff.setExternalAbortFlag(&stop);
        ff.setLocation(root);
        ff.setSubDirs(true);
        std::atomic<int> count{0};
        ff.OnFound = [&](TFindFile&, const QString&, qint64, const TFindEntry&) {
            ++count;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        std::thread worker([&] { ff.Execute(); });
        while (count < 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (external)
            stop = true;
        else
            ff.Abort();
        // The worker uses ff and the local counters, so it has to end before they go out of scope.
        worker.join();
        EXPECT_LT(count.load(), 100) << external;
    }
}

// Events for the location itself frame the whole log, as setNewFolderAtLocation() is on.
// folderFirst decides whether subfolders are walked before the files of their parent are reported,
// so a.ttf comes before sub/b.ttf only when it is false.
TEST(FindFileSearch, FolderEventsOrderAndFolderReporting) {
    const QString root = gmtest::makeTempDir("ff-events");
    touch(root + "/a.ttf");
    touch(root + "/sub/b.ttf");
    touch(root + "/sub.ttf/c.otf");
    for (bool folderFirst : {false, true}) {
        TFindFile ff;
        ff.setLocation(root);
        ff.setSubDirs(true);
        ff.setNewFolderAtLocation(true);
        ff.setListFolderFirst(folderFirst);
        ff.setFileMask("*.ttf");
        QStringList log;
        auto rel = [&](const QString& f) { return QDir(root).relativeFilePath(f); };
        ff.OnNewFolder = [&](TFindFile&, const QString& f, bool&) { log << "new " + rel(f); };
        ff.OnNewFolderUp = [&](TFindFile&, const QString& f, bool) { log << "up " + rel(f); };
        ff.OnFilesListed = [&](TFindFile&, const QString& f) { log << "listed " + rel(f); };
        ff.OnFound = [&](TFindFile&, const QString& f, qint64, const TFindEntry& e) {
            log << "found " + rel(f + "/" + e.Name);
        };
        ff.Execute();
        EXPECT_EQ(log.first(), "new .");
        EXPECT_EQ(log.last(), "up .");
        const qsizetype aAt = log.indexOf("found a.ttf"), bAt = log.indexOf("found sub/b.ttf");
        ASSERT_GE(aAt, 0);
        ASSERT_GE(bAt, 0);
        EXPECT_EQ(aAt < bAt, !folderFirst);
        EXPECT_FALSE(log.contains("found sub.ttf")); // folders are only walked
    }
    TFindFile searched;
    searched.setLocation(root);
    searched.setFileMask("*.ttf");
    searched.setListFolders(TListFolders::lfSearched);
    EXPECT_EQ(run(searched, root), QStringList({"a.ttf", "sub.ttf"}));
    TFindFile all;
    all.setLocation(root);
    all.setFileMask("*.otf");
    all.setListFolders(TListFolders::lfAll);
    // lfAll reports folders whatever the mask says. c.otf is absent because subfolders are not
    // walked by default.
    EXPECT_EQ(run(all, root), QStringList({"sub", "sub.ttf"}));
}

// Nine of the ten folders vanish when the first one is entered; the walk has to go on and report
// the one file left. The test of found keeps a later event for a vanished folder from deleting the
// survivor.
TEST(FindFileSearch, FoldersVanishingDuringTheWalkArePassedOver) {
    const QString root = gmtest::makeTempDir("ff-vanish");
    for (int i = 0; i < 10; ++i)
        touch(QString("%1/d%2/f.ttf").arg(root).arg(i));
    TFindFile ff;
    ff.setLocation(root);
    ff.setSubDirs(true);
    int found = 0;
    ff.OnNewFolder = [&](TFindFile&, const QString& folder, bool&) {
        // The first folder entered removes all the others.
        if (found == 0)
            for (int i = 0; i < 10; ++i)
                if (QString("%1/d%2").arg(root).arg(i) != folder)
                    QDir(QString("%1/d%2").arg(root).arg(i)).removeRecursively();
    };
    ff.OnFound = [&](TFindFile&, const QString&, qint64, const TFindEntry&) { ++found; };
    ff.Execute();
    EXPECT_EQ(found, 1);
}

// Of the sizes 0, 10, 20 and 30 only 20 lies strictly between the bounds; files of exactly 10 or
// 30 bytes are left out.
TEST(FindFileSearch, SizeFilterBoundsAreExclusive) {
    const QString root = gmtest::makeTempDir("ff-size");
    for (int s : {0, 10, 20, 30})
        touch(QString("%1/s%2.bin").arg(root).arg(s), s);
    TFindFile ff;
    ff.setLocation(root);
    ff.FileSizeMinUse = true;
    ff.FileSizeMin = 10;
    ff.FileSizeMaxUse = true;
    ff.FileSizeMax = 30;
    EXPECT_EQ(run(ff, root), QStringList({"s20.bin"}));
}

// Without a stat the size is -1, while the hidden mark is still set for a name with a leading dot.
// dir.ttf is a folder and is passed over though it fits the mask.
TEST(FindFileSearch, WithoutStatSizesAreUnknownUnlessAFilterNeedsThem) {
    const QString root = gmtest::makeTempDir("ff-nostat");
    touch(root + "/a.ttf", 5);
    touch(root + "/.b.ttf", 7);
    touch(root + "/dir.ttf/c.ttf", 1);
    ASSERT_EQ(::symlink("a.ttf", QFile::encodeName(root + "/l.ttf").constData()), 0);
    TFindFile ff;
    ff.setLocation(root);
    ff.setFileMask("*.ttf");
    ff.setStatFiles(false);
    QMap<QString, qint64> sizes;
    QMap<QString, quint32> attrs;
    ff.OnFound = [&](TFindFile&, const QString&, qint64 size, const TFindEntry& e) {
        sizes[e.Name] = size;
        attrs[e.Name] = e.Attributes;
    };
    ff.Execute();
    EXPECT_EQ(sizes.keys(), QStringList({".b.ttf", "a.ttf", "l.ttf"}));
    EXPECT_EQ(sizes["a.ttf"], -1);
    EXPECT_EQ(attrs[".b.ttf"], FindAttr::Hidden);
    EXPECT_EQ(sizes["l.ttf"], 5); // a link is looked at: it might name a folder
    EXPECT_TRUE(attrs["l.ttf"] & FindAttr::ReparsePoint);
    sizes.clear();
    // A size filter makes the finder look at sizes after all: the 5-byte a.ttf and the link to it
    // fall on the exclusive bound, and the 7-byte .b.ttf remains.
    ff.FileSizeMinUse = true;
    ff.FileSizeMin = 5;
    ff.Execute();
    EXPECT_EQ(sizes.keys(), QStringList({".b.ttf"}));
}

// Files belong together when the base name is the same, case included, and one extension follows:
// x.pfb, XY.pfb, X.pfb.bak and X are left out for X.pfm.
TEST(FindFileLinked, SameBaseNameAndOneExtension) {
    const QString root = gmtest::makeTempDir("ff-linked");
    for (const char* n : {"X.pfm", "X.pfb", "X.afm", "XY.pfb", "x.pfb", "X.pfb.bak", "X"})
        touch(root + "/" + n);
    QStringList got = SearchLinkedFiles(root, "X.pfm");
    got.sort();
    EXPECT_EQ(got, QStringList({"X.afm", "X.pfb", "X.pfm"}));
    // Wildcard characters in a file name stay plain characters.
    touch(root + "/a*b.pfm");
    touch(root + "/aXXb.pfm");
    EXPECT_EQ(SearchLinkedFiles(root, root + "/a*b.pfm"), QStringList({"a*b.pfm"}));
    EXPECT_TRUE(SearchLinkedFiles(root + "/missing", "X.pfm").isEmpty());
}

} // namespace
