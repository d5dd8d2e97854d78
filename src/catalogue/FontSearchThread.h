#pragma once
// The background scan: walks the active folders, reads each font file and hands the readable
// ones to the GUI thread in small batches; the GUI thread waits for each hand-over's end.
#include "catalogue/FontDirItem.h"

#include "platform/FontRegistry.h"

#include <QElapsedTimer>
#include <QHash>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

// The scan's file masks on this platform: the sfnt files and collections, the Type 1 metrics
// file (which lists the pair) and the Type 1 outline file (listed alone when no metrics file
// lies beside it).
QString DefaultFontExt();

class TFontSearchThread : public QThread {
    Q_OBJECT
public:
    using FoundHandler = std::function<void(const std::vector<TFontFileItem*>&)>;

    TFontSearchThread(TFontDirList& list, bool update, const QString& fontExt, FoundHandler onFound,
                      QObject* parent = nullptr);
    ~TFontSearchThread() override;

    // Stop request: checked between directory entries, between files and before hand-overs.
    void Terminate();
    bool Terminated() const { return m_terminated.load(std::memory_order_relaxed); }

    // GUI thread: runs a waiting hand-over, if any. Returns true when one ran.
    bool serveHandOver();
    // GUI thread: waits for the end, serving only hand-overs meanwhile.
    void waitServing();
    // GUI thread: a hand-over is being handled right now (the caller is inside a row handler).
    bool isServing() const { return m_serving; }

    // Runs a full scan of the list on a thread and waits for it on the calling thread (no event
    // loop needed, no temporary loading): for command-line use. listed receives the items that
    // get a row, in scan order; bad the unreadable files.
    static void scanBlocking(TFontDirList& list, const QString& fontExt,
                             std::vector<TFontFileItem*>& listed, QStringList& bad);

    // Files whose reading raised an error (full paths); read after the thread has ended.
    const QStringList& badFonts() const { return m_badFonts; }
    // Items handed over so far (for figures).
    int handedOver() const { return m_handedOver; }
    // Where the time of a scan went (milliseconds), for the benchmark.
    struct Stats {
        double searchMs = 0;  // the whole scan: walking and reading
        double waitGuiMs = 0; // of it waiting for the GUI thread to take hand-overs
        int handOvers = 0;
    };
    const Stats& stats() const { return m_stats; }

    // Hand-over batching: at most this many items, and at the latest after this many
    // milliseconds since the previous hand-over (the first readable font goes at once).
    void setBatching(int maxItems, int maxDelayMs) {
        m_batchMax = maxItems;
        m_batchDelayMs = maxDelayMs;
    }
    // Whether the pair rule drops a ".pfb" found beside a ".pfm" of the same base name (the
    // ".pfm" lists the pair). Exposed for tests.
    // Looks only at the files from index from on (one folder's listing).
    static void dropPairedPfb(TFontFileList& files, std::size_t from = 0);

protected:
    void run() override;

private:
    // Full scan: walks each active folder and reads its files folder by folder.
    void scanFolders();
    // Reads the unlisted items of a folder item from index from on, handing rows over.
    void readItems(TFontDirItem* dir, std::size_t from);
    // Stop: the collected rows that were not handed over become unlisted again.
    void unlistBatch();
    // Scan thread: hands the batch to the GUI thread and waits until it has been handled.
    void handOver(std::vector<TFontFileItem*>& batch);

    TFontDirList& m_list;
    bool m_update;
    QString m_fontExt;
    FoundHandler m_onFound;
    std::atomic<bool> m_terminated{false};
    QStringList m_badFonts;
    int m_handedOver = 0;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<TFontFileItem*> m_pending; // the hand-over in flight
    bool m_pendingSet = false;
    bool m_finished = false;
    bool m_serving = false; // GUI thread only
    int m_batchMax = 2000;
    Stats m_stats;
    FontRegistry::InstalledFonts m_installed;
    QHash<QString, QString> m_canonicalFolders;
    std::vector<TFontFileItem*> m_batch;
    QElapsedTimer m_sinceHandOver;
    bool m_firstHandOver = true;
    int m_batchDelayMs = 100;
};
