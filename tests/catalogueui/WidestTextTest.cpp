// The widest of many texts: the same answer as measuring every text, for texts whose cheap
// bound holds and for those without one (shaped scripts, marks, surrogates), on any thread.
#include "catalogueui/WidestText.h"

#include <QApplication>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include <thread>

namespace {

// The reference answer, found by measuring each text. Just a wider text replaces the best, so the
// first of equally wide ones wins. Starting at -1 lets an empty text of width 0 count, while an
// empty list gives -1.
int measureEach(const std::vector<QString>& texts, const QFont& font) {
    const QFontMetrics fm(font);
    int best = -1, widest = -1;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const int w = fm.horizontalAdvance(texts[i]);
        if (w > widest) {
            widest = w;
            best = static_cast<int>(i);
        }
    }
    return best;
}

} // namespace

TEST(WidestText, AnswersAsMeasuringEveryText) {
    const struct {
        const char* what;
        std::vector<QString> texts;
    } cases[] = {
        {"none", {}},
        {"one", {"Arial"}},
        {"narrow letters, many of them", {"WWWWW", "iiiiiiiiiiiiiiii", "MMMM", "lllllllllll"}},
        {"equally wide: the first", {"ab", "ba", "ab"}},
        {"repeats", {"Kurz", "Lang und breit", "Kurz", "Lang und breit", "x"}},
        {"empty texts", {"", "", "a"}},
        {"Hebrew and Arabic",
         {"Sans", QString::fromUtf8("שלום עולם גדול"), QString::fromUtf8("مرحبا بالعالم")}},
        {"marks", {"Cafe", QString::fromUtf8("Cafe\u0301\u0301\u0301"), "Caf"}},
        {"surrogates", {"ab", QString::fromUtf8("\U0001F600\U0001F600\U0001F600"), "abc"}},
        {"paths",
         {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/opentype/a.otf",
          "/tmp/glyphmoor/d0001/f00012-Wide.ttf"}},
    };
    // Two fonts, because the widest text can differ from font to font; the expected index is
    // worked out anew for each.
    QFont fonts[] = {QApplication::font(), QFont(QStringLiteral("DejaVu Serif"), 14)};
    for (const QFont& font : fonts) {
        // The same font of its own, measured on another thread, answers the same.
        const QFont own = UnsharedFont(font);
        EXPECT_TRUE(own == font);
        for (const auto& c : cases) {
            const int expected = measureEach(c.texts, font);
            EXPECT_EQ(WidestTextIndex(c.texts, font), expected)
                << c.what << " in " << font.family().toStdString();
            // Neither a valid index nor the -1 of an empty list, so a result that was never
            // written is noticed. join() comes before the comparison, so the value is complete
            // when read.
            int elsewhere = -2;
            std::thread([&] { elsewhere = WidestTextIndex(c.texts, own); }).join();
            EXPECT_EQ(elsewhere, expected) << c.what << " on another thread";
        }
    }
}

TEST(WidestText, ManyTextsOneFarBeyondTheFirst) {
    std::vector<QString> texts;
    for (int i = 0; i < 5000; ++i)
        texts.push_back(QStringLiteral("/fonts/d%1/f%2.ttf").arg(i / 100).arg(i));
    // Replaces "/fonts/d43/f4321.ttf" deep inside the list, so a search that looked at just the
    // first texts would miss it.
    texts[4321] = QStringLiteral("/fonts/d43/ein-sehr-langer-dateiname-4321.ttf");
    EXPECT_EQ(WidestTextIndex(texts, QApplication::font()), 4321);
    // Already set before the call: a cancelled search answers -1 even though the list has a widest
    // text.
    const std::atomic<bool> cancel{true};
    EXPECT_EQ(WidestTextIndex(texts, QApplication::font(), &cancel), -1);
}
