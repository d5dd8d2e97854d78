#include "views/FontViews.h"

#include "catalogue/FontDirItem.h"
#include "preview/FontFace.h"
#include "preview/FontSettings.h"
#include "views/InfoPage.h"
#include "views/SinglePage.h"
#include "views/SizeListPage.h"
#include "views/StylesListPage.h"
#include "views/ViewHost.h"

#include <QAction>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {
template <class Page> Page* placeInto(QWidget* placeholder) {
    auto* page = new Page(placeholder);
    if (placeholder) {
        QLayout* lay = placeholder->layout();
        if (!lay) {
            lay = new QVBoxLayout(placeholder);
            lay->setContentsMargins(0, 0, 0, 0);
        }
        lay->addWidget(page);
    }
    return page;
}

// Turns the style boxes' guard back on however the refresh ends.
struct TAllowStyleBoxesAgain {
    TSinglePage* page;
    ~TAllowStyleBoxesAgain() { page->AllowCbFontStyle = true; }
};
} // namespace

TFontViews::TFontViews(TViewHost& host, QWidget* tsSingle, QWidget* tsSizeList,
                       QWidget* tsStylesList, QWidget* tsInfo, QObject* parent)
    : QObject(parent), m_host(host), m_single(placeInto<TSinglePage>(tsSingle)),
      m_sizeList(placeInto<TSizeListPage>(tsSizeList)),
      m_stylesList(placeInto<TStylesListPage>(tsStylesList)), m_info(placeInto<TInfoPage>(tsInfo)) {
    setObjectName(QStringLiteral("FontViews"));
    m_pages = {m_single, m_sizeList, m_stylesList, m_info};
    connect(m_single, &TSinglePage::previewTextChosen, this, &TFontViews::SetPreviewText);
    connect(m_single, &TSinglePage::sizeEntered, this, &TFontViews::ChangeFontSize);
    connect(m_single, &TSinglePage::previewStyleClicked, this, [this] {
        m_host.changeCmpFont();
        m_host.charMapSetFontStyle();
    });
}

TFontViews::~TFontViews() {
    for (const QPointer<QWidget>& page : m_pages)
        if (page && !page->parent())
            delete page.data();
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
    if (shown != m_errorShown) {
        m_errorShown = shown;
        makeAbstand();
    }
}

void TFontViews::UpdateFont(const TFontFileItem* Item, bool Selected) {
    if (m_host.terminating())
        return;
    RenewFontCacheWhenFull();
    if (Selected && Item) {
        FontWasSelected = true;
        m_single->AllowCbFontStyle = false;
        {
            TAllowStyleBoxesAgain again{m_single};
            ActivePath = Item->FFilePath;
            QString face;
            const bool resolved = GetFontName(*Item, face);
            setErrorText(resolved ? QString() : CannotDisplayText(Item->FFullFileName));
            m_host.setStatusFontName(Item->fontName());
            m_single->ShowFontStyle(Item->FFontStyle);
            m_single->SetPreviewFaceAndStyle(face, m_single->CurrentStyles());
            m_host.updateCharMapFull();
            m_host.changeCmpFont();
            m_info->Fill(*Item);
        }
    }
    switch (m_host.activePage()) {
    case ViewPage::Liste:
        m_host.listTabRefresh();
        break;
    case ViewPage::SizeList:
        m_sizeList->SizeListFormat(PreviewFace(), PreviewStyle());
        break;
    case ViewPage::StylesList:
        m_stylesList->StylesListFormat(PreviewFace());
        break;
    default:
        break;
    }
    m_host.updateFontCount();
    if (Selected && Item)
        Q_EMIT fontShown(Item);
}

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
    m_single->SetMemoText(text);
    SizeListMustTextChange = true;
    StylesListMustTextChange = true;
}

void TFontViews::ChangeFontSize(int size) {
    m_single->SetPreviewPointSize(size);
    StylesListMustSizeChange = true;
}

void TFontViews::makeAbstand() {
    m_host.layoutBottomLine();
    if (m_host.activePage() == ViewPage::Compare)
        m_host.layoutCompare();
}

void TFontViews::pcMainChange() {
    const int page = m_host.activePage();
    m_host.setFontListDragEnabled(page == ViewPage::Compare);
    switch (page) {
    case ViewPage::Compare:
        m_host.compareActivated();
        break;
    case ViewPage::Liste:
        m_host.listTabActivated();
        break;
    case ViewPage::SizeList:
        if (SizeListMustTextChange) {
            m_sizeList->SizeListTextChange(m_single->PreviewText());
            SizeListMustTextChange = false;
        }
        m_sizeList->SizeListFormat(PreviewFace(), PreviewStyle());
        break;
    case ViewPage::StylesList:
        // The size mark stays set; a rebuild puts the samples back to 20 points until the
        // tab is activated again.
        if (StylesListMustSizeChange)
            m_stylesList->StylesListSizeChange(PreviewSize());
        if (StylesListMustTextChange) {
            m_stylesList->StylesListTextChange(m_single->PreviewText());
            StylesListMustTextChange = false;
        }
        m_stylesList->StylesListFormat(PreviewFace());
        break;
    default:
        break;
    }
    if (QAction* copy = m_info->acCopyFontInfo())
        copy->setEnabled(page == ViewPage::Info);
    makeAbstand();
}

QString TFontViews::PreviewFace() const {
    return m_single->PreviewFace();
}
TFontStyles TFontViews::PreviewStyle() const {
    return m_single->PreviewStyle();
}
int TFontViews::PreviewSize() const {
    return m_single->PreviewSize();
}

TFontStyles TFontViews::GetFontStyle(TFontStyles style) const {
    return ::GetFontStyle(style, m_single->DefaultStyles());
}

QString TFontViews::GetDefStyleString() const {
    return ::GetDefStyleString(m_single->DefaultStyles());
}

void TFontViews::ReadFromIni(const TCustomIniFile& ini) {
    ApplyFontSettings(ReadFontSettings(ini));
}

void TFontViews::ApplyFontSettings(const TFontSettings& s) {
    m_single->SetPreviewColor(s.Color);
    m_single->UserText = s.UserText;
    m_single->AllowRgTextClick = false;
    m_single->SetTextIndex(s.Text >= 0 && s.Text < kSampleTextCount ? s.Text : 0);
    m_single->AllowRgTextClick = true;
    m_single->rgTextClick();
    m_single->udSize()->SetPosition(ClampFontSize(s.Size));
    ChangeFontSize(m_single->udSize()->Position());
    m_single->SetDefaultStyles(TFontStyles(s.StyleDef));
}

TFontSettings TFontViews::CurrentFontSettings() const {
    TFontSettings s;
    s.Color = m_single->PreviewColor();
    s.UserText = m_single->UserText;
    s.Text = std::max(0, m_single->TextIndex());
    s.Size = m_single->udSize()->Position();
    s.StyleDef = m_single->DefaultStyles();
    return s;
}

QString TFontViews::SizeText() const {
    return m_single->GroesseEdit()->text();
}

void TFontViews::WriteToIni(TCustomIniFile& ini) const {
    WriteFontSettings(ini, CurrentFontSettings(), SizeText());
}
