/*
 * Ties the inherited sorting to one tree view: a click on a header section calls Sort with that
 * column, and markSortColumn shows the direction it is given in the same header. The view is held
 * by a QPointer, so once it is destroyed the methods here find null and return empty results or do
 * nothing. Loading and saving both take their key prefix from GetIniIdent, which keeps the two in
 * step.
 */
#include "catalogueui/ListViewSorter.h"

#include <QHeaderView>

TListViewSorter::TListViewSorter(QObject* owner) : TListSorter(owner) {
}

TListViewSorter::~TListViewSorter() = default;

void TListViewSorter::setListView(QTreeView* view, ISortableRows* rows) {
    // Cut the old header's connections before rebinding; otherwise its clicks would go on sorting,
    // and binding the same view twice would sort twice per click.
    if (FListView && FListView->header())
        disconnect(FListView->header(), nullptr, this, nullptr);
    FListView = view;
    setRows(rows);
    if (view && view->header()) {
        QHeaderView* header = view->header();
        // QHeaderView emits sectionClicked only while its sections are clickable.
        header->setSectionsClickable(true);
        connect(header, &QHeaderView::sectionClicked, this, [this](int section) { Sort(section); });
    }
}

int TListViewSorter::columnCountWithoutRows() const {
    return FListView && FListView->header() ? FListView->header()->count() : 0;
}

void TListViewSorter::markSortColumn(int column, bool ascending, bool useImages) {
    QHeaderView* header = FListView ? FListView->header() : nullptr;
    if (!header)
        return;
    if (useImages) {
        header->setSortIndicatorShown(false);
    } else {
        header->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        header->setSortIndicatorShown(true);
    }
}

QString TListViewSorter::GetIniIdent() const {
    if (!FListView)
        return QString();
    const QWidget* parent = FListView->parentWidget();
    return (parent ? parent->objectName() : QString()) + QLatin1Char('.') + FListView->objectName();
}

void TListViewSorter::LoadFromIni(TCustomIniFile& ini, const QString& section, bool defDirection,
                                  int defColumn) {
    if (!FListView)
        return;
    TListSorter::LoadFromIni(ini, section, GetIniIdent(), defDirection, defColumn);
}

void TListViewSorter::SaveToIni(TCustomIniFile& ini, const QString& section) const {
    if (!FListView)
        return;
    TListSorter::SaveToIni(ini, section, GetIniIdent());
}
