#pragma once
// Shared pieces of the font management tests: a host over a plain list of rows, items built by
// hand, a modal dialog answered by a callback, and file helpers; for install and uninstall
// (namespace mtest) a host whose rows are real font files, fixture copies, fontconfig asked from
// a separate process, file hashes.
#include "catalogue/FontDirItem.h"
#include "manage/ManageHost.h"
#include "settings/PBPathList.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

inline std::ostream& operator<<(std::ostream& os, const QString& s) {
    return os << s.toStdString();
}
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace managetest {

class TListHost : public TManageHost {
public:
    TListHost();
    ~TListHost() override;

    std::vector<TFontFileItem*> rows;
    std::vector<int> selected; // rows
    TFontDirList dirs;
    QStringList statusTexts;
    QStringList statusMessages; // lines that confirm a finished operation
    int selectRowsCalls = 0;

    QWidget* window() override { return nullptr; }
    TPBPathList& paths() override { return *m_paths; }
    std::vector<TFontFileItem*> takeSelection() override;
    int rowCount() const override { return int(rows.size()); }
    TFontFileItem* itemAt(int row) const override { return rows.at(std::size_t(row)); }
    int rowOf(const TFontFileItem* item) const override;
    void setStatusProgress(const QString& text) override { statusTexts << text; }
    void showStatusMessage(const QString& text) override { statusMessages << text; }
    const TFontDirList& fontDirs() const override { return dirs; }
    void selectRows(const std::vector<int>& r) override {
        selected = r;
        ++selectRowsCalls;
    }

private:
    std::unique_ptr<TPBPathList> m_paths;
};

// A file item for folder/fileName with the names given (no file is read).
std::unique_ptr<TFontFileItem> makeItem(const QString& folder, const QString& fileName,
                                        const QString& fullName, const QString& family,
                                        const TFontDirItem* entry = nullptr);

// Runs `answer` on the next modal dialog that opens (from the event loop), e.g. to fill it and
// press OK; `answer` gets the dialog.
void answerNextDialog(std::function<void(QWidget* dialog)> answer);

void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

} // namespace managetest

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
    const TFontDirList& fontDirs() const override { return dirs; }
    void selectRows(const std::vector<int>&) override {}
    TFontDirList* fontDirList() override { return &dirs; }
    void itemChanged(const TFontFileItem* item) override { changed.push_back(item); }
    void removeItems(const std::vector<const TFontFileItem*>& items) override;
    void fillFontList(bool update) override { fills.push_back(update); }
    void loadInstalledCopy(const QString& resource) override { loaded << resource; }

    // A folder item with items read from the given files (all become rows).
    TFontDirItem* addFolder(const QString& dir, const QStringList& fileNames);
    TFontFileItem* item(const QString& fileName) const;
    // Face `face` of a collection file of folder, read and added as a row of its own.
    TFontFileItem* addFace(TFontDirItem* folder, const QString& fileName, int face);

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
