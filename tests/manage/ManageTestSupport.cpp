/*
 * Builds the font items and the disk state that the tests work on, and reads back the results. The
 * managetest helpers fill items from given strings, while the mtest ones load them from font
 * files. In TTestHost the folder items own the fonts and `rows` merely points at them, so a row is
 * valid only as long as its folder is. The usual order is resetFontState, copyFixture, addFolder,
 * the code under test, then fcListFiles or fileHash.
 */
#include "ManageTestSupport.h"

#include "common/TestEnv.h"
#include "fontfiles/FontRegistry.h"

#include <QCryptographicHash>
#include <QProcess>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace managetest {

TListHost::TListHost() : m_paths(std::make_unique<TPBPathList>()) {
}
TListHost::~TListHost() = default;

// Returns items from top to bottom whatever the order of selecting: rows {5, 1} come back as 1, 5.
// A copy is sorted, so `selected` keeps its order. A number outside the list, negative ones
// included, makes at() throw.
std::vector<TFontFileItem*> TListHost::takeSelection() {
    std::vector<TFontFileItem*> items;
    std::vector<int> sorted = selected;
    std::sort(sorted.begin(), sorted.end());
    for (int row : sorted)
        items.push_back(rows.at(std::size_t(row)));
    return items;
}

int TListHost::rowOf(const TFontFileItem* item) const {
    const auto it = std::find(rows.begin(), rows.end(), item);
    return it == rows.end() ? -1 : int(it - rows.begin());
}

std::unique_ptr<TFontFileItem> makeItem(const QString& folder, const QString& fileName,
                                        const QString& fullName, const QString& family,
                                        const TFontDirItem* entry) {
    // FFilePath keeps its trailing slash, so path and file name can simply be joined.
    QString dir = folder.endsWith('/') ? folder : folder + '/';
    auto item = std::make_unique<TFontFileItem>(dir + fileName);
    item->FFilePath = dir;
    item->FFileName = fileName;
    item->FFontName = fullName.toStdString();
    item->FFamily = family.toStdString();
    item->FNiceName = fullName;
    item->SetFolder(entry);
    return item;
}

// Call this before opening the dialog: a modal dialog blocks its caller, and the timer then fires
// from the dialog's own event loop. It polls every 10 ms without a time limit until a modal widget
// is active.
void answerNextDialog(std::function<void(QWidget* dialog)> answer) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (QWidget* dlg = QApplication::activeModalWidget()) {
            // Stopped before answering, because the answer may run an event loop of its own and a
            // further tick would answer again. Deletion is deferred since the timer is still
            // emitting its signal.
            timer->stop();
            timer->deleteLater();
            answer(dlg);
        }
    });
    timer->start();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// An unreadable file and an empty one both give an empty array.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace managetest

namespace mtest {

int TTestHost::rowOf(const TFontFileItem* item) const {
    const auto it = std::find(rows.begin(), rows.end(), item);
    return it == rows.end() ? -1 : int(it - rows.begin());
}

void TTestHost::removeItems(const std::vector<const TFontFileItem*>& items) {
    // Only the rows go; the folders still own the items, so the pointers recorded here remain
    // usable in later checks.
    removed.insert(removed.end(), items.begin(), items.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](TFontFileItem* r) {
                                  return std::find(items.begin(), items.end(), r) != items.end();
                              }),
               rows.end());
}

TFontDirItem* TTestHost::addFolder(const QString& dir, const QStringList& fileNames) {
    auto folder = std::make_unique<TFontDirItem>();
    folder->SetDirectory(dir);
    folder->SetActive(true);
    // Derived from the path, so listing the fonts folder itself gives rows that are handled in
    // place.
    folder->SetWinFontDir(IsWinFontDir(dir));
    for (const QString& name : fileNames) {
        auto item = std::make_unique<TFontFileItem>(QDir(dir).filePath(name));
        item->LoadFromFile();
        item->SetFolder(folder.get());
        item->SetListed(true);
        rows.push_back(item.get());
        folder->Files().push_back(std::move(item));
    }
    dirs.push_back(std::move(folder));
    return dirs.back().get();
}

// Adds one face of a collection as a row of its own. Returns null, with nothing added, if the face
// cannot be loaded.
TFontFileItem* TTestHost::addFace(TFontDirItem* folder, const QString& fileName, int face) {
    auto item = std::make_unique<TFontFileItem>(QDir(folder->Directory()).filePath(fileName));
    item->FFaceIndex = face;
    if (item->LoadFromFile() != 0)
        return nullptr;
    item->SetFolder(folder);
    item->SetListed(true);
    rows.push_back(item.get());
    folder->Files().push_back(std::move(item));
    return folder->Files().back().get();
}

TFontFileItem* TTestHost::item(const QString& fileName) const {
    for (TFontFileItem* r : rows)
        if (r->FFileName == fileName)
            return r;
    // Finds items that removeItems has taken out of the rows but a folder still owns.
    for (const auto& d : dirs)
        for (const auto& f : d->Files())
            if (f->FFileName == fileName)
                return f.get();
    return nullptr;
}

void resetFontState() {
    QDir fonts(gmtest::userFontsDir());
    fonts.removeRecursively();
    QDir().mkpath(gmtest::userFontsDir());
    QDir(gmtest::dataHome() + "/Trash").removeRecursively();
    QFile::remove(FontRegistry::rejectConfFile());
    // Comes last, so that the cache reflects the emptied folder and the missing reject file.
    FontRegistry::refreshFontCache();
}

bool copyFixture(const QString& fixture, const QString& dir, const QString& name) {
    QDir().mkpath(dir);
    const QString to = QDir(dir).filePath(name.isEmpty() ? fixture : name);
    // QFile::copy refuses to overwrite, so an existing target has to go first.
    QFile::remove(to);
    return QFile::copy(gmtest::fixturesDir() + "/" + fixture, to);
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// An unreadable file gives an empty result, which differs from any real SHA-256 value but equals
// that of another unreadable file.
QByteArray fileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Asks a separate process, which sees the configuration on disk and not what this program has
// loaded for itself. A collection can appear once per face, so test for containment, not for the
// number of entries.
QStringList fcListFiles() {
    QProcess p;
    p.start("fc-list", {"--format", "%{file}\n"});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

bool haveFixtures() {
    // One file stands for the whole fixture set; the others are not checked here.
    return QFileInfo::exists(gmtest::fixturesDir() + "/GlyphmoorType1-Regular.pfm");
}

} // namespace mtest
