#include "fontfiles/SharedText.h"

#include <array>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <ostream>
#include <unordered_set>

// Every text alive, found by its content. Split into parts with a lock each, so the scan's
// readers rarely wait for one another.
struct TSharedTextPool {
    using Rep = TSharedText::Rep;
    struct Key {
        std::string_view text;
        std::size_t hash;
    };
    static std::string_view textOf(const Rep* r) { return {r->text, r->size}; }
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(const Rep* r) const noexcept { return r->hash; }
        std::size_t operator()(const Key& k) const noexcept { return k.hash; }
    };
    struct Equal {
        using is_transparent = void;
        bool operator()(const Rep* a, const Rep* b) const noexcept { return a == b; }
        bool operator()(const Key& k, const Rep* r) const noexcept {
            return r->hash == k.hash && textOf(r) == k.text;
        }
        bool operator()(const Rep* r, const Key& k) const noexcept { return (*this)(k, r); }
    };
    struct Part {
        std::mutex lock;
        std::unordered_set<Rep*, Hash, Equal> texts;
    };
    static constexpr std::size_t kParts = 64;
    std::array<Part, kParts> parts;

    static TSharedTextPool& instance() {
        // Never destroyed: values in other static objects may still go after it at exit.
        static TSharedTextPool* pool = new TSharedTextPool;
        return *pool;
    }
    Part& partOf(std::size_t hash) { return parts[(hash >> 7) % kParts]; }
};

TSharedText::Rep* TSharedText::acquire(std::string_view text) {
    if (text.empty())
        return nullptr;
    // Longer texts than 4 GiB do not occur in a font's names; they are cut rather than wrapped.
    if (text.size() > 0xFFFFFFF0u)
        text = text.substr(0, 0xFFFFFFF0u);
    const std::size_t hash = std::hash<std::string_view>{}(text);
    TSharedTextPool& pool = TSharedTextPool::instance();
    TSharedTextPool::Part& part = pool.partOf(hash);
    const std::lock_guard<std::mutex> guard(part.lock);
    const auto it = part.texts.find(TSharedTextPool::Key{text, hash});
    if (it != part.texts.end()) {
        (*it)->uses.fetch_add(1, std::memory_order_relaxed);
        return *it;
    }
    void* block = ::operator new(offsetof(Rep, text) + text.size() + 1);
    Rep* rep = static_cast<Rep*>(block);
    new (&rep->uses) std::atomic<std::uint32_t>(1);
    rep->size = static_cast<std::uint32_t>(text.size());
    rep->hash = hash;
    std::memcpy(rep->text, text.data(), text.size());
    rep->text[text.size()] = '\0';
    try {
        part.texts.insert(rep);
    } catch (...) {
        ::operator delete(block);
        throw;
    }
    return rep;
}

void TSharedText::release(Rep* rep) noexcept {
    if (!rep)
        return;
    // A use that is not the last goes without the lock. The last one takes the lock of its
    // part first: a reader that finds the text in the pool adds its use under that lock, so
    // the block is only freed when nobody can reach it any more.
    std::uint32_t uses = rep->uses.load(std::memory_order_acquire);
    while (uses > 1)
        if (rep->uses.compare_exchange_weak(uses, uses - 1, std::memory_order_acq_rel))
            return;
    TSharedTextPool::Part& part = TSharedTextPool::instance().partOf(rep->hash);
    {
        const std::lock_guard<std::mutex> guard(part.lock);
        if (rep->uses.fetch_sub(1, std::memory_order_acq_rel) != 1)
            return;
        part.texts.erase(rep);
    }
    rep->uses.~atomic();
    ::operator delete(static_cast<void*>(rep));
}

TSharedText& TSharedText::operator=(const TSharedText& other) noexcept {
    if (m_rep != other.m_rep) {
        addUse(other.m_rep);
        release(m_rep);
        m_rep = other.m_rep;
    }
    return *this;
}

TSharedText& TSharedText::operator=(TSharedText&& other) noexcept {
    if (this != &other) {
        release(m_rep);
        m_rep = other.m_rep;
        other.m_rep = nullptr;
    }
    return *this;
}

std::size_t TSharedText::distinctCount() {
    std::size_t n = 0;
    for (TSharedTextPool::Part& part : TSharedTextPool::instance().parts) {
        const std::lock_guard<std::mutex> guard(part.lock);
        n += part.texts.size();
    }
    return n;
}

std::ostream& operator<<(std::ostream& out, const TSharedText& text) {
    return out << text.view();
}
