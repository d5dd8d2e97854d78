// The scan's parallel walk hands on exactly what the plain folder walker (TFindFile with the
// scan's settings) finds, in the same order: files, links, loops, dangling links, names that
// are not UTF-8, trash folders, folders reached twice, special files, folders with a font's
// name, names beyond ASCII.
#include "catalogue/FolderWalk.h"
#include "catalogue/FontSearchThread.h"
#include "fontfiles/FindFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// What the scan makes of the events: at each folder's end the unreadable entries met since
// the one before, then the folder's files.
struct TRecord {
    QStringList lines;
    QStringList bad;
    QStringList files;
    void flush() {
        for (const QString& b : bad)
            lines << QStringLiteral("bad ") + b;
        for (const QString& f : files)
            lines << QStringLiteral("file ") + f;
        lines << QStringLiteral("--");
        bad.clear();
        files.clear();
    }
};

QStringList plainWalk(const QString& root, bool subFolders) {
    TRecord r;
    TFindFile finder;
    finder.setFileMask(DefaultFontExt());
    finder.setFolderDepth(subFolders ? -1 : 0);
    EXPECT_TRUE(finder.setLocation(root, nullptr));
    finder.setStatFiles(false);
    finder.OnFound = [&r](TFindFile&, const QString& folder, qint64, const TFindEntry& e) {
        if (e.isDirectory())
            return;
        const QString path = folder.endsWith(QLatin1Char('/')) ? folder + e.Name
                                                               : folder + QLatin1Char('/') + e.Name;
        r.files << path + ((e.Attributes & FindAttr::ReparsePoint) == 0 ? " plain" : " link");
    };
    finder.OnFilesListed = [&r](TFindFile&, const QString&) { r.flush(); };
    finder.OnUnreadable = [&r](TFindFile&, const QString& path, const QString& reason) {
        r.bad << path + QStringLiteral(" – ") + reason;
    };
    finder.Execute();
    r.flush();
    return r.lines;
}

QStringList parallelWalk(const QString& root, bool subFolders, QThreadPool& pool,
                         const std::atomic<bool>& stop) {
    TRecord r;
    TFolderWalk walk(DefaultFontExt(), pool, stop);
    TFolderWalk::TEvents events;
    events.unreadable = [&r](const QString& path, const QString& reason) {
        r.bad << path + QStringLiteral(" – ") + reason;
    };
    events.filesListed = [&r](std::vector<TWalkedFile>& files) {
        for (const TWalkedFile& f : files)
            r.files << f.path + (f.noLink ? " plain" : " link");
        r.flush();
    };
    EXPECT_TRUE(walk.walk(root, subFolders, events));
    r.flush();
    return r.lines;
}

void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("x");
}

void link(const QByteArray& target, const QString& at) {
    ASSERT_EQ(::symlink(target.constData(), QFile::encodeName(at).constData()), 0)
        << at.toStdString();
}

TEST(FolderWalk, FindsWhatThePlainWalkerFindsInItsOrder) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString root = tmp.path() + "/fonts";
    QDir d;
    for (const char* sub : {"", "/sub", "/sub/deeper", "/Trash", "/dir.ttf", "/many", "/Ordner-ö"})
        ASSERT_TRUE(d.mkpath(root + sub));
    for (const char* file : {"/a.ttf", "/B.TTF", "/c.txt", "/noext", "/x.pfm", "/x.pfb",
                             "/.hidden.otf", "/sub/d.otf", "/sub/deeper/e.ttc", "/Trash/f.ttf",
                             "/dir.ttf/h.ttf", "/Grüße.OTF", "/Ordner-ö/ſchrift.ttc", "/noext.ﬁ"})
        touch(root + file);
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(d.mkpath(root + QString("/many/m%1").arg(i)));
        touch(root + QString("/many/m%1/font%1.otf").arg(i));
    }
    link("a.ttf", root + "/link.ttf");
    link("loop.ttf", root + "/loop.ttf");
    link("nowhere.otf", root + "/dangling.otf");
    link("sub", root + "/dirlink");
    link("sub", root + "/linktodir.ttf");
    link("..", root + "/sub/up");
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + "/fifo.ttf").constData(), 0600), 0);
    // Names that are not UTF-8: a file and a folder with a font in it.
    const QByteArray base = QFile::encodeName(root);
    for (const QByteArray& file : {base + "/bad\xff.ttf", base + "/bad\xfe-dir/g.ttf"}) {
        if (file.contains("-dir"))
            ASSERT_EQ(::mkdir((base + "/bad\xfe-dir").constData(), 0700), 0);
        const int fd = ::open(file.constData(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }

    QThreadPool pool;
    pool.setMaxThreadCount(4);
    QThreadPool one;
    one.setMaxThreadCount(1);
    const std::atomic<bool> go{false};
    for (bool subFolders : {true, false}) {
        const QStringList expected = plainWalk(root, subFolders);
        ASSERT_GT(expected.size(), subFolders ? 50 : 10);
        // Several runs: the listing threads finish in another order each time.
        for (int run = 0; run < 5; ++run) {
            EXPECT_EQ(parallelWalk(root, subFolders, pool, go), expected) << subFolders;
            EXPECT_EQ(parallelWalk(root, subFolders, one, go), expected) << subFolders;
        }
    }
    // A folder that is not there is no walk.
    TFolderWalk walk(DefaultFontExt(), pool, go);
    EXPECT_FALSE(walk.walk(root + "/missing", true, {}));
    // Qt cannot remove the names that are not UTF-8.
    ::unlink((base + "/bad\xfe-dir/g.ttf").constData());
    ::rmdir((base + "/bad\xfe-dir").constData());
    ::unlink((base + "/bad\xff.ttf").constData());
}

TEST(FolderWalk, AStopEndsTheWalkAndLeavesNoListingBehind) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(QDir().mkpath(tmp.path() + QString("/d%1").arg(i)));
        touch(tmp.path() + QString("/d%1/f.ttf").arg(i));
    }
    QThreadPool pool;
    pool.setMaxThreadCount(3);
    std::atomic<bool> stop{false};
    TFolderWalk walk(DefaultFontExt(), pool, stop);
    int folders = 0;
    TFolderWalk::TEvents events;
    events.filesListed = [&](std::vector<TWalkedFile>&) {
        if (++folders == 3)
            stop = true;
    };
    EXPECT_TRUE(walk.walk(tmp.path(), true, events));
    EXPECT_EQ(folders, 3);
    // Every listing has ended with the walk (the pool has nothing of it left to run).
    EXPECT_TRUE(pool.waitForDone(5000));
}

} // namespace
