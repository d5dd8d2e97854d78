// The reader's narrow fields: equal texts share one block (values compare by it, so a text made
// apart must find the block of an equal one), a block goes with its last user, and values made
// and dropped on many threads at once neither lose a text nor free one still in use. Inside a
// TSharedTextScope the same holds, with the block of a text whose last value went inside the
// scope kept until the scope closes.
#include "fontfiles/SharedText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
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

TEST(SharedText, ScopeSharesBlocksWithTheWholePool) {
    const std::size_t before = TSharedText::distinctCount();
    const TSharedText outside("Glyphmoor Scope Copyright");
    TSharedText kept;
    {
        const TSharedTextScope scope;
        // Made, copied and assigned inside: the same block as outside, and as each other.
        const TSharedText made("Glyphmoor Scope Copyright");
        const TSharedText again(std::string("Glyphmoor Scope Copyright"));
        TSharedText copy = outside;
        TSharedText assigned;
        assigned = made;
        EXPECT_EQ(made.c_str(), outside.c_str());
        EXPECT_EQ(again.c_str(), outside.c_str());
        EXPECT_EQ(copy.c_str(), outside.c_str());
        EXPECT_EQ(assigned.c_str(), outside.c_str());
        // Texts of the same slot of the cache (far more than it has) push one another out: each
        // is still its own text, shared with the pool.
        std::vector<TSharedText> many;
        for (int i = 0; i < 5000; ++i)
            many.emplace_back("Glyphmoor Scope Family " + std::to_string(i % 2500));
        for (int i = 0; i < 2500; ++i) {
            ASSERT_EQ(many[std::size_t(i)].view(), "Glyphmoor Scope Family " + std::to_string(i));
            EXPECT_EQ(many[std::size_t(i)].c_str(), many[std::size_t(i + 2500)].c_str()) << i;
        }
        EXPECT_EQ(TSharedText::distinctCount(), before + 2501);
        // A value made inside may live on after the scope.
        kept = many.front();
        many.clear();
        // A nested scope changes nothing, not even when it closes.
        {
            const TSharedTextScope inner;
            const TSharedText nested("Glyphmoor Scope Copyright");
            EXPECT_EQ(nested.c_str(), outside.c_str());
        }
        EXPECT_EQ(made.c_str(), TSharedText("Glyphmoor Scope Copyright").c_str());
    }
    // Closed: every text whose values went is freed, the one still held is not.
    EXPECT_EQ(TSharedText::distinctCount(), before + 2);
    EXPECT_EQ(kept, "Glyphmoor Scope Family 0");
    kept.clear();
    EXPECT_EQ(TSharedText::distinctCount(), before + 1);
}

TEST(SharedText, ScopeKeepsALastValueUntilItCloses) {
    const std::size_t before = TSharedText::distinctCount();
    {
        const TSharedTextScope scope;
        { const TSharedText once("Glyphmoor Scope Once"); }
        // Kept by the cache: an equal text made now gets the same block without a new one.
        EXPECT_EQ(TSharedText::distinctCount(), before + 1);
        const TSharedText again("Glyphmoor Scope Once");
        EXPECT_EQ(again, "Glyphmoor Scope Once");
        EXPECT_EQ(TSharedText::distinctCount(), before + 1);
    }
    EXPECT_EQ(TSharedText::distinctCount(), before);
    // Without a scope the last value frees the block at once.
    { const TSharedText once("Glyphmoor Scope Once"); }
    EXPECT_EQ(TSharedText::distinctCount(), before);
}

TEST(SharedText, ValuesPassBetweenThreadsWithScopes) {
    // Readers in scopes make values that other threads (in scopes of their own or in none)
    // copy and drop: each use counted by one thread's cache is given back once, so nothing is
    // lost (a text freed while still held would show as a wrong text or a crash under ASan)
    // and nothing is left when all is gone.
    const std::size_t before = TSharedText::distinctCount();
    const std::vector<std::string> texts = {"SIL Open Font License 1.1", "Regular", "Bold",
                                            "https://example.org/fonts", "Version 2.001"};
    constexpr int kThreads = 8;
    std::vector<std::vector<TSharedText>> handed(kThreads);
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int block = 0; block < 200; ++block) {
                const TSharedTextScope scope;
                for (int i = 0; i < 50; ++i) {
                    const std::string& want = texts[std::size_t(i * 7 + block + t) % texts.size()];
                    TSharedText v(want);
                    TSharedText w = v;
                    if (w != want || v.view() != want)
                        ++wrong[std::size_t(t)];
                    if (i % 10 == 0)
                        handed[std::size_t(t)].push_back(std::move(w));
                }
            }
        });
    for (std::thread& th : threads)
        th.join();
    threads.clear();
    // Dropped by other threads than made them, half of them in scopes.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            std::vector<TSharedText> mine = std::move(handed[std::size_t((t + 1) % kThreads)]);
            std::optional<TSharedTextScope> scope;
            if (t % 2)
                scope.emplace();
            for (const TSharedText& v : mine)
                if (std::find(texts.begin(), texts.end(), v.str()) == texts.end())
                    ++wrong[std::size_t(t)];
            const std::vector<TSharedText> copies = mine;
            mine.clear();
        });
    for (std::thread& th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(wrong[std::size_t(t)], 0) << "thread " << t;
    EXPECT_EQ(TSharedText::distinctCount(), before);
}

} // namespace
