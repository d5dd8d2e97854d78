// The "Font" settings of the preview tabs: read with their defaults, applied, written back.
#include "preview/FontSettings.h"
#include "ViewsTestSupport.h"
#include "settings/ZvMemIni.h"
#include "views/FontViews.h"
#include "views/SinglePage.h"
#include "views/SizeListPage.h"
#include "views/StylesListPage.h"

#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>

using namespace viewstest;

namespace {
// Builds "[Font]" sections from strings and checks them at two levels. The first test looks only
// at the struct that ReadFontSettings returns. The second loads a section into a whole TFontViews,
// reads the values back from the page, changes the text index and checks what is written to a
// fresh ini object. It then loads another section into the same views, so its later checks depend
// on the state left by the earlier steps.
TFontSettings readFrom(const QString& fontSection) {
    TZvMemIniFile ini(QString{});
    ini.SetStrings(QStringLiteral("[Font]\n") + fontSection);
    return ReadFontSettings(ini);
}
} // namespace

// Unusable values end in two different ways. A size outside 1 to 999 is clamped to the nearer
// limit, so 5000 gives 999 and 0 gives 1. A text index out of range falls back to 0 instead, so 9
// and -1 both give 0.
TEST(FontSettings, DefaultsAndUnusableValues) {
    const TFontSettings d = readFrom(QString());
    EXPECT_EQ(d.Color, QColor(Qt::black));
    EXPECT_EQ(d.UserText, QStringLiteral("Beispieltext"));
    EXPECT_EQ(d.Text, 0);
    EXPECT_EQ(d.Size, 20);
    EXPECT_EQ(d.StyleDef, 0);

    // A row sets one or two keys; the expected values of the others are the defaults black, 20 and
    // 0.
    const struct {
        const char* lines;
        QColor color;
        int size;
        int text;
    } cases[] = {
        {"Color=FF0000\n", QColor(0, 0, 255), 20, 0}, // BBGGRR: blue
        {"Color=0000FF\n", QColor(255, 0, 0), 20, 0},
        {"Color=12\n", QColor(Qt::black), 20, 0},     // too short
        {"Color=GG0000\n", QColor(Qt::black), 20, 0}, // not hexadecimal
        {"Size=abc\n", QColor(Qt::black), 20, 0},
        {"Size=5000\n", QColor(Qt::black), 999, 0},
        {"Size=0\n", QColor(Qt::black), 1, 0},
        {"Size=36\nText=5\n", QColor(Qt::black), 36, 5},
        {"Text=9\n", QColor(Qt::black), 20, 0},
        {"Text=-1\n", QColor(Qt::black), 20, 0},
    };
    for (const auto& c : cases) {
        const TFontSettings s = readFrom(QString::fromLatin1(c.lines));
        EXPECT_EQ(s.Color, c.color) << c.lines;
        EXPECT_EQ(s.Size, c.size) << c.lines;
        EXPECT_EQ(s.Text, c.text) << c.lines;
    }
    // The key is found whatever its case.
    EXPECT_EQ(readFrom(QStringLiteral("usertext=Hallo Welt\n")).UserText,
              QStringLiteral("Hallo Welt"));
    // Style letters may be separated by a comma and a space or simply run together.
    EXPECT_EQ(readFrom(QStringLiteral("StyleDef=B, S\n")).StyleDef, fsBold | fsStrikeOut);
    EXPECT_EQ(readFrom(QStringLiteral("StyleDef=IU\n")).StyleDef, fsItalic | fsUnderline);
}

TEST(FontSettings, AppliedToThePreviewAndWrittenBack) {
    TRecordingHost host;
    TFontViews views(host);
    TZvMemIniFile in(QString{});
    in.SetStrings(QStringLiteral(
        "[Font]\nColor=00FF00\nUserText=Mein Text\nText=0\nSize=5000\nStyleDef=B, I\n"));
    views.ReadFromIni(in);
    TSinglePage& p = *views.Single();
    EXPECT_EQ(p.PreviewColor(), QColor(0, 255, 0));
    EXPECT_EQ(p.PreviewText(), QStringLiteral("Mein Text"));
    EXPECT_EQ(p.TextIndex(), 0);
    EXPECT_EQ(views.PreviewSize(), 999);
    EXPECT_EQ(p.GroesseEdit()->text(), QStringLiteral("999"));
    EXPECT_EQ(p.DefaultStyles(), fsBold | fsItalic);
    EXPECT_EQ(views.GetDefStyleString(), QStringLiteral("Fett, Kursiv"));
    // The argument is added to the default styles and does not replace them.
    EXPECT_EQ(views.GetFontStyle(fsUnderline), fsBold | fsItalic | fsUnderline);
    EXPECT_TRUE(views.SizeList()->TextPending()) << "start-up marks the tabs once";
    EXPECT_TRUE(views.StylesList()->TextPending());
    EXPECT_TRUE(views.StylesList()->SizePending());

    // Index 5 shows a fixed text, yet the user's own text must survive it: "Mein Text" is still
    // written below.
    p.SetTextIndex(5);
    TZvMemIniFile out(QString{});
    views.WriteToIni(out);
    // The comparison also fixes the order in which the keys are written.
    EXPECT_EQ(out.ReadSection(QStringLiteral("Font")),
              (QStringList{"Color", "UserText", "Text", "Size", "StyleDef"}));
    EXPECT_EQ(out.ReadString("Font", "Color", {}), QStringLiteral("00FF00"));
    EXPECT_EQ(out.ReadString("Font", "UserText", {}), QStringLiteral("Mein Text"));
    EXPECT_EQ(out.ReadString("Font", "Text", {}), QStringLiteral("5"));
    // The clamped size is stored, not the 5000 that was read.
    EXPECT_EQ(out.ReadString("Font", "Size", {}), QStringLiteral("999"));
    EXPECT_EQ(out.ReadString("Font", "StyleDef", {}), QStringLiteral("B, I"));

    // A sample text index chosen at start runs its click handler.
    TZvMemIniFile in2(QString{});
    in2.SetStrings(QStringLiteral("[Font]\nText=5\n"));
    views.ReadFromIni(in2);
    EXPECT_EQ(p.PreviewText(), QStringLiteral("0123456789"));
    // The second section has no Size, so the size returns to the default 20 and does not stay at
    // 999.
    EXPECT_EQ(views.PreviewSize(), 20);
}
