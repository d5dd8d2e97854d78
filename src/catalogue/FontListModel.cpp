/*
 * Feeds a Qt view with the rows of the font list from a plain vector of item pointers and keeps
 * that vector, the view and a lazily built item-to-row index in step. Row changes run between Qt's
 * begin and end signals; appends extend the index, while removing and reordering drop it until the
 * next rowOf(). The view and the sorter both take their text from cellText(), the view with
 * control characters replaced. Type and installed state pick an image number, which icon() turns
 * into a picture.
 */
#include "catalogue/FontListModel.h"

#include "fontfiles/SafeText.h"

#include "catalogue/FontDirItem.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>

TFontListModel::TFontListModel(QObject* parent) : QAbstractTableModel(parent) {
}

int TFontListModel::rowCount(const QModelIndex& parent) const {
    // Cells have no children. A tree view asks for the rows below a cell too, and any answer but 0
    // would hang the whole list beneath it again.
    return parent.isValid() ? 0 : static_cast<int>(m_items.size());
}

int TFontListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : (m_fileColumn ? 3 : 2);
}

QString TFontListModel::typeText(const TFontFileItem& item) {
    // Only font files are listed: the other types have no text of their own here.
    switch (item.FFontType) {
    case ftTrueType:
    case ftOpenType:
    case ftType1:
        // A variable font is one row, marked in its type.
        return item.FFacts.variable ? FontTypeText(item.FFontType) + QStringLiteral(", Variabel")
                                    : FontTypeText(item.FFontType);
    default:
        return QStringLiteral("?");
    }
}

// Each type has a pair of numbers, installed and not: 16/31 for OpenType, 29/32 for Type 1, and
// 15/22 for TrueType and whatever else arrives. drawIcon() switches over the same numbers, so a
// change here needs one there.
int TFontListModel::imageIndex(const TFontFileItem& item) {
    switch (item.FFontType) {
    case ftOpenType:
        return item.FInstalled ? 16 : 31;
    case ftType1:
        return item.FInstalled ? 29 : 32;
    default:
        return item.FInstalled ? 15 : 22;
    }
}

void TFontListModel::setIconProvider(std::function<QIcon(int)> provider) {
    m_iconProvider = std::move(provider);
    m_iconCache.clear();
}

namespace {

// The built-in pictures: a letter on a coloured square, pale for fonts that are not installed,
// and the two sort arrows.
QIcon drawIcon(int imageIndex) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (imageIndex == 20 || imageIndex == 21) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(90, 90, 90));
        const bool up = imageIndex == 20;
        const QPointF tri[3] = {{4, up ? 11.0 : 5.0}, {12, up ? 11.0 : 5.0}, {8, up ? 5.0 : 11.0}};
        p.drawPolygon(tri, 3);
        return QIcon(pm);
    }
    QColor colour;
    QString letter;
    bool installed = true;
    switch (imageIndex) {
    case 16:
    case 31:
        colour = QColor(0, 128, 64);
        letter = QStringLiteral("O");
        installed = imageIndex == 16;
        break;
    case 29:
    case 32:
        colour = QColor(176, 32, 32);
        letter = QStringLiteral("1");
        installed = imageIndex == 29;
        break;
    default:
        colour = QColor(32, 64, 176);
        letter = QStringLiteral("T");
        installed = imageIndex != 22;
        break;
    }
    if (installed) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
    } else {
        p.setPen(QPen(colour, 1.2));
        p.setBrush(colour.lighter(185));
    }
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
    QFont f;
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(installed ? Qt::white : colour.darker(120));
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, letter);
    return QIcon(pm);
}

} // namespace

// A negative number means no picture, which is how a header column without a sort arrow stays
// blank. A provider is asked on each call and its answer is not cached; the cache holds built-in
// drawings, each made on first use.
QIcon TFontListModel::icon(int imageIndex) const {
    if (imageIndex < 0)
        return {};
    if (m_iconProvider)
        return m_iconProvider(imageIndex);
    if (static_cast<std::size_t>(imageIndex) >= m_iconCache.size())
        m_iconCache.resize(static_cast<std::size_t>(imageIndex) + 1);
    QIcon& cached = m_iconCache[static_cast<std::size_t>(imageIndex)];
    if (cached.isNull())
        cached = drawIcon(imageIndex);
    return cached;
}

void TFontListModel::setSortImage(int column, int imageIndex) {
    if (column < 0)
        return;
    // Columns skipped on the way get -1: setting column 2 first leaves columns 0 and 1 without an
    // arrow.
    if (static_cast<std::size_t>(column) >= m_sortImages.size())
        m_sortImages.resize(static_cast<std::size_t>(column) + 1, -1);
    if (m_sortImages[static_cast<std::size_t>(column)] == imageIndex)
        return;
    m_sortImages[static_cast<std::size_t>(column)] = imageIndex;
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

QString TFontListModel::cellText(int row, int column) const {
    const TFontFileItem* it = item(row);
    return it ? itemText(*it, column) : QString();
}

QString TFontListModel::itemText(const TFontFileItem& item, int column) {
    switch (column) {
    case colName:
        return item.FNiceName;
    case colType:
        return typeText(item);
    case colFile:
        return item.FFullFileName;
    default:
        return {};
    }
}

QVariant TFontListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TFontFileItem* it = m_items[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        // Control characters of names (a line break in a file name, a direction override)
        // are shown as placeholders: one line per row, text in its own order.
        return ShowControls(cellText(index.row(), index.column()));
    case Qt::DecorationRole:
        if (index.column() == colName)
            return icon(imageIndex(*it));
        return {};
    case Qt::ToolTipRole:
        // The original and its installed copy have the same name: the state in words tells
        // them apart (the icons differ only in shade).
        return FontRowToolTip(*it);
    case ItemRole:
        return QVariant::fromValue(reinterpret_cast<quintptr>(it));
    default:
        return {};
    }
}

QString FontStateText(bool installed) {
    return installed ? QStringLiteral("Installiert: alle Programme können die Schrift verwenden")
                     : QStringLiteral("Nicht installiert: nur Glyphmoor zeigt die Schrift an");
}

QString FontRowToolTip(const TFontFileItem& item) {
    return ShowControls(item.FNiceName) + QLatin1Char('\n') + FontStateText(item.Installed()) +
           QStringLiteral("\nDatei: ") + ShowControls(item.FullFileName());
}

QVariant TFontListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DecorationRole) {
        if (section >= 0 && static_cast<std::size_t>(section) < m_sortImages.size())
            return icon(m_sortImages[static_cast<std::size_t>(section)]);
        return {};
    }
    if (role == Qt::ToolTipRole && section == colName)
        return QStringLiteral("Gefülltes Symbol: installiert (alle Programme können die Schrift "
                              "verwenden)\nHelles Symbol: nicht installiert (nur Glyphmoor zeigt "
                              "die Schrift an)");
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case colName:
        return QStringLiteral("Name");
    case colType:
        return QStringLiteral("Typ");
    case colFile:
        return QStringLiteral("Datei");
    default:
        return {};
    }
}

TFontFileItem* TFontListModel::item(int row) const {
    if (row < 0 || row >= static_cast<int>(m_items.size()))
        return nullptr;
    return m_items[static_cast<std::size_t>(row)];
}

void TFontListModel::TRowIndex::clear() {
    m_slots.clear();
    m_used = 0;
}

// The mask stands in for a modulo and works only while the table size is a power of two and not 0;
// with no slots, size() - 1 would wrap to the largest number. insert() reserves first and find()
// tests for an empty table, so neither gets here without slots.
std::size_t TFontListModel::TRowIndex::slotOf(const TFontFileItem* item) const {
    // Fibonacci hashing of the address, its high bits folded in.
    std::uint64_t h =
        static_cast<std::uint64_t>(reinterpret_cast<quintptr>(item)) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 32;
    return static_cast<std::size_t>(h) & (m_slots.size() - 1);
}

// Positions depend on the table size, so the entries can't be copied over: they are put in again
// with the new mask. m_used restarts at 0 because insert() counts them a second time. Those
// insert() calls need less than the new capacity, so they don't come back here.
void TFontListModel::TRowIndex::grow(std::size_t capacity) {
    std::vector<std::pair<const TFontFileItem*, int>> old;
    old.swap(m_slots);
    m_slots.assign(capacity, {nullptr, -1});
    m_used = 0;
    for (const auto& [item, row] : old)
        if (item)
            insert(item, row);
}

void TFontListModel::TRowIndex::reserve(std::size_t rows) {
    // At most half full.
    std::size_t capacity = 16;
    // Doubling from 16 keeps the size a power of two: 8 rows fit 16 slots, 9 rows need 18 and get
    // 32.
    while (capacity < 2 * rows)
        capacity *= 2;
    if (capacity > m_slots.size())
        grow(capacity);
}

// A null pointer marks a free slot, so null can't be a key. Probing walks on from the hashed slot
// and wraps at the end; as reserve() keeps at least half the slots free, the walk is sure to meet
// the item or a gap.
void TFontListModel::TRowIndex::insert(const TFontFileItem* item, int row) {
    if (!item)
        return;
    reserve(m_used + 1);
    for (std::size_t i = slotOf(item);; i = (i + 1) & (m_slots.size() - 1)) {
        auto& slot = m_slots[i];
        if (slot.first == item)
            return;
        if (!slot.first) {
            slot = {item, row};
            ++m_used;
            return;
        }
    }
}

// Follows the same probe path as insert(), so the first free slot proves that the item is not
// there. That holds because entries are never taken out singly, which would tear gaps into a path.
int TFontListModel::TRowIndex::find(const TFontFileItem* item) const {
    if (m_slots.empty() || !item)
        return -1;
    for (std::size_t i = slotOf(item);; i = (i + 1) & (m_slots.size() - 1)) {
        const auto& slot = m_slots[i];
        if (slot.first == item)
            return slot.second;
        if (!slot.first)
            return -1;
    }
}

// Rebuilding waits for a lookup, so a sort with no lookup after it costs nothing here.
void TFontListModel::ensureRowIndex() const {
    if (m_rowIndexValid)
        return;
    m_rowIndex.clear();
    m_rowIndex.reserve(m_items.size());
    for (std::size_t i = 0; i < m_items.size(); ++i)
        m_rowIndex.insert(m_items[i], static_cast<int>(i));
    m_rowIndexValid = true;
}

int TFontListModel::rowOf(const TFontFileItem* it) const {
    ensureRowIndex();
    return m_rowIndex.find(it);
}

void TFontListModel::appendItems(const std::vector<TFontFileItem*>& items) {
    if (items.empty())
        return;
    const int first = rowCount();
    // Qt wants the last row inclusive: 3 items added to 5 rows are rows 5 to 7.
    beginInsertRows({}, first, first + static_cast<int>(items.size()) - 1);
    m_items.insert(m_items.end(), items.begin(), items.end());
    // The index is brought up to date before endInsertRows(), so that a handler of its signal
    // already finds the new rows. An index that is out of date stays so; the next lookup rebuilds
    // it whole.
    if (m_rowIndexValid) {
        m_rowIndex.reserve(m_items.size());
        for (std::size_t i = 0; i < items.size(); ++i)
            m_rowIndex.insert(items[i], first + static_cast<int>(i));
    }
    endInsertRows();
}

// The items stay alive, just the pointers go. An empty index is right for an empty list, so it
// counts as valid and later appends extend it.
void TFontListModel::clear() {
    beginResetModel();
    m_items.clear();
    m_rowIndex.clear();
    m_rowIndexValid = true;
    endResetModel();
}

void TFontListModel::removeItems(const std::vector<const TFontFileItem*>& items) {
    // Rows are marked before the first removal, while the numbers from rowOf() still fit the list.
    // An item given twice marks the same row again; null or unlisted items give -1 and mark none.
    std::vector<char> marks(m_items.size(), 0);
    bool any = false;
    for (const TFontFileItem* it : items) {
        const int row = rowOf(it);
        if (row >= 0) {
            marks[static_cast<std::size_t>(row)] = 1;
            any = true;
        }
    }
    if (!any)
        return;
    // Runs of consecutive rows, last run first, so the rows of the runs still to remove keep
    // their numbers; Qt moves the persistent indexes (selection, current row) of the others.
    m_rowIndexValid = false;
    // With rows 2, 3 and 6 marked, row 6 goes first and then rows 2 to 3 as one run: two pairs of
    // signals for three rows.
    for (int end = static_cast<int>(m_items.size()) - 1; end >= 0;) {
        if (!marks[static_cast<std::size_t>(end)]) {
            --end;
            continue;
        }
        int start = end;
        while (start > 0 && marks[static_cast<std::size_t>(start - 1)])
            --start;
        beginRemoveRows({}, start, end);
        m_items.erase(m_items.begin() + start, m_items.begin() + end + 1);
        endRemoveRows();
        end = start - 1;
    }
    // A handler of the signals above may have looked a row up meanwhile.
    m_rowIndexValid = false;
}

// order[n] is the old row that moves to row n, so {2, 0, 1} brings old row 2 to the top, and the
// reverse table newRowOfOld becomes {1, 2, 0}. The caller must pass a true permutation, as the
// length is all that is compared.
void TFontListModel::reorder(const std::vector<int>& order) {
    if (order.size() != m_items.size())
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Fetched after the signal, since views may turn their state into persistent indexes while
    // handling it.
    const QModelIndexList oldPersistent = persistentIndexList();
    std::vector<int> newRowOfOld(order.size());
    for (std::size_t n = 0; n < order.size(); ++n)
        newRowOfOld[static_cast<std::size_t>(order[n])] = static_cast<int>(n);
    std::vector<TFontFileItem*> sorted(m_items.size());
    for (std::size_t n = 0; n < order.size(); ++n)
        sorted[n] = m_items[static_cast<std::size_t>(order[n])];
    m_items.swap(sorted);
    m_rowIndexValid = false;
    QModelIndexList newPersistent;
    newPersistent.reserve(oldPersistent.size());
    for (const QModelIndex& idx : oldPersistent)
        newPersistent << index(newRowOfOld[static_cast<std::size_t>(idx.row())], idx.column());
    changePersistentIndexList(oldPersistent, newPersistent);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TFontListModel::itemChanged(const TFontFileItem* it) {
    const int row = rowOf(it);
    if (row >= 0)
        Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TFontListModel::setFileColumnShown(bool shown) {
    if (shown == m_fileColumn)
        return;
    if (shown) {
        // columnCount() reads the flag, so it flips between begin and end: handlers of the first
        // signal still see two columns, those of the second see three.
        beginInsertColumns({}, 2, 2);
        m_fileColumn = true;
        endInsertColumns();
    } else {
        beginRemoveColumns({}, 2, 2);
        m_fileColumn = false;
        endRemoveColumns();
    }
}

// --- dragging rows --------------------------------------------------------------------------

namespace {
const QString kRowDragType = QStringLiteral("application/x-glyphmoor-font-rows");
}

Qt::ItemFlags TFontListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid())
        f |= Qt::ItemIsDragEnabled;
    return f;
}

QStringList TFontListModel::mimeTypes() const {
    return {kRowDragType};
}

QMimeData* TFontListModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    // This process and this list: the same type from another program is not our drag.
    data->setData(kRowDragType, rowDragToken());
    return data;
}

bool TFontListModel::isOwnRowDrag(const QMimeData* data) const {
    if (!data || !data->hasFormat(kRowDragType))
        return false;
    return data->data(kRowDragType) == rowDragToken();
}

// The address in hex tells two lists of one process apart, and the process number does so for
// lists of two processes that happen to share an address, as in 4711:55d0a1c0. The text identifies
// the list only while this object lives.
QByteArray TFontListModel::rowDragToken() const {
    return QByteArray::number(QCoreApplication::applicationPid()) + ':' +
           QByteArray::number(reinterpret_cast<quintptr>(this), 16);
}
