// The face details kept per file and face for the tabs: the same answers as reading the file,
// per face of a collection, and a file rewritten, replaced or removed is read again at once.
#include "preview/FaceDetails.h"

#include "fontfiles/ZVFontInfo.h"

#include "common/TestEnv.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

QString tables(const char* name) {
    return gmtest::fixturesDir() + QStringLiteral("/tables/") + QLatin1String(name);
}
QString fixture(const char* name) {
    return gmtest::fixturesDir() + QLatin1Char('/') + QLatin1String(name);
}

// What the tabs show of the details, to compare two readings.
QString summary(const TFontDetails& d) {
    QStringList axes;
    for (const TFontAxis& a : d.axes)
        axes << AxisText(a);
    QStringList instances;
    for (const TFontInstance& i : d.instances)
        instances << InstanceText(i, d.axes);
    return axes.join(u'|') + u'#' + instances.join(u'|') + u'#' + FeaturesText(d) + u'#' +
           d.statCombinations.join(u'|');
}

// The kept details and a fresh reading of the file agree.
void expectAsRead(const QString& path, int face, const char* when) {
    TFontDetails kept, read;
    QString keptError, readError;
    const bool k = FaceDetails(path, face, &kept, &keptError);
    const bool r = ReadFontDetails(path, face, &read, &readError);
    EXPECT_EQ(k, r) << when;
    EXPECT_EQ(keptError, readError) << when;
    EXPECT_EQ(summary(kept), summary(read)) << when;
}

void copyOver(const QString& from, const QString& to) {
    QFile in(from);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QFile out(to);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)); // same inode
    ASSERT_EQ(out.write(in.readAll()), in.size());
}

TEST(FaceDetails, AnswerAsTheFileForEveryFace) {
    const struct {
        const char* path;
        int face;
    } cases[] = {{"tables/GlyphmoorVar.ttf", 0},   {"tables/GlyphmoorQuad.ttc", 0},
                 {"tables/GlyphmoorQuad.ttc", 3},  {"tables/GlyphmoorQuad.ttc", 1},
                 {"GlyphmoorSans-Regular.ttf", 0}, {"tables/GlyphmoorQuad.ttc", 9}};
    for (int round = 0; round < 2; ++round) // read, then kept
        for (const auto& c : cases)
            expectAsRead(fixture(c.path), c.face, c.path);
}

TEST(FaceDetails, FileRewrittenReplacedOrRemovedIsReadAgain) {
    const QString dir = gmtest::makeTempDir("face-details");
    const QString path = dir + QStringLiteral("/Face.ttf");
    copyOver(tables("GlyphmoorVar.ttf"), path);
    TFontDetails d;
    ASSERT_TRUE(FaceDetails(path, 0, &d, nullptr));
    ASSERT_FALSE(d.axes.empty());

    // Rewritten in place with another font.
    copyOver(fixture("GlyphmoorSans-Regular.ttf"), path);
    ASSERT_TRUE(FaceDetails(path, 0, &d, nullptr));
    EXPECT_TRUE(d.axes.empty()) << "the rewritten file's details";
    expectAsRead(path, 0, "rewritten");

    // Rewritten with the same size and its old modification time put back: the status change
    // time still tells.
    copyOver(tables("GlyphmoorVar.ttf"), path);
    ASSERT_TRUE(FaceDetails(path, 0, &d, nullptr));
    ASSERT_FALSE(d.axes.empty());
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        const qsizetype fvar = bytes.indexOf("fvar");
        ASSERT_GE(fvar, 0);
        bytes[fvar] = 'x'; // the table directory no longer names 'fvar'
        ASSERT_TRUE(f.seek(0));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    ASSERT_TRUE(FaceDetails(path, 0, &d, nullptr));
    EXPECT_TRUE(d.axes.empty()) << "same size and modification time, other content";
    expectAsRead(path, 0, "same size");

    // Replaced by another file (a new inode under the same name).
    const QString other = dir + QStringLiteral("/Other.ttf");
    copyOver(tables("GlyphmoorVar.ttf"), other);
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()),
              0);
    ASSERT_TRUE(FaceDetails(path, 0, &d, nullptr));
    EXPECT_FALSE(d.axes.empty()) << "the replacing file's details";

    // Removed: the reader's error, not the last details.
    ASSERT_TRUE(QFile::remove(path));
    QString error;
    d = TFontDetails();
    EXPECT_FALSE(FaceDetails(path, 0, &d, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(d.axes.empty());
}

} // namespace
