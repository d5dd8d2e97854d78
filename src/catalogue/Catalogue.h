#pragma once
// TCatalogue: the font list below the widgets. It owns the sources of the list (the configured
// folders, then any further sources), the scan thread, the temporary font loader and the rows
// (TFontListModel, one per listed item). A list view (catalogueui's TFontListPanel) shows the
// rows and follows the signals; the scan's end sorts the rows through the sorter given to it.
#include "catalogue/FontDirItem.h"

#include <QLocale>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <vector>

class TCustomIniFile;
class TFontListModel;
class TFontSearchThread;
class TListSorter;
class TScanCachePreload;
class TTemporaryFontLoader;

class TCatalogue : public QObject {
    Q_OBJECT
public:
    explicit TCatalogue(QObject* parent = nullptr);
    // Stops a running scan (without the unreadable-files dialog) and removes the temporary fonts.
    ~TCatalogue() override;
    // The same, then empties the rows, for an owner that goes before the catalogue (a view that
    // still shows the rows while it is being destroyed).
    void shutDown();

    // --- sources ---------------------------------------------------------------------------
    TFontDirList& FontDirList() { return m_fontDirList; }
    const TFontDirList& FontDirList() const { return m_fontDirList; }
    // Start-up load of the folder list (clears it first).
    void loadFontDirs(const TCustomIniFile& ini, const TFontDirLoadOptions& options = {});
    // Writes the folder sections (erases "FontDirs" first).
    void saveFontDirs(TCustomIniFile& ini) const;
    // Replaces the folder list by the given items (the old items and their files are freed).
    // Stops the scan, removes the temporary fonts and empties the list first.
    void replaceFontDirs(TFontDirList newItems);
    // A further source, scanned after the folders in the order added (owned from now on). Stops
    // the scan first; the next scan lists its files.
    TFontSource* addSource(std::unique_ptr<TFontSource> source);
    // Takes a further source out (its items are freed): stops the scan, removes the temporary
    // fonts and empties the list first.
    void removeSource(const TFontSource* source);
    // Every source in scan order: the folders, then the further sources.
    std::vector<TFontSource*> sources() const;

    // --- scan ------------------------------------------------------------------------------
    // Starts a scan: full (update false) or update (only items not yet listed).
    void FillFontList(bool update);
    // Stops a running scan and waits for it; only the scan's hand-overs are served meanwhile.
    // The end handler runs before this returns (badFontsFound is emitted when showBadFonts is
    // true). Afterwards the scan touches no item any more (a thread cut short may still be
    // ending in the background: it is waited for when the catalogue goes).
    void TerminateFontSearchThread(bool showBadFonts = true);
    // Removes the fonts loaded for this process (not those of the user's fonts folder).
    void RemoveFonts();
    bool isScanning() const;
    // Generation of the scan: counts up with each scan started. A row handler that may start or
    // stop a scan compares it before and after to know whether its items still live.
    quint64 scanGeneration() const { return m_scanGeneration; }
    // File masks of the scan, ";"-separated.
    const QString& FontExt() const { return m_fontExt; }
    void setFontExt(const QString& ext) { m_fontExt = ext; }
    // Unreadable files of the running scan (emptied by the end handler).
    const QStringList& BadFonts() const { return m_badFonts; }
    // Names that were to be listed but cannot be ("path – reason", e.g. opened names that are
    // no font files): named with the unreadable files at the end of the next scan.
    void addUnreadable(const QStringList& lines) { m_badFonts += lines; }
    // The sorter whose column and direction the end of a scan sorts by (the scan thread prepares
    // that order). Null: the scan's end does not sort. Not owned.
    void setSorter(TListSorter* sorter) { m_sorter = sorter; }
    TListSorter* sorter() const { return m_sorter; }
    // Figures of the last finished scan: "scan", "waitGui", "cpu" (the scan thread's processor
    // time), "installed", "sort", "cacheLoad" and "cacheSave" (ms), "handOvers", "filesRead",
    // "filesFromCache", and "sortPrepared" (the end-of-scan order prepared by the scan thread
    // was applied).
    QVariantMap lastScanStats() const { return m_lastStats; }
    // The scan cache file of later scans; empty: no cache. By default the user's cache folder
    // ($XDG_CACHE_HOME/Tavelin/Glyphmoor/ScanCache.bin, looked up at each scan's start).
    void setScanCacheFile(const QString& file) {
        m_scanCacheFile = file;
        m_scanCacheDefault = false;
    }

    // --- temporary fonts -------------------------------------------------------------------
    // Loads the item's face for this process if it is not installed and not loaded yet (GUI
    // thread). Returns false when loading failed.
    bool ensureLoaded(const TFontFileItem* item);
    // Loads every one of the items that is neither installed nor loaded yet, all before any face
    // is looked up, so the face list is built again once. True when all could be loaded.
    bool ensureLoaded(const std::vector<const TFontFileItem*>& items);
    // Temporary loads still waiting (background loading after a scan).
    int pendingLoads() const;
    // Background loading of the temporary fonts after a scan (on by default).
    void setBackgroundLoading(bool on);

    // --- rows ------------------------------------------------------------------------------
    TFontListModel* model() const { return m_model; }
    // Removes the rows of these items in one step (the items are not freed) and forgets them in
    // the temporary loading.
    void removeItems(const std::vector<const TFontFileItem*>& items);

Q_SIGNALS:
    // A scan is about to start: the old scan is stopped; the rows of a full scan (update false)
    // are still there and are emptied right after.
    void scanStarting(bool update);
    // The scan is set up and its thread starts right after.
    void scanStarted();
    // A hand-over: the items were appended as rows. A handler may stop this scan or start a
    // new one (which frees the items): scanGeneration() tells.
    void itemsAppended(const std::vector<TFontFileItem*>& items);
    // The scan's rows are complete, before they are sorted.
    void listComplete();
    // The rows are sorted; the catalogue is idle again (the background loading follows).
    void scanEnded();
    // After scanEnded, once the background loading has been queued.
    void scanFinished();
    // Unreadable files of a scan whose end is to show them.
    void badFontsFound(const QStringList& files);
    // The background loading of the temporary fonts has loaded its last font.
    void temporaryFontsLoaded();

private:
    void EvFontFound(const std::vector<TFontFileItem*>& items);
    void EvFontSearchThreadTerminate(bool showBadFonts);
    // Keeps a stopped scan's thread object until its thread has ended (it touches no item).
    void parkStoppedThread(std::unique_ptr<TFontSearchThread> thread);
    // Stops the scan, removes the temporary fonts and empties the rows.
    void clearRows(bool showBadFonts);

    TFontDirList m_fontDirList;
    std::vector<std::unique_ptr<TFontSource>> m_moreSources;
    QStringList m_badFonts;
    QString m_fontExt;
    std::unique_ptr<TFontSearchThread> m_thread;
    std::vector<std::unique_ptr<TFontSearchThread>> m_stoppedThreads;
    std::unique_ptr<TTemporaryFontLoader> m_loader;
    TFontListModel* m_model = nullptr;
    TListSorter* m_sorter = nullptr;
    bool m_endHandled = true;
    bool m_destroying = false;
    QVariantMap m_lastStats;
    QString m_scanCacheFile;
    bool m_scanCacheDefault = true;
    std::shared_ptr<TScanCachePreload> m_cachePreload; // for the first scan

    quint64 m_scanGeneration = 0;
    // The sorter's state the running scan prepares its end-of-scan order for.
    bool m_planned = false;
    int m_planSortColumn = 0;
    bool m_planSortAscending = true;
    QLocale m_planSortLocale;
};
