#pragma once
// Text of the reader's narrow fields (UTF-8), shared between equal values. The same copyright,
// licence, addresses, designer and style names come back in every face of a family and in
// every file of a foundry; with tens of thousands of listed faces each holding its own copies
// they were a large part of the list's memory. A value is one pointer: equal texts made on any
// thread share one block, which goes with its last user. Empty text holds no block.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

class TSharedText {
public:
    TSharedText() noexcept = default;
    TSharedText(std::string_view text) : m_rep(acquire(text)) {}
    TSharedText(const std::string& text) : m_rep(acquire(text)) {}
    TSharedText(const char* text) : m_rep(acquire(text ? std::string_view(text) : "")) {}
    TSharedText(const TSharedText& other) noexcept : m_rep(other.m_rep) {
        if (m_rep)
            addUse(m_rep);
    }
    TSharedText(TSharedText&& other) noexcept : m_rep(other.m_rep) { other.m_rep = nullptr; }
    ~TSharedText() {
        if (m_rep)
            release(m_rep);
    }

    TSharedText& operator=(const TSharedText& other) noexcept;
    TSharedText& operator=(TSharedText&& other) noexcept;
    TSharedText& operator=(std::string_view text) { return *this = TSharedText(text); }
    TSharedText& operator=(const std::string& text) { return *this = TSharedText(text); }
    TSharedText& operator=(const char* text) { return *this = TSharedText(text); }

    bool empty() const noexcept { return m_rep == nullptr; }
    std::size_t size() const noexcept { return m_rep ? m_rep->size : 0; }
    std::size_t length() const noexcept { return size(); }
    // NUL-terminated; "" for empty text.
    const char* c_str() const noexcept { return m_rep ? m_rep->text : ""; }
    const char* data() const noexcept { return c_str(); }
    std::string_view view() const noexcept { return {c_str(), size()}; }
    std::string str() const { return std::string(view()); }
    operator std::string_view() const noexcept { return view(); }
    operator std::string() const { return str(); }
    void clear() noexcept {
        if (m_rep)
            release(m_rep);
        m_rep = nullptr;
    }

    // Equal texts share their block, so two values compare by it.
    friend bool operator==(const TSharedText& a, const TSharedText& b) noexcept {
        return a.m_rep == b.m_rep;
    }
    friend bool operator==(const TSharedText& a, std::string_view b) noexcept {
        return a.view() == b;
    }
    friend bool operator==(const TSharedText& a, const std::string& b) noexcept {
        return a.view() == std::string_view(b);
    }
    friend bool operator==(const TSharedText& a, const char* b) noexcept {
        return a.view() == std::string_view(b ? b : "");
    }
    friend auto operator<=>(const TSharedText& a, const TSharedText& b) noexcept {
        return a.view() <=> b.view();
    }

    // Number of distinct texts alive (for tests and measurements).
    static std::size_t distinctCount();

private:
    struct Rep {
        std::atomic<std::uint32_t> uses;
        std::uint32_t size;
        std::size_t hash;
        char text[1];
    };
    friend struct TSharedTextPool;

    static Rep* acquire(std::string_view text);
    // Both for a value that holds a block (rep is never null).
    static void addUse(Rep* rep) noexcept;
    static void release(Rep* rep) noexcept;

    Rep* m_rep = nullptr;
};

std::ostream& operator<<(std::ostream& out, const TSharedText& text);

// While one is open on a thread (the scan's reader opens one for each block of files), the
// thread's values go through a small cache of its own before the pool: a text it already holds
// there is taken and given back without the pool's lock and without touching the block's count,
// which the readers of common texts ("Regular", a foundry's copyright) would otherwise all write
// at once. The cache holds uses of its own, so a text whose last value goes inside the scope
// stays until the scope closes; closing it gives every use back (a text nobody else holds is
// freed then). Scopes nest: an inner one changes nothing.
class TSharedTextScope {
public:
    TSharedTextScope() noexcept;
    ~TSharedTextScope();
    TSharedTextScope(const TSharedTextScope&) = delete;
    TSharedTextScope& operator=(const TSharedTextScope&) = delete;

private:
    bool m_opened = false;
};
