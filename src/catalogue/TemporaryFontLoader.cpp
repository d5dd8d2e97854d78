/*
 * Registers font files that are not installed through TemporaryFonts, either on demand or ahead of
 * need in short timer slices. ensureLoaded does the registering for both ways and records the
 * outcome: by item in m_loaded or m_failed, or by resource string in m_kept when the folder keeps
 * its fonts. queue only appends; startBackground must follow it to start the timer, whose
 * loadSlice walks the queue with m_next.
 */
#include "catalogue/TemporaryFontLoader.h"

#include "catalogue/FontDirItem.h"
#include "platform/FontMatch.h"
#include "platform/TemporaryFonts.h"
#include "util/ZVUtil.h"

#include <QElapsedTimer>

#include <algorithm>

TTemporaryFontLoader::TTemporaryFontLoader(QObject* context) {
    QObject::connect(&m_timer, &QTimer::timeout, context, [this] {
        // The first timeout comes after kStartDelayMs; from then on a zero interval runs the
        // slices back to back, with the event loop getting its turn between them.
        m_timer.setInterval(0);
        loadSlice();
    });
}

QString TTemporaryFontLoader::resourceOf(const TFontFileItem& item) {
    return FontResCmd(item.FFontType == ftType1, item.FFullFileName);
}

bool TTemporaryFontLoader::isLoaded(const TFontFileItem* item) const {
    if (!item)
        return false;
    if (m_loaded.count(item))
        return true;
    // Looked up by resource, so another item object for the same file counts as loaded too.
    return item->FFolder && item->FFolder->keepsTemporaryFonts() && m_kept.count(resourceOf(*item));
}

bool TTemporaryFontLoader::ensureLoaded(const TFontFileItem* item) {
    if (!item)
        return false;
    if (item->FInstalled)
        return true;
    if (m_loaded.count(item))
        return true;
    // A failed item is not tried again until forget or removeAll clears it.
    if (m_failed.count(item))
        return false;
    const QString resource = resourceOf(*item);
    const bool keep = item->FFolder && item->FFolder->keepsTemporaryFonts();
    if (keep && m_kept.count(resource))
        return true;
    const bool ok = TemporaryFonts::addFont(resource);
    if (!ok) {
        m_failed.insert(item);
        return false;
    }
    if (keep)
        m_kept.insert(resource);
    else
        m_loaded.emplace(item, resource);
    return true;
}

// Goes on after a failure, so one bad file does not keep the rest from loading; an empty list
// gives true.
bool TTemporaryFontLoader::ensureLoaded(const std::vector<const TFontFileItem*>& items) {
    bool all = true;
    for (const TFontFileItem* item : items)
        if (!ensureLoaded(item))
            all = false;
    return all;
}

void TTemporaryFontLoader::queue(const std::vector<TFontFileItem*>& items) {
    m_queue.insert(m_queue.end(), items.begin(), items.end());
}

void TTemporaryFontLoader::startBackground() {
    if (m_background && m_next < m_queue.size())
        m_timer.start(kStartDelayMs);
}

// Switching off keeps the queue and m_next, so a later startBackground resumes there; switching on
// does not start the timer itself.
void TTemporaryFontLoader::setBackground(bool on) {
    m_background = on;
    if (!on)
        m_timer.stop();
}

void TTemporaryFontLoader::forget(const std::vector<const TFontFileItem*>& items) {
    if (items.empty())
        return;
    const std::unordered_set<const TFontFileItem*> gone(items.begin(), items.end());
    for (const TFontFileItem* item : items)
        m_failed.erase(item);
    if (m_next >= m_queue.size())
        return;
    // Only the part still waiting counts; the loaded part is dropped with it.
    std::vector<TFontFileItem*> rest;
    rest.reserve(m_queue.size() - m_next);
    std::copy_if(m_queue.begin() + static_cast<std::ptrdiff_t>(m_next), m_queue.end(),
                 std::back_inserter(rest), [&](TFontFileItem* it) { return !gone.count(it); });
    m_queue.swap(rest);
    m_next = 0;
}

// Fonts in m_kept stay registered and are still found afterwards.
void TTemporaryFontLoader::removeAll() {
    m_timer.stop();
    m_queue.clear();
    m_next = 0;
    for (const auto& [item, resource] : m_loaded)
        TemporaryFonts::removeFont(resource);
    m_loaded.clear();
    m_failed.clear();
}

void TTemporaryFontLoader::loadSlice() {
    QElapsedTimer t;
    t.start();
    // Short slices: together with a repaint of the list in the same turn they must stay well
    // below what the user notices as a stall.
    while (m_next < m_queue.size() && t.nsecsElapsed() < kSliceNs)
        ensureLoaded(m_queue[m_next++]);
    // The file index of the font engine set-ups takes the new fonts in now, not at the next
    // selection change.
    FontMatch::catchUp();
    // Also reached when forget has emptied the queue. The state is reset before the callback, so
    // that the callback can queue and start anew.
    if (m_next >= m_queue.size()) {
        m_timer.stop();
        m_queue.clear();
        m_next = 0;
        if (m_backgroundDone)
            m_backgroundDone();
    }
}
