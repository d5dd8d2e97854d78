#include "catalogue/FontSearchThread.h"

#include "catalogue/ListSorter.h"
#include "fontfiles/FindFile.h"
#include "fontfiles/FontRegistry.h"
#include "fontfiles/SharedText.h"
#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <malloc.h>
#include <numeric>
#include <optional>
#include <sys/resource.h>

QString DefaultFontExt() {
    return QStringLiteral("*.ttf;*.ttc;*.otf;*.pfm;*.pfb;*.otc");
}

void TFontSearchThread::scanBlocking(TFontDirList& list, const QString& fontExt,
                                     std::vector<TFontFileItem*>& listed, QStringList& bad,
                                     const QString& cacheFile, Stats* stats, TBlockingSort* sort) {
    scanBlocking(sourcesOf(list), fontExt, listed, bad, cacheFile, stats, sort);
}

void TFontSearchThread::scanBlocking(std::vector<TFontSource*> sources, const QString& fontExt,
                                     std::vector<TFontFileItem*>& listed, QStringList& bad,
                                     const QString& cacheFile, Stats* stats, TBlockingSort* sort) {
    listed.clear();
    TFontSearchThread thread(std::move(sources), false, fontExt,
                             [&](const std::vector<TFontFileItem*>& items) {
                                 listed.insert(listed.end(), items.begin(), items.end());
                             });
    thread.setCacheFile(cacheFile);
    thread.setWaitForCache(true);
    if (sort && sort->keyText) {
        thread.setSortPlan({}, sort->keyText, sort->locale, false);
        thread.setKeepSortKeys(true);
    }
    thread.start();
    thread.waitServing();
    if (sort && sort->keyText) {
        sort->order = thread.sortPrepared() ? thread.sortOrder() : std::vector<int>{};
        sort->keys = thread.takeSortKeys();
    }
    bad = thread.badFonts();
    if (stats)
        *stats = thread.stats();
}

std::vector<TFontSource*> TFontSearchThread::sourcesOf(TFontDirList& list) {
    std::vector<TFontSource*> sources;
    sources.reserve(list.size());
    for (auto& dir : list)
        sources.push_back(dir.get());
    return sources;
}

TFontSearchThread::TFontSearchThread(TFontDirList& list, bool update, const QString& fontExt,
                                     FoundHandler onFound, QObject* parent)
    : TFontSearchThread(sourcesOf(list), update, fontExt, std::move(onFound), parent) {
}

TFontSearchThread::TFontSearchThread(std::vector<TFontSource*> sources, bool update,
                                     const QString& fontExt, FoundHandler onFound, QObject* parent)
    : QThread(parent), m_list(std::move(sources)), m_update(update), m_fontExt(fontExt),
      m_onFound(std::move(onFound)) {
    // The walk and the readers: one reader per processor (the scan thread itself mostly waits).
    m_readPool.setMaxThreadCount(std::max(QThread::idealThreadCount(), 1) + 1);
}

TFontSearchThread::~TFontSearchThread() {
    Terminate();
    if (isRunning())
        waitServing();
}

void TFontSearchThread::Terminate() {
    m_terminated.store(true);
    // A scan thread waiting for a hand-over that the GUI thread cannot finish now (it is the
    // one stopping the scan, from inside a row handler) gives up waiting; so does one waiting
    // for the readers.
    m_cv.notify_all();
    { std::lock_guard<std::mutex> lock(m_queueMutex); }
    m_queueCv.notify_all();
}

bool TFontSearchThread::serveHandOver() {
    // Not re-entered: a row handler that runs a nested event loop must not start the next
    // hand-over while this one is still being handled.
    if (m_serving)
        return false;
    std::vector<TFontFileItem*> batch;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_pendingSet)
            return false;
        batch.swap(m_pending);
    }
    m_serving = true;
    try {
        if (m_onFound)
            m_onFound(batch);
    } catch (...) {
        // A failing row must not stop the scan or leave it waiting.
    }
    m_serving = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pendingSet = false;
        m_handedOver += static_cast<int>(batch.size());
    }
    m_cv.notify_all();
    return true;
}

QEvent::Type TFontSearchThread::handOverEventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool TFontSearchThread::event(QEvent* e) {
    if (e->type() == handOverEventType()) {
        serveHandOver();
        return true;
    }
    return QThread::event(e);
}

void TFontSearchThread::waitServing() {
    for (;;) {
        serveHandOver();
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_finished)
            break;
        m_cv.wait_for(lock, std::chrono::milliseconds(20),
                      [this] { return m_pendingSet || m_finished; });
    }
    wait();
}

void TFontSearchThread::waitListDone() {
    for (;;) {
        serveHandOver();
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_listDone || m_finished)
            break;
        m_cv.wait_for(lock, std::chrono::milliseconds(20),
                      [this] { return m_pendingSet || m_listDone || m_finished; });
    }
}

bool TFontSearchThread::isListDone() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_listDone || m_finished;
}

bool TFontSearchThread::listEndedByStop() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_listDone && m_listStopped;
}

void TFontSearchThread::handOver(std::vector<TFontFileItem*>& batch,
                                 const std::function<void()>& meanwhile) {
    if (batch.empty()) {
        if (meanwhile)
            meanwhile();
        return;
    }
    // The GUI thread appends the batch as rows after the rows before it.
    if (m_sortPlanned) {
        // The batch's keys are sorted on the global pool meanwhile.
        auto run = std::make_unique<TKeyRun>();
        run->first = m_sortRows.size();
        run->keys.swap(m_batchKeys);
        m_sortRows.insert(m_sortRows.end(), batch.begin(), batch.end());
        TKeyRun* r = run.get();
        r->sorted = QtConcurrent::run([r, descending = m_sortDescending] {
            r->order.resize(r->keys.size());
            std::iota(r->order.begin(), r->order.end(), 0);
            std::stable_sort(r->order.begin(), r->order.end(), [r, descending](int a, int b) {
                const int c = r->keys[static_cast<std::size_t>(a)].compare(
                    r->keys[static_cast<std::size_t>(b)]);
                return descending ? c > 0 : c < 0;
            });
        });
        m_keyRuns.push_back(std::move(run));
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.swap(batch);
        m_pendingSet = true;
    }
    batch.clear();
    // Posted to the GUI thread; dropped when this object is gone. A waiting GUI thread serves
    // it from waitServing instead. Posted at low priority, like Qt's repaint requests: a
    // hand-over never overtakes the repaint that the one before asked for (the first row is
    // painted before the next batch is appended) nor the user's input.
    QElapsedTimer waited;
    waited.start();
    QCoreApplication::postEvent(this, new QEvent(handOverEventType()), Qt::LowEventPriority);
    m_cv.notify_all();
    if (meanwhile)
        meanwhile();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait(lock, [this] { return !m_pendingSet || Terminated(); });
    m_stats.waitGuiMs += static_cast<double>(waited.nsecsElapsed()) / 1e6;
    ++m_stats.handOvers;
}

void TFontSearchThread::releaseLater(std::shared_ptr<void> memory, bool trim) {
    QThreadPool::globalInstance()->start([memory = std::move(memory), trim]() mutable {
        memory.reset();
        // Give what was freed back to the system, so the program's memory shows the release.
        if (trim)
            ::malloc_trim(0);
    });
}

namespace {

// The pair rule over the entries of a list from index from on; pathOf gives an entry's path.
template <typename List, typename PathOf>
void dropPairedPfbOf(List& files, std::size_t from, PathOf pathOf) {
    if (from >= files.size())
        return;
    // Base paths (folder + name without extension) of every ".pfm" found.
    QSet<QString> pfmBases;
    auto basePath = [](const QString& path) { return path.left(path.size() - 4); };
    auto hasExt = [](const QString& path, QLatin1String ext) {
        return path.size() > 4 && path.right(4).compare(ext, Qt::CaseInsensitive) == 0;
    };
    for (std::size_t i = from; i < files.size(); ++i)
        if (hasExt(pathOf(files[i]), QLatin1String(".pfm")))
            pfmBases.insert(basePath(pathOf(files[i])));
    if (pfmBases.isEmpty())
        return;
    const auto first = files.begin() + static_cast<std::ptrdiff_t>(from);
    files.erase(std::remove_if(first, files.end(),
                               [&](const auto& f) {
                                   return hasExt(pathOf(f), QLatin1String(".pfb")) &&
                                          pfmBases.contains(basePath(pathOf(f)));
                               }),
                files.end());
}

} // namespace

void TFontSearchThread::dropPairedPfb(TFontFileList& files, std::size_t from) {
    dropPairedPfbOf(files, from, [](const std::unique_ptr<TFontFileItem>& f) -> const QString& {
        return f->FFullFileName;
    });
}

void TFontSearchThread::unlistBatch() {
    // Read before the stop but never shown: an update scan lists them later.
    for (TFontFileItem* item : m_batch)
        item->FListed = false;
    m_batch.clear();
    m_batchKeys.clear();
}

bool TFontSearchThread::isInstalled(const TFontFileItem& item) {
    if (m_installed.all.empty())
        return false;
    const QString& path = item.FFullFileName;
    auto canonicalLookup = [this, &path] {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        return !canonical.isEmpty() && m_installed.contains(canonical);
    };
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return canonicalLookup();
    // The files of one folder come one after the other: the folder's canonical path and whether
    // any installed font lies in it are found once per folder.
    const QStringView folder = QStringView(path).left(slash);
    if (!m_lastFolderValid || folder != m_lastFolder) {
        m_lastFolder = folder.toString();
        m_lastCanonicalFolder = QFileInfo(m_lastFolder).canonicalFilePath();
        m_lastFolderHasInstalled = m_installedFolders.contains(m_lastCanonicalFolder);
        m_lastFolderValid = true;
    }
    // A file that is itself a link (or one the walk has not looked at) is resolved on its own.
    if (m_lastCanonicalFolder.isEmpty() || (!item.FNoLink && QFileInfo(path).isSymLink()))
        return canonicalLookup();
    if (!m_lastFolderHasInstalled)
        return false;
    if (m_lastCanonicalFolder.size() == slash && folder == m_lastCanonicalFolder)
        return m_installed.contains(path);
    return m_installed.contains(
        QString(m_lastCanonicalFolder).append(QStringView(path).mid(slash)));
}

void TFontSearchThread::setSortPlan(std::vector<TFontFileItem*> rowsBefore,
                                    std::function<QString(const TFontFileItem&)> keyText,
                                    const QLocale& locale, bool descending) {
    m_sortPlanned = static_cast<bool>(keyText);
    m_sortRows = std::move(rowsBefore);
    m_sortRowsBefore = m_sortRows.size();
    m_sortKeyText = std::move(keyText);
    m_sortLocale = locale;
    m_sortDescending = descending;
}

void TFontSearchThread::prepareSortOrder() {
    if (!m_sortPlanned)
        return;
    QElapsedTimer t;
    t.start();
    // The readers keyed the rows handed over, and each batch is sorted already; only the rows
    // from before the scan are keyed and sorted here. Then the sorted parts are merged.
    const std::size_t before = m_sortRowsBefore;
    std::vector<QString> texts;
    texts.reserve(before);
    for (std::size_t i = 0; i < before; ++i)
        texts.push_back(m_sortKeyText(*m_sortRows[i]));
    auto beforeKeys =
        std::make_shared<std::vector<QCollatorSortKey>>(TListSorter::SortKeys(m_sortLocale, texts));
    std::vector<int> order = TListSorter::SortOrder(*beforeKeys, m_sortDescending);
    std::vector<std::size_t> partEnds{order.size()};
    std::vector<const QCollatorSortKey*> keys(m_sortRows.size(), nullptr);
    for (std::size_t i = 0; i < before; ++i)
        keys[i] = &(*beforeKeys)[i];
    order.reserve(m_sortRows.size());
    for (const auto& run : m_keyRuns) {
        run->sorted.waitForFinished();
        for (std::size_t k = 0; k < run->keys.size(); ++k)
            keys[run->first + k] = &run->keys[k];
        for (const int k : run->order)
            order.push_back(static_cast<int>(run->first) + k);
        partEnds.push_back(order.size());
    }
    m_sortOrder = TListSorter::MergeSortedParts(keys, m_sortDescending, std::move(order), partEnds);
    m_sortPrepared = true;
    if (m_sortKeepKeys) {
        // The keys in row order, for the caller.
        m_sortKeys.clear();
        m_sortKeys.reserve(m_sortRows.size());
        for (QCollatorSortKey& k : *beforeKeys)
            m_sortKeys.push_back(std::move(k));
        for (const auto& run : m_keyRuns)
            for (QCollatorSortKey& k : run->keys)
                m_sortKeys.push_back(std::move(k));
    }
    // Tens of thousands of keys are freed on a pool thread.
    auto garbage = std::make_shared<std::pair<std::vector<std::unique_ptr<TKeyRun>>,
                                              std::shared_ptr<std::vector<QCollatorSortKey>>>>(
        std::move(m_keyRuns), std::move(beforeKeys));
    m_keyRuns.clear();
    releaseLater(std::move(garbage), false);
    m_stats.sortMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
}

namespace {
// An item for a further face of first's file.
std::unique_ptr<TFontFileItem> newFace(const TFontFileItem& first) {
    auto face = std::make_unique<TFontFileItem>(first.FFullFileName);
    face->FFolder = first.FFolder;
    face->FNoLink = first.FNoLink;
    return face;
}

// Reads the file of a scan slot's item; a collection's further faces become items in more (an
// update scan's item of a further face reads just that face).
TFontReadResult readFaces(TFontFileItem& item, std::vector<std::unique_ptr<TFontFileItem>>& more,
                          QStringList& damagedFaces) {
    if (item.FFaceIndex != 0 || !IsCollectionFile(item.FFullFileName))
        return item.Read();
    std::vector<TZVFontInfo> faces;
    QStringList damaged;
    const TFontReadResult code = TZVFontInfo::ReadFaces(item.FFullFileName, faces, &damaged);
    if (faces.empty())
        return code;
    static_cast<TZVFontInfo&>(item) = std::move(faces.front());
    for (std::size_t i = 1; i < faces.size(); ++i) {
        more.push_back(newFace(item));
        static_cast<TZVFontInfo&>(*more.back()) = std::move(faces[i]);
    }
    for (const QString& d : damaged)
        damagedFaces << item.FFullFileName + QStringLiteral(" – ") + d;
    return code;
}
} // namespace

struct TFontSearchThread::TReadBlock {
    struct Slot {
        // A file the walk found: the reader makes its item, the scan thread adds it to the
        // source (an update scan's slots name items of the source instead).
        QString path;
        bool noLink = false;
        std::unique_ptr<TFontFileItem> found;
        TFontFileItem* item = nullptr;
        TScanFileKey key;                        // taken before the file is read (caching only)
        const TScanCache::Entry* hit = nullptr;  // the result came from the cache
        char readOk = 0;                         // 1 read, 2 read with another result code
        bool failed = false;                     // the reader raised an error
        int openError = 0;                       // errno of a file the reader could not open
        std::optional<QCollatorSortKey> sortKey; // for an item that gets a row (sort plan)
        // The further faces of a collection (face 0 is item), their sort keys, and the faces
        // the reader could not read ("path – reason").
        std::vector<std::unique_ptr<TFontFileItem>> moreFaces;
        std::vector<TFontFileItem*> faceItems; // the same, once the source owns them
        std::vector<std::optional<QCollatorSortKey>> moreKeys;
        QStringList damagedFaces;
    };
    TFontSource* dir = nullptr;
    std::vector<Slot> files;
    // Unreadable entries the walk met before these files, in walk order.
    QStringList badBefore;
    bool done = false;
};

void TFontSearchThread::submitBlock(std::unique_ptr<TReadBlock> block) {
    if (block->files.empty() && block->badBefore.isEmpty())
        return;
    TReadBlock* b = block.get();
    const bool read = !b->files.empty();
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        if (!read)
            b->done = true;
        m_queue.push_back(std::move(block));
    }
    if (read)
        m_readPool.start([this, b] { readBlock(*b); });
    else
        m_queueCv.notify_all();
}

void TFontSearchThread::submitItems(TFontSource* dir) {
    auto block = std::make_unique<TReadBlock>();
    block->dir = dir;
    for (const auto& file : dir->FFiles) {
        TFontFileItem* item = file.get();
        // A listed item may be a row that the GUI thread reads at this moment: the scan writes
        // only items that have not been handed over yet.
        if (item->FListed)
            continue;
        item->FFolder = dir;
        block->files.emplace_back();
        block->files.back().item = item;
        if (block->files.size() == kBlockFiles) {
            submitBlock(std::move(block));
            block = std::make_unique<TReadBlock>();
            block->dir = dir;
        }
    }
    submitBlock(std::move(block));
}

void TFontSearchThread::submitFound(TFontSource* dir, std::vector<TFoundFile>& found) {
    auto block = std::make_unique<TReadBlock>();
    block->dir = dir;
    block->badBefore.swap(m_walkBad);
    for (TFoundFile& f : found) {
        if (block->files.empty())
            block->files.reserve(std::min(found.size(), kBlockFiles));
        block->files.emplace_back();
        block->files.back().path = std::move(f.path);
        block->files.back().noLink = f.noLink;
        if (block->files.size() == kBlockFiles) {
            submitBlock(std::move(block));
            block = std::make_unique<TReadBlock>();
            block->dir = dir;
        }
    }
    submitBlock(std::move(block));
    found.clear();
}

void TFontSearchThread::producerDone() {
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        if (!m_walkBad.isEmpty()) {
            auto last = std::make_unique<TReadBlock>();
            last->badBefore.swap(m_walkBad);
            last->done = true;
            m_queue.push_back(std::move(last));
        }
        m_producerDone = true;
    }
    m_queueCv.notify_all();
}

void TFontSearchThread::loadFinished(bool installed) {
    {
        std::lock_guard<std::mutex> lock(m_gateMutex);
        --m_loadsPending;
        m_cacheReady = m_cacheReady || !installed;
    }
    m_gateCv.notify_all();
}

void TFontSearchThread::TCoveragePool::share(std::shared_ptr<const TCoverage>& coverage) {
    if (!coverage)
        return;
    // FNV-1a over the ranges.
    std::uint64_t hash = 14695981039346656037ull;
    for (const TCodeRange& r : *coverage)
        for (const char32_t v : {r.first, r.last})
            hash = (hash ^ std::uint64_t(v)) * 1099511628211ull;
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::shared_ptr<const TCoverage>>& same = m_byHash[hash];
    for (const auto& known : same)
        if (*known == *coverage) {
            coverage = known;
            return;
        }
    same.push_back(coverage);
}

void TFontSearchThread::readBlock(TReadBlock& block) {
    {
        std::unique_lock<std::mutex> lock(m_gateMutex);
        m_gateCv.wait(lock,
                      [this] { return Terminated() || m_cacheFile.isEmpty() || m_cacheReady; });
    }
    const bool caching = !m_cacheFile.isEmpty();
    // The readers waited for the cache above; one that could not be read leaves every file to
    // be read as without it.
    const TScanCache* cache =
        caching && m_cacheLoaded.load(std::memory_order_acquire) ? &m_oldCache : nullptr;
    // The common texts of the block's faces ("Regular", a foundry's copyright) are taken from
    // the pool once per block, not once per face; the scope ends before the block is handed on.
    std::optional<TSharedTextScope> texts(std::in_place);
    for (TReadBlock::Slot& slot : block.files) {
        try {
            // Also after a stop: what the walk found stays in the folder's list, unlisted (an
            // update scan reads it later).
            if (!slot.item) {
                slot.found = std::make_unique<TFontFileItem>(std::move(slot.path));
                slot.found->FFolder = block.dir;
                slot.found->FNoLink = slot.noLink;
                slot.item = slot.found.get();
            }
        } catch (...) {
            continue; // out of memory: the file is left out
        }
        if (Terminated())
            continue;
        TFontFileItem& item = *slot.item;
        try {
            bool fromCache = false;
            // The key is taken before the file is read: a change while it is read shows as
            // another key next time, and the file is read again.
            if (caching && ScanCacheable(item.FFullFileName)) {
                slot.key = ScanFileKey(item.FFullFileName);
                if (const TScanCache::Entry* hit =
                        cache ? cache->find(item.FFullFileName, slot.key) : nullptr) {
                    const int faceIndex = item.FFaceIndex;
                    cache->apply(*hit, item);
                    slot.hit = hit;
                    slot.readOk = 1;
                    fromCache = true;
                    if (faceIndex != 0) { // an update scan's item of a further face
                        fromCache = false;
                        slot.hit = nullptr;
                        item.FFaceIndex = faceIndex;
                    } else {
                        for (int k = 1; k <= hit->moreFaces; ++k) {
                            slot.moreFaces.push_back(newFace(item));
                            cache->apply(hit[k], *slot.moreFaces.back());
                        }
                    }
                }
            }
            if (!fromCache) {
                const TFontReadResult read = readFaces(item, slot.moreFaces, slot.damagedFaces);
                if (read.status == TFontReadResult::Status::Damaged) {
                    slot.failed = true;
                    slot.moreFaces.clear();
                } else {
                    slot.readOk = read.ok() ? 1 : 2;
                    // A file that cannot be opened (no permission) is named, never left out.
                    if (read.status == TFontReadResult::Status::NotOpened)
                        slot.openError = read.systemError != 0 ? read.systemError : -1;
                    m_coverages.share(item.FFacts.coverage);
                    for (const auto& face : slot.moreFaces)
                        m_coverages.share(face->FFacts.coverage);
                }
            }
            if (!slot.failed && m_sortPlanned) {
                if (item.HasName())
                    slot.sortKey = TListSorter::SortKey(m_sortLocale, m_sortKeyText(item));
                for (const auto& face : slot.moreFaces)
                    slot.moreKeys.push_back(
                        face->HasName() ? std::optional<QCollatorSortKey>(TListSorter::SortKey(
                                              m_sortLocale, m_sortKeyText(*face)))
                                        : std::nullopt);
            }
        } catch (...) {
            // Out of memory and the like: the file counts as unreadable, the scan goes on.
            slot.failed = true;
        }
    }
    texts.reset();
    bool front = false;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        block.done = true;
        // The scan thread waits for the first block only (the others it finds done when their
        // turn comes): it is woken once per block it can take, not once per block read.
        front = !m_queue.empty() && m_queue.front().get() == &block;
    }
    if (front)
        m_queueCv.notify_all();
}

void TFontSearchThread::keepInCache(const TReadBlock& block) {
    if (!m_oldCache.isEmpty() && m_oldUsed.empty())
        m_oldUsed.assign(static_cast<std::size_t>(m_oldCache.size()), 0);
    const TScanCache::Entry* first = m_oldCache.entries().data();
    for (const TReadBlock::Slot& slot : block.files) {
        if (slot.hit) {
            ++m_stats.filesFromCache;
            for (int k = 0; k <= slot.hit->moreFaces; ++k) {
                char& used = m_oldUsed[static_cast<std::size_t>(slot.hit - first + k)];
                if (!used) {
                    used = 1;
                    ++m_oldUsedCount;
                }
            }
        } else if (slot.failed || slot.readOk) {
            ++m_stats.filesRead;
        }
        // Only what the reader produced without an error (a damaged file is read and reported
        // again by every scan).
        if (!slot.failed && slot.readOk == 1 && slot.key.valid()) {
            m_cacheItems.emplace_back(slot.item, slot.key);
            for (TFontFileItem* face : slot.faceItems)
                m_cacheItems.emplace_back(face, slot.key);
            if (!slot.hit)
                m_cacheChanged = true;
        }
    }
}

void TFontSearchThread::saveCache() {
    // A stop leaves the file as it is: the stop must be quick, and the older entries are still
    // checked against their files' keys before use.
    if (m_cacheFile.isEmpty() || Terminated())
        return;
    m_cacheLoad.waitForFinished();
    QElapsedTimer t;
    t.start();
    // A full scan that found every entry of the file still valid and read nothing new: the file
    // already holds exactly these entries.
    if (!m_update && !m_cacheChanged && m_oldUsedCount == m_oldCache.size())
        return;
    {
        TScanCacheWriter writer;
        for (const auto& [item, key] : m_cacheItems)
            writer.add(item->FFullFileName, key, *item);
        // An update scan saw only the new items: the older entries stay.
        if (m_update)
            for (const TScanCache::Entry& e : m_oldCache.entries())
                writer.addOlder(m_oldCache, e);
        writer.save(m_cacheFile);
    }
    m_stats.cacheSaveMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
    // The writer's copies of every entry were made on this thread after the list was complete:
    // their pages go back to the system rather than stay in this thread's heap.
    ::malloc_trim(0);
}

void TFontSearchThread::adoptFound(TReadBlock& block) {
    for (TReadBlock::Slot& slot : block.files) {
        if (slot.found)
            block.dir->FFiles.push_back(std::move(slot.found));
        // The faces of a file stay together, in face order, after its first face.
        for (auto& face : slot.moreFaces) {
            slot.faceItems.push_back(face.get());
            block.dir->FFiles.push_back(std::move(face));
        }
        slot.moreFaces.clear();
    }
}

void TFontSearchThread::consumeBlocks() {
    const bool caching = !m_cacheFile.isEmpty();
    bool installedKnown = false;
    for (;;) {
        std::unique_ptr<TReadBlock> block;
        {
            std::unique_lock<std::mutex> lock(m_queueMutex);
            m_queueCv.wait(lock, [this] {
                return Terminated() || (m_queue.empty() ? m_producerDone : m_queue.front()->done);
            });
            if (Terminated() || m_queue.empty())
                return;
            block = std::move(m_queue.front());
            m_queue.pop_front();
        }
        adoptFound(*block);
        if (!installedKnown) {
            m_installedLoad.waitForFinished();
            installedKnown = true;
        }
        m_badFonts += block->badBefore;
        if (caching)
            keepInCache(*block);
        for (TReadBlock::Slot& slot : block->files) {
            if (Terminated())
                return;
            TFontFileItem* item = slot.item;
            if (!item)
                continue;
            if (slot.failed) {
                m_badFonts << item->FFullFileName;
                continue;
            }
            // A file that cannot be opened (no permission) is named, never left out silently.
            if (slot.openError != 0) {
                m_badFonts << item->FFullFileName + QStringLiteral(" – ") +
                                  LoadResultText(slot.openError);
                continue;
            }
            m_badFonts += slot.damagedFaces;
            // The faces of a collection are rows like any others (face 0 first).
            for (std::size_t f = 0; f <= slot.faceItems.size(); ++f) {
                TFontFileItem* face = f == 0 ? item : slot.faceItems[f - 1];
                face->FInstalled = f == 0 ? isInstalled(*face) : item->FInstalled;
                if (face->HasName()) {
                    m_batch.push_back(face);
                    if (m_sortPlanned)
                        m_batchKeys.push_back(
                            std::move(f == 0 ? *slot.sortKey : *slot.moreKeys[f - 1]));
                }
                face->FListed = true;
            }
            // The first readable font goes at once, then batches by size or age.
            if (!m_batch.empty() &&
                (m_firstHandOver || static_cast<int>(m_batch.size()) >= m_batchMax ||
                 m_sinceHandOver.elapsed() >= m_batchDelayMs)) {
                if (Terminated())
                    return;
                handOver(m_batch);
                m_firstHandOver = false;
                m_sinceHandOver.restart();
            }
        }
    }
}

void TFontSearchThread::walkFolders(const std::vector<TFontSource*>& sources) {
    for (TFontSource* dir : sources) {
        if (Terminated())
            break;
        const TFontSource::TScanPlan plan = dir->scanPlan();
        if (!plan.files.isEmpty()) {
            // Files given one by one: read as they are, in their order (with the pair rule).
            std::vector<TFoundFile> given;
            given.reserve(static_cast<std::size_t>(plan.files.size()));
            for (const QString& path : plan.files)
                given.push_back({path, false});
            dropPairedPfbOf(given, 0, [](const TFoundFile& f) -> const QString& { return f.path; });
            submitFound(dir, given);
        }
        if (plan.folder.isEmpty())
            continue;
        TFindFile finder;
        finder.setExternalAbortFlag(&m_terminated);
        finder.setFileMask(m_fontExt);
        finder.setFolderDepth(plan.subFolders ? -1 : 0);
        if (!finder.setLocation(plan.folder, nullptr))
            continue; // vanished meanwhile
        // Plain files are reported without a look at the file system: only the name matters
        // here, the reader opens the file anyway.
        finder.setStatFiles(false);
        std::vector<TFoundFile> found;
        finder.OnFound = [&found](TFindFile&, const QString& folder, qint64, const TFindEntry& e) {
            if (e.isDirectory())
                return;
            // The folder has no trailing "/" (except the root).
            QString path;
            path.reserve(folder.size() + 1 + e.Name.size());
            path += folder;
            if (!folder.endsWith(QLatin1Char('/')))
                path += QLatin1Char('/');
            path += e.Name;
            // A link was looked at by the walk and carries the mark; any other entry is a file.
            found.push_back({std::move(path), (e.Attributes & FindAttr::ReparsePoint) == 0});
        };
        // Each folder's files go to the readers as soon as the folder has been listed, so the
        // first rows appear while the rest of the tree is still being walked. A ".pfb" is
        // dropped when a ".pfm" of the same base name lies beside it (the ".pfm" lists the
        // pair).
        auto settle = [&] {
            dropPairedPfbOf(found, 0, [](const TFoundFile& f) -> const QString& { return f.path; });
            submitFound(dir, found);
        };
        finder.OnFilesListed = [&](TFindFile&, const QString&) { settle(); };
        // Files Qt cannot reach (a name that is not UTF-8, a looping link) are named among the
        // unreadable files, with the reason, where the walk met them.
        finder.OnUnreadable = [this](TFindFile&, const QString& path, const QString& reason) {
            m_walkBad << path + QStringLiteral(" – ") + reason;
        };
        try {
            finder.Execute();
        } catch (const std::exception&) {
            // A folder that cannot be read any more is passed over; what was found stays.
        }
        settle();
    }
}

void TFontSearchThread::run() {
    if (m_onFound) {
        try {
            QElapsedTimer t;
            t.start();
            // The installed fonts and the scan cache are read beside the walk.
            m_loadsPending = m_cacheFile.isEmpty() ? 1 : 2;
            m_installedLoad = QtConcurrent::run([this] {
                struct TDone {
                    TFontSearchThread* self;
                    ~TDone() { self->loadFinished(true); }
                } done{this};
                QElapsedTimer i;
                i.start();
                m_installed = FontRegistry::installedFonts();
                for (const QString& p : m_installed.all)
                    m_installedFolders.insert(p.left(p.lastIndexOf(QLatin1Char('/'))));
                m_stats.installedMs = static_cast<double>(i.nsecsElapsed()) / 1e6;
            });
            if (!m_cacheFile.isEmpty()) {
                // An untrusted file leaves it empty; so does a stop meanwhile. It is read beside
                // the installed fonts and the walk.
                m_cacheLoad = QtConcurrent::run([this] {
                    struct TDone {
                        TFontSearchThread* self;
                        ~TDone() { self->loadFinished(false); }
                    } done{this};
                    QElapsedTimer c;
                    c.start();
                    if (!m_cachePreload || !m_cachePreload->take(m_cacheFile, m_oldCache))
                        m_oldCache.load(m_cacheFile, &m_terminated);
                    m_cachePreload.reset();
                    m_stats.cacheLoadMs = static_cast<double>(c.nsecsElapsed()) / 1e6;
                    m_cacheLoaded.store(true, std::memory_order_release);
                });
                if (m_waitForCache)
                    m_cacheLoad.waitForFinished();
            }
            m_sinceHandOver.start();
            if (!m_update) {
                // Every source's old items go first, also those of sources a stop will not
                // reach: their rows are gone, and an update scan must not take them for listed
                // fonts. Freeing tens of thousands of items takes a while: a pool thread does
                // it, so that a stop right after the start is not held up. Nobody refers to
                // them any more (the rows went before the scan started).
                auto old = std::make_shared<std::vector<TFontFileList>>();
                for (TFontSource* source : m_list)
                    old->push_back(std::move(source->FFiles));
                releaseLater(std::move(old));
                for (TFontSource* source : m_list)
                    source->ClearFiles();
                // The walk runs on a thread of the scan's own pool (started first, so it never
                // waits for the readers it feeds).
                m_walk = QtConcurrent::run(&m_readPool, [this] {
                    try {
                        walkFolders(m_list);
                    } catch (...) {
                        // What was found stays; the scan ends with it.
                    }
                    producerDone();
                });
            } else {
                // An update lists the items of each source that are not listed yet; a source
                // that holds none (one added since the last scan, e.g. files opened meanwhile)
                // is walked.
                std::vector<TFontSource*> unwalked;
                for (TFontSource* source : m_list) {
                    if (Terminated())
                        break;
                    if (source->FFiles.empty())
                        unwalked.push_back(source);
                    else
                        submitItems(source);
                }
                if (unwalked.empty() || Terminated()) {
                    producerDone();
                } else {
                    m_walk = QtConcurrent::run(&m_readPool, [this, unwalked] {
                        try {
                            walkFolders(unwalked);
                        } catch (...) {
                            // What was found stays; the scan ends with it.
                        }
                        producerDone();
                    });
                }
            }
            try {
                consumeBlocks();
            } catch (...) {
                Terminate(); // the readers and the walk stop; what was handed over stays listed
            }
            // Nobody touches the items or the cache once the walk and the readers are done.
            m_walk.waitForFinished();
            m_readPool.waitForDone();
            for (const auto& block : m_queue)
                adoptFound(*block);
            m_queue.clear();
            m_installedLoad.waitForFinished();
            // Also after a stop: the end handler sorts the rows handed over. Without one the
            // order is prepared while the GUI thread takes the last rows (the order reads only
            // the keys, and the rows from before the scan, which nobody frees before the list
            // is done).
            if (!Terminated()) {
                handOver(m_batch, [this] { prepareSortOrder(); });
            } else {
                unlistBatch();
            prepareSortOrder();
            }
            // After a stop the list is complete now: the stopping side need not wait for the
            // cache's reading to give up (what follows touches no item; a stopped scan writes
            // no cache). Else the load's figures are complete before the end handler reads them.
            const bool stopped = Terminated();
            if (!stopped)
                m_cacheLoad.waitForFinished();
            m_stats.searchMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
            rusage ru{};
            if (getrusage(RUSAGE_THREAD, &ru) == 0) {
                m_stats.cpuMs =
                    static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 +
                    static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
                m_stats.systemCpuMs = static_cast<double>(ru.ru_stime.tv_sec) * 1e3 +
                                      static_cast<double>(ru.ru_stime.tv_usec) / 1e3;
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_listDone = true;
                m_listStopped = stopped;
            }
            m_cv.notify_all();
            Q_EMIT listDone();
            // The user has the complete list now; the cache is written behind it. Whoever frees
            // the items stops and waits for this thread first.
            saveCache();
        } catch (...) {
            // Nothing may leave the thread; what was handed over stays listed.
            Terminate();
        }
        // Also after an error above: no pool task may outlive the items or the cache.
        m_walk.waitForFinished();
        m_readPool.waitForDone();
        m_installedLoad.waitForFinished();
        // The cache's memory goes with the scan, freed on a pool thread (a stop stays quick).
        m_cacheLoad.waitForFinished();
        releaseLater(std::make_shared<TScanCache>(std::move(m_oldCache)));
        m_oldCache.clear();
        m_cacheItems = {};
        m_oldUsed = {};
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_finished = true;
    }
    m_cv.notify_all();
}

// Its meta-object code here, not in the catalogue's one file of them: `glyphmoor --list` links
// the scan without the catalogue's widgets-facing classes (and so without Qt Gui).
#include "moc_FontSearchThread.cpp"
