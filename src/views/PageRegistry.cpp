/*
 * Builds the list of tabs once and looks up positions in it, so the order of the rows decides the
 * index an id gets. Filling the list creates no page: each row holds a function without captures
 * that makes its page from the context passed to it.
 */
#include "views/PageRegistry.h"

#include "views/CharMapPage.h"
#include "views/ComparePage.h"
#include "views/InfoPage.h"
#include "views/ListPage.h"
#include "views/SinglePage.h"
#include "views/SizeListPage.h"
#include "views/StylesListPage.h"

const std::vector<TPageDef>& ViewPages() {
    // Filled on the first call and kept, so the reference handed out stays valid for later
    // callers.
    static const std::vector<TPageDef> pages = {
        {"tsSingle", "Einzelansicht",
         [](const TPageContext& c) -> TViewPage* { return new TSinglePage(c.state); }},
        {"tsSizeList", "Größe",
         [](const TPageContext& c) -> TViewPage* { return new TSizeListPage(&c.state); }},
        {"tsStylesList", "Stil",
         [](const TPageContext& c) -> TViewPage* { return new TStylesListPage(&c.state); }},
        {"tsCharMap", "Zeichentabelle",
         [](const TPageContext& c) -> TViewPage* {
             auto* page = new TCharMapPage;
             page->SetPreviewState(&c.state);
             return page;
         }},
        {"tsCompare", "Vergleich",
         [](const TPageContext& c) -> TViewPage* { return new TComparePage(c.host, c.state); }},
        {"tsListe", "Liste",
         [](const TPageContext& c) -> TViewPage* { return new TListPage(c.host, c.state); }},
        {"tsInfo", "Info",
         [](const TPageContext& c) -> TViewPage* { return new TInfoPage(&c.state); }},
    };
    return pages;
}

// The comparison is exact, case included: "tsCharMap" gives 3, "tscharmap" gives -1.
int ViewPageIndex(const QString& id) {
    const std::vector<TPageDef>& pages = ViewPages();
    for (std::size_t i = 0; i < pages.size(); ++i)
        if (id == QLatin1String(pages[i].id))
            return int(i);
    return -1;
}
