#include "catalogueui/WidestText.h"

#include <QFontMetrics>
#include <QSet>

#include <algorithm>
#include <array>
#include <limits>

QFont UnsharedFont(const QFont& font) {
    // Changing a setting makes the copy's data its own (without the resolved face); setting it
    // back gives the same font again.
    QFont own = font;
    own.setKerning(!font.kerning());
    own.setKerning(font.kerning());
    return own;
}

int WidestTextIndex(const std::vector<QString>& texts, const QFont& font,
                    const std::atomic<bool>* cancel) {
    // Each distinct text gets a cheap upper bound first (its characters' advances, with room
    // for kerning; unbounded for surrogates, marks and the scripts from Hebrew on, which shape),
    // and texts are measured from the highest bound down until no remaining bound can beat the
    // widest measured. Measuring all of 40,000 distinct paths would take more than a second.
    const QFontMetrics fm(font);
    constexpr int kUnbounded = std::numeric_limits<int>::max();
    constexpr char16_t kBoundedBelow = 0x0590;
    std::array<int, kBoundedBelow> advance;
    advance.fill(-1);
    auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };

    struct TCandidate {
        int bound;
        int index;
    };
    std::vector<TCandidate> candidates;
    candidates.reserve(texts.size());
    QSet<QString> seen;
    seen.reserve(static_cast<qsizetype>(texts.size()));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if ((i & 1023) == 0 && cancelled())
            return -1;
        const QString& text = texts[i];
        const qsizetype before = seen.size();
        seen.insert(text);
        if (seen.size() == before)
            continue; // measured already (an earlier row)
        qint64 sum = 0;
        for (const QChar ch : text) {
            const char16_t u = ch.unicode();
            if (ch.isSurrogate() || ch.isMark() || u >= kBoundedBelow) {
                sum = kUnbounded;
                break;
            }
            int& a = advance[u];
            if (a < 0)
                a = fm.horizontalAdvance(ch);
            sum += a;
        }
        const int bound = sum >= kUnbounded / 2 ? kUnbounded : static_cast<int>(sum + sum / 8 + 4);
        candidates.push_back({bound, static_cast<int>(i)});
    }
    std::sort(candidates.begin(), candidates.end(), [](const TCandidate& a, const TCandidate& b) {
        return a.bound != b.bound ? a.bound > b.bound : a.index < b.index;
    });
    int widestIndex = -1;
    int widest = -1;
    for (const TCandidate& cand : candidates) {
        if (cand.bound < widest || cancelled())
            break;
        const int w = fm.horizontalAdvance(texts[static_cast<std::size_t>(cand.index)]);
        if (w > widest || (w == widest && cand.index < widestIndex)) {
            widest = w;
            widestIndex = cand.index;
        }
    }
    return cancelled() ? -1 : widestIndex;
}
