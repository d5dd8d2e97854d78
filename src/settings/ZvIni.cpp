#include "settings/ZvIni.h"

#include "settings/ZvMemIni.h"

// Placeholder bodies; the full store follows.
class TZvXmlIni {};
class TZvRegistryIni {};

TZvIni::TZvIni(const QString& fileName) : TCustomIniFile(fileName) {
}
TZvIni::TZvIni(const QString& fileName, TZvIniFormat format)
    : TCustomIniFile(fileName), FIniFormat(format) {
}
TZvIni::~TZvIni() = default;
bool TZvIni::SectionExists(const QString&) const {
    return false;
}
QString TZvIni::ReadString(const QString&, const QString&, const QString& def) const {
    return def;
}
void TZvIni::WriteString(const QString&, const QString&, const QString&) {
    FChanged = true;
}
QStringList TZvIni::ReadSection(const QString&) const {
    return {};
}
QStringList TZvIni::ReadSections() const {
    return {};
}
QStringList TZvIni::ReadSectionValues(const QString&) const {
    return {};
}
void TZvIni::EraseSection(const QString&) {
    FChanged = true;
}
void TZvIni::DeleteKey(const QString&, const QString&) {
    FChanged = true;
}
bool TZvIni::ValueExists(const QString&, const QString&) const {
    return false;
}
double TZvIni::ReadFloat(const QString&, const QString&, double def) const {
    return def;
}
void TZvIni::WriteFloat(const QString&, const QString&, double) {
    FChanged = true;
}
void TZvIni::UpdateFile() {
}
bool TZvIni::Save(QString*) {
    return true;
}
void TZvIni::SaveToStream(QIODevice&) const {
}
QStringList TZvIni::GetStrings() const {
    return {};
}
void TZvIni::SetStrings(const QStringList&) {
}
void TZvIni::SetStrings(const QString&) {
}
void TZvIni::init() const {
}
bool TZvIni::writeNow(QString*) {
    return true;
}
