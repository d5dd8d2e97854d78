#include "platform/Shell.h"

#include "util/ZVUtil.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <memory>

namespace Shell {
namespace {

OpenHook& openHook() {
    static OpenHook h;
    return h;
}
DefaultProgramHook& defaultHook() {
    static DefaultProgramHook h;
    return h;
}

// Asks the desktop (xdg-mime) for the default program of one MIME type.
QString queryDefault(const QString& mimeType, bool* known) {
    if (defaultHook())
        return defaultHook()(mimeType, known);
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (tool.isEmpty()) {
        *known = false;
        return QString();
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(tool, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(1000);
        *known = false;
        return QString();
    }
    *known = p.exitStatus() == QProcess::NormalExit;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Runs the desktop's opener and waits a moment for its answer: QDesktopServices reports success
// as soon as xdg-open has started, and xdg-open's "no method available" went to standard error
// only. An opener still running after that moment (one that waits for the program it started)
// counts as started.
bool startOpener(const QUrl& url) {
    if (openHook())
        return openHook()(url);
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return QDesktopServices::openUrl(url);
    auto process = std::make_unique<QProcess>();
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(opener,
                   {url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
    if (!process->waitForStarted(5000))
        return false;
    if (process->waitForFinished(3000))
        return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    // Left running; it deletes itself when it ends.
    QProcess* running = process.release();
    QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
    return true;
}

} // namespace

QString defaultProgramFor(const QString& filePath, bool* known) {
    bool dummy = true;
    bool& isKnown = known ? *known : dummy;
    isKnown = true;
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(filePath);
    // A program for a parent type (text/plain for a source file) opens the file too.
    QStringList types{mime.name()};
    types += mime.allAncestors();
    for (const QString& type : std::as_const(types)) {
        if (type == QLatin1String("application/octet-stream"))
            continue;
        bool k = true;
        const QString program = queryDefault(type, &k);
        if (!k) {
            isKnown = false;
            return QString();
        }
        if (!program.isEmpty())
            return program;
    }
    return QString();
}

int open(const QString& path, const QString& verb) {
    const bool explore = verb.compare(QLatin1String("explore"), Qt::CaseInsensitive) == 0;
    if (path.isEmpty())
        return explore ? ErrPathNotFound : ErrFileNotFound;
    const QFileInfo fi(path);
    if (!fi.exists()) {
        // A missing folder on the way (or a folder to explore) is "path not found".
        if (explore || path.endsWith(QLatin1Char('/')) || !fi.absoluteDir().exists())
            return ErrPathNotFound;
        return ErrFileNotFound;
    }
    QString target = fi.absoluteFilePath();
    if (explore && !fi.isDir())
        target = fi.absolutePath();
    // Whether the desktop has a program for it (a file manager for a folder): the opener
    // itself would report success and then do nothing.
    bool known = true;
    const QString program = QFileInfo(target).isDir()
                                ? queryDefault(QStringLiteral("inode/directory"), &known)
                                : defaultProgramFor(target, &known);
    if (known && program.isEmpty())
        return ErrNoAssociation;
    return startOpener(QUrl::fromLocalFile(target)) ? Success : ErrNoAssociation;
}

bool openWithDesktop(const QString& path, const QString& verb, QString* error) {
    const int result = open(path, verb);
    if (result > 32)
        return true;
    if (error)
        *error = GetShellExecuteError(result, path);
    return false;
}

bool openWebLink(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    return startOpener(url);
}

void setOpenHook(OpenHook hook) {
    openHook() = std::move(hook);
}
void setDefaultProgramHook(DefaultProgramHook hook) {
    defaultHook() = std::move(hook);
}

} // namespace Shell
