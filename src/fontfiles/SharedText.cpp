#include "fontfiles/SharedText.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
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
    // The lock of a part: held for a look-up or an insertion only, far shorter than a sleep
    // and a wake-up, so a reader that finds it held tries again for a while before it sleeps.
    // 0 free, 1 held, 2 held with sleepers.
    class PartLock {
    public:
        void lock() noexcept {
            std::uint32_t c = 0;
            if (m_state.compare_exchange_strong(c, 1, std::memory_order_acquire))
                return;
            for (int i = 0; i < 200; ++i) {
                relax();
                c = m_state.load(std::memory_order_relaxed);
                if (c == 0 && m_state.compare_exchange_weak(c, 1, std::memory_order_acquire))
                    return;
                if (c == 2)
                    break;
            }
            while (m_state.exchange(2, std::memory_order_acquire) != 0)
                m_state.wait(2, std::memory_order_relaxed);
        }
        void unlock() noexcept {
            if (m_state.exchange(0, std::memory_order_release) == 2)
                m_state.notify_one();
        }

    private:
        static void relax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#elif defined(__aarch64__)
            asm volatile("yield");
#endif
        }
        std::atomic<std::uint32_t> m_state{0};
    };
    using Guard = std::lock_guard<PartLock>;
    struct Slot {
        std::size_t hash = 0;
        Rep* rep = nullptr; // null: free
    };
    struct Part {
        PartLock lock;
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
    static constexpr std::size_t kParts = 256;
    // Each part on cache lines of its own: the lock of one is not moved between processors by
    // the readers of its neighbours.
    struct alignas(64) PaddedPart : Part {};
    std::array<PaddedPart, kParts> parts;

    static TSharedTextPool& instance() {
        // Never destroyed: values in other static objects may still go after it at exit.
        static TSharedTextPool* pool = new TSharedTextPool;
        return *pool;
    }
    Part& partOf(std::size_t hash) {
        return parts[(hash >> 56) % kParts];
    }

    // The text's block with `uses` more uses, made when it is not in the pool yet.
    static Rep* take(std::string_view text, std::size_t hash, std::uint32_t uses);
    // Gives back n uses of rep; the last one frees the block.
    static void giveBack(Rep* rep, std::uint32_t n) noexcept;

    // A thread's cache while a TSharedTextScope is open on it: one text per slot (chosen by
    // the low bits of the hash) with the uses the cache holds of it, at least one, so the
    // block stays while it is cached. Values of the text are handed out of these uses and go
    // back into them, so the block's count is only written when the cache runs out.
    struct FrontSlot {
        std::size_t hash = 0;
        Rep* rep = nullptr;
        std::uint32_t uses = 0;
    };
    static constexpr std::size_t kFrontSlots = 256;
    // Uses a cache takes at once when it runs out.
    static constexpr std::uint32_t kRefill = 64;
    struct Front {
        std::array<FrontSlot, kFrontSlots> slots{};
        // The slots in use, so that closing the scope looks at these alone.
        std::array<std::uint16_t, kFrontSlots> used;
        std::size_t usedCount = 0;
    };
    // Initial-exec: the library is linked into programs only, and the readers ask for the cache
    // with every text.
    __attribute__((tls_model("initial-exec"))) static inline constinit thread_local Front* t_front =
        nullptr;

    static FrontSlot& frontSlot(Front& front, std::size_t hash) {
        return front.slots[hash & (kFrontSlots - 1)];
    }
    // One of the cache's uses for a new value.
    static void handOut(FrontSlot& slot) noexcept {
        if (slot.uses == 1) {
            // The cache's own use keeps the block, so the count cannot reach zero meanwhile.
            slot.rep->uses.fetch_add(kRefill, std::memory_order_relaxed);
            slot.uses += kRefill;
        }
        --slot.uses;
    }
    // The slot now caches rep, of which the caller has already taken the cache's one use.
    static void replace(Front& front, FrontSlot& slot, Rep* rep) noexcept {
        if (slot.rep)
            giveBack(slot.rep, slot.uses);
        else
            front.used[front.usedCount++] = std::uint16_t(&slot - front.slots.data());
        slot = {rep->hash, rep, 1};
    }
};

TSharedText::Rep* TSharedTextPool::take(std::string_view text, std::size_t hash,
                                        std::uint32_t uses) {
    Part& part = instance().partOf(hash);
    const Guard guard(part.lock);
    if (Rep* found = part.find(text, hash)) {
        found->uses.fetch_add(uses, std::memory_order_relaxed);
        return found;
    }
    // Made before it goes into the bucket list, which may need room first.
    void* block = ::operator new(offsetof(Rep, text) + text.size() + 1);
    Rep* rep = static_cast<Rep*>(block);
    new (&rep->uses) std::atomic<std::uint32_t>(uses);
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

void TSharedTextPool::giveBack(Rep* rep, std::uint32_t n) noexcept {
    // Uses that are not the last go without the lock. The last ones take the lock of the
    // part first: a reader that finds the text in the pool adds its use under that lock, so
    // the block is only freed when nobody can reach it any more.
    std::uint32_t uses = rep->uses.load(std::memory_order_acquire);
    while (uses > n)
        if (rep->uses.compare_exchange_weak(uses, uses - n, std::memory_order_acq_rel))
            return;
    Part& part = instance().partOf(rep->hash);
    {
        const Guard guard(part.lock);
        if (rep->uses.fetch_sub(n, std::memory_order_acq_rel) != n)
            return;
        part.erase(rep);
    }
    rep->uses.~atomic();
    ::operator delete(static_cast<void*>(rep));
}

TSharedText::Rep* TSharedText::acquire(std::string_view text) {
    if (text.empty())
        return nullptr;
    // Longer texts than 4 GiB do not occur in a font's names; they are cut rather than wrapped.
    if (text.size() > 0xFFFFFFF0u)
        text = text.substr(0, 0xFFFFFFF0u);
    const std::size_t hash = std::hash<std::string_view>{}(text);
    TSharedTextPool::Front* front = TSharedTextPool::t_front;
    if (!front)
        return TSharedTextPool::take(text, hash, 1);
    TSharedTextPool::FrontSlot& slot = TSharedTextPool::frontSlot(*front, hash);
    if (slot.rep && slot.hash == hash && std::string_view(slot.rep->text, slot.rep->size) == text) {
        TSharedTextPool::handOut(slot);
        return slot.rep;
    }
    // One use for the value, one for the cache.
    Rep* rep = TSharedTextPool::take(text, hash, 2);
    TSharedTextPool::replace(*front, slot, rep);
    return rep;
}

void TSharedText::addUse(Rep* rep) noexcept {
    if (TSharedTextPool::Front* front = TSharedTextPool::t_front) {
        TSharedTextPool::FrontSlot& slot = TSharedTextPool::frontSlot(*front, rep->hash);
        if (slot.rep != rep) {
            // The value copied holds a use, so the block stays meanwhile.
            rep->uses.fetch_add(2, std::memory_order_relaxed);
            TSharedTextPool::replace(*front, slot, rep);
            return;
        }
        TSharedTextPool::handOut(slot);
        return;
    }
    rep->uses.fetch_add(1, std::memory_order_relaxed);
}

void TSharedText::release(Rep* rep) noexcept {
    if (TSharedTextPool::Front* front = TSharedTextPool::t_front) {
        TSharedTextPool::FrontSlot& slot = TSharedTextPool::frontSlot(*front, rep->hash);
        // The cache holds at most the uses of all values alive, so this cannot overflow.
        if (slot.rep == rep) {
            ++slot.uses;
            return;
        }
    }
    TSharedTextPool::giveBack(rep, 1);
}

TSharedTextScope::TSharedTextScope() noexcept {
    if (TSharedTextPool::t_front)
        return;
    // Made for each scope, so that no thread keeps one between its blocks; without room for
    // it the texts go straight to the pool.
    TSharedTextPool::t_front = new (std::nothrow) TSharedTextPool::Front;
    m_opened = TSharedTextPool::t_front != nullptr;
}

TSharedTextScope::~TSharedTextScope() {
    if (!m_opened)
        return;
    const std::unique_ptr<TSharedTextPool::Front> front(TSharedTextPool::t_front);
    TSharedTextPool::t_front = nullptr;
    for (std::size_t i = 0; i < front->usedCount; ++i) {
        const TSharedTextPool::FrontSlot& slot = front->slots[front->used[i]];
        TSharedTextPool::giveBack(slot.rep, slot.uses);
    }
}

TSharedText& TSharedText::operator=(const TSharedText& other) noexcept {
    if (m_rep != other.m_rep) {
        if (other.m_rep)
            addUse(other.m_rep);
        if (m_rep)
            release(m_rep);
        m_rep = other.m_rep;
    }
    return *this;
}

TSharedText& TSharedText::operator=(TSharedText&& other) noexcept {
    if (this != &other) {
        if (m_rep)
            release(m_rep);
        m_rep = other.m_rep;
        other.m_rep = nullptr;
    }
    return *this;
}

std::size_t TSharedText::distinctCount() {
    std::size_t n = 0;
    for (TSharedTextPool::Part& part : TSharedTextPool::instance().parts) {
        const TSharedTextPool::Guard guard(part.lock);
        n += part.count;
    }
    return n;
}

std::ostream& operator<<(std::ostream& out, const TSharedText& text) {
    return out << text.view();
}
