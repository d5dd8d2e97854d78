#pragma once
// TFontFolderFinder walks a folder and reports every folder holding at least one font file
// (the search behind "Schriften suchen").
//
// The walk keeps out of /proc, /sys, /dev and /run and of mounts of pseudo or network file
// systems below the chosen folder, and enters no folder twice (a link to a folder already
// entered, found by device and inode, is skipped), so link loops end. It runs on the calling
// thread; OnNewFolder and OnIdle are where the caller pumps events and may call Abort.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <functional>
#include <set>
#include <utility>
#include <vector>

class TFontFolderFinder {
public:
    TFontFolderFinder();

    // ";"-separated masks of the form "*.ext" (letter case of the extension ignored).
    void setMasks(const QString& masks);
    // Devices that are not entered; default: those of the pseudo and network mounts of this
    // process and of every mount at or below /proc, /sys, /dev and /run.
    void setSkippedDevices(std::set<dev_t> devices) { FSkippedDevices = std::move(devices); }
    // Folders that are not entered (with all below them) unless the search starts inside one.
    void setSkippedRoots(const QStringList& roots) { FSkippedRoots = roots; }

    // Walks folder (recursive: all sub-folders, else the folder alone). Returns at once when
    // Abort was called before.
    void Execute(const QString& folder, bool recursive);
    void Abort() { FAborted = true; }
    bool Aborted() const { return FAborted; }
    bool matches(const QString& fileName) const;

    // Each folder entered, before its entries are read.
    std::function<void(const QString& folder)> OnNewFolder;
    // Once for each folder that holds at least one matching file.
    std::function<void(const QString& folder)> OnFontFolder;
    // Instead of OnFontFolder (when set) for such a folder whose path is not valid UTF-8: Qt's
    // file functions cannot reach it. The path as text, invalid bytes as "\xHH".
    std::function<void(const QString& shownPath)> OnFontFolderNotUtf8;
    // Every few hundred entries of a large folder.
    std::function<void()> OnIdle;

    int FoldersEntered() const { return FFoldersEntered; }

private:
    std::vector<QByteArray> FExtensions; // ".ttf", lower case
    std::set<dev_t> FSkippedDevices;
    QStringList FSkippedRoots;
    bool FAborted = false;
    int FFoldersEntered = 0;
};
