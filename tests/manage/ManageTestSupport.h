#pragma once
// Support of the font management tests: a host with its own rows (no window), fixture copies,
// fontconfig asked from a separate process, file hashes.
#include "catalogue/FontDirItem.h"
#include "manage/ManageHost.h"
#include "settings/PBPathList.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace mtest {

// Rows are the items given (in that order); removals and icon changes are recorded.
class TTestHost : public TManageHost {
public:
    QWidget* window() override { return nullptr; }
    TPBPathList& paths() override { return FPaths; }
    std::vector<TFontFileItem*> takeSelection() override { return selection; }
    int rowCount() const override { return int(rows.size()); }
    TFontFileItem* itemAt(int row) const override { return rows[size_t(row)]; }
    int rowOf(const TFontFileItem* item) const override;
    void setStatusProgress(const QString& text) override { progress << text; }
    TFontDirList* fontDirList() override { return &dirs; }
    void itemChanged(const TFontFileItem* item) override { changed.push_back(item); }
    void removeItems(const std::vector<const TFontFileItem*>& items) override;
    void fillFontList(bool update) override { fills.push_back(update); }
    void loadInstalledCopy(const QString& resource) override { loaded << resource; }

    // A folder item with items read from the given files (all become rows).
    TFontDirItem* addFolder(const QString& dir, const QStringList& fileNames);
    TFontFileItem* item(const QString& fileName) const;

    TFontDirList dirs;
    std::vector<TFontFileItem*> rows;
    std::vector<TFontFileItem*> selection;
    QStringList progress;
    QStringList loaded;
    std::vector<const TFontFileItem*> changed;
    std::vector<const TFontFileItem*> removed;
    std::vector<bool> fills;

private:
    TPBPathList FPaths;
};

// Empties the fonts folder, the trash and this program's fontconfig file.
void resetFontState();
// Copies a fixture font into dir under the given name (empty: its own name).
bool copyFixture(const QString& fixture, const QString& dir, const QString& name = QString());
bool writeFile(const QString& path, const QByteArray& bytes);
QByteArray fileHash(const QString& path);
// The files fontconfig lists, asked from a separate process (fc-list).
QStringList fcListFiles();
bool haveFixtures();

} // namespace mtest
