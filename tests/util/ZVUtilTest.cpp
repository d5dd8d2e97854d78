/*
 * Pins down the German messages and the results of helpers for folder paths, file names, program
 * start errors and Type 1 font pairs. Most tests run a table of inputs against complete expected
 * texts, so a changed blank or quote in a message fails too. Only the font test needs files on
 * disk; it creates them in a temporary folder before it asks for partners.
 */
#include "util/ZVUtil.h"

#include "common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {
// Creates an empty file along with its folders. ASSERT_TRUE needs a function returning void, and a
// failure leaves only this helper, not the test that called it.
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
    // Positions count from 1: in "/Fonts//Neu" the second slash of the pair, at 8, is the one
    // reported. An empty message means that the path is accepted; a single slash at the end is
    // allowed.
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
        // This overload returns a bool and fills the message, while the one above returns the
        // position of the refused character, with 0 for a valid name.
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
    // Characters in the second argument are refused as well; the semicolon is the third one in
    // "ab;c".
    EXPECT_EQ(IsValidFileName("ab;c", ";"), 3);
    QString msg;
    EXPECT_FALSE(IsValidFileName("", msg, "Dateiname"));
    EXPECT_EQ(msg, "Bitte geben Sie unter \"Dateiname\" einen Dateinamen an.");
}

TEST(ZVUtilShell, ErrorTexts) {
    // Codes above 32 mean success, as with ShellExecute on Windows, and give no text. Codes
    // without a text of their own, such as 7 and 26, fall back to one that shows the number; 31
    // names the file's extension.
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
        {30, "Die DDE-Transaktion konnte nicht fertiggestellt werden, da andere "
             "DDE-Transaktionen verarbeitet wurden.\n/x/Seite.html"},
        {7, "Fehler 7: Datei konnte nicht ausgeführt werden.\n/x/Seite.html"},
        {26, "Fehler 26: Datei konnte nicht ausgeführt werden.\n/x/Seite.html"},
        {33, ""},
        {42, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetShellExecuteError(c.code, "/x/Seite.html"), c.text) << c.code;
}

TEST(ZVUtilFonts, ResourceStringsAndPartners) {
    const QString root = gmtest::makeTempDir("rescmd");
    touch(root + "/X.pfm");
    // The capitals are deliberate: the partner must be found whatever its case and returned as
    // spelled on disk.
    touch(root + "/X.PFB");
    touch(root + "/Y.pfm");
    // Without a partner on disk, its name is derived from the given one and follows the case of
    // its extension: ".PFM" leads to ".PFB".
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
    // Unlike FontResCmd, which still names a Y.pfb, the plain lookup answers with an empty string
    // when no such file exists.
    EXPECT_EQ(FindType1Partner(root + "/Y.pfm", ".pfb"), "");
}

} // namespace
