#pragma once
// "Geöffnete Dateien": the file or folder to select once its row is listed (TOpenedTarget), the
// names of a drop from the file manager, and which opened names are new to the list.
#include "catalogue/OpenedFiles.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

class QMimeData;
class TFontFileItem;
class TFontSource;

class TOpenedTarget {
public:
    // The first name given decides what is shown: the first file, else the first folder.
    void aim(const TOpenedNames& opened);
    bool pending() const { return !m_target.isEmpty(); }
    void clear() { m_target.clear(); }
    // The item is the opened name to select (a file, its Type 1 partner, or a file inside an
    // opened folder).
    bool matches(const TFontFileItem& item) const;
    // The row selected as opened during this scan (kept in view after the scan's sort).
    void setShown(const TFontFileItem* item) { m_shown = item; }
    const TFontFileItem* takeShown();

private:
    QString m_target; // the file or folder to select once listed; empty: none
    bool m_targetIsFolder = false;
    const TFontFileItem* m_shown = nullptr;
};

// The local files and folders of a drop, as the file system's bytes.
QList<QByteArray> DroppedLocalNames(const QMimeData* data);

// The files and folders of opened that are neither listed already nor opened before.
TOpenedNames NewOpenedNames(const TOpenedNames& opened, const std::vector<TFontFileItem*>& listed,
                            const std::vector<TFontSource*>& sources);
