#include "platform/Trash.h"

#include "platform/Locations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// GLib names a struct field "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <sys/stat.h>

namespace Trash {

bool moveToTrash(const QString& path, QString* error) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // lstat: a dangling link is trashed as the link it is.
    if (path.isEmpty() || ::lstat(native.constData(), &st) != 0) {
        if (error)
            *error = QStringLiteral("Die Datei \"%1\" wurde nicht gefunden.").arg(path);
        return false;
    }
    // GIO creates the trash folder with its parents; the data folder is created here as well so
    // that a fresh account's first deletion does not depend on that.
    QDir().mkpath(Locations::dataHome());
    GFile* file = g_file_new_for_path(native.constData());
    GError* gerror = nullptr;
    const bool ok = g_file_trash(file, nullptr, &gerror);
    g_object_unref(file);
    if (!ok) {
        if (error) {
            *error = QStringLiteral("Die Datei \"%1\" kann nicht in den Papierkorb verschoben "
                                    "werden")
                         .arg(path);
            if (gerror && gerror->message)
                *error += QStringLiteral(": ") + QString::fromUtf8(gerror->message);
            *error += QLatin1Char('.');
        }
    }
    if (gerror)
        g_error_free(gerror);
    return ok;
}

} // namespace Trash
