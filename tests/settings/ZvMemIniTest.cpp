// The in-memory INI file: parsing, the written text, lookups, encodings and bad input.
#include "settings/ZvMemIni.h"

#include "SettingsTestUtil.h"
#include "common/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace settingstest;

namespace {

// The store gets an empty file name, so the text passed to SetStrings is all it holds and no test
// that uses this helper touches the disk.
std::unique_ptr<TZvMemIniFile> parsedPtr(const QString& text) {
    auto ini = std::make_unique<TZvMemIniFile>(QString(), TZvTextEncoding::Utf16LE);
    ini->SetStrings(text);
    return ini;
}

} // namespace

TEST(ZvMemIni, ParsingRules) {
    // The input mixes CRLF, LF and a lone CR. "bare line" ends in a CR alone, so "Key=a=b" is
    // found later only if that also counts as a line end.
    auto iniPtr = parsedPtr("dropped=before first header\r\n"
                            "  [ Main ]  \r\n"
                            "; a comment\r\n"
                            "\r\n"
                            "   LeftWidth   =   350   \r\n"
                            "SAVEEXIT=0\n"
                            "bare line\r"
                            "Key=a=b\n"
                            "key=second wins never\n"
                            "[main]\n"
                            "Other=unreachable\n"
                            "[Empty]\n");
    TZvMemIniFile& ini = *iniPtr;
    // Header names lose the blanks inside the brackets but keep their spelling. "Main" and "main"
    // are listed as two sections, although lookups treat them as the same name.
    EXPECT_EQ(ini.ReadSections(), (QStringList{"Main", "main", "Empty"}));
    // Lookups ignore letter case in both the section and the key, and the value comes back without
    // the blanks around "=".
    EXPECT_EQ(ini.ReadString("MAIN", "leftwidth", "x"), "350");
    EXPECT_EQ(ini.ReadString("Main", "SaveExit", "x"), "0");
    EXPECT_FALSE(ini.ReadBool("Main", "SaveExit", true));
    // Only the first "=" separates; the first line with a name wins.
    EXPECT_EQ(ini.ReadString("Main", "Key", "x"), "a=b");
    // A repeated header opens a section that lookups never reach.
    EXPECT_EQ(ini.ReadString("Main", "Other", "def"), "def");
    EXPECT_TRUE(ini.SectionExists("empty"));
    EXPECT_FALSE(ini.SectionExists("dropped"));
    // ReadSection lists names, so "bare line", which has no "=", is left out, while
    // ReadSectionValues below keeps it. Both "Key" and "key" are listed, even though a lookup
    // reaches just the first.
    EXPECT_EQ(ini.ReadSection("Main"), (QStringList{"LeftWidth", "SAVEEXIT", "Key", "key"}));
    EXPECT_EQ(ini.ReadSectionValues("Main"),
              (QStringList{"LeftWidth=350", "SAVEEXIT=0", "bare line", "Key=a=b",
                           "key=second wins never"}));
    // Blanks are gone, comments and blank lines disappear, lines before the header are lost.
    EXPECT_EQ(ini.GetStrings(), (QStringList{"[Main]", "LeftWidth=350", "SAVEEXIT=0", "bare line",
                                             "Key=a=b", "key=second wins never", "", "[main]",
                                             "Other=unreachable", "", "[Empty]", ""}));
}

TEST(ZvMemIni, WritingEditingAndTheFileBytes) {
    TZvMemIniFile ini(QString(), TZvTextEncoding::Utf16LE);
    ini.WriteString("Main", "LeftWidth", "350");
    ini.WriteString("Main", "SaveExit", "1");
    ini.WriteString("FontDirs", "Count", "1");
    ini.WriteString("MAIN", "leftwidth", "400"); // replaces, keeps the first spelling
    ini.WriteString("FontDirs0", "Directory", "/usr/share/fonts");
    // Sections appear in the order of their first write, each closed by an empty line. The write
    // to "MAIN" must land in the existing "Main"; a case-sensitive match would add a fourth
    // section here.
    EXPECT_EQ(ini.ToBytes(), utf16le("[Main]\r\nLeftWidth=400\r\nSaveExit=1\r\n\r\n"
                                     "[FontDirs]\r\nCount=1\r\n\r\n"
                                     "[FontDirs0]\r\nDirectory=/usr/share/fonts\r\n\r\n"));

    // Deleting also ignores letter case. A missing key or a missing section is no error and leaves
    // the rest unchanged.
    ini.DeleteKey("main", "LEFTWIDTH");
    ini.DeleteKey("Main", "missing");
    ini.DeleteKey("Missing", "x");
    EXPECT_FALSE(ini.ValueExists("Main", "LeftWidth"));
    EXPECT_TRUE(ini.ValueExists("Main", "SaveExit")); // index still right after the delete
    EXPECT_FALSE(ini.ValueExists("Main", ""));
    // The erased section lies between two others, so this checks that "FontDirs0" can still be
    // found after it moves up. It also shows that the whole name is compared: "fontdirs" must not
    // take "FontDirs0" with it.
    ini.EraseSection("fontdirs");
    EXPECT_EQ(ini.ReadSections(), (QStringList{"Main", "FontDirs0"}));
    EXPECT_EQ(ini.ReadString("FontDirs0", "Directory", ""), "/usr/share/fonts");

    // A line break in a value never opens a new line (or section) in the file, and the value
    // reads back exactly.
    ini.WriteString("Main", "Text", "one\r\n[Evil]\nthree");
    // Joining the lines and parsing them again stands in for a save and a load. If the line breaks
    // were written raw, "[Evil]" would come back as a section of its own.
    auto again = parsedPtr(ini.GetStrings().join("\r\n"));
    EXPECT_EQ(again->ReadSections(), (QStringList{"Main", "FontDirs0"}));
    EXPECT_EQ(again->ReadString("Main", "Text", ""), "one\r\n[Evil]\nthree");
}

TEST(ZvMemIni, ValuesWithLineBreaksReadBackExactlyAndStayOnOneLine) {
    // A stored value that starts with this sign is read with backslash escapes; one without it is
    // taken literally. That is why "C:\neu\x.ttf" survives unmarked, although it contains the
    // sequences \n and \x.
    const QString mark = QString(QChar(0x23CE));
    // In a marked value a real backslash is doubled, so "C:\neu", line feed, "zwei" is stored as
    // C:\\neu\nzwei. A blank at the end becomes \x20, since the parser would otherwise trim it,
    // while the blank inside "Zeile 1" stays. A value that itself begins with the mark gets a
    // second one in front, so reading removes one and returns the original.
    struct Case {
        QString value;
        QString stored; // the line's value part in the file
    } cases[] = {
        {"Beispieltext", "Beispieltext"},
        {"C:\\neu\\x.ttf", "C:\\neu\\x.ttf"}, // plain values are stored as they are
        {"Zeile 1\nZeile 2", mark + "Zeile 1\\nZeile 2"},
        {"a\r\nb", mark + "a\\r\\nb"},
        {"\n[Neu]\nx=1", mark + "\\n[Neu]\\nx=1"},
        {"C:\\neu\nzwei", mark + "C:\\\\neu\\nzwei"},
        {"a\n\tb ", mark + "a\\n\\x09b\\x20"},
        {"\n", mark + "\\n"},
        {mark + "x", mark + mark + "x"}, // a value that starts with the mark itself
    };
    const QString dir = gmtest::makeTempDir("memini-lines");
    for (const Case& c : cases) {
        // Each case uses the same path, so the file is removed at the end of the round and the
        // next store starts empty.
        const QString file = dir + "/Settings.ini";
        {
            TZvMemIniFile ini(file, TZvTextEncoding::Utf16LE);
            ini.WriteString("Font", "UserText", c.value);
            // A second key follows the text, so a value that spilled over its line would show up
            // as a wrong or extra line between the two.
            ini.WriteString("Font", "After", "1");
            ini.UpdateFile();
        }
        // A second store reads the file from disk, so the comparison covers the escaping on write
        // and the decoding on load, not just the value held in memory.
        TZvMemIniFile back(file, TZvTextEncoding::Utf16LE);
        EXPECT_EQ(back.ReadString("Font", "UserText", "?"), c.value) << c.stored.toStdString();
        EXPECT_EQ(back.ReadString("Font", "After", "?"), "1");
        EXPECT_EQ(back.ReadSections(), QStringList{"Font"});
        EXPECT_EQ(back.GetStrings(),
                  (QStringList{"[Font]", "UserText=" + c.stored, "After=1", ""}));
        QFile::remove(file);
    }
}

TEST(ZvMemIni, EncodingsOnLoad) {
    const QString dir = gmtest::makeTempDir("memini-enc");
    const QString text = QString::fromUtf8("[Main]\r\nName=Grüße ✓\r\n");
    // With an encoding asked for, Encoding() reports that one whatever the bytes were; with
    // nullopt it follows the byte order mark and falls back to Ansi when there is none. The text
    // is decoded by its content either way: UTF-8 bytes read correctly under Utf16LE, and FC DF,
    // which is not valid UTF-8, is read as the Windows-1252 letters "üß".
    struct Case {
        const char* what;
        QByteArray bytes;
        std::optional<TZvTextEncoding> asked;
        TZvTextEncoding expectEncoding;
        QString expectValue;
    } cases[] = {
        {"utf16 bom, asked utf16", utf16le(text), TZvTextEncoding::Utf16LE,
         TZvTextEncoding::Utf16LE, QString::fromUtf8("Grüße ✓")},
        {"utf8 without bom, asked utf16 (ANSI file)", text.toUtf8(), TZvTextEncoding::Utf16LE,
         TZvTextEncoding::Utf16LE, QString::fromUtf8("Grüße ✓")},
        {"windows-1252 file",
         QByteArray("[Main]\r\nName=Gr\xFC\xDF"
                    "e\r\n"),
         TZvTextEncoding::Utf16LE, TZvTextEncoding::Utf16LE, QString::fromUtf8("Grüße")},
        {"detect utf16 le", utf16le(text), std::nullopt, TZvTextEncoding::Utf16LE,
         QString::fromUtf8("Grüße ✓")},
        {"detect utf8 bom", QByteArray("\xEF\xBB\xBF") + text.toUtf8(), std::nullopt,
         TZvTextEncoding::Utf8, QString::fromUtf8("Grüße ✓")},
        {"detect utf16 be",
         [&] {
             // The encoder writes no byte order mark by default, so FE FF is put in front by hand.
             // Without it the store would have nothing to detect.
             QStringEncoder e(QStringConverter::Utf16BE);
             return QByteArray("\xFE\xFF") + QByteArray(e.encode(text));
         }(),
         std::nullopt, TZvTextEncoding::Utf16BE, QString::fromUtf8("Grüße ✓")},
        {"detect none", text.toUtf8(), std::nullopt, TZvTextEncoding::Ansi,
         QString::fromUtf8("Grüße ✓")},
        {"ansi store, utf8 bom file", QByteArray("\xEF\xBB\xBF") + text.toUtf8(),
         TZvTextEncoding::Ansi, TZvTextEncoding::Ansi, QString::fromUtf8("Grüße ✓")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir + "/s.ini";
        writeBytes(path, c.bytes);
        TZvMemIniFile ini(path, c.asked);
        EXPECT_EQ(ini.Encoding(), c.expectEncoding);
        EXPECT_EQ(ini.ReadString("Main", "Name", "?"), c.expectValue);
    }
}

TEST(ZvMemIni, AnsiFileIsUtf16AfterSave) {
    const QString path = gmtest::makeTempDir("memini-ansi") + "/Settings.ini";
    writeBytes(path, "[Main]\nSaveExit=1\n");
    // The encoding asked for decides the bytes on saving, not the one found on loading. The plain
    // LF text therefore comes back as UTF-16 with CRLF line ends and an empty line after the
    // section.
    TZvMemIniFile ini(path, TZvTextEncoding::Utf16LE);
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(readBytes(path), utf16le("[Main]\r\nSaveExit=1\r\n\r\n"));
}

TEST(ZvMemIni, MissingFileAndEmptyNameGiveAnEmptyStore) {
    // A file that does not exist is not an error: the constructor does not throw and the store is
    // simply empty.
    TZvMemIniFile none(gmtest::makeTempDir("memini-missing") + "/nope.ini");
    EXPECT_TRUE(none.ReadSections().isEmpty());
    // Braces are needed here; with round brackets the line would declare a function instead of an
    // object.
    TZvMemIniFile unnamed{QString()};
    EXPECT_EQ(unnamed.ReadString("A", "B", "def"), "def");
    QString error;
    // Without a file name there is nowhere to write, so Save returns false and fills in the error
    // text.
    EXPECT_FALSE(unnamed.Save(&error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(ZvMemIni, UnreadableFileThrowsGermanError) {
    // A folder in place of the file cannot be read.
    const QString path = gmtest::makeTempDir("memini-unreadable") + "/Settings.ini";
    QDir().mkpath(path);
    try {
        TZvMemIniFile ini(path);
        // Reached only when the constructor did not throw. An unreadable file must be told apart
        // from a missing one, which loads as empty.
        FAIL() << "no error";
    } catch (const EZvIniError& e) {
        EXPECT_TRUE(e.message().contains("kann nicht gelesen werden")) << e.message().toStdString();
    }
}

TEST(ZvMemIni, BadInputLoadsWhatItCan) {
    const QString dir = gmtest::makeTempDir("memini-bad");
    QRandomGenerator rng(20261218); // fixed random start value, repeatable
    QByteArray garbage(512 * 1024, '\0');
    for (char& c : garbage)
        c = char(rng.bounded(256));
    // Lone surrogates, an odd byte count and NUL characters in UTF-16.
    QByteArray badUtf16("\xFF\xFE", 2);
    // D800 is followed by "x" and DC00 by a line end, so neither finds a partner. The value of A
    // is the three units D800, "x" and DC00, and the check below expects size 3: a bad unit takes
    // one place and is not dropped. B starts with two NULs, which must not end the text.
    const char16_t units[] = {u'[',  u'M',  u']', u'\r', u'\n', u'A', u'=', 0xD800, u'x', 0xDC00,
                              u'\r', u'\n', u'B', u'=',  0,     0,    u'y', u'\r',  u'\n'};
    // The units are copied in the memory order of the machine, which matches the FF FE mark on
    // little-endian hardware.
    badUtf16.append(reinterpret_cast<const char*>(units), sizeof units);
    badUtf16.append('\x41'); // odd trailing byte
    const QByteArray hugeLine =
        "[Main]\r\nHuge=" + QByteArray(8 * 1024 * 1024, 'x') + "\r\nB=2\r\n";
    QByteArray million;
    // The longest line, "K999999=999999" with its line feed, takes 15 bytes, so a million of them
    // stay below 20,000,000 and the buffer does not grow while it is filled.
    million.reserve(20 * 1000 * 1000);
    million += "[Big]\n";
    for (int i = 0; i < 1000000; ++i)
        million += "K" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\n";

    // In the last case just "[]" is a header, with an empty name. A lone "[" or "]" opens no
    // section, and the "=" after it adds none.
    struct Case {
        const char* what;
        QByteArray bytes;
        std::function<void(TZvMemIniFile&)> check;
        // When false, the round ends after the check, before the save, the reload and the time
        // limit.
        bool saveAgain = true;
    } cases[] = {
        {"binary garbage", garbage, [](TZvMemIniFile& ini) { ini.GetStrings(); }},
        {"invalid utf-16", badUtf16,
         [](TZvMemIniFile& ini) {
             EXPECT_EQ(ini.ReadString("M", "A", "").size(), 3);
             EXPECT_TRUE(ini.ValueExists("M", "B"));
         }},
        {"huge line", hugeLine,
         [](TZvMemIniFile& ini) {
             EXPECT_EQ(ini.ReadString("Main", "Huge", "").size(), 8 * 1024 * 1024);
             EXPECT_EQ(ini.ReadString("Main", "B", ""), "2");
         }},
        {"a million lines", million,
         [](TZvMemIniFile& ini) {
             EXPECT_EQ(ini.ReadSection("Big").size(), 1000000);
             // The last of the million keys is looked up in another letter case, which covers both
             // the index and the folding of names at this size.
             EXPECT_EQ(ini.ReadString("big", "k999999", ""), "999999");
         },
         false},
        {"only a header bracket", QByteArray("[\n]\n[]\n="),
         [](TZvMemIniFile& ini) { EXPECT_EQ(ini.ReadSections(), QStringList{""}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir + "/bad.ini";
        writeBytes(path, c.bytes);
        QElapsedTimer timer;
        timer.start();
        TZvMemIniFile ini(path, TZvTextEncoding::Utf16LE);
        c.check(ini);
        if (!c.saveAgain)
            continue;
        // Writing it back must work too and give a file that loads again.
        ASSERT_TRUE(ini.Save());
        TZvMemIniFile again(path);
        EXPECT_EQ(again.ReadSections(), ini.ReadSections());
        // The time covers loading, checking, saving and loading again. The limit is wide, so a
        // slow machine passes.
        EXPECT_LT(timer.elapsed(), 60000) << "far too slow: a hang";
    }
}

namespace {

// A negative max reads the whole file. A file that cannot be opened gives an empty array, so a
// comparison with non-empty expected bytes fails instead of stopping the test.
QByteArray fileBytes(const QString& path, qint64 max = -1) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return max < 0 ? f.readAll() : f.read(max);
}

} // namespace

TEST(ZvMemIni, AFileTooLargeToReadIsNeverWrittenBack) {
    const QString file = gmtest::makeTempDir("memini-big") + "/Settings.ini";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(utf16le("[Main]\r\nLeftWidth=300\r\n"));
        // Two bytes are one UTF-16 unit, so the file is just past the limit and still has an even
        // length. The size alone must cause the refusal.
        ASSERT_TRUE(f.resize(TZvMemIniFile::MaxLoadBytes + 2)); // sparse: quick to make
    }
    const QByteArray head = fileBytes(file, 64);
    TZvMemIniFile ini(file, TZvTextEncoding::Utf16LE);
    // Too large a file does not throw. The store can still be used in memory, and the reason is
    // kept in LoadProblem, which Save returns as its error.
    EXPECT_TRUE(ini.LoadProblem().contains("größer als 64 MiB")) << ini.LoadProblem().toStdString();
    ini.WriteString("Main", "LeftWidth", "200");
    QString error;
    EXPECT_FALSE(ini.Save(&error));
    EXPECT_EQ(error, ini.LoadProblem());
    // Size and first bytes together show that the refused save neither shortened the file nor
    // wrote the new value into it.
    EXPECT_EQ(QFileInfo(file).size(), TZvMemIniFile::MaxLoadBytes + 2);
    EXPECT_EQ(fileBytes(file, 64), head);
}

TEST(ZvMemIni, ADamagedFileIsKeptBesideBeforeItIsWrittenOver) {
    const QString dir = gmtest::makeTempDir("memini-damaged");
    // The explicit lengths matter: the byte strings contain NULs, and without a length they would
    // end at the first one. In the last case, 13 bytes of text plus 3 NULs make 16.
    struct Case {
        const char* what;
        QByteArray bytes;
        std::optional<TZvTextEncoding> asked;
    } cases[] = {
        {"unpaired surrogate",
         utf16le("[Main]\r\nA=1\r\nB=") + QByteArray("\x00\xD8x\x00", 4) + utf16le("\r\n"),
         TZvTextEncoding::Utf16LE},
        {"cut-off UTF-16", utf16le("[Main]\r\nA=1\r\n") + QByteArray("x", 1),
         TZvTextEncoding::Utf16LE},
        {"bad UTF-8 after its mark", QByteArray("\xEF\xBB\xBF[Main]\r\nA=1\r\nB=\xFF\r\n"),
         std::nullopt},
        {"NUL bytes without a mark", QByteArray("[Main]\r\nA=1\r\n\0\0\0", 16),
         TZvTextEncoding::Utf16LE},
    };
    for (const Case& c : cases) {
        const QString file = dir + "/Settings.ini";
        // A copy left by the previous case would hide whether this one made its own, so it is
        // removed first.
        QFile::remove(file + ".defekt");
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.bytes);
        }
        TZvMemIniFile ini(file, c.asked);
        EXPECT_TRUE(ini.LoadProblem().contains("beschädigt")) << c.what;
        // The message already names the copy right after loading, while the copy is needed only
        // once a save replaces the file.
        EXPECT_TRUE(ini.LoadProblem().contains(file + ".defekt")) << c.what;
        EXPECT_EQ(ini.ReadString("Main", "A", "?"), "1") << c.what << ": read as far as possible";
        ini.WriteString("Main", "A", "2");
        ASSERT_TRUE(ini.Save()) << c.what;
        // The copy must match the damaged input byte for byte, not the text as it was decoded.
        EXPECT_EQ(fileBytes(file + ".defekt"), c.bytes) << c.what;
        EXPECT_EQ(TZvMemIniFile(file, c.asked).ReadString("Main", "A", "?"), "2") << c.what;
        // Only the first save keeps the old file; the second writes over the program's own.
        ini.WriteString("Main", "A", "3");
        ASSERT_TRUE(ini.Save());
        EXPECT_EQ(fileBytes(file + ".defekt"), c.bytes) << c.what;
    }
    // A clean file has no problem and no copy.
    const QString clean = dir + "/Clean.ini";
    // The file does not exist yet, so this first store creates it. The second one loads it and
    // writes over it, the step at which a damaged file would have been copied.
    TZvMemIniFile ini(clean, TZvTextEncoding::Utf16LE);
    ini.WriteString("Main", "A", "1");
    ASSERT_TRUE(ini.Save());
    TZvMemIniFile again(clean, TZvTextEncoding::Utf16LE);
    EXPECT_TRUE(again.LoadProblem().isEmpty());
    again.WriteString("Main", "A", "2");
    ASSERT_TRUE(again.Save());
    EXPECT_FALSE(QFile::exists(clean + ".defekt"));
}
