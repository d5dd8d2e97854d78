#include "catalogue/ListSorter.h"

#include "settings/CustomIniFile.h"

#include <QCollatorSortKey>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <numeric>
#include <optional>

TListSorter::TListSorter(QObject* owner)
    : QObject(owner), FLocale(QLocale()), FCollator(makeCollator(FLocale)) {
}

QCollator TListSorter::makeCollator(const QLocale& locale) {
    // Case and accents significant, no number or punctuation rules: the plain locale order.
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseSensitive);
    collator.setNumericMode(false);
    collator.setIgnorePunctuation(false);
    return collator;
}

TListSorter::~TListSorter() = default;

void TListSorter::setRows(ISortableRows* rows) {
    FRows = rows;
    QObject* rowsObject = dynamic_cast<QObject*>(rows);
    FRowsObject = rowsObject;
    FRowsIsObject = rowsObject != nullptr;
}

ISortableRows* TListSorter::Rows() const {
    if (!canSort() || (FRowsIsObject && !FRowsObject))
        return nullptr;
    return FRows;
}

int TListSorter::columnCount() const {
    if (ISortableRows* rows = Rows())
        return rows->sortColumnCount();
    return columnCountWithoutRows();
}

void TListSorter::setToggleDirection(bool on) {
    FToggleDirection = on;
    SortDirectionList.clear();
    FHasDirectionList = on;
    if (on)
        SortDirectionList.assign(static_cast<size_t>(std::max(1, columnCount())), true);
}

void TListSorter::ensureDirections(int column) {
    if (FHasDirectionList && column >= 0 && static_cast<size_t>(column) >= SortDirectionList.size())
        SortDirectionList.resize(static_cast<size_t>(column) + 1, true);
}

bool TListSorter::columnAscending(int column) const {
    if (FHasDirectionList && column >= 0 && static_cast<size_t>(column) < SortDirectionList.size())
        return SortDirectionList[static_cast<size_t>(column)];
    return true;
}

void TListSorter::setSortDirection(TSortDirection direction) {
    FSortDirection = direction;
    if (FHasDirectionList && FSortColumn >= 0) {
        ensureDirections(FSortColumn);
        SortDirectionList[static_cast<size_t>(FSortColumn)] =
            direction == TSortDirection::sdAscending;
    }
    DoSort(false);
}

void TListSorter::setLocale(const QLocale& locale) {
    FLocale = locale;
    FCollator = makeCollator(locale);
}

void TListSorter::Sort(int column) {
    LastSortColumn = FSortColumn;
    FSortColumn = column;
    DoSort(true);
}

void TListSorter::markHeader() {
    ISortableRows* rows = Rows();
    const bool ascending = FSortDirection == TSortDirection::sdAscending;
    markSortColumn(FSortColumn, ascending, FImageIndexAZ != -1);
    if (FImageIndexAZ != -1) {
        if (rows) {
            const int n = columnCount();
            for (int c = 0; c < n; ++c)
                rows->setSortImage(c, -1);
            if (FSortColumn >= 0 && FSortColumn < n)
                rows->setSortImage(FSortColumn, ascending ? FImageIndexAZ : FImageIndexZA);
        }
    }
}

void TListSorter::settleDirection(bool allowToggle) {
    if (FHasDirectionList && FSortColumn >= 0) {
        ensureDirections(FSortColumn);
        FSortDirection = SortDirectionList[static_cast<size_t>(FSortColumn)]
                             ? TSortDirection::sdAscending
                             : TSortDirection::sdDescending;
    }
    if (allowToggle && FSortColumn == LastSortColumn && FToggleDirection && FHasDirectionList) {
        FSortDirection = FSortDirection == TSortDirection::sdAscending
                             ? TSortDirection::sdDescending
                             : TSortDirection::sdAscending;
        SortDirectionList[static_cast<size_t>(FSortColumn)] =
            FSortDirection == TSortDirection::sdAscending;
    }
}

std::vector<QCollatorSortKey> TListSorter::SortKeys(const QLocale& locale,
                                                    const std::vector<QString>& texts) {
    // Parts of at least this many texts; below it one part on the calling thread.
    constexpr std::size_t kPart = 2500;
    const std::size_t n = texts.size();
    struct Part {
        std::size_t from = 0;
        std::size_t to = 0;
        std::vector<QCollatorSortKey> keys;
    };
    std::vector<Part> parts;
    for (std::size_t from = 0; from < n; from += kPart)
        parts.push_back({from, std::min(n, from + kPart), {}});
    auto keyPart = [&locale, &texts](Part& part) {
        // A collator of its own per part: one collator is not to be used by two threads.
        const QCollator collator = makeCollator(locale);
        part.keys.reserve(part.to - part.from);
        for (std::size_t i = part.from; i < part.to; ++i)
            part.keys.push_back(collator.sortKey(texts[i]));
    };
    if (parts.size() <= 1)
        std::for_each(parts.begin(), parts.end(), keyPart);
    else
        QtConcurrent::blockingMap(parts, keyPart);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(n);
    for (Part& part : parts)
        keys.insert(keys.end(), std::make_move_iterator(part.keys.begin()),
                    std::make_move_iterator(part.keys.end()));
    return keys;
}

QCollatorSortKey TListSorter::SortKey(const QLocale& locale, const QString& text) {
    // One collator is not to be used by two threads; creating one costs far more than a key.
    struct TThreadCollator {
        QLocale locale;
        QCollator collator;
    };
    thread_local std::optional<TThreadCollator> own;
    if (!own || own->locale != locale)
        own.emplace(TThreadCollator{locale, makeCollator(locale)});
    return own->collator.sortKey(text);
}

namespace {

struct TRange {
    std::size_t from;
    std::size_t to;
};

// Rows per part of a sort and per piece of a merge; below two parts one stable sort on the
// calling thread.
constexpr std::size_t kSortPart = 2500;

// Merges neighbouring sorted parts of order in rounds until one is left. std::merge takes equal
// rows from the left part first, so the result is the stable order of the whole list. Each
// merge is cut into pieces of about kSortPart rows of its result, so that the last rounds (one
// or two large merges) use every processor too: a piece starts where the merge is after that
// many rows, found by a binary search over the rows of the left part that come before it.
template <typename Less>
void mergeParts(std::vector<int>& order, std::vector<TRange> parts, const Less& less) {
    struct TPiece {
        TRange left;
        TRange right;
        std::size_t to; // where the piece's rows go
    };
    std::vector<int> merged(order.size());
    while (parts.size() > 1) {
        std::vector<TRange> next;
        std::vector<TPiece> pieces;
        for (std::size_t i = 0; i < parts.size(); i += 2) {
            if (i + 1 == parts.size()) {
                pieces.push_back({parts[i], {parts[i].to, parts[i].to}, parts[i].from});
                next.push_back(parts[i]);
                continue;
            }
            const TRange a = parts[i], b = parts[i + 1];
            next.push_back({a.from, b.to});
            const std::size_t na = a.to - a.from, nb = b.to - b.from, total = na + nb;
            // How many rows of a are among the first k rows of the merge.
            auto fromLeft = [&](std::size_t k) {
                std::size_t lo = k > nb ? k - nb : 0, hi = std::min(k, na);
                while (lo < hi) {
                    const std::size_t ia = lo + (hi - lo) / 2, jb = k - ia;
                    // a's row ia goes before b's row jb - 1: more of a is among the first k.
                    if (jb > 0 && !less(order[b.from + jb - 1], order[a.from + ia]))
                        lo = ia + 1;
                    else
                        hi = ia;
                }
                return lo;
            };
            std::size_t doneA = 0, doneK = 0;
            while (doneK < total) {
                const std::size_t k = std::min(total, doneK + kSortPart);
                const std::size_t ia = k == total ? na : fromLeft(k);
                pieces.push_back({{a.from + doneA, a.from + ia},
                                  {b.from + (doneK - doneA), b.from + (k - ia)},
                                  a.from + doneK});
                doneA = ia;
                doneK = k;
            }
        }
        auto mergePiece = [&order, &merged, &less](const TPiece& p) {
            const auto at = [&order](std::size_t i) {
                return order.begin() + static_cast<std::ptrdiff_t>(i);
            };
            std::merge(at(p.left.from), at(p.left.to), at(p.right.from), at(p.right.to),
                       merged.begin() + static_cast<std::ptrdiff_t>(p.to), less);
        };
        if (pieces.size() == 1)
            mergePiece(pieces.front());
        else
            QtConcurrent::blockingMap(pieces, mergePiece);
        order.swap(merged);
        parts.swap(next);
    }
}

} // namespace

std::vector<int> TListSorter::SortOrder(const std::vector<QCollatorSortKey>& keys,
                                        bool descending) {
    const std::size_t n = keys.size();
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    auto less = [&keys, descending](int a, int b) {
        const int c = keys[static_cast<size_t>(a)].compare(keys[static_cast<size_t>(b)]);
        return descending ? c > 0 : c < 0;
    };
    if (n < 2 * kSortPart) {
        std::stable_sort(order.begin(), order.end(), less);
        return order;
    }
    // Each part is sorted stably, then the parts are merged.
    std::vector<TRange> parts;
    for (std::size_t from = 0; from < n; from += kSortPart)
        parts.push_back({from, std::min(n, from + kSortPart)});
    QtConcurrent::blockingMap(parts, [&order, &less](const TRange& r) {
        std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(r.from),
                         order.begin() + static_cast<std::ptrdiff_t>(r.to), less);
    });
    mergeParts(order, std::move(parts), less);
    return order;
}

std::vector<int> TListSorter::MergeSortedParts(const std::vector<const QCollatorSortKey*>& keys,
                                               bool descending, std::vector<int> order,
                                               const std::vector<std::size_t>& partEnds) {
    auto less = [&keys, descending](int a, int b) {
        const int c = keys[static_cast<size_t>(a)]->compare(*keys[static_cast<size_t>(b)]);
        return descending ? c > 0 : c < 0;
    };
    std::vector<TRange> parts;
    std::size_t from = 0;
    for (const std::size_t end : partEnds) {
        if (end > from && end <= order.size())
            parts.push_back({from, end});
        from = std::max(from, end);
    }
    if (from < order.size())
        parts.push_back({from, order.size()});
    mergeParts(order, std::move(parts), less);
    return order;
}

void TListSorter::DoSort(bool allowToggle) {
    ISortableRows* rows = Rows();
    if (!rows)
        return;
    settleDirection(allowToggle);
    markHeader();

    // One collation key per row, then a stable sort of the row indices over the keys.
    const int n = rows->sortRowCount();
    if (n <= 0)
        return;
    std::vector<QString> texts;
    texts.reserve(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r)
        texts.push_back(rows->sortText(r, FSortColumn));
    rows->applyOrder(SortOrder(SortKeys(FLocale, texts), !columnAscendingNow()));
}

void TListSorter::DoSortPrepared(const std::vector<int>& order) {
    ISortableRows* rows = Rows();
    if (!rows)
        return;
    const int n = rows->sortRowCount();
    if (static_cast<int>(order.size()) != n) {
        DoSort(false);
        return;
    }
    settleDirection(false);
    markHeader();
    if (n > 0)
        rows->applyOrder(order);
}

bool TListSorter::SortAscendingNow() const {
    // The direction settleDirection(false) gives.
    if (FHasDirectionList && FSortColumn >= 0)
        return columnAscending(FSortColumn);
    return FSortDirection == TSortDirection::sdAscending;
}

bool TListSorter::columnAscendingNow() const {
    if (FHasDirectionList)
        return columnAscending(FSortColumn);
    return FSortDirection == TSortDirection::sdAscending;
}

int TListSorter::Compare(int rowA, int rowB) const {
    ISortableRows* rows = Rows();
    if (!rows)
        return 0;
    const int c =
        FCollator.compare(rows->sortText(rowA, FSortColumn), rows->sortText(rowB, FSortColumn));
    return columnAscendingNow() ? c : -c;
}

void TListSorter::LoadFromIni(TCustomIniFile& ini, const QString& section, const QString& stem,
                              bool defDirection, int defColumn) {
    int column = ini.ReadInteger(section, stem + QStringLiteral(".Col"), defColumn);
    const bool ascending = ini.ReadBool(section, stem + QStringLiteral(".Order"), defDirection);
    if (column < 0 || column >= columnCount()) {
        column = 0;
    } else if (FHasDirectionList) {
        ensureDirections(column);
        SortDirectionList[static_cast<size_t>(column)] = ascending;
    }
    FSortDirection = ascending ? TSortDirection::sdAscending : TSortDirection::sdDescending;
    LastSortColumn = -1;
    FSortColumn = column;
    DoSort(false);
}

void TListSorter::SaveToIni(TCustomIniFile& ini, const QString& section,
                            const QString& stem) const {
    ini.WriteInteger(section, stem + QStringLiteral(".Col"), FSortColumn);
    if (FHasDirectionList)
        ini.WriteBool(section, stem + QStringLiteral(".Order"), columnAscending(FSortColumn));
}

// Its meta-object code here, not in the catalogue's one file of them (see FontSearchThread.cpp).
#include "moc_ListSorter.cpp"
