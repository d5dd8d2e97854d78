/*
 * Tests two commands that work on the selected rows of a list host: copying font files into a
 * folder, and copying font names to the clipboard as tab-separated text. The file tests create
 * temporary source and target folders, prepare the dialog's answer, run the command and then look
 * at the target, the recorded messages and the host's status line. Boxes catches the messages, so
 * it has to exist before a command that may ask or report. The last clipboard test starts this
 * program again as a child, so that a separate process can read the text.
 */
#include "manage/CopyFonts.h"

#include "ManageTestSupport.h"
#include "common/TestEnv.h"
#include "common/XvfbServer.h"
#include "ui/Messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace managetest;

namespace {

// Comparing digests keeps the output of a failed check short, as the file contents are not
// printed.
QByteArray sha(const QString& path) {
    return QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256);
}

// Fills the copy dialog's destination and presses OK.
void answerCopyDialog(const QString& dest) {
    // The destination is captured by value, since the handler runs after this function has
    // returned.
    answerNextDialog([dest](QWidget* dlg) {
        auto* d = qobject_cast<TCopyFontsDlg*>(dlg);
        ASSERT_TRUE(d);
        d->cbDest->setEditText(dest);
        d->btnOK->click();
    });
}

// Records message texts and gives each the same answer. The hook holds a pointer to this object,
// so the destructor has to remove it. It clears the hook without restoring an earlier one, so two
// of these must not overlap.
struct Boxes {
    QStringList texts;
    bool answer = false;
    Boxes() {
        // The answer is read when a message arrives, so a test can still change it after
        // construction.
        Msg::setHook([this](Msg::Kind, const QString& text) {
            texts << text;
            return answer;
        });
    }
    ~Boxes() { Msg::setHook({}); }
};

TEST(CopyFonts, CompanionFilesOnceEachAndByteIdentical) {
    const QString src = gmtest::makeTempDir("copy-src");
    const QString dest = gmtest::makeTempDir("copy-dest") + "/neu"; // created on OK
    for (const char* name : {"X.pfm", "X.pfb", "X.afm", "arial.ttf", "arial.txt", "other.ttf"})
        writeFile(src + "/" + name, QByteArray(name) + QByteArray(5000, 'x'));
    TListHost host;
    auto t1 = makeItem(src, "X.pfm", "X", "X");
    auto tt = makeItem(src, "arial.ttf", "Arial", "Arial");
    auto same = makeItem(src, "arial.ttf", "Arial", "Arial"); // the same file listed twice
    auto other = makeItem(src, "other.ttf", "Other", "Other");
    // Row 1, other.ttf, stays unselected and must not turn up in the destination.
    host.rows = {t1.get(), other.get(), tt.get(), same.get()};
    host.selected = {0, 2, 3};

    // X.pfm brings X.pfb and X.afm, and arial.ttf brings arial.txt, which makes five. The second
    // arial.ttf row adds nothing.
    EXPECT_EQ(CollectCopySources(host.takeSelection()).size(), 5); // each file once

    Boxes boxes;
    boxes.answer = true; // create the missing destination
    answerCopyDialog(dest);
    EXPECT_TRUE(acCopyFontsExecute(host));
    // The only question is about creating the folder. A second one would mean that the repeated
    // arial.ttf row had met its own fresh copy.
    EXPECT_EQ(boxes.texts.size(), 1) << boxes.texts.join('|');
    EXPECT_TRUE(boxes.texts.value(0).contains("nicht vorhanden"));
    QStringList got = QDir(dest).entryList(QDir::Files);
    got.sort();
    EXPECT_EQ(got, QStringList({"X.afm", "X.pfb", "X.pfm", "arial.ttf", "arial.txt"}));
    for (const QString& name : got)
        EXPECT_EQ(sha(dest + "/" + name), sha(src + "/" + name)) << name;
    // Progress by list rows: row 0 of 4 -> 25%, rows 2 and 3 -> 75%, 100%; then cleared.
    EXPECT_EQ(host.statusTexts, QStringList({"25%", "75%", "100%", ""}));
    // Then one line says what was done.
    EXPECT_EQ(host.statusMessages, QStringList{"3 Schriften kopiert nach " + dest});
}

TEST(CopyFonts, ExistingTargetAsksAndNoKeepsTheOldBytes) {
    const QString src = gmtest::makeTempDir("copy-src2");
    const QString dest = gmtest::makeTempDir("copy-dest2");
    writeFile(src + "/a.ttf", "new bytes");
    writeFile(dest + "/a.ttf", "old bytes");
    TListHost host;
    auto item = makeItem(src, "a.ttf", "A", "A");
    host.rows = {item.get()};
    host.selected = {0};
    Boxes boxes;
    boxes.answer = false; // "Nein"
    answerCopyDialog(dest);
    acCopyFontsExecute(host);
    // The destination exists this time, so the single question concerns the file already there.
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains("a.ttf"));
    EXPECT_EQ(readFile(dest + "/a.ttf"), "old bytes");
    EXPECT_EQ(host.statusMessages, QStringList{"Keine Schrift kopiert"});
}

// Copying one Type 1 font onto an older copy: one question, and its "Ja, alle" covers the
// .pfb and the .afm as well.
TEST(CopyFonts, YesToAllCoversTheCompanionsOfOneType1Font) {
    const QString src = gmtest::makeTempDir("copy-src-t1");
    const QString dest = gmtest::makeTempDir("copy-dest-t1");
    const QStringList names = {"X.pfm", "X.pfb", "X.afm"};
    for (const QString& n : names) {
        writeFile(src + "/" + n, "neu " + n.toUtf8());
        writeFile(dest + "/" + n, "alt");
    }
    TListHost host;
    auto t1 = makeItem(src, "X.pfm", "X", "X");
    host.rows = {t1.get()};
    host.selected = {0};
    Boxes boxes;
    QStringList asked;
    // This hook can return more than yes or no. Several must be true although one row is selected,
    // because its companions make three files.
    Msg::setAnswerHook([&](const QString& text, bool several) {
        asked << text;
        EXPECT_TRUE(several);
        return Msg::Answer::YesToAll;
    });
    answerCopyDialog(dest);
    EXPECT_TRUE(acCopyFontsExecute(host));
    // The hook refers to the local list asked, so it has to go before the test returns.
    Msg::setAnswerHook({});
    EXPECT_EQ(asked.size(), 1) << asked.join('|').toStdString();
    for (const QString& n : names)
        EXPECT_EQ(readFile(dest + "/" + n), "neu " + n.toUtf8()) << n.toStdString();
}

// Two faces of one collection and a single font selected: the collection's file is copied once
// (no question about replacing it by itself) and the status line says so.
TEST(CopyFonts, FacesOfOneCollectionCopyTheFileOnceAndSaySo) {
    const QString src = gmtest::makeTempDir("copy-duo");
    const QString dest = gmtest::makeTempDir("copy-duo-dest");
    ASSERT_TRUE(mtest::copyFixture("GlyphmoorDuo.ttc", src));
    ASSERT_TRUE(mtest::copyFixture("GlyphmoorSans-Regular.ttf", src));
    mtest::TTestHost faces;
    TFontDirItem* folder = faces.addFolder(src, {"GlyphmoorDuo.ttc", "GlyphmoorSans-Regular.ttf"});
    // Adds face 1 of the file already listed, so rows 0 and 2 share one file.
    ASSERT_TRUE(faces.addFace(folder, "GlyphmoorDuo.ttc", 1));
    TListHost host;
    host.rows = faces.rows; // Duo Regular, Sans, Duo Bold
    host.selected = {0, 1, 2};
    Boxes boxes;
    answerCopyDialog(dest);
    EXPECT_TRUE(acCopyFontsExecute(host));
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|');
    QStringList got = QDir(dest).entryList(QDir::Files);
    got.sort();
    EXPECT_EQ(got, QStringList({"GlyphmoorDuo.ttc", "GlyphmoorSans-Regular.ttf"}));
    EXPECT_EQ(sha(dest + "/GlyphmoorDuo.ttc"), sha(src + "/GlyphmoorDuo.ttc"));
    // Three rows but two files: 3 - 2 = 1 font shares its file with another, which is the number
    // in the message.
    EXPECT_EQ(host.statusMessages,
              QStringList{"3 Schriften kopiert nach " + dest +
                          "; 1 der ausgewählten Schriften ist eine Schrift derselben "
                          "Sammlungsdatei wie eine andere; jede Datei wurde einmal kopiert."});
}

TEST(CopyFonts, NoSelectionAndReadOnlyTarget) {
    TListHost host;
    {
        // No dialog answer is prepared, so the command has to report the empty selection and
        // return without opening its dialog. The block ends this hook before the next Boxes sets
        // its own.
        Boxes boxes;
        EXPECT_FALSE(acCopyFontsExecute(host));
        EXPECT_EQ(boxes.texts, QStringList({"Bitte wählen Sie in der Liste \"Schriften\" "
                                            "mindestens eine Schrift, die kopiert werden soll."}));
    }
    // Root ignores the permission bits, so the write would succeed. The check above has already
    // run by then.
    if (geteuid() == 0)
        GTEST_SKIP() << "as root every folder is writable";
    const QString src = gmtest::makeTempDir("copy-src3");
    const QString dest = gmtest::makeTempDir("copy-ro");
    writeFile(src + "/a.ttf", "bytes");
    // Without the write bit the folder can be entered and listed, but no file can be created in
    // it.
    QFile::setPermissions(dest, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    auto item = makeItem(src, "a.ttf", "A", "A");
    host.rows = {item.get()};
    host.selected = {0};
    Boxes boxes;
    answerCopyDialog(dest);
    EXPECT_FALSE(acCopyFontsExecute(host));
    ASSERT_EQ(boxes.texts.size(), 1);
    QFile::setPermissions(dest,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Hidden files are listed too, so a leftover temporary file with a leading dot would also be
    // noticed.
    EXPECT_TRUE(QDir(dest).entryList(QDir::Files | QDir::Hidden).isEmpty()); // no partial file
}

TEST(CopyFontNames, FieldsRowsAndControlCharacters) {
    auto a = makeItem("/f/", "a.ttf", "Alpha", "Alpha");
    auto b = makeItem("/f/", "b\tc.ttf", "Be\nta", "Beta");
    auto c = makeItem("/g/", "c.otf", "Gamma", "Gamma");
    struct Case {
        std::vector<TFontFileItem*> items;
        // A bit mask of cn values. The columns come in a fixed order: font name, file name,
        // folder, full path.
        unsigned fields;
        QString expected;
    } cases[] = {
        {{a.get()},
         cnFontName | cnFileName | cnDirName | cnFileNameWithDir,
         "Alpha\ta.ttf\t/f/\t/f/a.ttf\n"},
        {{a.get(), b.get(), c.get()}, cnFileName, "a.ttf\nb c.ttf\nc.otf\n"},
        {{b.get()}, cnFontName | cnDirName, "Be ta\t/f/\n"},
    };
    // Tabs separate columns and a newline ends each row, the last one included. A tab or newline
    // inside a name becomes a space, so "Be\nta" gives "Be ta" and cannot break the table.
    for (const Case& k : cases)
        EXPECT_EQ(CopyFontNames(k.items, k.fields), k.expected);
}

TEST(CopyFontNames, DialogNeedsAnOptionThenFillsTheClipboard) {
    TListHost host;
    auto a = makeItem("/f/", "a.ttf", "Alpha", "Alpha");
    host.rows = {a.get()};
    host.selected = {0};
    Boxes boxes;
    // One handler covers both clicks on OK: the first is refused and leaves the dialog open, the
    // second closes it.
    answerNextDialog([&boxes](QWidget* dlg) {
        auto* d = qobject_cast<TCopyFontListDlg*>(dlg);
        ASSERT_TRUE(d);
        d->btnOK->click(); // nothing checked: the message, the dialog stays
        EXPECT_EQ(boxes.texts, QStringList({"Bitte wählen Sie mindestens eine Option aus."}));
        EXPECT_TRUE(d->isVisible());
        d->cbFileNameWithDir->setChecked(true);
        d->btnOK->click();
    });
    EXPECT_TRUE(acCopyFontListExecute(host));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "/f/a.ttf\n");
}

// The table reaches other programs: under Xvfb a child of this test puts it on the X clipboard
// and xclip, a separate process, reads it back.
TEST(CopyFontNames, ClipboardReadByAnotherProcess) {
    // The same test plays both parts, and the variable marks the child. This branch has to come
    // first, otherwise the child would start a server and another child of its own.
    if (qEnvironmentVariableIsSet("GM_CLIPBOARD_CHILD")) {
        TListHost host;
        // The umlauts and the euro sign show whether the text survives the way through the X
        // clipboard as UTF-8.
        auto a = makeItem("/f/", "a.ttf", "Grüße €", "G");
        auto b = makeItem("/g/", "b.ttf", "Zwei", "Z");
        host.rows = {a.get(), b.get()};
        host.selected = {0, 1};
        answerNextDialog([](QWidget* dlg) {
            auto* d = qobject_cast<TCopyFontListDlg*>(dlg);
            d->cbFontName->setChecked(true);
            d->cbFileName->setChecked(true);
            d->btnOK->click();
        });
        ASSERT_TRUE(acCopyFontListExecute(host));
        QProcess xclip;
        // start() does not block. Waiting with waitForFinished() instead of the loop below would
        // leave xclip's request unanswered.
        xclip.start("xclip", {"-o", "-selection", "clipboard"});
        // The clipboard's owner must keep serving X requests while xclip reads.
        while (xclip.state() != QProcess::NotRunning)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Standard output is how the text gets back to the parent.
        std::fputs(xclip.readAllStandardOutput().constData(), stdout);
        return;
    }
    if (QStandardPaths::findExecutable("xclip").isEmpty())
        GTEST_SKIP() << "xclip missing";
    gmtest::TXvfbServer server;
    QString why;
    if (!server.start(&why))
        GTEST_SKIP() << why.toStdString();
    QProcess child;
    // Starts from the server's environment, so the child connects to that display.
    QProcessEnvironment env = server.environment();
    env.insert("GM_CLIPBOARD_CHILD", "1");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=CopyFontNames.ClipboardReadByAnotherProcess"});
    ASSERT_TRUE(child.waitForFinished(30000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    // The child's output also holds the test framework's own lines, so the table is searched for
    // and not compared whole.
    EXPECT_TRUE(out.contains("Grüße €\ta.ttf\nZwei\tb.ttf\n")) << out;
}

} // namespace
