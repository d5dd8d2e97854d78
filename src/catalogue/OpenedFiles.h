#pragma once
// "Geöffnete Dateien": fonts the user opened by name (file arguments, a hand-over from a later
// start, files dropped on the list). They form sources of their own beside the configured
// folders and are never written into the folder list.
#include "catalogue/FontDirItem.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// Caption of these sources where the window names them (German UI text).
inline constexpr char kOpenedFilesCaption[] = "Geöffnete Dateien";

// Files opened one by one, or one opened folder (walked with its sub-folders).
class TOpenedFilesSource : public TFontSource {
public:
    static std::unique_ptr<TOpenedFilesSource> files(const QStringList& files);
    static std::unique_ptr<TOpenedFilesSource> folder(const QString& folder);

    TScanPlan scanPlan() const override { return m_plan; }
    // Whether this source names path (a file of its own, or a folder it walks).
    bool names(const QString& path) const;

private:
    TScanPlan m_plan;
    QSet<QString> m_names; // the plan's files, for names()
};

// What the opened names are: font files and folders to list, and the rest with the reason why
// they are not ("path – reason", as the unreadable files of a scan are named).
struct TOpenedNames {
    QStringList files;
    QStringList folders;
    QStringList unreadable;
};
// Sorts out names given as the file system's bytes (absolute): each name once, in the given
// order. Looks at each name with one stat; reads no file.
TOpenedNames classifyOpenedNames(const QList<QByteArray>& names);
