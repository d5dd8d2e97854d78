/*
 * Drives FontRegistry with real font files: fonts are copied below the test user's folder, the
 * font cache is refreshed, and the result is compared with what a separate fc-list process prints.
 * An uninstalled font stays on disk and becomes an entry in one rejection file, which disappears
 * with its last entry unless it holds other content. The tests share that file and the fonts
 * folder, so a rejection left behind would disturb the next test. The second suite works on the
 * rejection file and its lock, and pins down when a write must be refused and the old content
 * kept.
 */
#include "fontfiles/FontRegistry.h"

#include "common/SmallDisk.h"
#include "common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Ends in a slash so that file names can be appended directly. The fonts here are the sources of
// the copies and also the witnesses that must stay listed while a copy of them is rejected.
const QString dejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/");

// Removes the target first because QFile::copy refuses to overwrite. The canonical path is
// returned because the tests compare whole path strings with fontconfig's listing, and a link in
// the temporary folder's path would make them differ. If the copy fails, the test goes on with an
// empty path after recording the failure.
QString copyFont(const QString& source, const QString& target) {
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(source, target)) << target.toStdString();
    return QFileInfo(target).canonicalFilePath();
}

// What fontconfig lists for another program (a separate process).
QStringList fcList() {
    QProcess p;
    // The format prints nothing but the path and a line break, so a split line can be compared
    // with a whole path. The arguments go to the program as a list, without a shell that could
    // change them.
    p.start(QStringLiteral("fc-list"), {QStringLiteral("--format"), QStringLiteral("%{file}\n")});
    // A failed start or a timeout gives an empty list, which makes the checks that a font is
    // listed fail.
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// The expected paths are built from the test environment's own data and configuration folders. The
// other tests write to both places, so they depend on FontRegistry resolving them in the same way.
TEST(FontRegistry, FoldersFollowTheEnvironment) {
    EXPECT_EQ(FontRegistry::fontsDir(), gmtest::dataHome() + "/fonts");
    EXPECT_EQ(FontRegistry::rejectConfFile(),
              gmtest::configHome() + "/fontconfig/conf.d/90-glyphmoor-uninstalled.conf");
}

// One path carries the five characters that XML reserves. The expected text also fixes that
// nothing, not even white space, stands between the glob tags and the path.
TEST(FontRegistry, RejectionTextIsEscaped) {
    const QString text = FontRegistry::rejectConfText({"/f/a&b<c>\"d'.ttf"});
    EXPECT_TRUE(text.contains("<selectfont><rejectfont><glob>/f/a&amp;b&lt;c&gt;&quot;d&apos;.ttf"
                              "</glob></rejectfont></selectfont>"));
    EXPECT_FALSE(text.contains("<pattern>"));
}

// A glob knows "*" and "?" as wildcards and cannot escape them, and fontconfig's file pattern
// ignores case: a path with wildcards is rejected by a glob with "?" in their places plus accept
// globs for the other names it takes, and named in a comment so it reads back as itself.
TEST(FontRegistry, WildcardPathsGetAGlobThatTakesOnlyThemselves) {
    // The paths are chosen to get in each other's way: the glob for /f/wh?.ttf also matches
    // /f/whx.ttf, which is rejected in its own right and must not be let back in.
    const QStringList paths{"/f/st*r.ttf", "/f/wh?.ttf", "/f/ok.ttf", "/f/whx.ttf"};
    const QString text = FontRegistry::rejectConfText(paths);
    EXPECT_FALSE(text.contains("<pattern>"));
    // "?" stands for exactly one character, so /f/str.ttf and /f/stxyr.ttf are out of reach from
    // the start. What remains to be accepted again are names of the same length, such as
    // /f/stAr.ttf.
    EXPECT_TRUE(text.contains("<rejectfont><glob>/f/st?r.ttf</glob></rejectfont>"));
    EXPECT_TRUE(text.contains("<glob>/f/stAr.ttf</glob>"));
    EXPECT_TRUE(text.contains("<glob>/f/whA.ttf</glob>"));
    // An accept glob never takes another rejected path.
    EXPECT_FALSE(text.contains("<glob>/f/whx.ttf</glob></acceptfont>"));
    // Both the first and the last place in an accept element are checked, because fontconfig lets
    // an accept outweigh a rejection: with /f/whx.ttf in either place, that font would show up
    // again.
    EXPECT_FALSE(text.contains("<acceptfont><glob>/f/whx.ttf</glob>"));
    EXPECT_TRUE(text.contains("<glob>/f/ok.ttf</glob>"));
    const QString file = FontRegistry::rejectConfFile();
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The text is written by hand here so that the reading side is tested on exactly the text
    // checked above.
    f.write(text.toUtf8());
    f.close();
    // The paths come back in the order given and with their own "*" and "?", although the glob for
    // /f/st*r.ttf is spelled /f/st?r.ttf.
    EXPECT_EQ(FontRegistry::rejectedFonts(), paths);
    // The second argument false leaves out the font cache refresh, which is not needed as none of
    // these fonts exist. Taking back every path leaves no entry, and the file goes with the last
    // one.
    ASSERT_TRUE(FontRegistry::registerFonts(paths, false));
    EXPECT_FALSE(QFile::exists(file));

    // The first argument is the rejected path, the second the file asked about. The refusals that
    // follow cover a different case, a name the "?" glob takes but an accept glob gives back, and
    // a name one character longer.
    EXPECT_TRUE(FontRegistry::rejectionCovers("/f/st*r.ttf", "/f/st*r.ttf"));
    EXPECT_FALSE(FontRegistry::rejectionCovers("/f/st*r.ttf", "/f/ST*R.TTF"));
    EXPECT_FALSE(FontRegistry::rejectionCovers("/f/st*r.ttf", "/f/star.ttf"));
    EXPECT_FALSE(FontRegistry::rejectionCovers("/f/st*r.ttf", "/f/st**r.ttf"));
    // Brackets in a path are plain characters; read as a character class, [1] would make the glob
    // match q1.ttf.
    EXPECT_FALSE(FontRegistry::rejectionCovers("/f/q[1].ttf", "/f/q1.ttf"));
    // The one pair a glob cannot tell apart.
    EXPECT_TRUE(FontRegistry::rejectionCovers("/f/st*r.ttf", "/f/st?r.ttf"));
}

// With real fontconfig: uninstalling ST*R.TTF and Q?.TTF hides exactly these two files, not
// st*r.ttf, q?.ttf (case) nor STAR.TTF, QA.TTF, Q[.TTF (what a wildcard would take), and
// installing them again shows them again.
TEST(FontRegistry, WildcardAndCaseVariantsAreDistinctFiles) {
    const QString fonts = gmtest::userFontsDir() + "/wild";
    // Each row holds the file to be rejected, its lower-case twin, and two names a wildcard might
    // take. STxyR.TTF fits "*" but not "?", and Q[.TTF has a character of its own that glob syntax
    // treats specially.
    const char* names[] = {"ST*R.TTF", "st*r.ttf", "STAR.TTF", "STxyR.TTF",
                           "Q?.TTF",   "q?.ttf",   "QA.TTF",   "Q[.TTF"};
    // Eight different faces, so no two files describe the same font and a path missing from the
    // listing can be put down to the rejection.
    const char* sources[] = {"DejaVuSans.ttf",         "DejaVuSans-Bold.ttf",
                             "DejaVuSerif.ttf",        "DejaVuSerif-Bold.ttf",
                             "DejaVuSansMono.ttf",     "DejaVuSansMono-Bold.ttf",
                             "DejaVuSans-Oblique.ttf", "DejaVuSerif-Italic.ttf"};
    QStringList all;
    for (int i = 0; i < 8; ++i)
        all << copyFont(dejaVu + sources[i], fonts + "/" + names[i]);
    // Done once after all copies, so that the separate process finds the new files.
    FontRegistry::refreshFontCache();
    // Checks the starting point: without it, a file that fontconfig had not picked up would later
    // pass as successfully rejected.
    for (const QString& p : all)
        ASSERT_TRUE(fcList().contains(p)) << p.toStdString();
    const QStringList gone{fonts + "/ST*R.TTF", fonts + "/Q?.TTF"};
    ASSERT_TRUE(FontRegistry::deregisterFonts(gone));
    // One listing taken after the call serves all eight files. The comparison works both ways: a
    // rejected path must be missing and any other must be there.
    QStringList listed = fcList();
    for (const QString& p : all)
        EXPECT_EQ(listed.contains(p), !gone.contains(p)) << p.toStdString();
    // The program's own view has to agree with what another program sees.
    const FontRegistry::InstalledFonts installed = FontRegistry::installedFonts();
    for (const QString& p : all)
        EXPECT_EQ(installed.contains(p), !gone.contains(p)) << p.toStdString();
    ASSERT_TRUE(FontRegistry::registerFonts(gone));
    listed = fcList();
    for (const QString& p : all)
        EXPECT_TRUE(listed.contains(p)) << p.toStdString();
    // The files go before the refresh, so the cache no longer knows them when the next test
    // starts.
    QDir(fonts).removeRecursively();
    FontRegistry::refreshFontCache();
}

// fontconfig's own listing merges fonts whose values differ only in case: two copies of one
// font as gross.ttf and GROSS.TTF are both installed, and rejecting one keeps the other.
TEST(FontRegistry, CopiesOfOneFontDifferingOnlyInCaseAreBothInstalled) {
    const QString fonts = gmtest::userFontsDir() + "/gross";
    // Both copies come from one source, so the two entries differ in nothing but the case of their
    // paths. This is the situation in which a merged listing would drop one of them.
    const QString lower = copyFont(dejaVu + "DejaVuSans.ttf", fonts + "/gross.ttf");
    const QString upper = copyFont(dejaVu + "DejaVuSans.ttf", fonts + "/GROSS.TTF");
    FontRegistry::refreshFontCache();
    FontRegistry::InstalledFonts installed = FontRegistry::installedFonts();
    EXPECT_TRUE(installed.contains(lower));
    EXPECT_TRUE(installed.contains(upper));
    // Rejects one of the twins and reads the list afresh, since the earlier result is a snapshot
    // from before the call.
    ASSERT_TRUE(FontRegistry::deregisterFont(upper));
    installed = FontRegistry::installedFonts();
    EXPECT_TRUE(installed.contains(lower));
    EXPECT_FALSE(installed.contains(upper));
    EXPECT_TRUE(fcList().contains(lower)); // another program sees it too
    EXPECT_FALSE(fcList().contains(upper));
    // The rejection is taken back before the files are deleted, because the entry would otherwise
    // stay in the shared file.
    ASSERT_TRUE(FontRegistry::registerFont(upper));
    QDir(fonts).removeRecursively();
    FontRegistry::refreshFontCache();
}

// fontconfig compares a glob case-sensitively: rejecting a.ttf keeps A.TTF, another font.
TEST(FontRegistry, RejectionKeepsAFileDifferingOnlyInCase) {
    const QString fonts = gmtest::userFontsDir();
    // Unlike the twins of the previous test, the two names hold different faces, so losing A.TTF
    // would mean losing another font.
    const QString lower = copyFont(dejaVu + "DejaVuSans.ttf", fonts + "/case/a.ttf");
    const QString upper = copyFont(dejaVu + "DejaVuSans-Bold.ttf", fonts + "/case/A.TTF");
    FontRegistry::refreshFontCache();
    ASSERT_TRUE(fcList().contains(upper));
    ASSERT_TRUE(FontRegistry::deregisterFont(lower));
    const QStringList listed = fcList();
    EXPECT_FALSE(listed.contains(lower));
    EXPECT_TRUE(listed.contains(upper));
    ASSERT_TRUE(FontRegistry::registerFont(lower));
    // The lower-case file is listed once its entry is gone, which shows that its absence above
    // came from the rejection.
    EXPECT_TRUE(fcList().contains(lower));
    QDir(fonts + "/case").removeRecursively();
    FontRegistry::refreshFontCache();
}

// Entries of the pattern form, as earlier versions wrote them for every path, are still read
// and removed.
TEST(FontRegistry, OldPatternEntriesAreReadAndRemoved) {
    const QString file = FontRegistry::rejectConfFile();
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Both forms stand in one file. The "&amp;" in the old entry must be decoded, as the caller
    // later asks for the path with a plain "&".
    f.write("<?xml version=\"1.0\"?>\n<fontconfig>\n"
            "  <selectfont><rejectfont><pattern><patelt name=\"file\"><string>/old/a&amp;b.ttf"
            "</string></patelt></pattern></rejectfont></selectfont>\n"
            "  <selectfont><rejectfont><glob>/new/c.ttf</glob></rejectfont></selectfont>\n"
            "</fontconfig>\n");
    f.close();
    // The result follows the order in the file, whichever form an entry has.
    EXPECT_EQ(FontRegistry::rejectedFonts(), QStringList({"/old/a&b.ttf", "/new/c.ttf"}));
    // Neither font exists on disk: taking back a rejection depends on the entry alone. The first
    // call must remove the pattern entry and leave the glob entry beside it.
    ASSERT_TRUE(FontRegistry::registerFont("/old/a&b.ttf"));
    EXPECT_EQ(FontRegistry::rejectedFonts(), QStringList({"/new/c.ttf"}));
    ASSERT_TRUE(FontRegistry::registerFont("/new/c.ttf"));
    EXPECT_FALSE(QFile::exists(file));
}

// Many files in one call: one write of the rejection file, refreshed once (here at the end,
// as an operation over many fonts does).
TEST(FontRegistry, BatchDeregisterAndRegister) {
    const QString fonts = gmtest::userFontsDir();
    // The names bring in a space, a letter outside ASCII and an "&", so they test the escaping in
    // the rejection file as well as the UTF-8 output of fc-list.
    const QStringList paths = {
        copyFont(dejaVu + "DejaVuSans.ttf", fonts + "/batch/one.ttf"),
        copyFont(dejaVu + "DejaVuSans-Bold.ttf", fonts + "/batch/zwei ü.ttf"),
        copyFont(dejaVu + "DejaVuSerif.ttf", fonts + "/batch/drei & vier.ttf"),
    };
    FontRegistry::refreshFontCache();
    for (const QString& p : paths)
        ASSERT_TRUE(fcList().contains(p)) << p.toStdString();

    QString error;
    // With false the call writes the entries but leaves the refresh to the caller, who does it
    // below before looking at the listing.
    ASSERT_TRUE(FontRegistry::deregisterFonts(paths, false, &error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    FontRegistry::refreshFontCache();
    QStringList listed = fcList();
    for (const QString& p : paths) {
        EXPECT_FALSE(listed.contains(p)) << p.toStdString();
        // A count of 1 rules out both a lost path and one entered twice by the batch.
        EXPECT_EQ(FontRegistry::rejectedFonts().count(p), 1);
    }
    // This is the very font that one.ttf was copied from. It stays listed because a rejection goes
    // by path and not by family or content.
    EXPECT_TRUE(listed.contains(dejaVu + "DejaVuSans.ttf"));

    // With true the refresh is part of the call, so the listing can be read straight away.
    ASSERT_TRUE(FontRegistry::registerFonts(paths, true, &error)) << error.toStdString();
    listed = fcList();
    for (const QString& p : paths)
        EXPECT_TRUE(listed.contains(p)) << p.toStdString();
    EXPECT_FALSE(QFile::exists(FontRegistry::rejectConfFile()));

    // A path that cannot be rejected is named in the error; the others are still handled.
    EXPECT_FALSE(FontRegistry::deregisterFonts({"relative.ttf", paths[0]}, true, &error));
    // The result is false although one of the two paths was handled, so a caller learns from the
    // error text which path failed and cannot take false to mean that nothing changed.
    EXPECT_TRUE(error.contains("relative.ttf")) << error.toStdString();
    EXPECT_EQ(FontRegistry::rejectedFonts(), QStringList({paths[0]}));
    EXPECT_FALSE(fcList().contains(paths[0]));
    ASSERT_TRUE(FontRegistry::registerFonts({paths[0]}));
    QDir(fonts + "/batch").removeRecursively();
    FontRegistry::refreshFontCache();
}

TEST(FontRegistry, InstalledDeregisterRegisterRoundTrip) {
    const QString fonts = gmtest::userFontsDir();
    // Names that need escaping, and a sub-folder.
    const QString plain = copyFont(dejaVu + "DejaVuSans.ttf", fonts + "/Sans.ttf");
    const QString odd = copyFont(dejaVu + "DejaVuSans-Bold.ttf", fonts + "/sub/B&<o>'ld\".ttf");
    // The font is copied under the extension .pfb so that it has the same base name as the metrics
    // file created next.
    const QString t1 =
        copyFont("/usr/share/fonts/type1/urw-base35/P052-Roman.t1", fonts + "/t1/P052.pfb");
    // The metrics file has an upper-case extension beside a lower-case .pfb. Its content is only a
    // dummy word, so it has to be found by its name and not by parsing it.
    QFile pfm(fonts + "/t1/P052.PFM");
    ASSERT_TRUE(pfm.open(QIODevice::WriteOnly));
    pfm.write("metrics");
    pfm.close();
    const QString pfmPath = QFileInfo(pfm).canonicalFilePath();
    // A link in the fonts folder is listed under the path of its target.
    QFile::remove(fonts + "/link.ttf");
    // QFile::link takes the target first and the link second, and fails if the link name exists,
    // hence the removal before it.
    ASSERT_TRUE(QFile::link(dejaVu + "DejaVuSansMono.ttf", fonts + "/link.ttf"));
    FontRegistry::refreshFontCache();

    bool ok = false;
    // The flag tells a listing that failed from one that is merely empty.
    FontRegistry::InstalledFonts inst = FontRegistry::installedFonts(&ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(inst.trueType.contains(plain));
    EXPECT_TRUE(inst.trueType.contains(odd));
    EXPECT_TRUE(inst.type1.contains(t1));
    EXPECT_TRUE(inst.type1.contains(pfmPath)); // partner found whatever the case
    EXPECT_TRUE(inst.contains(dejaVu + "DejaVuSans.ttf"));
    EXPECT_TRUE(inst.contains(dejaVu + "DejaVuSansMono.ttf"));
    EXPECT_FALSE(inst.contains(fonts + "/link.ttf"));
    // The sizes add up only if a path is in one of the two groups, not in both, and the combined
    // set holds nothing else.
    EXPECT_EQ(inst.all.size(), size_t(inst.trueType.size() + inst.type1.size()));
    // A file gone since fontconfig's cache was written (the folder's time set back, so the
    // cache still counts as current) is not installed; the files beside it still are.
    {
        const QString gone = copyFont(dejaVu + "DejaVuSerif.ttf", fonts + "/sub/weg.ttf");
        FontRegistry::refreshFontCache();
        struct stat before {};
        // The times are read after the refresh and before the removal, because deleting an entry
        // changes the folder's modification time and fontconfig would then scan the folder again.
        ASSERT_EQ(::stat(QFile::encodeName(fonts + "/sub").constData(), &before), 0);
        ASSERT_TRUE(QFile::remove(gone));
        // Access and modification time are put back with their nanoseconds, so that the folder
        // looks exactly as it did when the cache was written.
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(fonts + "/sub").constData(), times, 0),
                  0);
        // The stale cache still names weg.ttf, so the result has to be checked against the disk.
        // The neighbours show that one missing file does not discard the rest of the folder.
        const FontRegistry::InstalledFonts stale = FontRegistry::installedFonts();
        EXPECT_FALSE(stale.contains(fonts + "/sub/weg.ttf"));
        EXPECT_TRUE(stale.contains(odd));
        EXPECT_TRUE(stale.contains(dejaVu + "DejaVuSansMono.ttf"));
        // Brings the cache back in line with the disk for the checks that follow.
        FontRegistry::refreshFontCache();
    }

    // The rejections pile up over the rounds: after the third, all three paths are in the file
    // together.
    for (const QString& path : {plain, odd, t1}) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(FontRegistry::deregisterFont(path));
        ASSERT_TRUE(FontRegistry::deregisterFont(path)); // twice: one entry
        EXPECT_EQ(FontRegistry::rejectedFonts().count(path), 1);
        EXPECT_FALSE(FontRegistry::installedFonts().contains(path));
        EXPECT_FALSE(fcList().contains(path));
    }
    // The others stay.
    EXPECT_TRUE(fcList().contains(dejaVu + "DejaVuSans.ttf"));

    // The entries are taken back one at a time, so in the first two rounds a font must reappear
    // while others are still rejected.
    for (const QString& path : {plain, odd, t1}) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(FontRegistry::registerFont(path));
        EXPECT_FALSE(FontRegistry::rejectedFonts().contains(path));
        EXPECT_TRUE(FontRegistry::installedFonts().contains(path));
        EXPECT_TRUE(fcList().contains(path));
    }
    QFile::remove(fonts + "/link.ttf");
    // With nothing rejected the file is gone.
    EXPECT_FALSE(QFile::exists(FontRegistry::rejectConfFile()));
}

TEST(FontRegistry, RefusesUnsafeOrRelativePathsAndKeepsOtherConfigFiles) {
    const QString confDir = QFileInfo(FontRegistry::rejectConfFile()).absolutePath();
    QDir().mkpath(confDir);
    // A configuration file of the user's in the same folder. It must survive both the creation and
    // the deletion of the rejection file next to it.
    QFile other(confDir + "/10-user.conf");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("<fontconfig/>\n");
    other.close();

    EXPECT_FALSE(FontRegistry::deregisterFont("relative/x.ttf"));
    // U+0001 is not allowed in XML 1.0, not even in escaped form, so a path containing it cannot
    // be stored as an entry.
    EXPECT_FALSE(FontRegistry::deregisterFont(QString("/f/a\x01.ttf")));
    EXPECT_FALSE(FontRegistry::deregisterFont(""));
    // A refused path must leave no trace, not even a partial entry.
    EXPECT_TRUE(FontRegistry::rejectedFonts().isEmpty());

    // A path that does not exist on disk is accepted, unlike the three above. Registering it again
    // removes the last entry and with it the rejection file, which is when a careless clean-up
    // could hit the neighbour.
    ASSERT_TRUE(FontRegistry::deregisterFont("/nowhere/x.ttf"));
    ASSERT_TRUE(FontRegistry::registerFont("/nowhere/x.ttf"));
    QFile again(confDir + "/10-user.conf");
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("<fontconfig/>\n"));
    QFile::remove(confDir + "/10-user.conf");
}

} // namespace

namespace {

// A file that cannot be opened gives the same empty result as an empty file. The callers compare
// with content that is not empty, so a vanished file shows up as a difference.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole content and creates the folder if needed. The file is closed, and so flushed,
// when the function returns. A failed ASSERT leaves this helper but not the test that called it.
void writeConf(const QByteArray& text) {
    const QString file = FontRegistry::rejectConfFile();
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

} // namespace

TEST(FontRegistryFile, AFileThatCannotBeReadWholeIsNeverRewritten) {
    // Four ways to be unreadable: a tag broken in the middle, a missing end, well-formed XML with
    // a foreign root element, and no XML at all. In the first, /a.ttf can be read before the
    // error; writing back just what was read would lose /b.ttf and /c.ttf.
    const QByteArray cases[] = {
        "<?xml version=\"1.0\"?>\n<fontconfig>\n"
        "  <selectfont><rejectfont><glob>/a.ttf</glob></rejectfont></selectfont>\n"
        "  <selectfont><rejectfont><glob>/b.ttf</glob></rejectfont></selectfont\n" // broken
        "  <selectfont><rejectfont><glob>/c.ttf</glob></rejectfont></selectfont>\n"
        "</fontconfig>\n",
        "<?xml version=\"1.0\"?>\n<fontconfig>\n"
        "  <selectfont><rejectfont><glob>/a.ttf</glob></rejectfont></selectfont>\n", // cut off
        "<?xml version=\"1.0\"?>\n<anderes><glob>/a.ttf</glob></anderes>\n",
        "kein XML",
    };
    for (const QByteArray& text : cases) {
        writeConf(text);
        QString error;
        EXPECT_FALSE(FontRegistry::deregisterFonts({"/neu.ttf"}, false, &error));
        EXPECT_TRUE(error.contains(FontRegistry::rejectConfFile())) << error.toStdString();
        EXPECT_TRUE(error.contains("wird nicht überschrieben")) << error.toStdString();
        // The comparison is by bytes, so even a rewrite that kept the meaning would fail.
        EXPECT_EQ(readAll(FontRegistry::rejectConfFile()), text);
        error.clear();
        // Removing must be refused as well, even where /a.ttf stands readable before the damaged
        // place.
        EXPECT_FALSE(FontRegistry::registerFonts({"/a.ttf"}, false, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(readAll(FontRegistry::rejectConfFile()), text);
    }
    // Deleted directly, since FontRegistry refuses to touch a file in this state.
    QFile::remove(FontRegistry::rejectConfFile());
}

TEST(FontRegistryFile, OtherContentOfTheFileIsKept) {
    // A comment, a match rule, and a rejection by family. The last has the same outer form as the
    // program's own pattern entries but names no file, so it must be neither read as a path nor
    // removed.
    const QByteArray other1 = "<!-- vom Benutzer -->";
    const QByteArray other2 =
        "<match target=\"pattern\"><test name=\"family\"><string>X</string></test>"
        "<edit name=\"family\" mode=\"assign\"><string>Y</string></edit></match>";
    const QByteArray other3 =
        "<selectfont><rejectfont><pattern><patelt name=\"family\"><string>Z</string></patelt>"
        "</pattern></rejectfont></selectfont>";
    writeConf("<?xml version=\"1.0\"?>\n<fontconfig>\n  " + other1 + "\n  " + other2 +
              "\n  <selectfont><rejectfont><glob>/alt.ttf</glob></rejectfont></selectfont>\n  " +
              other3 + "\n</fontconfig>\n");
    // Only the entry that names a file is reported, not the family rejection behind it.
    EXPECT_EQ(FontRegistry::rejectedFonts(), QStringList{"/alt.ttf"});
    ASSERT_TRUE(FontRegistry::deregisterFonts({"/neu.ttf"}, false));
    EXPECT_EQ(FontRegistry::rejectedFonts(), QStringList({"/alt.ttf", "/neu.ttf"}));
    // The first round looks at the file after an entry was added, the second after both entries
    // were removed. The call at the end of the second round finds nothing to remove and must
    // succeed all the same.
    for (int round = 0; round < 2; ++round) {
        const QByteArray now = readAll(FontRegistry::rejectConfFile());
        for (const QByteArray& piece : {other1, other2, other3})
            EXPECT_EQ(now.count(piece), 1) << piece.toStdString() << "\n" << now.toStdString();
        ASSERT_TRUE(FontRegistry::registerFonts({"/alt.ttf", "/neu.ttf"}, false));
    }
    EXPECT_TRUE(FontRegistry::rejectedFonts().isEmpty());
    EXPECT_TRUE(QFile::exists(FontRegistry::rejectConfFile())) << "other content keeps the file";
    QFile::remove(FontRegistry::rejectConfFile());
}

TEST(FontRegistryFile, WithoutTheLockNothingIsWritten) {
    // A short wait, because both calls below are meant to run into the timeout. The longer one is
    // set again at the end for later tests.
    FontRegistry::setLockTimeout(200);
    const QString lockPath =
        QFileInfo(FontRegistry::rejectConfFile()).absolutePath() + "/.glyphmoor-uninstalled.lock";
    QDir().mkpath(QFileInfo(lockPath).absolutePath());
    // Leaves an entry in the file, so there is content to compare and something the refused
    // registration could have removed.
    ASSERT_TRUE(FontRegistry::deregisterFonts({"/vorher.ttf"}, false));
    const QByteArray before = readAll(FontRegistry::rejectConfFile());
    {
        // Another instance holds the lock (a separate process would be the same).
        QLockFile other(lockPath);
        // A timeout of 0 takes the lock at once or fails. It is held until the end of this block,
        // where the QLockFile object releases it.
        ASSERT_TRUE(other.tryLock(0));
        for (const bool uninstall : {true, false}) {
            QString error;
            const bool ok = uninstall ? FontRegistry::deregisterFonts({"/x.ttf"}, false, &error)
                                      : FontRegistry::registerFonts({"/vorher.ttf"}, false, &error);
            EXPECT_FALSE(ok);
            EXPECT_TRUE(error.contains("von einem anderen Glyphmoor")) << error.toStdString();
            EXPECT_EQ(readAll(FontRegistry::rejectConfFile()), before);
        }
    }
    // The same call that was refused above goes through once the lock is free.
    EXPECT_TRUE(FontRegistry::registerFonts({"/vorher.ttf"}, false));
    FontRegistry::setLockTimeout(5000);
}

// A lock file that cannot be created is no other instance at work: the message says what keeps
// it from being created.
TEST(FontRegistryFile, ALockFileThatCannotBeCreatedIsNamedWithTheReason) {
    gmtest::TSmallDisk disk(256 * 1024);
    if (!disk.available())
        GTEST_SKIP() << disk.reason().toStdString();
    const QString confd = QFileInfo(FontRegistry::rejectConfFile()).absolutePath();
    // The folder makes way for a link to the small disk, so that the rejection file and its lock
    // file both lie there. Only the parent folder is created again, as the link needs the name for
    // itself.
    QDir(confd).removeRecursively();
    QDir().mkpath(QFileInfo(confd).absolutePath());
    ASSERT_TRUE(QFile::link(disk.path(), confd));
    // Comes after the link is set: from here on, creating the lock file fails with the error of a
    // read-only file system.
    ASSERT_TRUE(disk.setReadOnly(true));
    QString error;
    EXPECT_FALSE(FontRegistry::deregisterFonts({"/x/a.ttf"}, false, &error));
    // The whole message is compared, so it must name the lock file, the reason and the file left
    // unchanged, and cannot blame another instance.
    EXPECT_EQ(error.toStdString(),
              ("Die Sperrdatei \"" + confd +
               "/.glyphmoor-uninstalled.lock\" kann nicht angelegt werden: Der Datenträger ist "
               "schreibgeschützt. Die Datei \"" +
               FontRegistry::rejectConfFile() + "\" bleibt deshalb unverändert.")
                  .toStdString());
    disk.setReadOnly(false);
    // Removes the link and not the disk's folder behind it, so that a later test can create an
    // ordinary folder under this name.
    QFile::remove(confd);
}

TEST(FontRegistryFile, ALinkFifoOrDeviceInPlaceOfItsFilesIsLeftAlone) {
    // The rejection file and its lock file: whatever stands in their place that is not a regular
    // file is reported, not followed, not read endlessly, not waited on, and stays as it was.
    FontRegistry::setLockTimeout(200);
    const QString conf = FontRegistry::rejectConfFile();
    const QString lock = QFileInfo(conf).absolutePath() + "/.glyphmoor-uninstalled.lock";
    QDir().mkpath(QFileInfo(conf).absolutePath());
    QFile::remove(conf);
    // Lies outside the configuration folder. Its content reveals whether a write went through a
    // link.
    const QString victim = gmtest::makeTempDir("reject-victim") + "/other.conf";
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<fontconfig/>\n");
    }
    enum What { LinkToFile, LinkToDevice, Fifo };
    // The expected word differs for /dev/zero: a link in place of the rejection file is followed
    // for reading, so the device behind it is named, while for the lock file the link itself is
    // already the reason to refuse.
    const struct {
        const char* name;
        bool lockFile;
        What what;
        const char* says;
    } cases[] = {
        {"rejection file: link to a file", false, LinkToFile, "symbolische Verknüpfung"},
        {"rejection file: link to /dev/zero", false, LinkToDevice, "Gerät"},
        {"rejection file: FIFO", false, Fifo, "FIFO"},
        {"lock file: link to a file", true, LinkToFile, "symbolische Verknüpfung"},
        {"lock file: link to /dev/zero", true, LinkToDevice, "symbolische Verknüpfung"},
        {"lock file: FIFO", true, Fifo, "FIFO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString place = c.lockFile ? lock : conf;
        QFile::remove(place);
        // Opening a FIFO for reading normally blocks until a writer appears, and none does here. A
        // plain open would therefore hang the test.
        if (c.what == Fifo)
            ASSERT_EQ(::mkfifo(QFile::encodeName(place).constData(), 0600), 0);
        else
            ASSERT_TRUE(QFile::link(c.what == LinkToFile ? victim : "/dev/zero", place));
        for (const bool uninstall : {true, false}) {
            // (A link to a regular rejection file is read; a register with nothing to remove
            // writes nothing.)
            if (!uninstall && !c.lockFile && c.what == LinkToFile)
                continue;
            QString error;
            const bool ok = uninstall
                                ? FontRegistry::deregisterFonts({"/x/gone.ttf"}, false, &error)
                                : FontRegistry::registerFonts({"/x/gone.ttf"}, false, &error);
            EXPECT_FALSE(ok);
            EXPECT_TRUE(error.contains(c.says)) << error.toStdString();
        }
        EXPECT_EQ(readAll(victim), QByteArray("<fontconfig/>\n"));
        struct stat st {};
        // lstat looks at the link itself, where stat would report its target. The two checks below
        // thus prove that the link or FIFO was not replaced by a regular file.
        ASSERT_EQ(::lstat(QFile::encodeName(place).constData(), &st), 0);
        EXPECT_EQ(c.what == Fifo, S_ISFIFO(st.st_mode));
        EXPECT_EQ(c.what != Fifo, S_ISLNK(st.st_mode));
        QFile::remove(place);
    }
    // With the obstacles gone, both calls work again, so the refusals left nothing behind that
    // blocks later writes.
    EXPECT_TRUE(FontRegistry::deregisterFonts({"/x/gone.ttf"}, false));
    EXPECT_TRUE(FontRegistry::registerFonts({"/x/gone.ttf"}, false));
    FontRegistry::setLockTimeout(5000);
}
