#include "util/ZVUtil.h"

#include "common/TestEnv.h"
#include "platform/FontRegistry.h"
#include "platform/Messages.h"
#include "platform/Shell.h"
#include "settings/ZvMemIni.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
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
    explicit MsgRecorder(bool answer = true) {
        Msg::setHook([this, answer](Msg::Kind k, const QString& t) {
            boxes.push_back({k, t});
            return answer;
        });
    }
    ~MsgRecorder() { Msg::setHook({}); }
    std::vector<Box> boxes;
};

void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

const QString C = QStringLiteral("Zielordner");

TEST(ZVUtilFolderCheck, PathRulesOfThisPlatform) {
    auto invalid = [](const QString& f, int pos, const QString& ch) {
        return QString("Der unter \"Zielordner\" angegebene Ordner \"%1\" enthält an Position %2 "
                       "das ungültige Zeichen \"%3\".")
            .arg(f)
            .arg(pos)
            .arg(ch);
    };
    const QString noDrive = "Der unter \"Zielordner\" angegebene Ordner \"fonts/neu\" enthält kein "
                            "gültiges Laufwerk oder keinen gültigen UNC-Servernamen. Bitte "
                            "ergänzen Sie eine dieser Angaben.";
    struct Case {
        QString folder, message;
    } cases[] = {
        {"", "Bitte geben Sie unter \"Zielordner\" einen Ordner an!"},
        {"/home/Fonts?", invalid("/home/Fonts?", 12, "?")},
        {"/a*b", invalid("/a*b", 3, "*")},
        {"/a\"b", invalid("/a\"b", 3, "\"")},
        {"/a<b>", invalid("/a<b>", 3, "<")},
        {"/a|b", invalid("/a|b", 3, "|")},
        {QString("/a\tb"), invalid(QString("/a\tb"), 3, "\t")},
        {"fonts/neu", noDrive},
        {"/Fonts//Neu", invalid("/Fonts//Neu", 8, "/")},
        {"//server/share", invalid("//server/share", 2, "/")},
        {"/Fonts/Neu", ""},
        {"/C:/Fonts/Neu:2", ""}, // colons are plain characters here
        {"/Fonts/Neu/", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckFolderPath(c.folder, C), c.message) << c.folder.toStdString();
}

TEST(ZVUtilFolderCheck, CreatesAsksAndDeclines) {
    const QString root = gmtest::makeTempDir("force");
    {
        MsgRecorder rec;
        EXPECT_TRUE(ForceDirectoriesMsgX(root, C, "", true));
        EXPECT_TRUE(rec.boxes.empty());
    }
    {
        MsgRecorder rec(true);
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
        ASSERT_EQ(rec.boxes.size(), 2u);
        EXPECT_EQ(rec.boxes[1].kind, Msg::Kind::Error);
        EXPECT_EQ(rec.boxes[1].text, "Abgelehnt");
        EXPECT_FALSE(QFileInfo::exists(root + "/no"));
    }
    {
        MsgRecorder rec(false);
        EXPECT_FALSE(ForceDirectoriesMsgX(root + "/no", C, "", true));
        EXPECT_EQ(rec.boxes.size(), 1u); // the question only
    }
    {
        MsgRecorder rec;
        EXPECT_TRUE(ForceDirectoriesMsgX(root + "/quiet", C, "", false));
        EXPECT_TRUE(rec.boxes.empty());
        EXPECT_TRUE(QFileInfo(root + "/quiet").isDir());
    }
    {
        // Below a file: cannot be created.
        touch(root + "/file");
        MsgRecorder rec;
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
        EXPECT_FALSE(ForceDirectoriesMsgX("rel", C, "", false));
        ASSERT_EQ(rec.boxes.size(), 1u);
        EXPECT_EQ(rec.boxes[0].kind, Msg::Kind::Error);
    }
}

TEST(ZVUtilFileName, RefusedCharacters) {
    struct Case {
        QString name;
        int pos;
    } cases[] = {
        {"Seite.html", 0}, {"a/b", 2},   {"a\\b", 2}, {"a:b", 2},   {"ab*", 3},
        {"?", 1},          {"a\"", 2},   {"<", 1},    {"a>", 2},    {"a|", 2},
        {"a\nb", 2},       {"äöü ß", 0}, {".x", 0},   {"a b.c", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidFileName(c.name, QString()), c.pos) << c.name.toStdString();
        QString msg;
        EXPECT_EQ(IsValidFileName(c.name, msg, "Dateiname"), c.pos == 0);
        if (c.pos)
            EXPECT_EQ(msg, QString("Der unter \"Dateiname\" angegebene Dateiname \"%1\" enthält an "
                                   "Position %2 das ungültige Zeichen \"%3\".")
                               .arg(c.name)
                               .arg(c.pos)
                               .arg(c.name.mid(c.pos - 1, 1)));
        else
            EXPECT_TRUE(msg.isEmpty());
    }
    EXPECT_EQ(IsValidFileName("ab;c", ";"), 3);
    QString msg;
    EXPECT_FALSE(IsValidFileName("", msg, "Dateiname"));
    EXPECT_EQ(msg, "Bitte geben Sie unter \"Dateiname\" einen Dateinamen an.");
}

QStringList items(const QComboBox& box) {
    QStringList out;
    for (int i = 0; i < box.count(); ++i)
        out << box.itemText(i);
    return out;
}

TEST(ZVUtilRecentLists, LoadSkipsEmptyAndUsesDefault) {
    TZvMemIniFile ini("");
    ini.WriteInteger("MRU", "Count", 3);
    ini.WriteString("MRU", "0", "/a/very/long/folder/name");
    ini.WriteString("MRU", "1", "");
    ini.WriteString("MRU", "2", "/b");
    QComboBox box;
    box.setEditable(true);
    CB_MRULoad(&box, ini, "MRU", "/default", true);
    EXPECT_EQ(items(box), QStringList({"/a/very/long/folder/name", "/b"}));
    EXPECT_EQ(box.currentIndex(), 0);
    EXPECT_EQ(box.lineEdit()->cursorPosition(), box.currentText().size());

    CB_MRULoad(&box, ini, "MRU", "/default", false);
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(box.count(), 2);

    CB_MRULoad(&box, ini, "Empty", "/default", true);
    EXPECT_EQ(items(box), QStringList({"/default"}));
    CB_MRULoad(&box, ini, "Empty", "", true);
    EXPECT_EQ(box.count(), 0);
    EXPECT_EQ(box.currentIndex(), -1);
}

TEST(ZVUtilRecentLists, AddMovesTrimsAndSaves) {
    QComboBox box;
    box.setEditable(true);
    for (int i = 8; i >= 1; --i)
        CB_MRUAdd(&box, 8, QString("/f%1").arg(i));
    EXPECT_EQ(box.count(), 8);
    CB_MRUAdd(&box, 8, "/neu");
    EXPECT_EQ(box.count(), 8);
    EXPECT_EQ(box.itemText(0), "/neu");
    EXPECT_EQ(box.itemText(7), "/f7"); // the oldest, /f8, is gone
    EXPECT_EQ(box.currentIndex(), 0);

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
    ini.WriteString("MRU", "Stale", "x");
    CB_MRUSave(&box, ini, "MRU");
    EXPECT_EQ(ini.ReadSection("MRU").size(), 9);
    EXPECT_FALSE(ini.ValueExists("MRU", "Stale"));
    EXPECT_EQ(ini.ReadInteger("MRU", "Count", 0), 8);
    EXPECT_EQ(ini.ReadString("MRU", "0", ""), "/typed");
    QComboBox back;
    CB_MRULoad(&back, ini, "MRU", "", true);
    EXPECT_EQ(items(back), items(box));
}

TEST(ZVUtilShell, ErrorTexts) {
    struct Case {
        int code;
        QString text;
    } cases[] = {
        {0, "Zu wenig Speicher.\n/x/Seite.html"},
        {2, "Die Datei wurde nicht gefunden.\n/x/Seite.html"},
        {3, "Das Verzeichnis wurde nicht gefunden.\n/x/Seite.html"},
        {16,
         "Versuch, eine zweite Instanz einer ausführbaren Datei mit mehreren Datensegmenten, die "
         "nicht als nur lesbar  gekennzeichnet waren, zu laden.\n/x/Seite.html"},
        {31, "Es wurde kein Programm gefunden, das Dateien des Typs \".html\" ausführen "
             "kann.\n/x/Seite.html"},
        {7, "Fehler 7: Datei konnte nicht ausgeführt werden.\n/x/Seite.html"},
        {26, "Fehler 26: Datei konnte nicht ausgeführt werden.\n/x/Seite.html"},
        {33, ""},
        {42, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetShellExecuteError(c.code, "/x/Seite.html"), c.text) << c.code;
}

class ShellHooks {
public:
    ShellHooks(QString program) {
        Shell::setOpenHook([this](const QUrl& u) {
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
        EXPECT_EQ(hooks.opened, QStringList({root + "/Seite.html", root, root + "/Seite.html"}));
        EXPECT_TRUE(rec.boxes.empty());

        EXPECT_FALSE(RunFileExt("", root, "Fehlt.html", swNormal, "Bitte prüfen."));
        ASSERT_EQ(rec.boxes.size(), 1u);
        EXPECT_EQ(rec.boxes[0].kind, Msg::Kind::Error);
        EXPECT_EQ(rec.boxes[0].text,
                  "Die Datei wurde nicht gefunden.\n" + root + "/Fehlt.html\nBitte prüfen.");
        EXPECT_FALSE(ExploreFolder(root + "/fehlt"));
        EXPECT_EQ(rec.boxes[1].text, "Das Verzeichnis wurde nicht gefunden.\n" + root + "/fehlt");
        EXPECT_FALSE(RunFileExt("", root + "/fehlt", "x.html"));
        EXPECT_TRUE(rec.boxes[2].text.startsWith("Das Verzeichnis wurde nicht gefunden."));
        EXPECT_EQ(hooks.opened.size(), 3);
    }
    {
        ShellHooks hooks("");
        MsgRecorder rec;
        EXPECT_FALSE(RunFileExt("", root, "Seite.html"));
        ASSERT_EQ(rec.boxes.size(), 1u);
        EXPECT_EQ(rec.boxes[0].text, "Es wurde kein Programm gefunden, das Dateien des Typs "
                                     "\".html\" ausführen kann.\n" +
                                         root + "/Seite.html");
        EXPECT_TRUE(hooks.opened.isEmpty());
        // A folder needs no program lookup.
        EXPECT_TRUE(ExploreFolder(root));
    }
}

TEST(ZVUtilShell, DesktopDefaultProgramFromMimeApps) {
    // xdg-mime reads the isolated $XDG_CONFIG_HOME/mimeapps.list.
    const QString list = gmtest::configHome() + "/mimeapps.list";
    const QString desktop = gmtest::dataHome() + "/applications/glyphmoor-test.desktop";
    QDir().mkpath(QFileInfo(desktop).absolutePath());
    QFile f(list);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Default Applications]\ntext/html=glyphmoor-test.desktop\n");
    f.close();
    QFile d(desktop);
    ASSERT_TRUE(d.open(QIODevice::WriteOnly));
    d.write("[Desktop Entry]\nType=Application\nName=T\nExec=true %f\nMimeType=text/html;\n");
    d.close();
    const QString root = gmtest::makeTempDir("mime");
    touch(root + "/a.html");
    bool known = false;
    const QString program = Shell::defaultProgramFor(root + "/a.html", &known);
    if (known)
        EXPECT_EQ(program, "glyphmoor-test.desktop");
    touch(root + "/a.glyphmoor-unknown");
    EXPECT_TRUE(Shell::defaultProgramFor(root + "/a.glyphmoor-unknown").isEmpty());
    QFile::remove(list);
    QFile::remove(desktop);
}

TEST(ZVUtilFonts, ResourceStringsAndPartners) {
    const QString root = gmtest::makeTempDir("rescmd");
    touch(root + "/X.pfm");
    touch(root + "/X.PFB");
    touch(root + "/Y.pfm");
    struct Case {
        bool type1;
        QString file, expected;
    } cases[] = {
        {true, "/Fonts/X.pfm", "/Fonts/X.pfm|/Fonts/X.pfb"},
        {true, "/Fonts/X.PFM", "/Fonts/X.PFM|/Fonts/X.PFB"},
        {false, "a.ttf", "a.ttf"},
        {true, "HVB.pfm", "HVB.pfm|HVB.pfb"},
        {true, "/Fonts/Z.pfb", "/Fonts/Z.pfb"}, // an outline listed alone
        {true, root + "/X.pfm", root + "/X.pfm|" + root + "/X.PFB"},
        {true, root + "/Y.pfm", root + "/Y.pfm|" + root + "/Y.pfb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FontResCmd(c.type1, c.file), c.expected) << c.file.toStdString();
    EXPECT_EQ(FindType1Partner(root + "/X.pfb", ".pfm"), root + "/X.pfm");
    EXPECT_EQ(FindType1Partner(root + "/X.pfm", ".pfb"), root + "/X.PFB");
    EXPECT_EQ(FindType1Partner(root + "/Y.pfm", ".pfb"), "");
}

TEST(ZVUtilFonts, RegistryHelpersOverFontconfig) {
    const QString fonts = gmtest::userFontsDir();
    QFile::remove(fonts + "/Mono.ttf");
    ASSERT_TRUE(
        QFile::copy("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", fonts + "/Mono.ttf"));
    const QString path = QFileInfo(fonts + "/Mono.ttf").canonicalFilePath();
    ASSERT_TRUE(FontTTFRegister("DejaVu Sans Mono", "Mono.ttf"));
    QStringList list;
    ASSERT_TRUE(FontTTFGetRegistered(list));
    EXPECT_TRUE(list.contains(path));
    ASSERT_TRUE(FontTTFDeRegister("Mono.ttf"));
    ASSERT_TRUE(FontTTFGetRegistered(list));
    EXPECT_FALSE(list.contains(path));
    ASSERT_TRUE(FontTTFRegister("DejaVu Sans Mono", path));
    ASSERT_TRUE(FontTTFGetRegistered(list));
    EXPECT_TRUE(list.contains(path));

    MsgRecorder rec;
    EXPECT_FALSE(FontTTFDeRegister("sub/Mono.ttf"));
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, "FileName with a Path is not allowed!");
    EXPECT_TRUE(FontRegistry::rejectedFonts().isEmpty());
    QFile::remove(fonts + "/Mono.ttf");
}

} // namespace
