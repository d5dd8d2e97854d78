/*
 * Holds the list view, its rows and the sort settings handed to it: column, direction, toggle flag
 * and collator. The setters and Sort only store their values; the rows are reached through Rows(),
 * which depends on the view.
 */
#include "catalogue/ListViewSorter.h"

#include <QTreeView>

TListViewSorter::TListViewSorter(QObject* owner) : QObject(owner) {
}
TListViewSorter::~TListViewSorter() = default;
void TListViewSorter::setListView(QTreeView* view, ISortableRows* rows) {
    FListView = view;
    FRows = rows;
}
ISortableRows* TListViewSorter::Rows() const {
    // Rows without a view count as none, so callers must expect null here.
    return FListView ? FRows : nullptr;
}
void TListViewSorter::setToggleDirection(bool on) {
    FToggleDirection = on;
}
void TListViewSorter::setSortDirection(TSortDirection direction) {
    FSortDirection = direction;
}
void TListViewSorter::setLocale(const QLocale& locale) {
    // Replaces the whole collator, so options set on the former one are lost.
    FCollator = QCollator(locale);
}
void TListViewSorter::Sort(int column) {
    FSortColumn = column;
}
void TListViewSorter::DoSort(bool) {
}
int TListViewSorter::Compare(int, int) const {
    return 0;
}
void TListViewSorter::LoadFromIni(TCustomIniFile&, const QString&, bool, int) {
}
void TListViewSorter::SaveToIni(TCustomIniFile&, const QString&) const {
}
QString TListViewSorter::GetIniIdent() const {
    return {};
}
bool TListViewSorter::columnAscending(int) const {
    return true;
}
int TListViewSorter::columnCount() const {
    return 0;
}
void TListViewSorter::ensureDirections(int) {
}
void TListViewSorter::markHeader() {
}
