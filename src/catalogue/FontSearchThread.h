#pragma once
// The background scan: walks what the sources name (the active folders, files given one by one),
// reads each font file and hands the readable ones to the GUI thread in small batches; the GUI
// thread waits for each hand-over's end.
#include "catalogue/FontDirItem.h"
#include "catalogue/ScanCache.h"

#include "fontfiles/FontRegistry.h"

#include <QCollatorSortKey>
#include <QElapsedTimer>
#include <QEvent>
#include <QFuture>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

// The scan's file masks on this platform: the sfnt files and collections, the Type 1 metrics
// file (which lists the pair) and the Type 1 outline file (listed alone when no metrics file
// lies beside it).
QString DefaultFontExt();

class TFontSearchThread : public QThread {
    Q_OBJECT
public:
    using FoundHandler = std::function<void(const std::vector<TFontFileItem*>&)>;

    // The sources in list order; each keeps the items made of its files.
    TFontSearchThread(std::vector<TFontSource*> sources, bool update, const QString& fontExt,
                      FoundHandler onFound, QObject* parent = nullptr);
    TFontSearchThread(TFontDirList& list, bool update, const QString& fontExt, FoundHandler onFound,
                      QObject* parent = nullptr);
    // The folder items as sources.
    static std::vector<TFontSource*> sourcesOf(TFontDirList& list);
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
    // sort (optional): the readers key each listed item with keyText as they read; order is
    // then the ascending order of listed (indexes into it).
    struct TBlockingSort {
        std::function<QString(const TFontFileItem&)> keyText;
        QLocale locale;
        std::vector<int> order;
        // The keys of order, left to the caller (who may leave them to the end of the process).
        std::vector<QCollatorSortKey> keys;
    };
    static void scanBlocking(TFontDirList& list, const QString& fontExt,
                             std::vector<TFontFileItem*>& listed, QStringList& bad,
                             const QString& cacheFile = {}, Stats* stats = nullptr,
                             TBlockingSort* sort = nullptr);
    // The same over any sources (folders, files given one by one).
    static void scanBlocking(std::vector<TFontSource*> sources, const QString& fontExt,
                             std::vector<TFontFileItem*>& listed, QStringList& bad,
                             const QString& cacheFile = {}, Stats* stats = nullptr,
                             TBlockingSort* sort = nullptr);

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
    // The cache file read ahead (taken instead of reading the file when it is still valid).
    // Call before start.
    void setPreloadedCache(std::shared_ptr<TScanCachePreload> preload) {
        m_cachePreload = std::move(preload);
    }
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
    // is the sorter's stable order of these texts by TListSorter::makeCollator(locale).
    // keyText runs on the reader threads too, right after an item has been read (before its
    // installed state is known): it may look only at what the reader fills and at the path.
    // Call before start.
    void setSortPlan(std::vector<TFontFileItem*> rowsBefore,
                     std::function<QString(const TFontFileItem&)> keyText, const QLocale& locale,
                     bool descending);
    // After the end: the rows the order refers to, in list order, and the order (order[i] is
    // the index of the row that goes to position i). Empty without a plan.
    const std::vector<TFontFileItem*>& sortRows() const { return m_sortRows; }
    const std::vector<int>& sortOrder() const { return m_sortOrder; }
    bool sortPrepared() const { return m_sortPrepared; }
    // Keep the order's keys after the end instead of freeing them there (freeing tens of
    // thousands of keys delays the end by milliseconds); takeSortKeys hands them over.
    void setKeepSortKeys(bool keep) { m_sortKeepKeys = keep; }
    std::vector<QCollatorSortKey> takeSortKeys() { return std::move(m_sortKeys); }

    // Whether the pair rule drops a ".pfb" found beside a ".pfm" of the same base name (the
    // ".pfm" lists the pair). Exposed for tests.
    // Looks only at the files from index from on (one folder's listing).
    static void dropPairedPfb(TFontFileList& files, std::size_t from = 0);

protected:
    void run() override;
    bool event(QEvent* e) override;

private:
    // The event that asks the GUI thread to serve a hand-over.
    static QEvent::Type handOverEventType();
    // A few files of one folder, read by one reader task; the walk hands them to the readers
    // in walk order and the scan thread takes them up in the same order.
    struct TReadBlock;
    // Walks each given source's folder or takes its files (on a pool thread: every source in a
    // full scan, the sources not walked yet in an update) and hands each folder's files to the
    // readers as soon as the folder has been listed.
    void walkFolders(const std::vector<TFontSource*>& sources);
    // A file the walk found.
    struct TFoundFile {
        QString path;
        bool noLink = false;
    };
    // Producer side (any thread; the blocks keep the order of the calls): the files the walk
    // found for the source (in one of its folders) go to the readers in blocks...
    void submitFound(TFontSource* dir, std::vector<TFoundFile>& found);
    // ...or, for an update scan, the source's unlisted items.
    void submitItems(TFontSource* dir);
    void submitBlock(std::unique_ptr<TReadBlock> block);
    // Scan thread: the items the readers made for a block's files join their source's list, in
    // walk order.
    void adoptFound(TReadBlock& block);
    // Producer side: no further blocks will come.
    void producerDone();
    // Reader task: reads the files of a block (or takes their results from the scan cache) and
    // computes the sort keys of those that get a row.
    void readBlock(TReadBlock& block);

    // Scan thread: takes up the blocks in order as their files have been read: unreadable
    // files, installed state, rows and hand-overs, as if the files had been read one by one.
    void consumeBlocks();
    // Scan thread: the results of a block go into the new cache.
    void keepInCache(const TReadBlock& block);
    void saveCache();
    // Stop: the collected rows that were not handed over become unlisted again.
    void unlistBatch();
    // Scan thread: hands the batch to the GUI thread and waits until it has been handled;
    // meanwhile (optional) runs while the GUI thread takes the batch (at once without one).
    void handOver(std::vector<TFontFileItem*>& batch, const std::function<void()>& meanwhile = {});
    // Scan thread: whether the file is installed (its canonical path is listed by fontconfig).
    bool isInstalled(const TFontFileItem& item);
    // Frees memory on a pool thread (trim: and gives what was freed back to the system).
    static void releaseLater(std::shared_ptr<void> memory, bool trim = true);
    // Scan thread: the end-of-scan order of the sort plan.
    void prepareSortOrder();

    std::vector<TFontSource*> m_list;
    bool m_update;
    QString m_fontExt;
    FoundHandler m_onFound;
    std::atomic<bool> m_terminated{false};
    QStringList m_badFonts;
    int m_handedOver = 0;
    mutable std::mutex m_mutex;
    // Equal coverages of the files read share one copy (the faces of a family, copies of a
    // font), as they do when they come from the scan cache. Any reader thread.
    class TCoveragePool {
    public:
        void share(std::shared_ptr<const TCoverage>& coverage);

    private:
        std::mutex m_mutex;
        std::unordered_map<std::uint64_t, std::vector<std::shared_ptr<const TCoverage>>> m_byHash;
    };
    TCoveragePool m_coverages;
    std::condition_variable m_cv;
    std::vector<TFontFileItem*> m_pending; // the hand-over in flight
    bool m_pendingSet = false;
    bool m_finished = false;
    bool m_listDone = false;
    bool m_listStopped = false; // the list ended by a stop
    bool m_serving = false;     // GUI thread only
    int m_batchMax = 2000;
    Stats m_stats;
    // Read on a pool thread beside the walk; the scan thread waits for it before the first
    // installed check.
    FontRegistry::InstalledFonts m_installed;
    QSet<QString> m_installedFolders; // canonical folders holding an installed font
    QFuture<void> m_installedLoad;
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
    std::size_t m_sortRowsBefore = 0;
    // The sort keys of each batch handed over, sorted on the global pool while the scan goes
    // on (the end only merges them), and the keys of the batch being collected.
    struct TKeyRun {
        std::size_t first = 0; // the index of its first row in m_sortRows
        std::vector<QCollatorSortKey> keys;
        std::vector<int> order; // indexes into keys in their stable order
        QFuture<void> sorted;
        ~TKeyRun() { sorted.waitForFinished(); }
    };
    std::vector<std::unique_ptr<TKeyRun>> m_keyRuns;
    bool m_sortKeepKeys = false;
    std::vector<QCollatorSortKey> m_sortKeys; // kept keys of the order
    std::vector<QCollatorSortKey> m_batchKeys;
    std::vector<TFontFileItem*> m_batch;
    // The blocks on their way from the walk through the readers to the scan thread, in walk
    // order. Guarded by m_queueMutex (so is each block's done mark).
    std::mutex m_queueMutex;
    std::condition_variable m_queueCv;
    std::deque<std::unique_ptr<TReadBlock>> m_queue;
    bool m_producerDone = false;
    // The walk's unreadable entries not yet attached to a block (walk thread only).
    QStringList m_walkBad;
    QFuture<void> m_walk;
    // Scan cache: the one read at the start (read-only once loaded, while the readers run) and
    // the one this scan writes.
    QString m_cacheFile;
    TScanCache m_oldCache; // read on a pool thread; used once m_cacheLoaded is set
    std::shared_ptr<TScanCachePreload> m_cachePreload;
    QFuture<void> m_cacheLoad;
    std::atomic<bool> m_cacheLoaded{false};
    bool m_waitForCache = false;
    std::vector<char> m_oldUsed; // per entry of m_oldCache: this scan found it still valid
    int m_oldUsedCount = 0;
    std::vector<std::pair<TFontFileItem*, TScanFileKey>> m_cacheItems; // what the new file holds
    bool m_cacheChanged = false;
    QElapsedTimer m_sinceHandOver;
    bool m_firstHandOver = true;
    int m_batchDelayMs = 100;
    // The readers start at once, beside the installed fonts' load (the scan thread applies the
    // installed state when both are there); with a scan cache they wait until it has been read,
    // so that every unchanged file comes from it. Guarded by m_gateMutex.
    std::mutex m_gateMutex;
    std::condition_variable m_gateCv;
    int m_loadsPending = 0;
    bool m_cacheReady = false;
    // A load beside the walk has finished (any thread); installed: the installed fonts.
    void loadFinished(bool installed);
    // Files per reader task (few, so the first row and a stop stay quick).
    static constexpr std::size_t kBlockFiles = 8;
    // The walk and the readers.
    QThreadPool m_readPool;
};
