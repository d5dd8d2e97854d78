#pragma once
// The tabs of the main window as a set: owns the preview state and the pages of the page table
// (PageRegistry), runs the one refresh after a selection change, tells the pages which of them
// is shown and reads and writes their settings. The pages do not know each other; what they
// share is the preview state.
//
// Wiring in TMainDlg (which implements TViewHost):
//   Views = new TFontViews(*this, this);
//   setPage(i, Views->Page(i)->Widget()) for each row of the table
//   pageChanged -> Views->pcMainChange(); fontSelected, selectionDisplayRequested -> UpdateFont
//   after reading the settings: ApplyFontSettings(...) and ReadPageSettings(ini); before
//   writing them: CurrentFontSettings(), SizeText() and WritePageSettings(ini).
#include "fontfiles/ZVFontInfo.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class QWidget;
class TCharMapPage;
class TComparePage;
class TCustomIniFile;
struct TFontSettings;
class TFontFileItem;
class TInfoPage;
class TListPage;
class TPreviewState;
class TSinglePage;
class TSizeListPage;
class TStylesListPage;
class TViewHost;
class TViewPage;

// Puts a page into a placeholder (with a margin-free layout when it has none).
void PlacePage(QWidget* placeholder, QWidget* page);

class TFontViews : public QObject {
    Q_OBJECT
public:
    // Creates the preview state and every page of the table, without parent, for the caller to
    // place (TMainDlg::setPage, PlacePage); a page nobody placed is freed with the views.
    explicit TFontViews(TViewHost& host, QObject* parent = nullptr);
    ~TFontViews() override;

    TPreviewState& State() const { return *m_state; }
    // The pages in the order of the table.
    int PageCount() const { return int(m_pages.size()); }
    TViewPage* Page(int index) const;
    // The page of the shown tab (null while none is known).
    TViewPage* ActivePage() const;

    TSinglePage* Single() const;
    TSizeListPage* SizeList() const;
    TStylesListPage* StylesList() const;
    TCharMapPage* CharMap() const;
    TComparePage* Compare() const;
    TListPage* List() const;
    TInfoPage* Info() const;

    // The refresh after a selection change (item may be null).
    void UpdateFont(const TFontFileItem* Item, bool Selected);
    // One call per change of the list's selection: the current row's item when that row is
    // selected, else the first selected row's item, else none.
    void SelectionChanged(const TFontFileItem* current, bool currentSelected,
                          const TFontFileItem* firstSelected);
    static const TFontFileItem* ShownItem(const TFontFileItem* current, bool currentSelected,
                                          const TFontFileItem* firstSelected);

    // Sets the preview text (a sample text chosen: the size and style tabs rebuild when shown).
    void SetPreviewText(const QString& text);
    // Sets the preview size in points.
    void ChangeFontSize(int size);
    // Lays out the error line (and the shown page that follows it).
    void makeAbstand();
    // The shown tab changed (also once when the window is first shown): each page hears whether
    // it is the shown one, the shown one catches up.
    void pcMainChange();

    // The preview: the reference of the other tabs, printing and the export.
    QString PreviewFace() const;
    TFontStyles PreviewStyle() const;
    int PreviewSize() const;
    // GetFontStyle / GetDefStyleString with the default-style boxes of "Einzelansicht".
    TFontStyles GetFontStyle(TFontStyles style) const;
    QString GetDefStyleString() const;

    // The "Font" settings: read in FormCreate, written by WriteToIni. Either through a store,
    // or as values (the main window's settings record).
    void ReadFromIni(const TCustomIniFile& ini);
    void WriteToIni(TCustomIniFile& ini) const;
    void ApplyFontSettings(const TFontSettings& values);
    TFontSettings CurrentFontSettings() const;
    // The size field's text as it stands (what "Size" stores).
    QString SizeText() const;
    // The pages' own settings, in the order of the table.
    void ReadPageSettings(const TCustomIniFile& ini);
    void WritePageSettings(TCustomIniFile& ini) const;

    // The error line text for a font that cannot be drawn in its own face.
    static QString CannotDisplayText(const QString& fullFileName);

    bool FontWasSelected = false;
    QString ActivePath; // folder (with trailing "/") of the font shown last

Q_SIGNALS:
    // After a refresh that showed a font.
    void fontShown(const TFontFileItem* item);

private:
    void setErrorText(const QString& text);
    template <class T> T* find() const;

    TViewHost& m_host;
    TPreviewState* m_state;
    std::vector<TViewPage*> m_pages;
    std::vector<QPointer<QWidget>> m_widgets;
    bool m_errorShown = false;
};
