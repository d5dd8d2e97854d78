#pragma once
// The background scan: walks the active folders, reads each font file and hands the readable
// ones to the GUI thread in small batches; the GUI thread waits for each hand-over's end.
#include "catalogue/FontDirItem.h"

#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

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

    // Files whose reading raised an error (full paths); read after the thread has ended.
    const QStringList& badFonts() const { return m_badFonts; }
    // Items handed over so far (for figures).
    int handedOver() const { return m_handedOver; }
    // Hand-over batching: at most this many items, and at the latest after this many
    // milliseconds since the previous hand-over (the first readable font goes at once).
    void setBatching(int maxItems, int maxDelayMs) {
        m_batchMax = maxItems;
        m_batchDelayMs = maxDelayMs;
    }
    // Whether the pair rule drops a ".pfb" found beside a ".pfm" of the same base name (the
    // ".pfm" lists the pair). Exposed for tests.
    static void dropPairedPfb(TFontFileList& files);

protected:
    void run() override;

private:
    void searchPhase();
    void readingPhase();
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
    int m_batchMax = 200;
    int m_batchDelayMs = 25;
};
