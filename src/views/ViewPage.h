#pragma once
// TViewPage: what every tab of the main window is besides its widget. The page table
// (PageRegistry) creates the pages; TFontViews tells them which one is shown and runs their
// settings. A page follows TPreviewState itself: it applies a change while it is shown and
// catches up in ActiveChanged(true).
class QWidget;
class TCustomIniFile;

class TViewPage {
public:
    virtual ~TViewPage() = default;

    // The page's widget (the page classes are widgets themselves).
    virtual QWidget* Widget() = 0;

    // The shown tab changed (also once when the window is first shown): active tells whether it
    // is this page now. A page catches up here on what changed while it was hidden.
    virtual void ActiveChanged(bool /*active*/) {}
    // The font list's selection changed while this page is shown.
    virtual void SelectionRefresh() {}
    // The line under the tabs was laid out anew while this page is shown.
    virtual void BottomLineChanged() {}
    // Whether rows of the font list may be dragged onto this page while it is shown.
    virtual bool TakesFontListDrops() const { return false; }

    // The page's own settings keys (read once at start-up, written with the window's settings).
    virtual void ReadSettings(const TCustomIniFile& /*ini*/) {}
    virtual void WriteSettings(TCustomIniFile& /*ini*/) const {}

    // Set by TFontViews on each change of the shown tab, before ActiveChanged.
    void SetActive(bool active) {
        m_active = active;
        ActiveChanged(active);
    }
    bool IsActive() const { return m_active; }

private:
    bool m_active = false;
};
