#include "settings/PBPathList.h"

#include "platform/AppPaths.h"

#include <QDir>

// Placeholder bodies; the full path list follows.
TPBPathList::TPBPathList() : FProgramDir(AppPaths::programDir()) {
}
QString TPBPathList::ShellFolderName(int) {
    return QStringLiteral("%%");
}
QString TPBPathList::GetValues(const QString&) const {
    return FProgramDir;
}
void TPBPathList::LoadFromReg(const QString&, bool) {
    FRegLoaded = true;
}
QString TPBPathList::GetDirLocal(TSettingsDirType) const {
    return QDir::homePath() + QStringLiteral("/.config/Tavelin/Glyphmoor");
}
QString TPBPathList::GetDirLocal(const QString& addPath) const {
    return AppPaths::joinPath(GetDirLocal(FDirTypeLocal), addPath);
}
QString TPBPathList::GetDirGlobal(TSettingsDirType kind) const {
    return GetDirLocal(kind);
}
QString TPBPathList::GetDirGlobal(const QString& addPath) const {
    return GetDirLocal(addPath);
}
QString TPBPathList::CreateDirLocal(const QString& addPath, const QString& fileName) {
    const QString dir = GetDirLocal(addPath);
    QDir().mkpath(dir);
    return AppPaths::joinPath(dir, fileName);
}
QString TPBPathList::IniName() {
    return CreateDirLocal(QString(), QStringLiteral("Settings.ini"));
}
QString TPBPathList::GetIniExtension() const {
    return FIniFormat == sifXML ? QStringLiteral(".xml") : QStringLiteral(".ini");
}
void TPBPathList::SetProgramDir(const QString& dir) {
    FProgramDir = AppPaths::withTrailingSlash(dir);
}
void TPBPathList::MakeTheList() {
}
QString TPBPathList::dirOfKind(TSettingsDirType, const QString&, const QString&) const {
    return {};
}
bool TPBPathList::createDir(const QString&) const {
    return true;
}
void TPBPathList::checkLoaded() const {
}
