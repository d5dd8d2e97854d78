/*
 * Decides row by row what the font list shows: a row has to pass the view first and a non-empty
 * query second. Changing the view or the query only raises the stale flag; the caller then fetches
 * the marks from shownRows and takes the flag. Sets of chosen faces are tested by file and face
 * index, search sets by running their stored query.
 */
#include "catalogueui/FontListFilter.h"

#include "catalogue/OpenedFiles.h"

#include <QFileInfo>

void TFontListFilter::setView(TFontListView view, const QString& set) {
    m_view = view;
    // A name passed along with another view is dropped, so viewSet() is empty unless a set is
    // shown.
    m_viewSet = view == TFontListView::Set ? set : QString();
    m_stale = true;
}

const TFontSet* TFontListFilter::editableViewSet() const {
    const TFontSet* set = m_view == TFontListView::Set ? m_sets.find(m_viewSet) : nullptr;
    return set && !set->isSearch() ? set : nullptr;
}

TFontListFilter::TQueryUpdate TFontListFilter::updateQuery(const QString& text, QString* error) {
    if (text == m_query.text().trimmed() && !(text.isEmpty() && !m_query.isEmpty()))
        return TQueryUpdate::Unchanged;
    // Parsed into a local, so that a text with an error leaves m_query in force.
    TFontQuery parsed;
    if (!TFontQuery::parse(text, &parsed, error, &m_sets))
        return TQueryUpdate::Invalid;
    m_query = std::move(parsed);
    m_stale = true;
    return TQueryUpdate::Changed;
}

void TFontListFilter::resetQuery() {
    m_query = TFontQuery();
    m_stale = true;
}

std::vector<char> TFontListFilter::shownRows(const std::vector<TFontFileItem*>& items) const {
    // A set that is no longer found gives null, and the set's view then hides every row.
    const TFontSet* set = m_view == TFontListView::Set ? m_sets.find(m_viewSet) : nullptr;
    TFontQuery setQuery;
    const bool setIsSearch =
        set && set->isSearch() && TFontQuery::parse(set->query, &setQuery, nullptr);
    const TFontQueryContext ctx = queryContext();
    std::vector<char> shown(items.size(), 0);
    for (std::size_t r = 0; r < items.size(); ++r) {
        const TFontFileItem* item = items[r];
        bool show = item != nullptr;
        if (show && m_view == TFontListView::Opened)
            show = dynamic_cast<const TOpenedFilesSource*>(item->Source()) != nullptr;
        else if (show && m_view == TFontListView::Set)
            show = set && (setIsSearch ? setQuery.matches(*item, ctx)
                                       : set->contains(item->FFullFileName, item->FFaceIndex));
        if (show && !m_query.isEmpty())
            show = m_query.matches(*item, ctx);
        shown[r] = show ? 1 : 0;
    }
    return shown;
}

QString TFontListFilter::nameKey(const TFontFileItem& item) const {
    // Keyed by the item's address: the keys must be cleared when items go, or a new item at an old
    // address would get the wrong key.
    auto it = m_keys.constFind(&item);
    if (it == m_keys.constEnd())
        it = m_keys.insert(&item, TFontQuery::nameKeyOf(item));
    return *it;
}

TFontQueryContext TFontListFilter::queryContext() const {
    TFontQueryContext ctx;
    ctx.sets = &m_sets;
    // The lambda holds `this`, so a context must not outlive the filter.
    ctx.nameKey = [this](const TFontFileItem& item) { return nameKey(item); };
    return ctx;
}

bool TFontListFilter::inSet(const TFontSet& set, const TFontFileItem& item) const {
    if (!set.isSearch())
        return set.contains(item.FFullFileName, item.FFaceIndex);
    TFontQuery q;
    return TFontQuery::parse(set.query, &q, nullptr) && q.matches(item, queryContext());
}

int TFontListFilter::setRowCount(const TFontSet& set,
                                 const std::vector<TFontFileItem*>& items) const {
    // Counts the entries of the set, also those without a row in the list.
    if (!set.isSearch())
        return int(set.entries.size());
    TFontQuery q;
    if (!TFontQuery::parse(set.query, &q, nullptr))
        return 0;
    const TFontQueryContext ctx = queryContext();
    int count = 0;
    for (const TFontFileItem* item : items)
        if (q.matches(*item, ctx))
            ++count;
    return count;
}

QStringList TFontListFilter::setMissingFiles(const TFontSet& set) {
    QStringList missing;
    for (const TFontSetEntry& e : set.entries)
        if (!QFileInfo(e.file).isFile())
            missing << e.file;
    return missing;
}
