#include "ui/FileOps.h"

#include "common/TestEnv.h"
#include "ui/Messages.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

void write(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

struct Answers {
    explicit Answers(bool yes) {
        Msg::setHook([this, yes](Msg::Kind k, const QString& t) {
            (k == Msg::Kind::Confirmation ? questions : errors) << t;
            return yes;
        });
    }
    ~Answers() { Msg::setHook({}); }
    QStringList questions, errors;
};

using FileOps::Outcome;

TEST(FileOps, CopyAsksBeforeReplacing) {
    const QString dir = gmtest::makeTempDir("fileops");
    write(dir + "/src/a.ttf", "new");
    write(dir + "/dst/a.ttf", "old");
    const FileOps::Transfer t{dir + "/src/a.ttf", dir + "/dst/a.ttf"};
    {
        Answers no(false);
        EXPECT_EQ(FileOps::transferFile(t, false), Outcome::Skipped);
        EXPECT_EQ(no.questions.size(), 1);
        EXPECT_EQ(read(t.target), "old");
    }
    {
        Answers yes(true);
        EXPECT_EQ(FileOps::transferFile(t, false), Outcome::Done);
        EXPECT_EQ(read(t.target), "new");
        EXPECT_EQ(read(t.source), "new");
        // No temporary file stays behind.
        EXPECT_EQ(QDir(dir + "/dst").entryList(QDir::Files | QDir::Hidden).size(), 1);
        // A file is never copied onto itself.
        EXPECT_EQ(FileOps::transferFile({t.source, t.source}, false), Outcome::Skipped);
        EXPECT_EQ(yes.questions.size(), 1);
    }
    {
        Answers yes(true);
        EXPECT_EQ(FileOps::transferFile({dir + "/src/none.ttf", dir + "/dst/none.ttf"}, false),
                  Outcome::Failed);
        EXPECT_EQ(FileOps::transferFile({t.source, dir + "/nofolder/a.ttf"}, false),
                  Outcome::Failed);
        EXPECT_EQ(yes.errors.size(), 2);
    }
}

TEST(FileOps, MoveSeveralFiles) {
    const QString dir = gmtest::makeTempDir("fileops-move");
    std::vector<FileOps::Transfer> files;
    for (int i = 0; i < 3; ++i) {
        write(QString("%1/src/f%2.ttf").arg(dir).arg(i), QByteArray::number(i));
        files.push_back(
            {QString("%1/src/f%2.ttf").arg(dir).arg(i), QString("%1/dst/f%2.ttf").arg(dir).arg(i)});
    }
    QDir().mkpath(dir + "/dst");
    Answers yes(true);
    const auto outcomes = FileOps::transferFiles(files, true);
    ASSERT_EQ(outcomes.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(outcomes[size_t(i)], Outcome::Done);
        EXPECT_FALSE(QFile::exists(files[size_t(i)].source));
        EXPECT_EQ(read(files[size_t(i)].target), QByteArray::number(i));
    }
    EXPECT_TRUE(yes.errors.isEmpty());
}

TEST(FileOps, TrashCreatesTheDataFolder) {
    const QString dir = gmtest::makeTempDir("fileops-trash");
    write(dir + "/gone.ttf", "x");
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    const QString newData = dir + "/fresh-data";
    qputenv("XDG_DATA_HOME", QFile::encodeName(newData));
    Answers yes(true);
    const bool trashed = FileOps::moveToTrash(dir + "/gone.ttf");
    qputenv("XDG_DATA_HOME", oldData);
    EXPECT_TRUE(trashed);
    EXPECT_FALSE(QFile::exists(dir + "/gone.ttf"));
    EXPECT_TRUE(QDir(newData).exists());
    EXPECT_FALSE(FileOps::moveToTrash(dir + "/missing.ttf"));
    EXPECT_EQ(yes.errors.size(), 1);
}

} // namespace
