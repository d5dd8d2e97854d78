#pragma once
// Temporary fonts of the listed items: loaded when a view first needs a face, the rest in short
// slices on the GUI thread after the list is complete. Removing takes back exactly what was
// loaded here, except the fonts of the user's fonts folder, which stay for the program's run
// (Qt's font database does not see what fontconfig gains while the program runs).
#include <QString>
#include <QTimer>

#include <functional>

#include <unordered_map>
#include <unordered_set>
#include <vector>

class QObject;
class TFontFileItem;

class TTemporaryFontLoader {
public:
    // context: the object whose thread runs the background slices (the font list panel).
    explicit TTemporaryFontLoader(QObject* context);

    // The resource string of an item ("X.pfm|X.pfb" for Type 1, else the file).
    static QString resourceOf(const TFontFileItem& item);

    // Loads the item's face unless it is installed or loaded already. False when loading failed
    // (remembered: a failed item is not tried again).
    bool ensureLoaded(const TFontFileItem* item);
    // Loads every one of the items that is neither installed nor loaded yet, one after the
    // other without any face lookup in between, so Qt's family list and the program's face
    // list are built again once, at the next lookup. True when all could be loaded.
    bool ensureLoaded(const std::vector<const TFontFileItem*>& items);
    bool isLoaded(const TFontFileItem* item) const;

    // Background loading after a scan, in the given order.
    void queue(const std::vector<TFontFileItem*>& items);
    // Starts after a pause, so that the first slices do not add to the work of the scan's end
    // (sorting, repainting, column widths).
    void startBackground();
    void pauseBackground() { m_timer.stop(); }
    // Called when the background loading has loaded its last font (on the context's thread).
    void setBackgroundDone(std::function<void()> done) { m_backgroundDone = std::move(done); }
    void setBackground(bool on);
    int pending() const { return static_cast<int>(m_queue.size() - m_next); }

    // The items leave the list (their rows were removed): they are no longer loaded in the
    // background and a failure is forgotten; what was loaded for them stays until removeAll().
    void forget(const std::vector<const TFontFileItem*>& items);
    // Removes every font loaded for items outside the user's fonts folder.
    void removeAll();

private:
    void loadSlice();

    static constexpr qint64 kSliceNs = 8'000'000;
    static constexpr int kStartDelayMs = 150;
    std::unordered_map<const TFontFileItem*, QString> m_loaded;
    std::unordered_set<const TFontFileItem*> m_failed;
    std::unordered_set<QString> m_kept;
    std::vector<TFontFileItem*> m_queue;
    std::size_t m_next = 0;
    bool m_background = true;
    QTimer m_timer;
    std::function<void()> m_backgroundDone;
};
