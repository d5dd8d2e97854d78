#include "catalogue/Catalogue.h"

#include "catalogue/FontListModel.h"
#include "catalogue/FontSearchThread.h"
#include "catalogue/ListSorter.h"
#include "catalogue/ScanCache.h"
#include "catalogue/TemporaryFontLoader.h"

#include <algorithm>

TCatalogue::TCatalogue(QObject* parent) : QObject(parent) {
    m_fontExt = DefaultFontExt();
    m_loader = std::make_unique<TTemporaryFontLoader>(this);
    m_loader->setBackgroundDone([this] { Q_EMIT temporaryFontsLoaded(); });
    m_model = new TFontListModel(this);
    m_model->setObjectName(QStringLiteral("lvFontsModel"));
    // The first scan's cache is read while the window is being built.
    m_cachePreload = std::make_shared<TScanCachePreload>(TScanCache::defaultFile());
}

TCatalogue::~TCatalogue() {
    shutDown();
}

void TCatalogue::shutDown() {
    m_destroying = true;
    try {
        if (m_thread) {
            m_thread->Terminate();
            m_thread->waitServing();
            m_thread.reset();
        }
        m_stoppedThreads.clear(); // each waits for its thread's end
        m_loader->removeAll();
        // The rows go before the sources free their items.
        m_model->clear();
    } catch (...) {
    }
}

// --- sources -------------------------------------------------------------------------------

void TCatalogue::clearRows(bool showBadFonts) {
    TerminateFontSearchThread(showBadFonts);
    RemoveFonts();
    m_model->clear();
}

void TCatalogue::loadFontDirs(const TCustomIniFile& ini, const TFontDirLoadOptions& options) {
    clearRows(false);
    LoadFontDirList(m_fontDirList, ini, options);
}

void TCatalogue::saveFontDirs(TCustomIniFile& ini) const {
    SaveFontDirList(m_fontDirList, ini);
}

void TCatalogue::replaceFontDirs(TFontDirList newItems) {
    clearRows(true);
    m_fontDirList = std::move(newItems);
}

TFontSource* TCatalogue::addSource(std::unique_ptr<TFontSource> source) {
    TerminateFontSearchThread();
    m_moreSources.push_back(std::move(source));
    return m_moreSources.back().get();
}

void TCatalogue::removeSource(const TFontSource* source) {
    const auto it = std::find_if(m_moreSources.begin(), m_moreSources.end(),
                                 [source](const auto& s) { return s.get() == source; });
    if (it == m_moreSources.end())
        return;
    clearRows(true);
    m_moreSources.erase(it);
}

std::vector<TFontSource*> TCatalogue::sources() const {
    std::vector<TFontSource*> all;
    all.reserve(m_fontDirList.size() + m_moreSources.size());
    for (const auto& dir : m_fontDirList)
        all.push_back(dir.get());
    for (const auto& source : m_moreSources)
        all.push_back(source.get());
    return all;
}

// --- scan ----------------------------------------------------------------------------------

void TCatalogue::FillFontList(bool update) {
    TerminateFontSearchThread();
    Q_EMIT scanStarting(update);
    m_loader->pauseBackground();
    auto thread = std::make_unique<TFontSearchThread>(
        sources(), update, m_fontExt,
        [this](const std::vector<TFontFileItem*>& items) { EvFontFound(items); });
    if (!update) {
        RemoveFonts();
        m_model->clear();
    }
    // The end-of-scan sort is prepared on the scan thread for the sorter's current column and
    // direction; the end handler checks that they still hold and only applies the order.
    m_planned = m_sorter != nullptr;
    if (m_sorter) {
        const int sortColumn = m_sorter->SortColumn();
        thread->setSortPlan(
            m_model->items(),
            [sortColumn](const TFontFileItem& item) {
                return TFontListModel::itemText(item, sortColumn);
            },
            m_sorter->collationLocale(), !m_sorter->SortAscendingNow());
        m_planSortColumn = sortColumn;
        m_planSortAscending = m_sorter->SortAscendingNow();
        m_planSortLocale = m_sorter->collationLocale();
    }
    m_endHandled = false;
    const quint64 generation = ++m_scanGeneration;
    auto ended = [this, generation] {
        // The end of a scan that nobody waits for: its end handler runs here, as soon as the
        // list is complete (the thread may still be writing the scan cache).
        if (generation != m_scanGeneration || m_endHandled || !m_thread)
            return;
        m_thread->waitListDone();
        EvFontSearchThreadTerminate(true);
    };
    connect(thread.get(), &TFontSearchThread::listDone, this, ended);
    connect(thread.get(), &QThread::finished, this, [this, generation, ended] {
        ended();
        // The cache's figure is known only now.
        if (generation == m_scanGeneration && m_thread)
            m_lastStats.insert(QStringLiteral("cacheSave"), m_thread->stats().cacheSaveMs);
    });
    thread->setCacheFile(m_scanCacheDefault ? TScanCache::defaultFile() : m_scanCacheFile);
    // Only the first scan may find it read ahead (of another file it is not taken).
    thread->setPreloadedCache(std::move(m_cachePreload));
    m_thread = std::move(thread);
    Q_EMIT scanStarted();
    m_thread->start(QThread::NormalPriority);
}

void TCatalogue::TerminateFontSearchThread(bool showBadFonts) {
    if (!m_thread)
        return;
    m_thread->Terminate();
    // A list cut short by the stop is complete as soon as its rows are sorted; the thread's
    // last steps (the scan cache's reading giving up) touch no item and end in the background.
    // A scan that was complete before may still be writing the cache from the items: it is
    // waited for.
    m_thread->waitListDone();
    if (!m_thread->listEndedByStop())
        m_thread->waitServing();
    if (!m_endHandled)
        EvFontSearchThreadTerminate(showBadFonts);
    if (m_thread->isServing()) {
        // Called from inside a row handler of this very scan (a nested event loop): the thread
        // object is still on the stack, so it goes once control is back in the event loop.
        m_thread.release()->deleteLater();
        return;
    }
    if (!m_thread->isFinished())
        parkStoppedThread(std::move(m_thread));
    m_thread.reset();
}

void TCatalogue::parkStoppedThread(std::unique_ptr<TFontSearchThread> thread) {
    // Threads parked before that have ended go now (their end may have come before the
    // connection below was made).
    std::erase_if(m_stoppedThreads, [](const auto& t) { return t->isFinished(); });
    TFontSearchThread* t = thread.get();
    m_stoppedThreads.push_back(std::move(thread));
    connect(t, &QThread::finished, this, [this, t] {
        std::erase_if(m_stoppedThreads, [t](const auto& p) { return p.get() == t; });
    });
}

bool TCatalogue::isScanning() const {
    return m_thread && !m_endHandled;
}

void TCatalogue::EvFontFound(const std::vector<TFontFileItem*>& items) {
    if (m_destroying)
        return;
    m_model->appendItems(items);
    Q_EMIT itemsAppended(items);
}

void TCatalogue::EvFontSearchThreadTerminate(bool showBadFonts) {
    m_endHandled = true;
    QStringList bad;
    if (m_thread) {
        bad = m_thread->badFonts();
        const auto& st = m_thread->stats();
        // A stopped scan's cache may still be being read: its figure is not known.
        const double cacheLoadMs = m_thread->listEndedByStop() ? 0.0 : st.cacheLoadMs;
        m_lastStats = {{QStringLiteral("scan"), st.searchMs},
                       {QStringLiteral("waitGui"), st.waitGuiMs},
                       {QStringLiteral("cpu"), st.cpuMs},
                       {QStringLiteral("systemCpu"), st.systemCpuMs},
                       {QStringLiteral("installed"), st.installedMs},
                       {QStringLiteral("sort"), st.sortMs},
                       {QStringLiteral("handOvers"), st.handOvers},
                       {QStringLiteral("cacheLoad"), cacheLoadMs},
                       {QStringLiteral("filesRead"), st.filesRead},
                       {QStringLiteral("filesFromCache"), st.filesFromCache}};
    }
    m_badFonts += bad;
    // The order prepared by the scan thread fits when the rows are exactly the ones it saw and
    // the sorter's column, direction and locale are still those of the plan; else the sort
    // runs here.
    const bool prepared = m_thread && m_planned && m_sorter && m_thread->sortPrepared() &&
                          m_thread->sortRows() == m_model->items() &&
                          m_sorter->SortColumn() == m_planSortColumn &&
                          m_sorter->SortAscendingNow() == m_planSortAscending &&
                          m_sorter->collationLocale() == m_planSortLocale;
    m_lastStats.insert(QStringLiteral("sortPrepared"), prepared);
    // The view takes what it needs of the rows in the scan's order (the column texts: in that
    // order the items are reached about as they lie in memory), then the rows are sorted.
    Q_EMIT listComplete();
    if (prepared)
        m_sorter->DoSortPrepared(m_thread->sortOrder());
    else if (m_sorter)
        m_sorter->DoSort(false);
    Q_EMIT scanEnded();
    // The rest of the temporary fonts loads in the background, in list order.
    std::vector<TFontFileItem*> toLoad;
    toLoad.reserve(m_model->items().size());
    for (TFontFileItem* item : m_model->items())
        if (!item->FInstalled)
            toLoad.push_back(item);
    m_loader->queue(toLoad);
    m_loader->startBackground();
    Q_EMIT scanFinished();
    const QStringList files = m_badFonts;
    m_badFonts.clear();
    if (showBadFonts && !files.isEmpty())
        Q_EMIT badFontsFound(files);
}

void TCatalogue::RemoveFonts() {
    m_loader->removeAll();
}

// --- temporary fonts -----------------------------------------------------------------------

bool TCatalogue::ensureLoaded(const TFontFileItem* item) {
    return m_loader->ensureLoaded(item);
}

bool TCatalogue::ensureLoaded(const std::vector<const TFontFileItem*>& items) {
    return m_loader->ensureLoaded(items);
}

int TCatalogue::pendingLoads() const {
    return m_loader->pending();
}

void TCatalogue::setBackgroundLoading(bool on) {
    m_loader->setBackground(on);
}

// --- rows ----------------------------------------------------------------------------------

void TCatalogue::removeItems(const std::vector<const TFontFileItem*>& items) {
    if (items.empty())
        return;
    m_loader->forget(items);
    m_model->removeItems(items);
}
