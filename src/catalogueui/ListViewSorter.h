#pragma once
// TListViewSorter: the sorter of a report-style list (QTreeView over a model of our own). A click
// on a header sorts by that column (TListSorter::Sort), the header shows the sort arrow when no
// header images are used, and the settings keys are named after the view.
#include "catalogue/ListSorter.h"

#include <QPointer>
#include <QTreeView>

class TListViewSorter : public TListSorter {
    Q_OBJECT
public:
    explicit TListViewSorter(QObject* owner = nullptr);
    ~TListViewSorter() override;

    // Binds the list view and its rows; header clicks then call Sort. The sorter forgets the view
    // when it is destroyed (every later call does nothing). rows may be the view's model.
    void setListView(QTreeView* view, ISortableRows* rows);
    QTreeView* ListView() const { return FListView.data(); }

    // Settings keys <GetIniIdent()>.Col and .Order in the given section (nothing without a view).
    void LoadFromIni(TCustomIniFile& ini, const QString& section, bool defDirection = true,
                     int defColumn = 0);
    void SaveToIni(TCustomIniFile& ini, const QString& section) const;
    // Name of the list view's parent, ".", name of the list view (for the font list
    // "pLeft.lvFonts").
    QString GetIniIdent() const;

protected:
    bool canSort() const override { return FListView != nullptr; }
    int columnCountWithoutRows() const override;
    void markSortColumn(int column, bool ascending, bool useImages) override;

private:
    QPointer<QTreeView> FListView;
};
