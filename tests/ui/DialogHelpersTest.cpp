/*
 * Checks the helpers behind the dialogs: creating folders after a question, recent lists in combo
 * boxes, opening files and folders, and registering fonts. MsgRecorder and ShellHooks replace
 * process-wide hooks while they live, so message boxes become data to compare and opened paths are
 * collected instead of launched. Their destructors clear the hooks, so two objects of one kind
 * must not overlap. The recent lists pass through an INI store without a file. One shell test
 * leaves the opening hooks unset and runs in a child process on a virtual display.
 */
#include "ui/DialogHelpers.h"
#include "ui/FontRegistration.h"

#include "common/TestEnv.h"
#include "common/XvfbServer.h"
#include "fontfiles/FontRegistry.h"
#include "platform/Shell.h"
#include "settings/ZvMemIni.h"
#include "ui/Messages.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <gtest/gtest.h>

namespace {
struct Box {
    Msg::Kind kind;
    QString text;
};

// Records every message box and answers confirmations with `answer`.
class MsgRecorder {
public:
    // The hook captures this, so the recorder must stay at its place while it is installed. The
    // same answer is returned for errors too, not just for questions.
    explicit MsgRecorder(bool answer = true) {
        Msg::setHook([this, answer](Msg::Kind k, const QString& t) {
            boxes.push_back({k, t});
            return answer;
        });
    }
    // An empty hook is set rather than the previous one, so a recorder nested in another would
    // leave the outer one deaf.
    ~MsgRecorder() { Msg::setHook({}); }
    std::vector<Box> boxes;
};

// Creates an empty file together with its parent folders. A failed ASSERT leaves just this helper,
// not the test that called it.
void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// This text returns between quotation marks in the error for a folder that cannot be created.
const QString C = QStringLiteral("Zielordner");

TEST(ZVUtilFolderCheck, CreatesAsksAndDeclines) {
    const QString root = gmtest::makeTempDir("force");
    {
        MsgRecorder rec;
        // An existing folder succeeds at once, so no question appears although asking is switched
        // on.
        EXPECT_TRUE(ForceDirectoriesMsgX(root, C, "", true));
        EXPECT_TRUE(rec.boxes.empty());
    }
    {
        MsgRecorder rec(true);
        // Three missing levels are created after a single question, which names the full path and
        // not the first missing part.
        EXPECT_TRUE(ForceDirectoriesMsgX(root + "/a/b/c", C, "Abgelehnt", true));
        ASSERT_EQ(rec.boxes.size(), 1u);
        EXPECT_EQ(rec.boxes[0].kind, Msg::Kind::Confirmation);
        EXPECT_EQ(rec.boxes[0].text,
                  QString("Der Ordner \"%1/a/b/c\" ist nicht vorhanden. Soll er erstellt werden?")
                      .arg(root));
        EXPECT_TRUE(QFileInfo(root + "/a/b/c").isDir());
    }
    {
        MsgRecorder rec(false);
        EXPECT_FALSE(ForceDirectoriesMsgX(root + "/no", C, "Abgelehnt", true));
        // Declining gives two boxes: the question, then the caller's text as an error. Nothing may
        // be created.
        ASSERT_EQ(rec.boxes.size(), 2u);
        EXPECT_EQ(rec.boxes[1].kind, Msg::Kind::Error);
        EXPECT_EQ(rec.boxes[1].text, "Abgelehnt");
        EXPECT_FALSE(QFileInfo::exists(root + "/no"));
    }
    {
        MsgRecorder rec(false);
        // The folder is still missing from the block above, so the question comes again. With an
        // empty text the refusal is silent.
        EXPECT_FALSE(ForceDirectoriesMsgX(root + "/no", C, "", true));
        EXPECT_EQ(rec.boxes.size(), 1u); // the question only
    }
    {
        MsgRecorder rec;
        // With false as the last argument the folder is created without asking.
        EXPECT_TRUE(ForceDirectoriesMsgX(root + "/quiet", C, "", false));
        EXPECT_TRUE(rec.boxes.empty());
        EXPECT_TRUE(QFileInfo(root + "/quiet").isDir());
    }
    {
        // Below a file: cannot be created.
        touch(root + "/file");
        MsgRecorder rec;
        // A regular file cannot contain a folder, so creation must fail. The error is shown even
        // though questions are switched off.
        EXPECT_FALSE(ForceDirectoriesMsgX(root + "/file/sub", C, "", false));
        ASSERT_EQ(rec.boxes.size(), 1u);
        EXPECT_EQ(rec.boxes[0].text,
                  QString("Der unter \"Zielordner\" angegebene Ordner \"%1/file/sub\" konnte aus "
                          "unbekanntem Grund nicht erstellt werden. Er könnte ungültig oder "
                          "schreibgeschützt sein.")
                      .arg(root));
    }
    {
        MsgRecorder rec;
        // A relative path is refused with an error, also when no question would be asked.
        EXPECT_FALSE(ForceDirectoriesMsgX("rel", C, "", false));
        ASSERT_EQ(rec.boxes.size(), 1u);
        EXPECT_EQ(rec.boxes[0].kind, Msg::Kind::Error);
    }
}

QStringList items(const QComboBox& box) {
    QStringList out;
    for (int i = 0; i < box.count(); ++i)
        out << box.itemText(i);
    return out;
}

TEST(ZVUtilRecentLists, LoadSkipsEmptyAndUsesDefault) {
    TZvMemIniFile ini("");
    // Count covers the empty entry too: indexes 0 to 2 are read, number 1 is skipped and the box
    // ends up with two items without a gap.
    ini.WriteInteger("MRU", "Count", 3);
    ini.WriteString("MRU", "0", "/a/very/long/folder/name");
    ini.WriteString("MRU", "1", "");
    ini.WriteString("MRU", "2", "/b");
    QComboBox box;
    box.setEditable(true);
    CB_MRULoad(&box, ini, "MRU", "/default", true);
    EXPECT_EQ(items(box), QStringList({"/a/very/long/folder/name", "/b"}));
    EXPECT_EQ(box.currentIndex(), 0);
    // The cursor stands at the end of the text, so the last part of a long path is the one in
    // view.
    EXPECT_EQ(box.lineEdit()->cursorPosition(), box.currentText().size());

    // Loading replaces the items, so the count stays 2 instead of growing to 4. With false nothing
    // is selected.
    CB_MRULoad(&box, ini, "MRU", "/default", false);
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(box.count(), 2);

    // The section does not exist, so the default becomes the single item. With an empty default,
    // as in the next call, the box is cleared and nothing stays selected.
    CB_MRULoad(&box, ini, "Empty", "/default", true);
    EXPECT_EQ(items(box), QStringList({"/default"}));
    CB_MRULoad(&box, ini, "Empty", "", true);
    EXPECT_EQ(box.count(), 0);
    EXPECT_EQ(box.currentIndex(), -1);
}

TEST(ZVUtilRecentLists, AddMovesTrimsAndSaves) {
    QComboBox box;
    box.setEditable(true);
    // Each call puts its text at the top, so counting down from 8 leaves the box in the order /f1
    // to /f8 with /f8 as the oldest.
    for (int i = 8; i >= 1; --i)
        CB_MRUAdd(&box, 8, QString("/f%1").arg(i));
    EXPECT_EQ(box.count(), 8);
    CB_MRUAdd(&box, 8, "/neu");
    EXPECT_EQ(box.count(), 8);
    EXPECT_EQ(box.itemText(0), "/neu");
    EXPECT_EQ(box.itemText(7), "/f7"); // the oldest, /f8, is gone
    EXPECT_EQ(box.currentIndex(), 0);

    // A text already in the list moves to the top instead of being added twice, so the count stays
    // 8 and nothing is pushed out.
    CB_MRUAdd(&box, 8, "/f5");
    EXPECT_EQ(items(box).mid(0, 3), QStringList({"/f5", "/neu", "/f1"}));
    EXPECT_EQ(box.count(), 8);
    // Folders differ by letter case on this platform: a new entry.
    CB_MRUAdd(&box, 8, "/F5");
    EXPECT_EQ(items(box).mid(0, 2), QStringList({"/F5", "/f5"}));
    // Empty text ignored; without a text the edit's text is taken.
    CB_MRUAdd(&box, 8, "");
    EXPECT_EQ(box.itemText(0), "/F5");
    box.setEditText("/typed");
    CB_MRUAdd(&box, 8);
    EXPECT_EQ(box.itemText(0), "/typed");
    EXPECT_EQ(box.currentText(), "/typed");

    TZvMemIniFile ini("");
    // A key left over from an earlier save must vanish, which shows that saving replaces the whole
    // section and does not just overwrite its own keys.
    ini.WriteString("MRU", "Stale", "x");
    CB_MRUSave(&box, ini, "MRU");
    // Eight entries plus Count make nine keys.
    EXPECT_EQ(ini.ReadSection("MRU").size(), 9);
    EXPECT_FALSE(ini.ValueExists("MRU", "Stale"));
    EXPECT_EQ(ini.ReadInteger("MRU", "Count", 0), 8);
    EXPECT_EQ(ini.ReadString("MRU", "0", ""), "/typed");
    QComboBox back;
    CB_MRULoad(&back, ini, "MRU", "", true);
    EXPECT_EQ(items(back), items(box));
}

class ShellHooks {
public:
    // An empty program, together with known set to true, tells the helpers that no program handles
    // the type. The text is captured by value because the hook outlives the constructor's
    // parameter.
    ShellHooks(QString program) {
        Shell::setOpenHook([this](const QUrl& u) {
            // Paths are kept in the order of the calls, as local paths, so tests can compare them
            // with plain strings.
            opened << u.toLocalFile();
            return true;
        });
        Shell::setDefaultProgramHook([program](const QString&, bool* known) {
            *known = true;
            return program;
        });
    }
    ~ShellHooks() {
        Shell::setOpenHook({});
        Shell::setDefaultProgramHook({});
    }
    QStringList opened;
};

TEST(ZVUtilShell, RunFileDecidesErrorsFirst) {
    const QString root = gmtest::makeTempDir("shell");
    touch(root + "/Seite.html");
    {
        ShellHooks hooks("browser.desktop");
        MsgRecorder rec;
        EXPECT_TRUE(RunFileExt("", root, "Seite.html"));
        EXPECT_TRUE(ExploreFolder(root));
        EXPECT_TRUE(RunFile(root + "/Seite.html"));
        // Files and folders go through the same opener, and a name given with its folder arrives
        // as one full path.
        EXPECT_EQ(hooks.opened, QStringList({root + "/Seite.html", root, root + "/Seite.html"}));
        EXPECT_TRUE(rec.boxes.empty());

        // The caller's extra text becomes the last line of the message, after the problem and the
        // path.
        EXPECT_FALSE(RunFileExt("", root, "Fehlt.html", swNormal, "Bitte prüfen."));
        ASSERT_EQ(rec.boxes.size(), 1u);
        EXPECT_EQ(rec.boxes[0].kind, Msg::Kind::Error);
        EXPECT_EQ(rec.boxes[0].text,
                  "Die Datei wurde nicht gefunden.\n" + root + "/Fehlt.html\nBitte prüfen.");
        EXPECT_FALSE(ExploreFolder(root + "/fehlt"));
        EXPECT_EQ(rec.boxes[1].text, "Das Verzeichnis wurde nicht gefunden.\n" + root + "/fehlt");
        // When the folder is missing, the folder is reported and not the file inside it.
        EXPECT_FALSE(RunFileExt("", root + "/fehlt", "x.html"));
        EXPECT_TRUE(rec.boxes[2].text.startsWith("Das Verzeichnis wurde nicht gefunden."));
        // Still the three successful calls from above: the failed ones must stop before they reach
        // the opener.
        EXPECT_EQ(hooks.opened.size(), 3);
    }
    {
        ShellHooks hooks("");
        MsgRecorder rec;
        // The file exists, so the missing program is what stops the call. The message names the
        // type by its extension.
        EXPECT_FALSE(RunFileExt("", root, "Seite.html"));
        ASSERT_EQ(rec.boxes.size(), 1u);
        EXPECT_EQ(rec.boxes[0].text, "Es wurde kein Programm gefunden, das Dateien des Typs "
                                     "\".html\" ausführen kann.\n" +
                                         root + "/Seite.html");
        EXPECT_TRUE(hooks.opened.isEmpty());
        // A folder needs a file manager: without one the opener would do nothing.
        EXPECT_FALSE(ExploreFolder(root));
        ASSERT_EQ(rec.boxes.size(), 2u);
        EXPECT_EQ(rec.boxes[1].text, "Es wurde kein Programm gefunden, das Dateien des Typs "
                                     "\"Ordner\" ausführen kann.\n" +
                                         root);
        EXPECT_TRUE(hooks.opened.isEmpty());
    }
    {
        // The desktop is asked for the folder type itself.
        QStringList asked;
        Shell::setDefaultProgramHook([&asked](const QString& mime, bool* known) {
            asked << mime;
            *known = true;
            // Only the folder type gets a program here, so asking for any other type would make
            // ExploreFolder fail.
            return mime == "inode/directory" ? QString("dateimanager.desktop") : QString();
        });
        Shell::setOpenHook([](const QUrl&) { return true; });
        EXPECT_TRUE(ExploreFolder(root));
        EXPECT_EQ(asked, QStringList{"inode/directory"});
        // Cleared by hand, as no ShellHooks object does it here. The hook refers to asked, which
        // is gone after this block.
        Shell::setOpenHook({});
        Shell::setDefaultProgramHook({});
    }
}

// With the desktop's real opener: a default program that cannot be started (no browser) is
// reported with the file's path, not left to xdg-open's English line on standard error. Run on
// a real X server (Qt's offscreen platform opens nothing at all): this test starts itself again
// as a separate process under Xvfb.
TEST(ZVUtilShell, AnOpenerThatFailsIsReported) {
    // The variable is set just for the child process. Without it this is the parent, which starts
    // the child, checks its result and returns before the real test below.
    if (qEnvironmentVariableIsEmpty("GM_SHELL_ON_X11")) {
        gmtest::TXvfbServer xvfb;
        QString why;
        if (!xvfb.start(&why))
            GTEST_SKIP() << why.toStdString();
        QProcessEnvironment env = xvfb.environment();
        env.insert("GM_SHELL_ON_X11", "1");
        QProcess child;
        child.setProcessEnvironment(env);
        // Both output streams are joined, so the message for a failed child shows its test report
        // and error lines together.
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=ZVUtilShell.AnOpenerThatFailsIsReported"});
        ASSERT_TRUE(child.waitForFinished(60000));
        // The child exits with a non-zero code when its test fails, which carries the failure over
        // to the parent.
        EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
        return;
    }
    const QString root = gmtest::makeTempDir("shell-real");
    touch(root + "/Seite.html");
    // The list makes the broken entry the default for HTML, and the entry's Exec names a path that
    // does not exist. A program is therefore found, but starting it fails, which differs from the
    // case without any program.
    const QString list = gmtest::configHome() + "/mimeapps.list";
    const QString desktop = gmtest::dataHome() + "/applications/glyphmoor-kaputt.desktop";
    QDir().mkpath(QFileInfo(desktop).absolutePath());
    QFile f(list);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Default Applications]\ntext/html=glyphmoor-kaputt.desktop\n");
    // Closed here so that the content is on disk before another process reads it; the same holds
    // for the desktop entry below.
    f.close();
    QFile d(desktop);
    ASSERT_TRUE(d.open(QIODevice::WriteOnly));
    d.write("[Desktop Entry]\nType=Application\nName=Kaputt\nExec=/nirgends/browser %f\n"
            "MimeType=text/html;\n");
    d.close();
    // No browser to fall back on.
    const QByteArray path = qgetenv("PATH");
    const QByteArray browser = qgetenv("BROWSER");
    const QString bin = gmtest::makeTempDir("shell-bin");
    // The folder gets links to the command-line tools an opener script may call, and no browser.
    // Tools not installed on this machine are left out.
    for (const char* tool :
         {"xdg-open", "xdg-mime", "sh",       "grep",    "sed",      "cut", "head", "tr",
          "cat",      "which",    "basename", "dirname", "readlink", "awk", "mawk", "uname",
          "printf",   "test",     "ls",       "find",    "xprop",    "env"})
        if (const QString t = QStandardPaths::findExecutable(tool); !t.isEmpty())
            QFile::link(t, bin + "/" + tool);
    qputenv("PATH", bin.toUtf8());
    // xdg-open may use this variable as a fallback, which would let the call succeed.
    qunsetenv("BROWSER");
    {
        MsgRecorder rec;
        // No opening hook is set, so the real opener runs. Just the end of the message is
        // compared, the line with the path.
        EXPECT_FALSE(RunFile(root + "/Seite.html"));
        ASSERT_EQ(rec.boxes.size(), 1u);
        EXPECT_EQ(rec.boxes[0].kind, Msg::Kind::Error);
        EXPECT_TRUE(rec.boxes[0].text.endsWith("\n" + root + "/Seite.html"))
            << rec.boxes[0].text.toStdString();
    }
    qputenv("PATH", path);
    // A null array means the variable was not set before, so it stays unset; one that was set but
    // empty is put back.
    if (!browser.isNull())
        qputenv("BROWSER", browser);
    // Both files lie in the configuration and data folders, outside the temporary ones, and would
    // keep the broken default in force for later tests.
    QFile::remove(list);
    QFile::remove(desktop);
}

TEST(ZVUtilFonts, RegistryHelpersOverFontconfig) {
    const QString fonts = gmtest::userFontsDir();
    // QFile::copy does not overwrite, so a file left by an earlier run would make the copy fail.
    QFile::remove(fonts + "/Mono.ttf");
    ASSERT_TRUE(
        QFile::copy("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", fonts + "/Mono.ttf"));
    // The registered list is compared by resolved path, so links in the folder's path must be
    // followed first.
    const QString path = QFileInfo(fonts + "/Mono.ttf").canonicalFilePath();
    ASSERT_TRUE(FontTTFRegister("DejaVu Sans Mono", "Mono.ttf"));
    QStringList list;
    ASSERT_TRUE(FontTTFGetRegistered(list));
    EXPECT_TRUE(list.contains(path));
    // Removing the registration leaves the file in place: it is registered again below, this time
    // by its full path instead of its bare name.
    ASSERT_TRUE(FontTTFDeRegister("Mono.ttf"));
    ASSERT_TRUE(FontTTFGetRegistered(list));
    EXPECT_FALSE(list.contains(path));
    ASSERT_TRUE(FontTTFRegister("DejaVu Sans Mono", path));
    ASSERT_TRUE(FontTTFGetRegistered(list));
    EXPECT_TRUE(list.contains(path));

    MsgRecorder rec;
    // Registering accepts a path, but removing takes a bare file name and refuses one with a
    // folder part.
    EXPECT_FALSE(FontTTFDeRegister("sub/Mono.ttf"));
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, "FileName with a Path is not allowed!");
    // The refused call must leave no font marked as rejected, and the earlier removal must have
    // been undone by registering again.
    EXPECT_TRUE(FontRegistry::rejectedFonts().isEmpty());
    QFile::remove(fonts + "/Mono.ttf");
}

} // namespace
