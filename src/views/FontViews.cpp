/*
 * Creates the preview pages from the page table and keeps them in step with the font list, the
 * tabs and the settings. A selection runs through SelectionChanged to UpdateFont, which resolves
 * the face, sets the error line and hands the font to the shared preview state before the active
 * page redraws. A tab change goes through pcMainChange, which tells each living page whether it is
 * active and then lays out the bottom line. Pages are reached by index or by type, and both ways
 * give null once the page's widget is gone.
 */
#include "views/FontViews.h"

#include "catalogue/FontDirItem.h"
#include "preview/FontFace.h"
#include "preview/FontSettings.h"
#include "preview/PreviewState.h"
#include "views/CharMapPage.h"
#include "views/ComparePage.h"
#include "views/InfoPage.h"
#include "views/ListPage.h"
#include "views/PageRegistry.h"
#include "views/SinglePage.h"
#include "views/SizeListPage.h"
#include "views/StylesListPage.h"
#include "views/ViewHost.h"

#include <QLineEdit>
#include <QVBoxLayout>

// The layout is created for the first page and reused for later ones. Adding the page to it makes
// the placeholder its parent, and so its owner.
void PlacePage(QWidget* placeholder, QWidget* page) {
    if (!placeholder || !page)
        return;
    QLayout* lay = placeholder->layout();
    if (!lay) {
        lay = new QVBoxLayout(placeholder);
        lay->setContentsMargins(0, 0, 0, 0);
    }
    lay->addWidget(page);
}

TFontViews::TFontViews(TViewHost& host, QObject* parent)
    : QObject(parent), m_host(host), m_state(new TPreviewState(this)) {
    setObjectName(QStringLiteral("FontViews"));
    const TPageContext context{host, *m_state};
    // m_pages and m_widgets grow together and share one index. The guarded widget pointer is what
    // shows later whether the plain page pointer may still be used.
    for (const TPageDef& def : ViewPages()) {
        TViewPage* page = def.create(context);
        m_pages.push_back(page);
        m_widgets.emplace_back(page->Widget());
    }
}

TFontViews::~TFontViews() {
    // A page with a parent is deleted by that parent. Only pages that were never placed are
    // deleted here, and those already gone read as null.
    for (const QPointer<QWidget>& page : m_widgets)
        if (page && !page->parent())
            delete page.data();
}

template <class T> T* TFontViews::find() const {
    // The widget is tested before the cast, because the page pointer dangles once its widget has
    // been deleted. The first page of the type wins.
    for (std::size_t i = 0; i < m_pages.size(); ++i)
        if (m_widgets[i])
            if (auto* page = dynamic_cast<T*>(m_pages[i]))
                return page;
    return nullptr;
}

// An index outside the table gives null as well, so callers can pass on the result of a lookup
// that found nothing.
TViewPage* TFontViews::Page(int index) const {
    if (index < 0 || index >= PageCount() || !m_widgets[std::size_t(index)])
        return nullptr;
    return m_pages[std::size_t(index)];
}

TViewPage* TFontViews::ActivePage() const {
    return Page(ViewPageIndex(m_host.activePage()));
}

TSinglePage* TFontViews::Single() const {
    return find<TSinglePage>();
}
TSizeListPage* TFontViews::SizeList() const {
    return find<TSizeListPage>();
}
TStylesListPage* TFontViews::StylesList() const {
    return find<TStylesListPage>();
}
TCharMapPage* TFontViews::CharMap() const {
    return find<TCharMapPage>();
}
TComparePage* TFontViews::Compare() const {
    return find<TComparePage>();
}
TListPage* TFontViews::List() const {
    return find<TListPage>();
}
TInfoPage* TFontViews::Info() const {
    return find<TInfoPage>();
}

QString TFontViews::CannotDisplayText(const QString& fullFileName) {
    return QStringLiteral("Die Schriftdatei \"%1\" konnte nicht dargestellt werden. Die Schriftart "
                          "könnte beschädigt sein, nicht den Standards entsprechen oder ein "
                          "anderer Grund vorliegen. Es wird eine andere Schrift dargestellt.")
        .arg(fullFileName);
}

void TFontViews::setErrorText(const QString& text) {
    const bool shown = !text.isEmpty();
    m_host.setErrorLine(text);
    // The layout runs only when the line appears or disappears. Replacing one message by another
    // changes just the text; going from a message to none lays out again.
    if (shown != m_errorShown) {
        m_errorShown = shown;
        makeAbstand();
    }
}

// Without a selected item the font shown last stays in the state, its name and error line too, but
// the active page and the listeners of the state still hear of the change. Nothing happens while
// the program is closing.
void TFontViews::UpdateFont(const TFontFileItem* Item, bool Selected) {
    if (m_host.terminating())
        return;
    RenewFontCacheWhenFull();
    if (Selected && Item) {
        FontWasSelected = true;
        ActivePath = Item->FFilePath;
        QString face;
        // face is usable even when this fails: it then holds the family name, and the font is
        // shown with the error line set.
        const bool resolved = GetFontName(*Item, face);
        setErrorText(resolved ? QString() : CannotDisplayText(Item->FFullFileName));
        m_host.setStatusFontName(Item->fontName());
        // The current-font boxes show the font's own styles and the default ones.
        const TFontStyles styles =
            TFontStyles(::GetFontStyle(Item->FFontStyle, m_state->DefaultStyles()) &
                        (fsBold | fsItalic | fsUnderline | fsStrikeOut));
        // Every page that follows the font shown takes it now (a hidden one only marks it).
        m_state->ShowItem(Item, face, styles);
    }
    // The shown tab draws the new selection; the hidden ones do when they are shown.
    if (TViewPage* page = ActivePage())
        page->SelectionRefresh();
    // Comes after the active page has refreshed, and fontShown after that, so a receiver of
    // fontShown finds state and page up to date.
    m_state->SelectionChanged();
    if (Selected && Item)
        Q_EMIT fontShown(Item);
}

// The current row counts only while it is selected. If it has just been deselected and others
// remain selected, the first of those is shown; with no selection the caller passes null and gets
// null.
const TFontFileItem* TFontViews::ShownItem(const TFontFileItem* current, bool currentSelected,
                                           const TFontFileItem* firstSelected) {
    if (current && currentSelected)
        return current;
    return firstSelected;
}

void TFontViews::SelectionChanged(const TFontFileItem* current, bool currentSelected,
                                  const TFontFileItem* firstSelected) {
    const TFontFileItem* item = ShownItem(current, currentSelected, firstSelected);
    UpdateFont(item, item != nullptr);
}

void TFontViews::SetPreviewText(const QString& text) {
    m_state->SetText(text);
}

void TFontViews::ChangeFontSize(int size) {
    m_state->SetSize(ClampFontSize(size));
}

// The host arranges the bottom line first, so that the page adapts to the room that is left.
// Hidden pages are not told; they catch up when pcMainChange activates them.
void TFontViews::makeAbstand() {
    m_host.layoutBottomLine();
    if (TViewPage* page = ActivePage())
        page->BottomLineChanged();
}

void TFontViews::pcMainChange() {
    const int active = ViewPageIndex(m_host.activePage());
    const TViewPage* shown = Page(active);
    // With no page behind the active tab, dragging from the font list is switched off.
    m_host.setFontListDragEnabled(shown && shown->TakesFontListDrops());
    // Pages are told in index order, not the old one first: going from page 3 to page 1 activates
    // 1 before 3 is deactivated.
    for (int i = 0; i < PageCount(); ++i)
        if (TViewPage* page = Page(i))
            page->SetActive(i == active);
    // Must follow the loop, so that the page just activated is the one laid out.
    makeAbstand();
}

QString TFontViews::PreviewFace() const {
    return m_state->Face();
}
// Style and size come from the single page, not from the state, so this and the functions below
// that go through Single() need that page to be alive.
TFontStyles TFontViews::PreviewStyle() const {
    return Single()->PreviewStyle();
}
int TFontViews::PreviewSize() const {
    return Single()->PreviewSize();
}

TFontStyles TFontViews::GetFontStyle(TFontStyles style) const {
    // The leading :: is needed: the member of the same name hides the free function that adds the
    // default styles.
    return ::GetFontStyle(style, m_state->DefaultStyles());
}

QString TFontViews::GetDefStyleString() const {
    return ::GetDefStyleString(m_state->DefaultStyles());
}

void TFontViews::ReadFromIni(const TCustomIniFile& ini) {
    ApplyFontSettings(ReadFontSettings(ini));
}

void TFontViews::ApplyFontSettings(const TFontSettings& s) {
    Single()->ApplyFontSettings(s);
}

TFontSettings TFontViews::CurrentFontSettings() const {
    return Single()->CurrentFontSettings();
}

QString TFontViews::SizeText() const {
    return Single()->GroesseEdit()->text();
}

void TFontViews::WriteToIni(TCustomIniFile& ini) const {
    // The text of the size field is handed over beside the settings, just as it stands in the
    // edit.
    WriteFontSettings(ini, CurrentFontSettings(), SizeText());
}

// Covers what each page keeps for itself; the common font settings go through ReadFromIni. Pages
// whose widget is gone are skipped, here and when writing.
void TFontViews::ReadPageSettings(const TCustomIniFile& ini) {
    for (int i = 0; i < PageCount(); ++i)
        if (TViewPage* page = Page(i))
            page->ReadSettings(ini);
}

void TFontViews::WritePageSettings(TCustomIniFile& ini) const {
    for (int i = 0; i < PageCount(); ++i)
        if (const TViewPage* page = Page(i))
            page->WriteSettings(ini);
}
