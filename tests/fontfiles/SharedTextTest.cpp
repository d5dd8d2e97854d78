// The reader's narrow fields: equal texts share one block (values compare by it, so a text made
// apart must find the block of an equal one), a block goes with its last user, and values made
// and dropped on many threads at once neither lose a text nor free one still in use.
#include "fontfiles/SharedText.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

TEST(SharedText, EqualTextsShareOneBlock) {
    const std::size_t before = TSharedText::distinctCount();
    {
        const std::string made = std::string("Copyright ") + "(c) 2026 Glyphmoor";
        const TSharedText a = made;
        const TSharedText b("Copyright (c) 2026 Glyphmoor");
        const TSharedText c(std::string_view("Copyright (c) 2026 Glyphmoor, x").substr(0, 28));
        EXPECT_EQ(a, b);
        EXPECT_EQ(a, c);
        EXPECT_EQ(a.c_str(), b.c_str()); // one block
        EXPECT_EQ(TSharedText::distinctCount(), before + 1);

        struct Case {
            TSharedText text;
            std::string expected;
        } cases[] = {
            {TSharedText(), ""},
            {TSharedText(""), ""},
            {TSharedText(static_cast<const char*>(nullptr)), ""},
            {TSharedText("Regular"), "Regular"},
            {TSharedText(std::string("a\0b", 3)), std::string("a\0b", 3)},
            {TSharedText("Łódź"), "Łódź"},
        };
        for (const Case& k : cases) {
            EXPECT_EQ(k.text, k.expected) << k.expected;
            EXPECT_EQ(k.text.size(), k.expected.size()) << k.expected;
            EXPECT_EQ(k.text.empty(), k.expected.empty()) << k.expected;
            EXPECT_EQ(k.text.c_str()[k.text.size()], '\0') << k.expected;
            EXPECT_EQ(k.text.str(), k.expected);
        }
        EXPECT_NE(TSharedText("a"), TSharedText("b"));
        EXPECT_NE(TSharedText(std::string("a\0b", 3)), TSharedText("a"));
        EXPECT_LT(TSharedText("Arial"), TSharedText("Bold"));
    }
    EXPECT_EQ(TSharedText::distinctCount(), before);
}

TEST(SharedText, BlockGoesWithItsLastUser) {
    const std::size_t before = TSharedText::distinctCount();
    TSharedText kept;
    {
        TSharedText a("Designer: Jane Doe");
        TSharedText copy = a;
        TSharedText moved = std::move(copy);
        EXPECT_TRUE(copy.empty());
        a = a; // self-assignment keeps the text
        EXPECT_EQ(a, "Designer: Jane Doe");
        kept = moved;
        moved = "another text";
        EXPECT_EQ(TSharedText::distinctCount(), before + 2);
        moved.clear();
        EXPECT_EQ(TSharedText::distinctCount(), before + 1);
    }
    // The copy outside the block still holds the text.
    EXPECT_EQ(kept, "Designer: Jane Doe");
    EXPECT_EQ(TSharedText::distinctCount(), before + 1);
    kept = TSharedText();
    EXPECT_EQ(TSharedText::distinctCount(), before);
}

TEST(SharedText, TextsStayFoundWhileOthersGo) {
    // Many texts, then every other one dropped in an order unlike the order they came: each
    // text left must still be found (an equal text made now shares its block), or equal texts
    // would compare unequal.
    const std::size_t before = TSharedText::distinctCount();
    std::vector<TSharedText> kept;
    for (int i = 0; i < 6000; ++i)
        kept.emplace_back("Glyphmoor Test Family " + std::to_string(i * 7919 % 6007));
    for (int i = 5999; i >= 0; i -= 2)
        kept[std::size_t(i)] = TSharedText();
    EXPECT_EQ(TSharedText::distinctCount(), before + 3000);
    for (int i = 0; i < 6000; i += 2) {
        const TSharedText again("Glyphmoor Test Family " + std::to_string(i * 7919 % 6007));
        EXPECT_EQ(again.c_str(), kept[std::size_t(i)].c_str()) << i;
    }
    EXPECT_EQ(TSharedText::distinctCount(), before + 3000);
    kept.clear();
    EXPECT_EQ(TSharedText::distinctCount(), before);
}

TEST(SharedText, ManyThreadsMakeAndDropTheSameTexts) {
    const std::size_t before = TSharedText::distinctCount();
    // Few texts, many short-lived values: a last use on one thread races with a new value of
    // the same text on another.
    const std::vector<std::string> texts = {"SIL Open Font License 1.1", "Regular", "Bold",
                                            "https://example.org/fonts", "Version 2.001"};
    std::vector<std::thread> threads;
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20000; ++i) {
                const std::string& want = texts[std::size_t(i + t) % texts.size()];
                TSharedText v(want);
                TSharedText w = v;
                if (w != want || v.view() != want)
                    ++wrong[std::size_t(t)];
            }
        });
    for (std::thread& th : threads)
        th.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(wrong[std::size_t(t)], 0) << "thread " << t;
    EXPECT_EQ(TSharedText::distinctCount(), before);
}

} // namespace
