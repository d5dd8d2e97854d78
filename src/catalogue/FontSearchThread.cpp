#include "catalogue/FontSearchThread.h"

#include "catalogue/FindFile.h"
#include "platform/AppPaths.h"
#include "platform/FontRegistry.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>

#include <chrono>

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
}

bool TFontSearchThread::serveHandOver() {
    std::vector<TFontFileItem*> batch;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_pendingSet)
            return false;
        batch.swap(m_pending);
    }
    try {
        if (m_onFound)
            m_onFound(batch);
    } catch (...) {
        // A failing row must not stop the scan or leave it waiting.
    }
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
    QMetaObject::invokeMethod(
        this, [this] { serveHandOver(); }, Qt::QueuedConnection);
    m_cv.notify_all();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait(lock, [this] { return !m_pendingSet; });
}

void TFontSearchThread::dropPairedPfb(TFontFileList& files) {
    // Base paths (folder + name without extension) of every ".pfm" found.
    QSet<QString> pfmBases;
    auto basePath = [](const QString& path) { return path.left(path.size() - 4); };
    auto hasExt = [](const QString& path, QLatin1String ext) {
        return path.size() > 4 && path.right(4).compare(ext, Qt::CaseInsensitive) == 0;
    };
    for (const auto& f : files)
        if (hasExt(f->FFullFileName, QLatin1String(".pfm")))
            pfmBases.insert(basePath(f->FFullFileName));
    if (pfmBases.isEmpty())
        return;
    std::erase_if(files, [&](const std::unique_ptr<TFontFileItem>& f) {
        return hasExt(f->FFullFileName, QLatin1String(".pfb")) &&
               pfmBases.contains(basePath(f->FFullFileName));
    });
}

void TFontSearchThread::searchPhase() {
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
        try {
            finder.Execute();
        } catch (const std::exception&) {
            // A folder that cannot be read any more is passed over; what was found stays.
        }
        dropPairedPfb(dir->FFiles);
    }
}

void TFontSearchThread::readingPhase() {
    const FontRegistry::InstalledFonts installed = FontRegistry::installedFonts();
    std::vector<TFontFileItem*> batch;
    batch.reserve(static_cast<std::size_t>(m_batchMax));
    QElapsedTimer sinceHandOver;
    sinceHandOver.start();
    bool first = true;
    for (auto& dirPtr : m_list) {
        if (Terminated())
            break;
        for (auto& itemPtr : dirPtr->FFiles) {
            if (Terminated())
                break;
            TFontFileItem* item = itemPtr.get();
            if (item->FListed)
                continue;
            item->FFolder = dirPtr.get();
            try {
                item->LoadFromFile();
            } catch (...) {
                m_badFonts << item->FFullFileName;
                continue;
            }
            if (!installed.all.empty()) {
                const QString canonical = QFileInfo(item->FFullFileName).canonicalFilePath();
                item->FInstalled = !canonical.isEmpty() && installed.contains(canonical);
            } else {
                item->FInstalled = false;
            }
            if (item->HasName())
                batch.push_back(item);
            item->FListed = true;
            if (!batch.empty() && (first || static_cast<int>(batch.size()) >= m_batchMax ||
                                   sinceHandOver.elapsed() >= m_batchDelayMs)) {
                if (Terminated())
                    batch.clear();
                else
                    handOver(batch);
                first = false;
                sinceHandOver.restart();
            }
        }
    }
    if (!Terminated())
        handOver(batch);
}

void TFontSearchThread::run() {
    if (m_onFound) {
        try {
            if (!m_update)
                searchPhase();
            readingPhase();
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
