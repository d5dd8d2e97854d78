#pragma once
// The rows of the font list: one per listed font file item, in a plain vector of pointers (the
// items are owned by the folder list). Columns: "Name", "Typ" and, while the file column is on,
// "Datei".
#include "catalogue/ListSorter.h"

#include <QAbstractTableModel>
#include <QIcon>

#include <functional>
#include <utility>
#include <vector>

class TFontFileItem;

// The installed state in words: "Installiert: ..." or "Nicht installiert: ...".
QString FontStateText(bool installed);
// A row's tooltip: display name, installed state in words, file.
QString FontRowToolTip(const TFontFileItem& item);

class TFontListModel : public QAbstractTableModel, public ISortableRows {
    Q_OBJECT
public:
    enum Column { colName = 0, colType = 1, colFile = 2 };
    // Role that returns the row's item as a const TFontFileItem* (in a quintptr).
    static constexpr int ItemRole = Qt::UserRole + 1;

    explicit TFontListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Type text of a row: "TrueType", "OpenType", "Type 1", "?".
    static QString typeText(const TFontFileItem& item);
    // Position of the row icon in the 16-pixel image list: by type and installed state.
    static int imageIndex(const TFontFileItem& item);
    // Icons of the image list by position; the default draws its own small type icons.
    void setIconProvider(std::function<QIcon(int)> provider);

    // Text of a cell as the sorter compares it ("Name", "Typ", full path).
    QString cellText(int row, int column) const;
    // The same for an item (any thread: reads only fields that are fixed once it is listed).
    static QString itemText(const TFontFileItem& item, int column);

    TFontFileItem* item(int row) const;
    const std::vector<TFontFileItem*>& items() const { return m_items; }
    // Row of an item, -1 when not listed. Constant time: an index from item to row kept up to
    // date on appends and rebuilt on the first lookup after a reorder or removal.
    int rowOf(const TFontFileItem* item) const;

    void appendItems(const std::vector<TFontFileItem*>& items);
    void clear();
    // Removes the rows of these items (items not listed are ignored) in one step; the other
    // rows keep their selection and the current row. The items themselves are not freed.
    void removeItems(const std::vector<const TFontFileItem*>& items);
    // Puts the rows into the given order (a permutation of the current rows), keeping the
    // persistent indexes (selection, current row) on their items.
    void reorder(const std::vector<int>& newOrderOfOldRows);
    // The icon or texts of an item changed (installed state after installing/uninstalling).
    void itemChanged(const TFontFileItem* item);

    bool fileColumnShown() const { return m_fileColumn; }
    void setFileColumnShown(bool shown);

    // The sorter's view of the rows.
    int sortRowCount() const override { return rowCount(); }
    int sortColumnCount() const override { return columnCount(); }
    QString sortText(int row, int column) const override { return cellText(row, column); }
    void applyOrder(const std::vector<int>& newOrder) override { reorder(newOrder); }
    void setSortImage(int column, int imageIndex) override;

    // The icon of an image list position (provider or the built-in drawing).
    QIcon icon(int imageIndex) const;

    // Rows can be dragged (while the list view allows it): the drag carries only a mark of this
    // list, so that drop targets can tell a drag of these rows from any other.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool isOwnRowDrag(const QMimeData* data) const;

private:
    // Item to row: open addressing over a flat table (rebuilt after each sort of a list of tens
    // of thousands of rows; a table of nodes costs an allocation per row).
    class TRowIndex {
    public:
        void clear();
        void reserve(std::size_t rows);
        // Keeps the first row of an item given twice.
        void insert(const TFontFileItem* item, int row);
        int find(const TFontFileItem* item) const; // -1: not there

    private:
        std::size_t slotOf(const TFontFileItem* item) const;
        void grow(std::size_t capacity);
        std::vector<std::pair<const TFontFileItem*, int>> m_slots; // size a power of two
        std::size_t m_used = 0;
    };
    // "pid:address" of this list: marks the drags that start in it.
    QByteArray rowDragToken() const;
    void ensureRowIndex() const;

    std::vector<TFontFileItem*> m_items;
    mutable TRowIndex m_rowIndex;
    mutable bool m_rowIndexValid = true;
    bool m_fileColumn = false;
    std::function<QIcon(int)> m_iconProvider;
    mutable std::vector<QIcon> m_iconCache;
    std::vector<int> m_sortImages; // per column, -1 none
};
