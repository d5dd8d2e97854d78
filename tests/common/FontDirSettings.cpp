/*
 * Resets the test settings, then writes a new settings file with a folder count and one numbered
 * section per folder, starting at 0. All folders are active and share one subDirs value; the
 * caller gets Save's result.
 */
#include "common/FontDirSettings.h"

#include "common/TestEnv.h"
#include "settings/ZvIni.h"

#include <QDir>
#include <QFileInfo>

namespace gmtest {

bool writeFontDirSettings(const QStringList& folders, bool subDirs, QString* error) {
    resetSettings();
    const QString file = configHome() + "/Tavelin/Glyphmoor/Settings.ini";
    QDir().mkpath(QFileInfo(file).path());
    TZvIni ini(file);
    ini.WriteInteger("FontDirs", "Count", int(folders.size()));
    for (int i = 0; i < folders.size(); ++i) {
        const QString section = QStringLiteral("FontDirs%1").arg(i);
        ini.WriteString(section, "Directory", folders[i]);
        ini.WriteBool(section, "Active", true);
        ini.WriteBool(section, "SubDirs", subDirs);
    }
    return ini.Save(error);
}

} // namespace gmtest
