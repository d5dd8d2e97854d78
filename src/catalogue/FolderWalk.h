#pragma once
// The scan's walk through a folder: the same files, unreadable entries and order as TFindFile
// with the scan's settings (masks, with or without sub-folders, no stat of plain files, the
// trash folders passed over, each folder entered once), but the folders are listed in
// parallel on a thread pool while the calling thread hands their results on in walk order.
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QThreadPool;

// A file the walk found: its full path and whether it is a plain directory entry (false: a
// symbolic link, or an entry the walk had to look at).
struct TWalkedFile {
    QString path;
    bool noLink = false;
};

class TFolderWalk {
public:
    // Called on the thread that runs walk, in walk order: an entry that cannot be read (path
    // as text, German reason), and the matching files of one folder (the handler may take
    // them; the vector is emptied afterwards).
    struct TEvents {
        std::function<void(const QString& path, const QString& reason)> unreadable;
        std::function<void(std::vector<TWalkedFile>& files)> filesListed;
    };
    // masks: ";"-separated ("*.ttf;*.otf"), without regard to case. pool lists the folders (at
    // listingPriority, so that the listing goes before other work queued there); it may be the
    // pool the calling thread runs on. stop ends the walk after the entry in progress.
    TFolderWalk(const QString& masks, QThreadPool& pool, const std::atomic<bool>& stop,
                int listingPriority = 1);
    // Walks the folder (and its sub-folders when subFolders). False when it is no folder.
    bool walk(const QString& folder, bool subFolders, const TEvents& events);

private:
    struct TNode;
    void list(TNode& node) const;
    // Marks the node as being listed; false when another thread has taken it.
    static bool claim(TNode& node);
    // Lists the node unless another thread does or did (then waits for that listing).
    void listNow(TNode& node) const;
    void listClaimed(TNode& node) const;
    void listLater(const std::shared_ptr<TNode>& node);
    bool nameMatches(const QString& name) const;
    bool asciiNameMatches(const char* name, std::size_t length) const;

    QStringList m_masks; // upper-cased
    QThreadPool& m_pool;
    const std::atomic<bool>& m_stop;
    int m_priority;
};
