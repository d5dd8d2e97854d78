// Page geometry, line breaking and the line writer, with a fixed-width measure and a canvas
// that records what it was asked.
#include "output/PrintLayout.h"

#include <gtest/gtest.h>

using namespace PrintLayout;

TEST(PrintLayout, MarginFormula) {
    const struct {
        int dpi, mm, px;
    } cases[] = {{600, 20, 472}, {600, 0, 0}, {1200, 20, 945}, {300, 99, 1169}, {72, 1, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(marginPixels(c.dpi, c.mm), c.px) << c.dpi << " " << c.mm;
    const TPageGeometry g = pageGeometry(600, 4800, 6800, 20);
    EXPECT_EQ(g.left, 472);
    EXPECT_EQ(g.top, 100);
    EXPECT_EQ(g.bottom, 6600);
    EXPECT_EQ(g.width, 4800 - 944);
    EXPECT_EQ(pageGeometry(600, 4800, 6800, 0).width, 4800);
}

namespace {
// Every character is 10 pixels wide.
int tenEach(const QString& s) {
    return int(s.toUcs4().size()) * 10;
}
} // namespace

TEST(PrintLayout, BreaksSample) {
    const struct {
        const char* text;
        int width;
        QStringList parts;
    } cases[] = {
        {"abcdef", 100, {"abcdef"}},
        // The character that reaches the limit stays at the end of its line.
        {"abcdefg", 30, {"abc", "def", "g"}},
        {"  ab  cd", 30, {"ab ", "cd"}},
        // A last line that filled the width leaves an empty pending string: one empty line.
        {"abc   def", 30, {"abc", "def", ""}},
        {"", 30, {""}},
        {"   ", 30, {""}},
        {"ab\ncd", 100, {"ab\ncd"}},
        // After a break the width counts from the new line.
        {"abcd\nefghij", 70, {"abcd\nefghij"}},
        {"abcd\nefghij", 60, {"abcd\nefghij", ""}},
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80",
         20,
         {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"}},
    };
    for (const auto& c : cases) {
        QStringList expected;
        for (const QString& p : c.parts)
            expected << QString::fromUtf8(p.toUtf8());
        EXPECT_EQ(breakSample(QString::fromUtf8(c.text), c.width, tenEach), expected) << c.text;
    }
}

namespace {
class TRecorder : public ICanvas {
public:
    int textHeight(const QString&) override { return 10; }
    int emptyLineHeight() override { return 10; }
    bool newPage() override {
        ++pages;
        return !failNewPage;
    }
    void drawText(int x, int y, const QString& text) override {
        drawn << QStringLiteral("%1,%2:%3").arg(x).arg(y).arg(text);
    }
    int pages = 0;
    bool failNewPage = false;
    QStringList drawn;
};
} // namespace

TEST(PrintLayout, LineWriter) {
    TRecorder c;
    int y = 100;
    ASSERT_TRUE(writeLn(c, QString(), 5, 100, y, 140));
    EXPECT_EQ(y, 110);
    ASSERT_TRUE(writeLn(c, QStringLiteral("\r\n"), 5, 100, y, 140));
    EXPECT_EQ(y, 120);
    ASSERT_TRUE(writeLn(c, QStringLiteral("a\r\nb\nc\rd\r\n"), 5, 100, y, 140));
    // a at 120, b at 130 (reaches 140 exactly), c on a new page at 100, d at 110, one empty line.
    EXPECT_EQ(c.drawn, QStringList({"5,120:a", "5,130:b", "5,100:c", "5,110:d"}));
    EXPECT_EQ(c.pages, 1);
    EXPECT_EQ(y, 130);
    // Empty lines never start a page.
    y = 135;
    ASSERT_TRUE(writeLn(c, QStringLiteral("\n\n\n\n"), 5, 100, y, 140));
    EXPECT_EQ(c.pages, 1);
    EXPECT_EQ(y, 185);
    // No bottom limit: no page at all.
    ASSERT_TRUE(writeLn(c, QStringLiteral("z"), 5, 100, y, 0));
    EXPECT_EQ(c.pages, 1);
    // A refused page ends the writing.
    c.failNewPage = true;
    EXPECT_FALSE(writeLn(c, QStringLiteral("q"), 5, 100, y, 140));
    EXPECT_FALSE(c.drawn.last().endsWith(QLatin1String(":q")));
}

TEST(PrintLayout, HeaderTexts) {
    EXPECT_EQ(sizeLine(12), QStringLiteral("Schriftgröße: 12pt"));
    EXPECT_EQ(styleLine(QStringLiteral("Fett, Kursiv")),
              QStringLiteral("Schriftstil: Fett, Kursiv"));
    EXPECT_EQ(countLine(0), QStringLiteral("Ausgewählte Schriften: 0"));
    EXPECT_EQ(printerLine(QStringLiteral("PDF-Datei"), 1200, 600),
              QStringLiteral("Drucker: PDF-Datei mit 1200x600 DPI"));
    EXPECT_EQ(printedLine(QStringLiteral("Tavelin Glyphmoor 4.5"),
                          QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))),
              QStringLiteral("gedruckt mit Tavelin Glyphmoor 4.5 am 04.03.2026 05:06:07"));
    EXPECT_EQ(caption(QStringLiteral("A"), false, true, QStringLiteral("/x/a.ttf")),
              QStringLiteral(">>FEHLER<< A, /x/a.ttf"));
    EXPECT_EQ(caption(QStringLiteral("A"), true, false, QStringLiteral("/x/a.ttf")),
              QStringLiteral("A"));
    EXPECT_EQ(jobName(QStringLiteral("Tavelin Glyphmoor"), QStringLiteral("T")),
              QStringLiteral("Tavelin Glyphmoor [T]"));
}
