#pragma once
// The background scan: walks the active folders, reads each font file and hands the readable
// ones to the GUI thread in small batches; the GUI thread waits for each hand-over's end.
#include "catalogue/FontDirItem.h"
#include "catalogue/ScanCache.h"

#include "fontfiles/FontRegistry.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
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
    // GUI thread: waits until the scan's results are complete (after listDone), serving only
    // hand-overs meanwhile; the thread may still be writing the scan cache.
    void waitListDone();
    bool isListDone() const;
    // After listDone: the list was cut short by a stop. Then the thread's last steps touch no
    // item and no folder (the scan cache is not written): the items may be freed before the
    // thread has ended, and only the thread object has to wait for its end. Its figures then
    // lack the scan cache's reading (cacheLoadMs is still being written).
    bool listEndedByStop() const;

Q_SIGNALS:
    // Queued to the GUI thread once every row has been handed over and the end-of-scan order is
    // prepared; the scan cache is written after it. (QThread::finished follows at the very end.)
    void listDone();

public:
    // GUI thread: a hand-over is being handled right now (the caller is inside a row handler).
    bool isServing() const { return m_serving; }

    // Runs a full scan of the list on a thread and waits for it on the calling thread (no event
    // loop needed, no temporary loading): for command-line use. listed receives the items that
    // get a row, in scan order; bad the unreadable files.
    // cacheFile: the scan cache to use (empty: none; read completely before the first file);
    // stats receives the scan's figures.
    struct Stats;
    static void scanBlocking(TFontDirList& list, const QString& fontExt,
                             std::vector<TFontFileItem*>& listed, QStringList& bad,
                             const QString& cacheFile = {}, Stats* stats = nullptr);

    // Files whose reading raised an error (full paths); read after the thread has ended.
    const QStringList& badFonts() const { return m_badFonts; }
    // Items handed over so far (for figures).
    int handedOver() const { return m_handedOver; }
    // Where the time of a scan went (milliseconds), for the benchmark.
    struct Stats {
        double searchMs = 0;    // the whole scan up to the complete list: walking and reading
        double waitGuiMs = 0;   // of it waiting for the GUI thread to take hand-overs
        double cpuMs = 0;       // processor time of the scan thread
        double systemCpuMs = 0; // of it in the system (file calls)
        double installedMs = 0; // of the whole scan reading the installed fonts
        double sortMs = 0;      // of the whole scan preparing the end-of-scan order
        double cacheLoadMs = 0; // of the whole scan reading the scan cache
        double cacheSaveMs = 0; // writing the scan cache, after the list is complete (known
                                // once the thread has finished)
        int handOvers = 0;
        int filesRead = 0;      // files opened by the reader
        int filesFromCache = 0; // files whose result came from the scan cache
    };
    const Stats& stats() const { return m_stats; }

    // The scan cache file (empty: none). Call before start. The cache is read at the scan's
    // start and written at its end.
    void setCacheFile(const QString& file) { m_cacheFile = file; }
    // Whether the readers wait for the cache to be read (else files are read as without it
    // until it is there). Call before start.
    void setWaitForCache(bool wait) { m_waitForCache = wait; }

    // Hand-over batching: at most this many items, and at the latest after this many
    // milliseconds since the previous hand-over (the first readable font goes at once).
    void setBatching(int maxItems, int maxDelayMs) {
        m_batchMax = maxItems;
        m_batchDelayMs = maxDelayMs;
    }
    // The end-of-scan order, prepared on the scan thread so that the GUI thread only applies
    // it. rowsBefore: the list's rows before the scan (an update scan keeps them); the rows the
    // scan hands over follow them. keyText gives an item's text in the sort column; the order
    // is the sorter's stable order of these texts by TListViewSorter::makeCollator(locale).
    // Call before start.
    void setSortPlan(std::vector<TFontFileItem*> rowsBefore,
                     std::function<QString(const TFontFileItem&)> keyText, const QLocale& locale,
                     bool descending);
    // After the end: the rows the order refers to, in list order, and the order (order[i] is
    // the index of the row that goes to position i). Empty without a plan.
    const std::vector<TFontFileItem*>& sortRows() const { return m_sortRows; }
    const std::vector<int>& sortOrder() const { return m_sortOrder; }
    bool sortPrepared() const { return m_sortPrepared; }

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
    // Reads the items of a run in parallel; failed[k] is set for an item whose reading raised
    // an error. Items are not read once a stop is requested.
    void readRun(const std::vector<TFontFileItem*>& run, std::vector<char>& failed);
    // Scan thread: the results of the run go into the new cache.
    void keepInCache(const std::vector<TFontFileItem*>& run, const std::vector<char>& failed);
    void saveCache();
    // Stop: the collected rows that were not handed over become unlisted again.
    void unlistBatch();
    // Scan thread: hands the batch to the GUI thread and waits until it has been handled.
    void handOver(std::vector<TFontFileItem*>& batch);
    // Scan thread: whether the file is installed (its canonical path is listed by fontconfig).
    bool isInstalled(const TFontFileItem& item);
    // Frees memory on a pool thread.
    static void releaseLater(std::shared_ptr<void> memory);
    // Scan thread: the end-of-scan order of the sort plan.
    void prepareSortOrder();

    TFontDirList& m_list;
    bool m_update;
    QString m_fontExt;
    FoundHandler m_onFound;
    std::atomic<bool> m_terminated{false};
    QStringList m_badFonts;
    int m_handedOver = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<TFontFileItem*> m_pending; // the hand-over in flight
    bool m_pendingSet = false;
    bool m_finished = false;
    bool m_listDone = false;
    bool m_listStopped = false; // the list ended by a stop
    bool m_serving = false;     // GUI thread only
    int m_batchMax = 2000;
    Stats m_stats;
    FontRegistry::InstalledFonts m_installed;
    QSet<QString> m_installedFolders; // canonical folders holding an installed font
    // The folder of the previous file: its canonical path and whether it holds installed fonts.
    QString m_lastFolder;
    QString m_lastCanonicalFolder;
    bool m_lastFolderHasInstalled = false;
    bool m_lastFolderValid = false;
    // Sort plan and its result.
    bool m_sortPlanned = false;
    bool m_sortPrepared = false;
    std::function<QString(const TFontFileItem&)> m_sortKeyText;
    QLocale m_sortLocale;
    bool m_sortDescending = false;
    std::vector<TFontFileItem*> m_sortRows;
    std::vector<int> m_sortOrder;
    std::vector<TFontFileItem*> m_batch;
    // Scan cache: the one read at the start (read-only while the readers run) and the one this
    // scan writes; per item of the current run its key, whether the reader succeeded, whether
    // the result came from the cache.
    QString m_cacheFile;
    TScanCache m_oldCache; // read on a pool thread; used once m_cacheLoad has finished
    QFuture<void> m_cacheLoad;
    bool m_cacheReady = false;
    bool m_waitForCache = false;
    std::vector<char> m_oldUsed; // per entry of m_oldCache: this scan found it still valid
    int m_oldUsedCount = 0;
    std::vector<std::pair<TFontFileItem*, TScanFileKey>> m_cacheItems; // what the new file holds
    std::vector<const TScanCache::Entry*> m_runHits;
    std::vector<TScanFileKey> m_runKeys;
    std::vector<char> m_runReadOk;
    std::vector<char> m_runFromCache;
    bool m_cacheChanged = false;
    QElapsedTimer m_sinceHandOver;
    bool m_firstHandOver = true;
    int m_batchDelayMs = 100;
    // Files read ahead in parallel at a time (short, so the first row and a stop stay quick).
    static constexpr std::size_t kReadRun = 64;
    QThreadPool m_readPool;
};
