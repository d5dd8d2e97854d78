/*
 * Builds font items by hand, registers font files for the running process and produces renamed
 * font copies through a Python script. The helpers that return a path report failure as an empty
 * string, and loadFont() turns an empty path into false, so their results can be passed straight
 * on to it.
 */
#include "ViewsTestSupport.h"

#include "common/TestEnv.h"
#include "platform/TemporaryFonts.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace viewstest {

TFontFileItem makeItem(const QString& family, const QString& fontName, TFontStyles style,
                       const QString& fileName) {
    TFontFileItem item(QStringLiteral("/fonts/") + fileName);
    item.FFamily = family.toStdString();
    item.FFontName = fontName.toStdString();
    item.FFontStyle = style;
    item.FFileName = fileName;
    item.FFilePath = QStringLiteral("/fonts/");
    return item;
}

bool loadFont(const QString& path) {
    return !path.isEmpty() && TemporaryFonts::addFont(path);
}

void unloadFont(const QString& path) {
    TemporaryFonts::removeFont(path);
}

QString debianFont(const QString& relativePath) {
    const QString p = QStringLiteral("/usr/share/fonts/") + relativePath;
    return QFileInfo::exists(p) ? p : QString();
}

QString makeRenamedFont(const QString& family, const QString& vendor) {
    const QString src =
        debianFont(QStringLiteral("truetype/liberation2/LiberationSans-Regular.ttf"));
    if (src.isEmpty() || !QFileInfo::exists(QStringLiteral("/usr/bin/python3")))
        return {};
    // remove() edits in place, hence the copy of family. "My Sans" with vendor "ABCD" gives
    // "MySansABCD.ttf", while the script still receives the name with its space.
    const QString out = gmtest::makeTempDir(QStringLiteral("viewfont")) + QLatin1Char('/') +
                        QString(family).remove(QLatin1Char(' ')) + vendor + QStringLiteral(".ttf");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {gmtest::sourceDir() + QStringLiteral("/tests/views/make_view_fonts.py"), src, out,
             family, vendor});
    // waitForFinished() also returns false when the process could not start. The exit code means
    // something only after a normal exit, so the status is tested first.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QFileInfo::exists(out) ? out : QString();
}

} // namespace viewstest
