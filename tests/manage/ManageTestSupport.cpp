#include "ManageTestSupport.h"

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

void answerNextDialog(std::function<void(QWidget* dialog)> answer) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (QWidget* dlg = QApplication::activeModalWidget()) {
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

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace managetest
