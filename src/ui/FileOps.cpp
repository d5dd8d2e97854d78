#include "ui/FileOps.h"

#include "platform/Locations.h"
#include "ui/Messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace FileOps {
namespace {

// Copies source to a temporary name beside target, then renames it over target.
bool copyReplacing(const QString& source, const QString& target, QString* error) {
    const QFileInfo ti(target);
    const QString temp = ti.absolutePath() + QStringLiteral("/.") + ti.fileName() +
                         QStringLiteral(".glyphmoor-") +
                         QUuid::createUuid().toString(QUuid::Id128).left(8);
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = in.errorString();
        return false;
    }
    QFile out(temp);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = out.errorString();
        return false;
    }
    char buffer[256 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0 || (n > 0 && out.write(buffer, n) != n)) {
            *error = n < 0 ? in.errorString() : out.errorString();
            out.close();
            QFile::remove(temp);
            return false;
        }
        if (n == 0)
            break;
    }
    out.setPermissions(in.permissions());
    if (!out.flush()) {
        *error = out.errorString();
        out.close();
        QFile::remove(temp);
        return false;
    }
    out.close();
    // rename(2) replaces the target atomically.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) !=
        0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(temp);
        return false;
    }
    return true;
}

} // namespace

Outcome transferFile(const Transfer& t, bool move, QWidget* parent) {
    const QFileInfo si(t.source);
    if (!si.isFile()) {
        Msg::error(QStringLiteral("Die Datei \"%1\" wurde nicht gefunden.").arg(t.source), parent);
        return Outcome::Failed;
    }
    const QFileInfo ti(t.target);
    if (ti.exists()) {
        if (ti.canonicalFilePath() == si.canonicalFilePath())
            return Outcome::Skipped; // the file itself
        if (ti.isDir()) {
            Msg::error(QStringLiteral("Die Datei \"%1\" kann nicht ersetzt werden, weil dort ein "
                                      "Ordner dieses Namens liegt.")
                           .arg(t.target),
                       parent);
            return Outcome::Failed;
        }
        if (!Msg::confirm(QStringLiteral("Die Datei \"%1\" ist bereits vorhanden. Soll sie durch "
                                         "\"%2\" ersetzt werden?")
                              .arg(t.target, t.source),
                          parent))
            return Outcome::Skipped;
    }
    QString error;
    bool ok = false;
    if (move && std::rename(QFile::encodeName(t.source).constData(),
                            QFile::encodeName(t.target).constData()) == 0) {
        ok = true;
    } else {
        ok = copyReplacing(t.source, t.target, &error);
        if (ok && move && !QFile::remove(t.source)) {
            // The copy exists; the original could not be removed.
            Msg::error(QStringLiteral("Die Datei \"%1\" wurde nach \"%2\" kopiert, konnte aber "
                                      "nicht entfernt werden.")
                           .arg(t.source, t.target),
                       parent);
            return Outcome::Failed;
        }
    }
    if (!ok) {
        Msg::error(QStringLiteral("Die Datei \"%1\" konnte nicht nach \"%2\" %3 werden:\n%4")
                       .arg(t.source, t.target,
                            move ? QStringLiteral("verschoben") : QStringLiteral("kopiert"), error),
                   parent);
        return Outcome::Failed;
    }
    return Outcome::Done;
}

std::vector<Outcome> transferFiles(const std::vector<Transfer>& files, bool move, QWidget* parent) {
    std::vector<Outcome> result(files.size(), Outcome::Cancelled);
    std::unique_ptr<QProgressDialog> progress;
    QElapsedTimer timer;
    timer.start();
    for (size_t i = 0; i < files.size(); ++i) {
        if (!progress && timer.elapsed() > 700 && i + 1 < files.size()) {
            progress = std::make_unique<QProgressDialog>(
                move ? QStringLiteral("Dateien werden verschoben...")
                     : QStringLiteral("Dateien werden kopiert..."),
                QStringLiteral("Abbrechen"), 0, int(files.size()), parent);
            progress->setObjectName(QStringLiteral("FileOpsProgress"));
            progress->setWindowModality(Qt::WindowModal);
            progress->setMinimumDuration(0);
        }
        if (progress) {
            progress->setValue(int(i));
            progress->setLabelText(QFileInfo(files[i].source).fileName());
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            if (progress->wasCanceled())
                break;
        }
        result[i] = transferFile(files[i], move, parent);
    }
    return result;
}

bool moveToTrash(const QString& path, QWidget* parent, bool showError) {
    // Qt 6.4 trashes into the current folder when the data folder is missing.
    QDir().mkpath(Locations::dataHome());
    if (QFileInfo::exists(path) && QFile::moveToTrash(path))
        return true;
    if (showError)
        Msg::error(
            QStringLiteral("Die Datei \"%1\" konnte nicht in den Papierkorb verschoben werden.")
                .arg(path),
            parent);
    return false;
}

} // namespace FileOps
