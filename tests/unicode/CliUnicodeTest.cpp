// `glyphmoor --unicode` from outside: the lines of the information box per code point, German
// messages and exit status 1 for values that are not code points (above U+10FFFF) or surrogates.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

struct TRun {
    int status;
    QString out, err;
};

// Runs the built program once with all values as separate arguments and keeps both output streams
// apart. The wait ends after 30 seconds at the latest. GM_BINARY_DIR must be a string literal from
// the build, since it is joined with the program name at compile time.
TRun runUnicode(const QStringList& values) {
    QProcess p;
    p.start(QStringLiteral(GM_BINARY_DIR "/glyphmoor"), QStringList{"--unicode"} + values);
    p.waitForFinished(30000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

TEST(CliUnicode, PrintsTheInformationBoxLines) {
    // Covers both spellings: with the U+ prefix, and bare hexadecimal digits in lower case.
    const TRun r = runUnicode({"U+1F60", "20ac"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    // An empty line separates the code points. Exactly two parts also means that no empty line
    // follows the last one.
    const QStringList blocks = r.out.split(QStringLiteral("\n\n"));
    ASSERT_EQ(blocks.size(), 2) << r.out.toStdString();
    EXPECT_TRUE(blocks[0].startsWith(QStringLiteral("Zeichen: U+1F60\n"
                                                    "Block: 1F00-1FFF:  Greek Extended\n"
                                                    "Unterblock: Precomposed polytonic Greek; \n"
                                                    "GREEK SMALL LETTER OMEGA WITH PSILI\n")))
        << blocks[0].toStdString();
    EXPECT_TRUE(blocks[1].startsWith(QStringLiteral("Zeichen: U+20AC\n"
                                                    "Block: 20A0-20CF:  Currency Symbols\n")));
    EXPECT_TRUE(blocks[1].contains(QStringLiteral("\nEURO SIGN\n")));
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
}

TEST(CliUnicode, BadValuesGiveStatusOneAndAGermanMessage) {
    // The values sit on the borders: U+110000 is the first number past the code space, D800 and
    // DFFF are the ends of the surrogate range. "U+" has no digits at all, and "-5" must be taken
    // as a value, not as another option.
    const struct {
        const char* value;
        const char* message;
    } cases[] = {{"U+110000", "ist kein Unicode-Wert von U+0000 bis U+10FFFF"},
                 {"FFFFFFF", "ist kein Unicode-Wert von U+0000 bis U+10FFFF"},
                 {"xyz", "ist kein Unicode-Wert von U+0000 bis U+10FFFF"},
                 {"U+", "ist kein Unicode-Wert von U+0000 bis U+10FFFF"},
                 {"-5", "ist kein Unicode-Wert von U+0000 bis U+10FFFF"},
                 {"D800", "ist kein Zeichen: U+D800 bis U+DFFF sind für UTF-16-Surrogatpaare"},
                 {"U+DFFF", "ist kein Zeichen: U+D800 bis U+DFFF sind für UTF-16-Surrogatpaare"}};
    for (const auto& c : cases) {
        // A good value follows each bad one: it must still be printed, and the status must stay 1
        // all the same.
        const TRun r = runUnicode({QString::fromLatin1(c.value), "41"});
        EXPECT_EQ(r.status, 1) << c.value;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << c.value << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("Zeichen: U+0041\n"))) << c.value;
    }
    // No value at all is an error in the use of the option, with status 2 to tell it from a bad
    // value.
    const TRun none = runUnicode({});
    EXPECT_EQ(none.status, 2);
    EXPECT_TRUE(none.err.startsWith(QStringLiteral("Die Option --unicode braucht")));
    // What was typed is echoed escaped, never as raw control characters.
    const TRun esc = runUnicode({QStringLiteral("\x1B[31m")});
    // The typed text starts with ESC, which a terminal would obey as a colour change if it came
    // back unescaped.
    EXPECT_EQ(esc.status, 1);
    EXPECT_FALSE(esc.err.contains(QChar(0x1B))) << esc.err.toStdString();
}

TEST(CliUnicode, CodePointsBeyondTheFirstPlane) {
    const TRun r = runUnicode({"1F600", "U+1D538", "10FFFF"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    const QStringList blocks = r.out.split(QStringLiteral("\n\n"));
    ASSERT_EQ(blocks.size(), 3) << r.out.toStdString();
    // Compared in full, not just at the start: the block ends with the character's name and has no
    // further lines or line break.
    EXPECT_EQ(blocks[0], QStringLiteral("Zeichen: U+1F600\n"
                                        "Block: 1F600-1F64F:  Emoticons\n"
                                        "Unterblock: Faces; \n"
                                        "GRINNING FACE"));
    EXPECT_TRUE(blocks[1].startsWith(QStringLiteral("Zeichen: U+1D538\n"
                                                    "Block: 1D400-1D7FF:  Mathematical "
                                                    "Alphanumeric Symbols\n")))
        << blocks[1].toStdString();
    EXPECT_TRUE(blocks[1].contains(QStringLiteral("\nMATHEMATICAL DOUBLE-STRUCK CAPITAL A\n")));
    // U+10FFFF is the last code point and a noncharacter, yet it is accepted and described like
    // the others.
    EXPECT_TRUE(blocks[2].startsWith(QStringLiteral("Zeichen: U+10FFFF\n")));
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
}
