#include "settings/ZvMemIni.h"

// Placeholder bodies; the full store follows.
TZvMemIniFile::TZvMemIniFile(const QString& fileName, std::optional<TZvTextEncoding> encoding)
    : TCustomIniFile(fileName), FEncoding(encoding.value_or(TZvTextEncoding::Ansi)) {
}
TZvMemIniFile::~TZvMemIniFile() = default;
bool TZvMemIniFile::SectionExists(const QString&) const {
    return false;
}
QString TZvMemIniFile::ReadString(const QString&, const QString&, const QString& def) const {
    return def;
}
void TZvMemIniFile::WriteString(const QString&, const QString&, const QString&) {
}
QStringList TZvMemIniFile::ReadSection(const QString&) const {
    return {};
}
QStringList TZvMemIniFile::ReadSections() const {
    return {};
}
QStringList TZvMemIniFile::ReadSectionValues(const QString&) const {
    return {};
}
void TZvMemIniFile::EraseSection(const QString&) {
}
void TZvMemIniFile::DeleteKey(const QString&, const QString&) {
}
bool TZvMemIniFile::ValueExists(const QString&, const QString&) const {
    return false;
}
void TZvMemIniFile::UpdateFile() {
}
void TZvMemIniFile::Clear() {
}
QStringList TZvMemIniFile::GetStrings() const {
    return {};
}
void TZvMemIniFile::SetStrings(const QStringList&) {
}
void TZvMemIniFile::SetStrings(const QString&) {
}
QByteArray TZvMemIniFile::ToBytes() const {
    return {};
}
void TZvMemIniFile::SaveToStream(QIODevice&) const {
}
bool TZvMemIniFile::Save(QString*) const {
    return true;
}
QString TZvMemIniFile::DecodeBytes(const QByteArray&, std::optional<TZvTextEncoding>&) {
    return {};
}
