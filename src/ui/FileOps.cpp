/*
 * Copies, moves and trashes files, asking before a target is replaced and reporting failures in
 * message boxes. Every transfer runs in two stages: prepare checks source and target and settles
 * what happens to an existing target, then transfer does the work by renaming or through
 * copyReplacing. The public transfer functions differ in where the decision comes from: a
 * TReplaceQuestion shared by a run, one made for a single file, or a flag from the caller.
 * Temporary copies are locked while they are written, and removeCopyLeftovers relies on that lock
 * to tell abandoned copies from active ones.
 */
#include "ui/FileOps.h"

#include "platform/PendingFile.h"
#include "platform/Trash.h"
#include "ui/Messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileOps {
namespace {

// Returns a reference to the one stored hook, so setFailureHook can assign through it and transfer
// can test it. It is empty until a hook is set.
std::function<bool(const Transfer&)>& failureHook() {
    static std::function<bool(const Transfer&)> hook;
    return hook;
}

// The temporary copy beside its target: ".glyphmoor-" and 8 hex digits, short whatever the
// target's name (a name of 236 to 255 bytes leaves no room for more). Earlier versions put the
// target's name in front (".NAME.glyphmoor-XXXXXXXX").
const QRegularExpression& leftoverName() {
    static const QRegularExpression re(QStringLiteral("^\\.(.*\\.)?glyphmoor-[0-9a-f]{8}$"));
    return re;
}

// Copies source to a temporary name beside target, then renames it over target. The copy is
// locked while it is written, so cleaning up leftovers never takes a copy in progress.
bool copyReplacing(const QString& source, const QString& target, QString* error) {
    const QFileInfo ti(target);
    // The temporary file lies in the target's folder because rename(2) cannot cross file systems.
    // The Id128 form is lowercase hex, which the pattern in leftoverName expects; keep the two in
    // step.
    const QString temp = ti.absolutePath() + QStringLiteral("/.glyphmoor-") +
                         QUuid::createUuid().toString(QUuid::Id128).left(8);
    // German texts from the system's error numbers (Qt's own texts are English, and a full
    // disk reads "Unknown error" there).
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = WriteErrorText(errno);
        return false;
    }
    QFile out(temp);
    // NewOnly makes the open fail if the name is taken, so another copy's file is never truncated.
    // A failed open therefore removes nothing, as the file may not be ours. Unbuffered passes each
    // block straight on, so a full disk shows up at the write that hits it.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        *error = WriteErrorText(errno);
        return false;
    }
    ::flock(out.handle(), LOCK_EX);
    char buffer[256 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        // A short write counts as a failure too. Up to the rename only the temporary file has been
        // touched, so removing it leaves the old target as it was.
        if (n < 0 || (n > 0 && out.write(buffer, n) != n)) {
            *error = WriteErrorText(errno);
            out.close();
            QFile::remove(temp);
            return false;
        }
        if (n == 0)
            break;
    }
    // Set before the rename, so the target never appears under its final name with the temporary
    // file's default permissions.
    out.setPermissions(in.permissions());
    if (!out.flush()) {
        *error = WriteErrorText(errno);
        out.close();
        QFile::remove(temp);
        return false;
    }
    out.close();
    // rename(2) replaces the target atomically.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) !=
        0) {
        *error = WriteErrorText(errno);
        QFile::remove(temp);
        return false;
    }
    return true;
}

} // namespace

int removeCopyLeftovers(const QString& folder) {
    int removed = 0;
    // Hidden is needed because the temporary names begin with a dot. A folder that cannot be
    // listed gives no names and so a result of 0.
    const QStringList names =
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& name : names) {
        if (!leftoverName().match(name).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
        // The entry may have changed since the listing: O_NOFOLLOW refuses a symbolic link, and
        // O_NONBLOCK keeps a named pipe from blocking the open until the file type is checked
        // below.
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // The system releases a lock when the process holding it ends, so the copy of a killed run
        // can be locked here. LOCK_NB makes a held lock fail at once instead of waiting, and the
        // unlink happens while our own lock is held.
        struct stat st {};
        // A copy another run still writes holds its lock.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::unlink(path.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

namespace {

enum class Existing { Replace, Skip, Cancel };

// The checks before a transfer and, for an existing target, the decision; Failed/Skipped as an
// outcome, or no value to go on.
std::optional<Outcome> prepare(const Transfer& t, const std::function<Existing()>& decide,
                               QWidget* parent) {
    const QFileInfo si(t.source);
    if (!si.isFile()) {
        Msg::error(QStringLiteral("Die Datei \"%1\" wurde nicht gefunden.").arg(t.source), parent);
        return Outcome::Failed;
    }
    const QFileInfo ti(t.target);
    // exists() follows links and is false for a link that leads nowhere. Testing isSymLink() as
    // well makes such a link count as an existing target that needs a decision.
    if (ti.exists() || ti.isSymLink()) {
        // Canonical paths are compared, so the same file reached through a link or another
        // spelling is recognised. This comes before decide(), so no question is asked about it.
        if (ti.exists() && ti.canonicalFilePath() == si.canonicalFilePath())
            return Outcome::Skipped; // the file itself
        if (ti.isDir()) {
            Msg::error(QStringLiteral("Die Datei \"%1\" kann nicht ersetzt werden, weil dort ein "
                                      "Ordner dieses Namens liegt.")
                           .arg(t.target),
                       parent);
            return Outcome::Failed;
        }
        // Reached only for an existing target that is neither the source nor a folder, so decide()
        // runs at most once per transfer and not at all for a new target.
        switch (decide()) {
        case Existing::Replace:
            break;
        case Existing::Skip:
            return Outcome::Skipped;
        case Existing::Cancel:
            return Outcome::Cancelled;
        }
    }
    return std::nullopt;
}

Outcome transfer(const Transfer& t, bool move, QWidget* parent) {
    QString error;
    bool ok = false;
    // The hook is asked before anything touches the disk, so a simulated failure leaves both
    // source and target unchanged.
    if (failureHook() && failureHook()(t)) {
        error = QStringLiteral("Auf dem Datenträger ist nicht genügend Speicherplatz verfügbar.");
    } else if (move && std::rename(QFile::encodeName(t.source).constData(),
                                   QFile::encodeName(t.target).constData()) == 0) {
        ok = true;
    } else {
        // Plain copies come here, and so does a move whose rename failed, for example because the
        // target is on another file system. The reason for the failed rename is dropped; if the
        // copy fails too, its error is the one shown.
        ok = copyReplacing(t.source, t.target, &error);
        if (ok && move && !QFile::remove(t.source)) {
            // The copy exists; the original could not be removed.
            Msg::error(QStringLiteral("Die Datei \"%1\" wurde nach \"%2\" kopiert, konnte aber "
                                      "nicht entfernt werden.")
                           .arg(t.source, t.target),
                       parent);
            // Failed here does not mean that nothing happened: the target already holds the new
            // content and the source is still there.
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

} // namespace

TReplaceQuestion::TReplaceQuestion(bool several, QWidget* parent)
    : m_several(several), m_parent(parent) {
}

QString TReplaceQuestion::text(const QString& existingTarget) {
    return QStringLiteral("Die Datei \"%1\" ist bereits vorhanden. Soll sie ersetzt werden?")
        .arg(existingTarget);
}

bool TReplaceQuestion::shouldReplace(const QString& existingTarget) {
    // A cancelled question outranks a remembered answer. Both are checked before the box, so
    // neither state leads to another question.
    if (m_cancelled)
        return false;
    if (m_all)
        return m_allReplace;
    switch (Msg::askReplace(text(existingTarget), m_several, m_parent)) {
    case Msg::Answer::Yes:
        return true;
    case Msg::Answer::No:
        return false;
    case Msg::Answer::YesToAll:
        m_all = m_allReplace = true;
        return true;
    case Msg::Answer::NoToAll:
        m_all = true;
        m_allReplace = false;
        return false;
    case Msg::Answer::Cancel:
        m_cancelled = true;
        return false;
    }
    return false;
}

Outcome transferFile(const Transfer& t, bool move, TReplaceQuestion& question, QWidget* parent) {
    // Checked before prepare, so the files after a cancellation give no error box even if their
    // source is missing.
    if (question.cancelled())
        return Outcome::Cancelled;
    const auto early = prepare(
        t,
        [&] {
            if (question.shouldReplace(t.target))
                return Existing::Replace;
            // shouldReplace returns false for both "no" and cancel. The cancelled state has to be
            // read after that call to tell a skipped file from the end of the run.
            return question.cancelled() ? Existing::Cancel : Existing::Skip;
        },
        parent);
    return early ? *early : transfer(t, move, parent);
}

Outcome transferFile(const Transfer& t, bool move, QWidget* parent) {
    TReplaceQuestion question(false, parent);
    return transferFile(t, move, question, parent);
}

// The decision is a fixed flag and never Cancel, so the result is Done, Skipped or Failed.
Outcome transferFileAsked(const Transfer& t, bool move, bool replaceExisting, QWidget* parent) {
    const auto early = prepare(
        t, [&] { return replaceExisting ? Existing::Replace : Existing::Skip; }, parent);
    return early ? *early : transfer(t, move, parent);
}

void setFailureHook(std::function<bool(const Transfer&)> hook) {
    failureHook() = std::move(hook);
}

std::vector<Outcome> transferFiles(const std::vector<Transfer>& files, bool move, QWidget* parent) {
    // Files start out as Cancelled, so leaving the loop early gives the right outcome for those
    // not reached without a further pass.
    std::vector<Outcome> result(files.size(), Outcome::Cancelled);
    std::unique_ptr<QProgressDialog> progress;
    TReplaceQuestion question(files.size() > 1, parent);
    QElapsedTimer timer;
    timer.start();
    for (size_t i = 0; i < files.size(); ++i) {
        // The time is checked between files only, and no window is opened for the last one. With 3
        // files and a first one taking 900 ms, it appears before the second at 1 of 3; a single
        // file never gets one.
        if (!progress && timer.elapsed() > 700 && i + 1 < files.size()) {
            progress = std::make_unique<QProgressDialog>(
                move ? QStringLiteral("Dateien werden verschoben...")
                     : QStringLiteral("Dateien werden kopiert..."),
                QStringLiteral("Abbrechen"), 0, int(files.size()), parent);
            progress->setObjectName(QStringLiteral("FileOpsProgress"));
            progress->setWindowModality(Qt::WindowModal);
            // The 700 ms have already passed, so Qt's own delay before showing the window is
            // switched off.
            progress->setMinimumDuration(0);
        }
        if (progress) {
            progress->setValue(int(i));
            progress->setLabelText(QFileInfo(files[i].source).fileName());
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            if (progress->wasCanceled())
                break;
        }
        result[i] = transferFile(files[i], move, question, parent);
        if (question.cancelled())
            break;
    }
    return result;
}

bool moveToTrash(const QString& path, QWidget* parent, bool showError) {
    QString error;
    if (Trash::moveToTrash(path, &error))
        return true;
    if (showError)
        Msg::error(error, parent);
    return false;
}

} // namespace FileOps
