#include "fontfiles/SharedText.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <ostream>
#include <vector>

// Every text alive, found by its content: an open table of slots that hold each text's hash
// beside it, so a look-up touches a text only when the hashes agree (most texts of a scan are
// new: their look-up reads the table alone). Split into parts with a lock each (chosen by the
// top bits of the hash, the slots by the low ones), so the scan's readers rarely wait for one
// another.
struct TSharedTextPool {
    using Rep = TSharedText::Rep;
    struct Slot {
        std::size_t hash = 0;
        Rep* rep = nullptr; // null: free
    };
    struct Part {
        std::mutex lock;
        std::vector<Slot> slots; // a power of two, at most three quarters used
        std::size_t count = 0;

        std::size_t mask() const { return slots.size() - 1; }
        Rep* find(std::string_view text, std::size_t hash) const {
            if (slots.empty())
                return nullptr;
            for (std::size_t i = hash & mask();; i = (i + 1) & mask()) {
                const Slot& s = slots[i];
                if (!s.rep)
                    return nullptr;
                if (s.hash == hash && std::string_view(s.rep->text, s.rep->size) == text)
                    return s.rep;
            }
        }
        void insert(Rep* rep) {
            if (4 * (count + 1) > 3 * slots.size())
                grow();
            place(rep);
            ++count;
        }
        void place(Rep* rep) {
            std::size_t i = rep->hash & mask();
            while (slots[i].rep)
                i = (i + 1) & mask();
            slots[i] = {rep->hash, rep};
        }
        void erase(Rep* rep) {
            std::size_t i = rep->hash & mask();
            while (slots[i].rep != rep) {
                if (!slots[i].rep)
                    return;
                i = (i + 1) & mask();
            }
            // Backward shift: the texts after it that would no longer be found move up.
            for (std::size_t j = (i + 1) & mask(); slots[j].rep; j = (j + 1) & mask()) {
                const std::size_t home = slots[j].hash & mask();
                // Moves when its home lies outside the cyclic interval (i, j].
                const bool between = i <= j ? (home > i && home <= j) : (home > i || home <= j);
                if (!between) {
                    slots[i] = slots[j];
                    i = j;
                }
            }
            slots[i] = {};
            --count;
        }
        void grow() {
            std::vector<Slot> old(std::max<std::size_t>(64, slots.size() * 2));
            old.swap(slots);
            for (const Slot& s : old)
                if (s.rep)
                    place(s.rep);
        }
    };
    static constexpr std::size_t kParts = 64;
    std::array<Part, kParts> parts;

    static TSharedTextPool& instance() {
        // Never destroyed: values in other static objects may still go after it at exit.
        static TSharedTextPool* pool = new TSharedTextPool;
        return *pool;
    }
    Part& partOf(std::size_t hash) { return parts[(hash >> 58) % kParts]; }
};

TSharedText::Rep* TSharedText::acquire(std::string_view text) {
    if (text.empty())
        return nullptr;
    // Longer texts than 4 GiB do not occur in a font's names; they are cut rather than wrapped.
    if (text.size() > 0xFFFFFFF0u)
        text = text.substr(0, 0xFFFFFFF0u);
    const std::size_t hash = std::hash<std::string_view>{}(text);
    TSharedTextPool::Part& part = TSharedTextPool::instance().partOf(hash);
    const std::lock_guard<std::mutex> guard(part.lock);
    if (Rep* found = part.find(text, hash)) {
        found->uses.fetch_add(1, std::memory_order_relaxed);
        return found;
    }
    // Made before it goes into the bucket list, which may need room first.
    void* block = ::operator new(offsetof(Rep, text) + text.size() + 1);
    Rep* rep = static_cast<Rep*>(block);
    new (&rep->uses) std::atomic<std::uint32_t>(1);
    rep->size = static_cast<std::uint32_t>(text.size());
    rep->hash = hash;
    std::memcpy(rep->text, text.data(), text.size());
    rep->text[text.size()] = '\0';
    try {
        part.insert(rep);
    } catch (...) {
        rep->uses.~atomic();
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
        part.erase(rep);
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
        n += part.count;
    }
    return n;
}

std::ostream& operator<<(std::ostream& out, const TSharedText& text) {
    return out << text.view();
}
