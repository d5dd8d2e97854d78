/*
 * Copies, moves and trashes real files in temporary folders and compares three things: the
 * returned outcome, the bytes left on disk, and the questions and errors raised on the way.
 * Message boxes are replaced by hooks, so most tests choose the user's answer in advance and count
 * what was asked; one test opens the real box and clicks it from a timer. The hooks are set
 * through free calls and not on an object, so a test has to clear what it set before its locals go
 * away. Answers does this in its destructor, while the answer and failure hooks are cleared by
 * hand.
 */
#include "ui/FileOps.h"

#include "common/SmallDisk.h"
#include "common/TestEnv.h"
#include "platform/Trash.h"
#include "ui/Messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

// Parent folders are made first, so a test can name src/a.ttf in an empty folder. The failed
// ASSERT returns from this helper only, not from the calling test. The data reaches the disk when
// f closes at the end of the function.
void write(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// An unreadable file gives "<missing>", not an empty array, so it can't pass for an empty file and
// the text shows up in a failed comparison.
QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Records messages and gives one fixed answer for as long as it lives. The hook holds this
// object's address, so don't copy or move it. The destructor installs an empty hook and doesn't
// put an earlier one back, so use one object at a time, in its own scope.
struct Answers {
    explicit Answers(bool yes) {
        // Whatever is not a Confirmation is filed under errors, so a test that finds errors empty
        // has also ruled out other kinds of message.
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
        // Refusal comes first, while the target still holds "old"; the same pair of files is then
        // used for the accepted copy.
        Answers no(false);
        EXPECT_EQ(FileOps::transferFile(t, false), Outcome::Skipped);
        EXPECT_EQ(no.questions.size(), 1);
        EXPECT_EQ(read(t.target), "old");
    }
    {
        Answers yes(true);
        EXPECT_EQ(FileOps::transferFile(t, false), Outcome::Done);
        EXPECT_EQ(read(t.target), "new");
        // The second argument chooses between copy (false) and move (true), so the source must
        // still be there.
        EXPECT_EQ(read(t.source), "new");
        // No temporary file stays behind.
        EXPECT_EQ(QDir(dir + "/dst").entryList(QDir::Files | QDir::Hidden).size(), 1);
        // A file is never copied onto itself.
        EXPECT_EQ(FileOps::transferFile({t.source, t.source}, false), Outcome::Skipped);
        // Still one question after two transfers: the copy onto itself was skipped without asking.
        EXPECT_EQ(yes.questions.size(), 1);
    }
    {
        Answers yes(true);
        // A missing source and a missing target folder both fail, and together they raise two
        // errors. The folder is not created on the way.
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
        // Each file holds its own index as text, so a target filled from the wrong source is
        // noticed.
        write(QString("%1/src/f%2.ttf").arg(dir).arg(i), QByteArray::number(i));
        files.push_back(
            {QString("%1/src/f%2.ttf").arg(dir).arg(i), QString("%1/dst/f%2.ttf").arg(dir).arg(i)});
    }
    // The target folder must exist beforehand, because a transfer into an absent folder ends as
    // Failed.
    QDir().mkpath(dir + "/dst");
    Answers yes(true);
    const auto outcomes = FileOps::transferFiles(files, true);
    // ASSERT, since the loop below indexes outcomes and must not run past its end.
    ASSERT_EQ(outcomes.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(outcomes[size_t(i)], Outcome::Done);
        EXPECT_FALSE(QFile::exists(files[size_t(i)].source));
        EXPECT_EQ(read(files[size_t(i)].target), QByteArray::number(i));
    }
    EXPECT_TRUE(yes.errors.isEmpty());
}

// GIO keeps the data folder it read at its first use, so the folder of this run is moved aside
// (not renamed in the environment) to see a fresh account's first deletion.
TEST(FileOps, TrashCreatesTheDataFolder) {
    const QString dir = gmtest::makeTempDir("fileops-trash");
    write(dir + "/gone.ttf", "x");
    const QString data = gmtest::dataHome();
    const QString aside = dir + "/data-aside";
    // Aside lies inside the temporary folder, so this rename relies on both places being on one
    // file system.
    ASSERT_TRUE(QDir().rename(data, aside));
    Answers yes(true);
    // The three results are kept in variables and checked after the data folder is back. An
    // assertion that returned from here would leave the folder aside for the tests that follow.
    const bool trashed = FileOps::moveToTrash(dir + "/gone.ttf");
    const bool created = QDir(data).exists();
    const bool inTrash = QFile::exists(data + "/Trash/files/gone.ttf");
    // The folder the deletion created has to go first; a directory can't be renamed onto one that
    // has contents.
    QDir(data).removeRecursively();
    ASSERT_TRUE(QDir().rename(aside, data));
    EXPECT_TRUE(trashed);
    EXPECT_TRUE(created);
    EXPECT_TRUE(inTrash);
    EXPECT_FALSE(QFile::exists(dir + "/gone.ttf"));
    EXPECT_FALSE(FileOps::moveToTrash(dir + "/missing.ttf"));
    // One error in total: the missing file reported one, and the successful deletion before it
    // reported none.
    EXPECT_EQ(yes.errors.size(), 1);
}

// The trash info names the original path percent-encoded, so "%" and "ü" are restored as they
// were.
TEST(FileOps, TrashInfoPathIsPercentEncoded) {
    const QString dir = gmtest::makeTempDir("fileops-trashinfo");
    const QString name = QStringLiteral("100% grün.ttf");
    write(dir + "/" + name, "x");
    QString error;
    // Calls the lower layer directly: the reason for a failure comes back in error, not through a
    // message hook.
    ASSERT_TRUE(Trash::moveToTrash(dir + "/" + name, &error)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(dir + "/" + name));
    const QString trash = gmtest::dataHome() + "/Trash";
    EXPECT_EQ(read(trash + "/files/" + name), "x");
    const QByteArray info = read(trash + "/info/" + name + ".trashinfo");
    QByteArray pathLine;
    // The five characters of "Path=" are cut off. Without such a line pathLine stays empty and
    // both checks below fail.
    for (const QByteArray& line : info.split('\n'))
        if (line.startsWith("Path="))
            pathLine = line.mid(5);
    // "%" becomes %25, the space %20, and "ü" its two UTF-8 bytes %C3%BC. The folder part differs
    // from run to run, so this looks for the name alone.
    EXPECT_TRUE(pathLine.contains("100%25%20gr%C3%BCn.ttf")) << pathLine.toStdString();
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromPercentEncoding(pathLine)), dir + "/" + name);
    EXPECT_TRUE(info.contains("DeletionDate="));

    EXPECT_FALSE(Trash::moveToTrash(dir + "/missing.ttf", &error));
    EXPECT_TRUE(error.contains("missing.ttf"));
}

// One question per existing target; "Ja, alle" / "Nein, alle" hold for the rest of the run and
// "Abbrechen" stops it.
TEST(FileOps, ReplaceQuestionOfSeveralFiles) {
    // One scripted run over three files whose targets all exist. The number of questions can be
    // smaller than three, because an answer for all or a cancel settles the remaining files.
    struct Case {
        const char* name;
        std::vector<Msg::Answer> answers; // given in turn
        std::vector<Outcome> want;
        int questions;
    } cases[] = {
        {"yes-no-yes",
         {Msg::Answer::Yes, Msg::Answer::No, Msg::Answer::Yes},
         {Outcome::Done, Outcome::Skipped, Outcome::Done},
         3},
        {"yes to all",
         {Msg::Answer::No, Msg::Answer::YesToAll},
         {Outcome::Skipped, Outcome::Done, Outcome::Done},
         2},
        {"no to all",
         {Msg::Answer::NoToAll},
         {Outcome::Skipped, Outcome::Skipped, Outcome::Skipped},
         1},
        {"cancel",
         {Msg::Answer::Yes, Msg::Answer::Cancel},
         {Outcome::Done, Outcome::Cancelled, Outcome::Cancelled},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = gmtest::makeTempDir("fileops-replace");
        std::vector<FileOps::Transfer> files;
        for (int i = 0; i < 3; ++i) {
            const QString src = QString("%1/src/f%2.ttf").arg(dir).arg(i);
            const QString dst = QString("%1/dst/f%2.ttf").arg(dir).arg(i);
            write(src, "new");
            // The differing contents tell afterwards which targets were replaced.
            write(dst, "old");
            files.push_back({src, dst});
        }
        size_t asked = 0;
        std::vector<bool> several;
        // The hook refers to locals of this loop pass, so it is cleared right after the transfer.
        Msg::setAnswerHook([&](const QString& text, bool s) {
            EXPECT_TRUE(text.contains("ist bereits vorhanden")) << text.toStdString();
            several.push_back(s);
            // Once the script is used up, Cancel is returned and asked stays put, which keeps the
            // index in range. In "yes to all" a third question would therefore turn the last
            // outcome from Done into Cancelled.
            return asked < c.answers.size() ? c.answers[asked++] : Msg::Answer::Cancel;
        });
        const auto outcomes = FileOps::transferFiles(files, false);
        Msg::setAnswerHook({});
        EXPECT_EQ(outcomes, c.want);
        EXPECT_EQ(int(asked), c.questions);
        // The flag stays true for the last file too: it describes the whole run, not the number of
        // files still to come.
        for (bool s : several)
            EXPECT_TRUE(s);
        // Skipped and Cancelled both leave the old contents; Done alone means "new".
        for (size_t i = 0; i < files.size(); ++i)
            EXPECT_EQ(read(files[i].target), c.want[i] == Outcome::Done ? "new" : "old");
    }
}

// The real box: "Ja", "Nein" and, for several files, "Ja, alle", "Nein, alle", "Abbrechen".
TEST(FileOps, ReplaceBoxOffersTheAllAnswers) {
    // Qt's German translation, as the program loads it at start-up.
    QTranslator german;
    ASSERT_TRUE(german.load("qtbase_de", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        << "qt6-translations-l10n missing";
    QCoreApplication::installTranslator(&german);
    for (bool several : {true, false}) {
        SCOPED_TRACE(several);
        QStringList texts;
        // Has to be queued before askReplace blocks: the zero timer fires inside the box's own
        // event loop, when the box is the active modal widget.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // The "&" that marks a keyboard shortcut is taken out, so the plain words can be
            // compared.
            for (QAbstractButton* b : box->buttons())
                texts << b->text().remove('&');
            // button() gives null for a button the box doesn't have. With several files "all" is
            // clicked, with a single one No, so the two passes also check two different return
            // values.
            QAbstractButton* yesAll = box->button(QMessageBox::YesToAll);
            (yesAll ? yesAll : box->button(QMessageBox::No))->click();
        });
        const Msg::Answer a = Msg::askReplace("Die Datei \"x\" ist bereits vorhanden.", several);
        EXPECT_EQ(a, several ? Msg::Answer::YesToAll : Msg::Answer::No);
        EXPECT_TRUE(texts.contains("Ja")) << texts.join('|').toStdString();
        EXPECT_TRUE(texts.contains("Nein"));
        // Comparing with several checks presence in the first pass and absence in the second.
        EXPECT_EQ(texts.contains("Ja, alle"), several);
        EXPECT_EQ(texts.contains("Nein, alle"), several);
        EXPECT_EQ(texts.contains("Abbrechen"), several);
    }
    QCoreApplication::removeTranslator(&german);
}

// A single file's question has no "alle" answers; without an answer hook the yes/no hook
// answers it.
TEST(FileOps, SingleReplaceQuestionFallsBackToTheConfirmationHook) {
    const QString dir = gmtest::makeTempDir("fileops-single");
    write(dir + "/a.ttf", "new");
    write(dir + "/b.ttf", "old");
    // Starts as true, so the check below fails both when the hook is never called and when it is
    // told of several files.
    bool severalSeen = true;
    Msg::setAnswerHook([&](const QString&, bool s) {
        severalSeen = s;
        return Msg::Answer::No;
    });
    FileOps::TReplaceQuestion q(false);
    EXPECT_FALSE(q.shouldReplace(dir + "/b.ttf"));
    EXPECT_FALSE(severalSeen);
    // A plain No declines this one file and does not count as stopping the run.
    EXPECT_FALSE(q.cancelled());
    // With this hook still in place the next question would be answered No and the move would be
    // skipped.
    Msg::setAnswerHook({});
    Answers yes(true);
    EXPECT_EQ(FileOps::transferFile({dir + "/a.ttf", dir + "/b.ttf"}, true), Outcome::Done);
    EXPECT_EQ(yes.questions.size(), 1);
    EXPECT_EQ(read(dir + "/b.ttf"), "new");
    EXPECT_FALSE(QFile::exists(dir + "/a.ttf"));
}

// The caller asked already: no question, the existing file replaced only when told so.
TEST(FileOps, TransferAskedBeforehand) {
    const QString dir = gmtest::makeTempDir("fileops-asked");
    write(dir + "/src.ttf", "new");
    write(dir + "/dst.ttf", "old");
    // Answers No, so an unexpected question would be counted and would also spoil the Done
    // outcomes.
    Answers no(false);
    const FileOps::Transfer t{dir + "/src.ttf", dir + "/dst.ttf"};
    // The flags are move, then replace. Without leave to replace, an existing target gives Skipped
    // and keeps its contents.
    EXPECT_EQ(FileOps::transferFileAsked(t, false, false), Outcome::Skipped);
    EXPECT_EQ(read(t.target), "old");
    EXPECT_EQ(FileOps::transferFileAsked(t, false, true), Outcome::Done);
    EXPECT_EQ(read(t.target), "new");
    // Replace may be false here because fresh.ttf doesn't exist yet. The move comes last, as it
    // uses up the source.
    EXPECT_EQ(FileOps::transferFileAsked({t.source, dir + "/fresh.ttf"}, true, false),
              Outcome::Done);
    EXPECT_FALSE(QFile::exists(t.source));
    EXPECT_TRUE(no.questions.isEmpty());
    EXPECT_TRUE(no.errors.isEmpty());
}

// A copy the disk refuses: an error box, the old target kept, the source of a move kept.
TEST(FileOps, FailedCopyKeepsBothFiles) {
    const QString dir = gmtest::makeTempDir("fileops-fail");
    write(dir + "/src.ttf", "new");
    write(dir + "/dst.ttf", "old");
    Answers yes(true);
    // Failure is chosen by target name, so the copy to other.ttf below succeeds while the hook is
    // still set.
    FileOps::setFailureHook(
        [](const FileOps::Transfer& t) { return t.target.endsWith("dst.ttf"); });
    for (bool move : {false, true}) {
        EXPECT_EQ(FileOps::transferFileAsked({dir + "/src.ttf", dir + "/dst.ttf"}, move, true),
                  Outcome::Failed);
        EXPECT_EQ(read(dir + "/dst.ttf"), "old");
        EXPECT_EQ(read(dir + "/src.ttf"), "new");
    }
    EXPECT_EQ(FileOps::transferFileAsked({dir + "/src.ttf", dir + "/other.ttf"}, false, true),
              Outcome::Done);
    FileOps::setFailureHook({});
    EXPECT_EQ(yes.errors.size(), 2);
    // Exactly src, dst and other: hidden files are listed too, so a leftover temporary file would
    // make it four.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

// Copies onto a full disk, into a folder without permission and to a name that is too long: the
// message gives the system's reason in German (Qt's own text reads "Unknown error" for a full
// disk, English otherwise), and nothing is left behind.
TEST(FileOps, FailedCopiesSayWhyInGerman) {
    gmtest::TSmallDisk disk(256 * 1024);
    // Where no small disk can be set up the test is skipped, before any hook is installed.
    if (!disk.available())
        GTEST_SKIP() << disk.reason().toStdString();
    const QString dir = gmtest::makeTempDir("fileops-why");
    write(dir + "/src.ttf", QByteArray(128 * 1024, 'x'));
    Answers yes(true);
    disk.fill(4096);
    EXPECT_EQ(
        FileOps::transferFileAsked({dir + "/src.ttf", disk.path() + "/voll.ttf"}, false, true),
        Outcome::Failed);
    ASSERT_EQ(yes.errors.size(), 1);
    EXPECT_TRUE(yes.errors[0].contains("Der Datenträger ist voll")) << yes.errors[0].toStdString();
    EXPECT_FALSE(yes.errors[0].contains("Unknown")) << yes.errors[0].toStdString();
    EXPECT_TRUE(
        QDir(disk.path()).entryList({".glyphmoor-*"}, QDir::Files | QDir::Hidden).isEmpty());
    // The space is given back first, so that the next failure is due to the write protection and
    // not to the full disk.
    disk.releaseFill();
    ASSERT_TRUE(disk.setReadOnly(true));
    EXPECT_EQ(FileOps::transferFileAsked({dir + "/src.ttf", disk.path() + "/nur.ttf"}, false, true),
              Outcome::Failed);
    ASSERT_EQ(yes.errors.size(), 2);
    EXPECT_TRUE(yes.errors[1].contains("Der Datenträger ist schreibgeschützt"))
        << yes.errors[1].toStdString();
    disk.setReadOnly(false);
    // 300 letters and ".ttf" make 304 characters, above the 255 bytes that common Linux file
    // systems allow for a name.
    const QString tooLong = dir + "/" + QString(300, QLatin1Char('n')) + ".ttf";
    EXPECT_EQ(FileOps::transferFileAsked({dir + "/src.ttf", tooLong}, false, true),
              Outcome::Failed);
    ASSERT_EQ(yes.errors.size(), 3);
    // Checks that the English system text is absent; the German wording is not fixed here.
    EXPECT_FALSE(yes.errors[2].contains("File name too long")) << yes.errors[2].toStdString();
}

} // namespace
