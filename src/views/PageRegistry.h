#pragma once
// The tabs of the main window in their order: one row per tab with its id (the object name of
// its placeholder, "tsSingle"), its German caption and how it is made. Adding a tab is a page
// class and a row here; the window, the refresh and the settings follow the table.
#include <QString>

#include <vector>

class TPreviewState;
class TViewHost;
class TViewPage;

struct TPageContext {
    TViewHost& host;
    TPreviewState& state;
};

struct TPageDef {
    const char* id;
    const char* caption; // UTF-8
    TViewPage* (*create)(const TPageContext& context);
};

const std::vector<TPageDef>& ViewPages();
// Position of a tab in the table (its index in the tab widget), -1 for an unknown id.
int ViewPageIndex(const QString& id);
