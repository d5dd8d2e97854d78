#pragma once
// TListSorter: the sort state and the sort keys of a list of rows, without any widget. Sort(column)
// sorts by that column, a second call for the same column reverses the order, each column
// remembers its own direction, the sorted column gets a sort mark and the sort column and
// direction persist in the settings file. The list view's header binding (clicks, the header's
// sort arrows, the settings keys named after the view) is TListViewSorter in catalogueui.
#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class TCustomIniFile;

// What the sorter needs of a list model. The font list model implements it.
class ISortableRows {
public:
    virtual ~ISortableRows() = default;
    virtual int sortRowCount() const = 0;
    virtual int sortColumnCount() const = 0;
    // Text of a cell; an empty string for a row without that column.
    virtual QString sortText(int row, int column) const = 0;
    // Reorders the rows: newOrder[i] is the current index of the row that goes to position i.
    // newOrder is a permutation of 0 .. sortRowCount() - 1.
    virtual void applyOrder(const std::vector<int>& newOrder) = 0;
    // Header image of a column: imageIndex -1 shows none. Called only when the sorter uses
    // header images (ImageIndexAZ != -1); the model returns the image as the column's
    // Qt::DecorationRole header data.
    virtual void setSortImage(int column, int imageIndex) {
        (void)column;
        (void)imageIndex;
    }
};

enum class TSortDirection { sdAscending, sdDescending };

class TListSorter : public QObject {
    Q_OBJECT
public:
    explicit TListSorter(QObject* owner = nullptr);
    ~TListSorter() override;

    // The rows to sort. A QObject's rows are forgotten when it is destroyed.
    void setRows(ISortableRows* rows);
    // Null while there are no rows to sort (none set, gone, or the bound view gone).
    ISortableRows* Rows() const;

    // -1 (both): the header's own sort arrows instead of images.
    void setImageIndexAZ(int index) { FImageIndexAZ = index; }
    int ImageIndexAZ() const { return FImageIndexAZ; }
    void setImageIndexZA(int index) { FImageIndexZA = index; }
    int ImageIndexZA() const { return FImageIndexZA; }

    // On: each column keeps its own direction and a second click reverses it.
    void setToggleDirection(bool on);
    bool ToggleDirection() const { return FToggleDirection; }

    // Stores the direction for the current column and sorts without toggling.
    void setSortDirection(TSortDirection direction);
    TSortDirection SortDirection() const { return FSortDirection; }
    int SortColumn() const { return FSortColumn; }

    // Collation of the comparison; the user's locale by default. Case and accents significant.
    void setLocale(const QLocale& locale);

    // A click on a column's header: the current column becomes the last one, the given column the
    // current one, then sorts with toggling allowed.
    void Sort(int column);
    // The sort step: marks the header and sorts the rows (stable; keys computed once per row).
    // The scan calls it without toggling when it has finished.
    void DoSort(bool allowToggle = false);
    // Compares two rows in the current column and direction (negative, zero, positive).
    int Compare(int rowA, int rowB) const;

    // --- sorting prepared elsewhere (for example on a worker thread) ----------------------
    // The direction the sort step without toggling would use for the current column.
    bool SortAscendingNow() const;
    // The locale of the comparison.
    QLocale collationLocale() const { return FLocale; }
    // A new collator with the comparison's settings, independent of the sorter's own one, so
    // another thread may use it.
    static QCollator makeCollator(const QLocale& locale);
    // Collation keys of the texts by makeCollator(locale), one per text. A long list is
    // keyed in parallel parts on the global thread pool. Any thread.
    static std::vector<QCollatorSortKey> SortKeys(const QLocale& locale,
                                                  const std::vector<QString>& texts);
    // The collation key of one text by makeCollator(locale), from a collator the calling thread
    // keeps for itself (for keys computed one by one on worker threads). Any thread.
    static QCollatorSortKey SortKey(const QLocale& locale, const QString& text);
    // The stable row order for the given keys (one per row): order[i] is the row that goes to
    // position i. A long list is sorted in parallel parts that are then merged. Any thread.
    static std::vector<int> SortOrder(const std::vector<QCollatorSortKey>& keys, bool descending);
    // The same for rows whose order was sorted in parts already: order holds every row once,
    // its parts (from index partEnds[i-1], 0 for the first, to partEnds[i]) each in the stable
    // order of keys[row] (by row number among equal keys); keys[row] points to the row's key.
    // The parts are merged in parallel into the stable order of the whole. Any thread.
    static std::vector<int> MergeSortedParts(const std::vector<const QCollatorSortKey*>& keys,
                                             bool descending, std::vector<int> order,
                                             const std::vector<std::size_t>& partEnds);
    // The sort step without toggling with an order computed elsewhere for the current column,
    // its direction and collationLocale(): marks the header and applies the order. An order
    // that does not fit the rows (wrong length) makes it sort by itself instead.
    void DoSortPrepared(const std::vector<int>& order);

    // Settings keys <stem>.Col and <stem>.Order in the given section.
    void LoadFromIni(TCustomIniFile& ini, const QString& section, const QString& stem,
                     bool defDirection = true, int defColumn = 0);
    void SaveToIni(TCustomIniFile& ini, const QString& section, const QString& stem) const;

    // The direction stored for a column (true = ascending); ascending when none is stored.
    bool columnAscending(int column) const;

protected:
    // Whether sorting is possible beyond having rows (a bound view: while it exists).
    virtual bool canSort() const { return true; }
    // The column count when the rows are gone (a bound view: its header's).
    virtual int columnCountWithoutRows() const { return 0; }
    // The sort mark of the current column: useImages, the rows' header images follow (the
    // header shows no arrows then); else the header shows its own arrow.
    virtual void markSortColumn(int column, bool ascending, bool useImages) {
        (void)column;
        (void)ascending;
        (void)useImages;
    }
    int columnCount() const;

private:
    bool columnAscendingNow() const;
    void ensureDirections(int column);
    void markHeader();
    // Step 2 and 3 of the sort step: the direction of the current column, toggled if asked.
    void settleDirection(bool allowToggle);

    std::vector<bool> SortDirectionList; // exists (non-empty) while ToggleDirection is on
    bool FHasDirectionList = false;
    int LastSortColumn = -1;
    int FSortColumn = 0;
    ISortableRows* FRows = nullptr;
    QPointer<QObject> FRowsObject; // set when the rows are a QObject, to notice their end
    bool FRowsIsObject = false;
    int FImageIndexAZ = -1;
    int FImageIndexZA = -1;
    bool FToggleDirection = false;
    TSortDirection FSortDirection = TSortDirection::sdAscending;
    QLocale FLocale;
    QCollator FCollator;
};
