/*
 * Keeps the location and the ignore lists of a search and tells whether it is to stop.
 */
#include "catalogue/FindFile.h"

struct TFindFile::Walk {};

void TFindFile::Execute() {
}
bool TFindFile::QueryAbort() {
    return abortPending();
}
void TFindFile::setLocation(const QString& path) {
    FLocation = path;
}
void TFindFile::ClearIgnore() {
    FIgnoreFile.clear();
    FIgnoreFolder.clear();
    FIgnoreFilePath.clear();
    FIgnoreFolderPath.clear();
}
bool TFindFile::isRecyclerName(const QString&) {
    return false;
}
bool TFindFile::matchesMask(const QString&, const QString&) {
    return false;
}
void TFindFile::searchFolder(Walk&, const QString&) {
}
bool TFindFile::passesFilters(const TFindEntry&) const {
    return true;
}
// Either source alone ends the search. The external flag is optional, so its pointer is tested
// before the load.
bool TFindFile::abortPending() const {
    return Aborted() || (FExternalAbort && FExternalAbort->load(std::memory_order_relaxed));
}
QStringList SearchLinkedFiles(const QString&, const QString&) {
    return {};
}
