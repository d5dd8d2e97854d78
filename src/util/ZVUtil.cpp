#include "util/ZVUtil.h"

#include "settings/CustomIniFile.h"

#include <QComboBox>

bool ForceDirectoriesMsgX(const QString&, const QString&, const QString&, bool, QWidget*) {
    return false;
}
QString CheckFolderPath(const QString&, const QString&) {
    return {};
}
bool IsValidFileName(const QString&, QString&, const QString&) {
    return false;
}
int IsValidFileName(const QString&, const QString&) {
    return 0;
}
void CB_MRULoad(QComboBox*, TCustomIniFile&, const QString&, const QString&, bool) {
}
void CB_MRUSave(QComboBox*, TCustomIniFile&, const QString&) {
}
void CB_MRUAdd(QComboBox*, int) {
}
void CB_MRUAdd(QComboBox*, int, const QString&) {
}
bool RunFileExt(const QString&, const QString&, const QString&, int, const QString&, QWidget*) {
    return false;
}
bool ExploreFolder(const QString&, QWidget*) {
    return false;
}
bool RunFile(const QString&, QWidget*) {
    return false;
}
QString GetShellExecuteError(int, const QString&) {
    return {};
}
QString FontResCmd(bool, const QString& fileName) {
    return fileName;
}
QString FindType1Partner(const QString&, const QString&) {
    return {};
}
bool FontTTFRegister(const QString&, const QString&) {
    return false;
}
bool FontType1Register(const QString&, const QString&) {
    return false;
}
bool FontTTFDeRegister(const QString&) {
    return false;
}
bool FontType1DeRegister(const QString&) {
    return false;
}
bool FontTTFGetRegistered(QStringList&) {
    return false;
}
bool FontType1GetRegistered(QStringList&) {
    return false;
}
