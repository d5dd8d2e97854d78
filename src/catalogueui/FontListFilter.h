#pragma once
// What the font list shows (TFontListFilter): the view (all rows, the opened files or one of the
// user's sets "Sammlungen"), the parsed query of the filter field, the sets themselves and the
// rows' folded name keys the query and the name filter compare with. The panel applies the
// result to its list (hidden rows, the selection, the count label).
#include "catalogue/FontQuery.h"
#include "catalogue/FontSets.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <utility>

#include <vector>

class TFontFileItem;

enum class TFontListView { All, Opened, Set };

class TFontListFilter {
public:
    TFontSetList& sets() { return m_sets; }
    const TFontSetList& sets() const { return m_sets; }

    TFontListView view() const { return m_view; }
    const QString& viewSet() const { return m_viewSet; }
    // Shows all rows, the opened files or the set (its name as the list spells it); marks the
    // rows to be looked at again.
    void setView(TFontListView view, const QString& set = {});
    // The set of a set's view when it is a set of chosen faces (not a search set), else null:
    // Entf and the context menu take faces out of it.
    const TFontSet* editableViewSet() const;

    const TFontQuery& query() const { return m_query; }
    enum class TQueryUpdate { Unchanged, Changed, Invalid };
    // Parses the field's text when it differs from the query's. Invalid: the query stays, the
    // German message in *error.
    TQueryUpdate updateQuery(const QString& text, QString* error);
    // The sets changed: the next update parses the text again.
    void resetQuery();
    // Rows hidden by the query or the view.
    bool filtering() const { return !m_query.isEmpty() || m_view != TFontListView::All; }
    // The rows, the view or the query changed: the next pass counts as a change even when the
    // number of visible rows stays.
    void markStale() { m_stale = true; }
    bool takeStale() { return std::exchange(m_stale, false); }

    // Per row of items: shown (1) or hidden (0) by the view and the query.
    std::vector<char> shownRows(const std::vector<TFontFileItem*>& items) const;
    // The row's folded name key (display name, family and file name), kept until clearKeys.
    QString nameKey(const TFontFileItem& item) const;
    void clearKeys() { m_keys.clear(); }
    TFontQueryContext queryContext() const;

    // The item is in the set (a search set: its query meets it).
    bool inSet(const TFontSet& set, const TFontFileItem& item) const;
    // Rows of a set among items, and its entries whose files are gone.
    int setRowCount(const TFontSet& set, const std::vector<TFontFileItem*>& items) const;
    static QStringList setMissingFiles(const TFontSet& set);

private:
    TFontSetList m_sets;
    TFontListView m_view = TFontListView::All;
    QString m_viewSet;
    TFontQuery m_query;
    bool m_stale = false;
    mutable QHash<const TFontFileItem*, QString> m_keys;
};
