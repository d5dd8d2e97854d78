#include "catalogue/FontSearchThread.h"

#include "catalogue/FindFile.h"
#include "platform/AppPaths.h"
#include "platform/FontRegistry.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <chrono>

QString DefaultFontExt() {
    return QStringLiteral("*.ttf;*.ttc;*.otf;*.pfm;*.pfb;*.otc");
}

void TFontSearchThread::scanBlocking(TFontDirList& list, const QString& fontExt,
                                     std::vector<TFontFileItem*>& listed, QStringList& bad) {
    listed.clear();
    TFontSearchThread thread(list, false, fontExt, [&](const std::vector<TFontFileItem*>& items) {
        listed.insert(listed.end(), items.begin(), items.end());
    });
    thread.start();
    thread.waitServing();
    bad = thread.badFonts();
}

TFontSearchThread::TFontSearchThread(TFontDirList& list, bool update, const QString& fontExt,
                                     FoundHandler onFound, QObject* parent)
    : QThread(parent), m_list(list), m_update(update), m_fontExt(fontExt),
      m_onFound(std::move(onFound)) {
}

TFontSearchThread::~TFontSearchThread() {
    Terminate();
    if (isRunning())
        waitServing();
}

void TFontSearchThread::Terminate() {
    m_terminated.store(true);
    // A scan thread waiting for a hand-over that the GUI thread cannot finish now (it is the
    // one stopping the scan, from inside a row handler) gives up waiting.
    m_cv.notify_all();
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

void TFontSearchThread::handOver(std::vector<TFontFileItem*>& batch) {
    if (batch.empty())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.swap(batch);
        m_pendingSet = true;
    }
    batch.clear();
    // Queued to the GUI thread; dropped when this object is gone. A waiting GUI thread serves
    // it from waitServing instead.
    QElapsedTimer waited;
    waited.start();
    QMetaObject::invokeMethod(
        this, [this] { serveHandOver(); }, Qt::QueuedConnection);
    m_cv.notify_all();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait(lock, [this] { return !m_pendingSet || Terminated(); });
    m_stats.waitGuiMs += static_cast<double>(waited.nsecsElapsed()) / 1e6;
    ++m_stats.handOvers;
}

void TFontSearchThread::dropPairedPfb(TFontFileList& files, std::size_t from) {
    if (from >= files.size())
        return;
    // Base paths (folder + name without extension) of every ".pfm" found.
    QSet<QString> pfmBases;
    auto basePath = [](const QString& path) { return path.left(path.size() - 4); };
    auto hasExt = [](const QString& path, QLatin1String ext) {
        return path.size() > 4 && path.right(4).compare(ext, Qt::CaseInsensitive) == 0;
    };
    for (std::size_t i = from; i < files.size(); ++i)
        if (hasExt(files[i]->FFullFileName, QLatin1String(".pfm")))
            pfmBases.insert(basePath(files[i]->FFullFileName));
    if (pfmBases.isEmpty())
        return;
    const auto first = files.begin() + static_cast<std::ptrdiff_t>(from);
    files.erase(std::remove_if(first, files.end(),
                               [&](const std::unique_ptr<TFontFileItem>& f) {
                                   return hasExt(f->FFullFileName, QLatin1String(".pfb")) &&
                                          pfmBases.contains(basePath(f->FFullFileName));
                               }),
                files.end());
}

void TFontSearchThread::unlistBatch() {
    // Read before the stop but never shown: an update scan lists them later.
    for (TFontFileItem* item : m_batch)
        item->FListed = false;
    m_batch.clear();
}

void TFontSearchThread::readItems(TFontDirItem* dir, std::size_t from) {
    TFontFileList& files = dir->FFiles;
    for (std::size_t i = from; i < files.size(); ++i) {
        if (Terminated())
            return;
        TFontFileItem* item = files[i].get();
        item->FFolder = dir;
        if (item->FListed)
            continue;
        try {
            item->LoadFromFile();
        } catch (...) {
            m_badFonts << item->FFullFileName;
            continue;
        }
        bool isInstalled = false;
        if (!m_installed.all.empty()) {
            // Canonical path: the folder's canonical path is looked up once per folder; a file
            // that is itself a link is resolved on its own.
            const QString& path = item->FFullFileName;
            const int slash = path.lastIndexOf(QLatin1Char('/'));
            const QString folder = path.left(slash);
            auto it = m_canonicalFolders.find(folder);
            if (it == m_canonicalFolders.end())
                it = m_canonicalFolders.insert(folder, QFileInfo(folder).canonicalFilePath());
            const QFileInfo fi(path);
            const QString canonical = (fi.isSymLink() || it.value().isEmpty())
                                          ? fi.canonicalFilePath()
                                          : it.value() + path.mid(slash);
            isInstalled = !canonical.isEmpty() && m_installed.contains(canonical);
        }
        item->FInstalled = isInstalled;
        if (item->HasName())
            m_batch.push_back(item);
        item->FListed = true;
        // The first readable font goes at once, then batches by size or age.
        if (!m_batch.empty() &&
            (m_firstHandOver || static_cast<int>(m_batch.size()) >= m_batchMax ||
             m_sinceHandOver.elapsed() >= m_batchDelayMs)) {
            if (Terminated()) {
                unlistBatch();
                return;
            }
            handOver(m_batch);
            m_firstHandOver = false;
            m_sinceHandOver.restart();
        }
    }
}

void TFontSearchThread::scanFolders() {
    // Every folder's old items go first, also those of folders a stop will not reach: their
    // rows are gone, and an update scan must not take them for listed fonts.
    for (auto& dirPtr : m_list)
        dirPtr->ClearFiles();
    for (auto& dirPtr : m_list) {
        if (Terminated())
            break;
        TFontDirItem* dir = dirPtr.get();
        dir->ClearFiles();
        if (!dir->FActive || dir->FDirectory.isEmpty() || !QFileInfo(dir->FDirectory).isDir())
            continue;
        TFindFile finder;
        finder.setExternalAbortFlag(&m_terminated);
        finder.setFileMask(m_fontExt);
        finder.setFolderDepth(dir->FSubDirs ? -1 : 0);
        try {
            finder.setLocation(dir->FDirectory);
        } catch (const std::exception&) {
            continue; // vanished meanwhile
        }
        finder.OnFound = [dir](TFindFile&, const QString& folder, qint64, const TFindEntry& e) {
            if (e.isDirectory())
                return;
            auto item = std::make_unique<TFontFileItem>(AppPaths::joinPath(folder, e.Name));
            item->FFolder = dir;
            dir->FFiles.push_back(std::move(item));
        };
        // Each folder's files are read as soon as the folder has been listed, so the first rows
        // appear while the rest of the tree is still being walked. A ".pfb" is dropped when a
        // ".pfm" of the same base name lies beside it (the ".pfm" lists the pair).
        std::size_t settled = 0;
        auto settle = [&] {
            dropPairedPfb(dir->FFiles, settled);
            const std::size_t from = settled;
            settled = dir->FFiles.size();
            readItems(dir, from);
        };
        finder.OnFilesListed = [&](TFindFile&, const QString&) { settle(); };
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
            m_installed = FontRegistry::installedFonts();
            m_sinceHandOver.start();
            if (!m_update) {
                scanFolders();
            } else {
                for (auto& dirPtr : m_list) {
                    if (Terminated())
                        break;
                    readItems(dirPtr.get(), 0);
                }
            }
            if (!Terminated())
                handOver(m_batch);
            else
                unlistBatch();
            m_stats.searchMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
        } catch (...) {
            // Nothing may leave the thread; what was handed over stays listed.
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_finished = true;
    }
    m_cv.notify_all();
}
