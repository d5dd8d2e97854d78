#include "platform/Shell.h"

#include "util/ZVUtil.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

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

bool startOpener(const QUrl& url) {
    if (openHook())
        return openHook()(url);
    return QDesktopServices::openUrl(url);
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
