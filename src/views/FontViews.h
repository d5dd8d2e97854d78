#pragma once
// The font views of the main window: owns the tab pages "Einzelansicht", "Größe", "Stil" and
// "Info" (placed into the window's page placeholders) and runs the one refresh after a
// selection change, the page change and the preview's text and size changes.
//
// Wiring in TMainDlg (which implements TViewHost):
//   Views = new TFontViews(*this, nullptr, nullptr, nullptr, nullptr, this);
//   setPage(pgSingle, Views->Single()); ... (pgSizeList, pgStylesList, pgInfo)
//   Views->Info()->SetCopyAction(action("acCopyFontInfo"), popFontInfo);
//   pageChanged -> Views->pcMainChange(); fontSelected, selectionDisplayRequested -> UpdateFont
//   after reading the settings: Views->ApplyFontSettings(...); before writing them:
//   Views->CurrentFontSettings() and Views->SizeText().
#include "fontfiles/ZVFontInfo.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <QString>
#include <array>

class QWidget;
class TCustomIniFile;
struct TFontSettings;
class TFontFileItem;
class TInfoPage;
class TSinglePage;
class TSizeListPage;
class TStylesListPage;
class TViewHost;

class TFontViews : public QObject {
    Q_OBJECT
public:
    // Creates the four pages inside the placeholders (each gets a margin-free layout when it
    // has no layout). A null placeholder leaves that page without parent, for the caller to
    // place (TMainDlg::setPage); a page nobody placed is freed with the views.
    TFontViews(TViewHost& host, QWidget* tsSingle = nullptr, QWidget* tsSizeList = nullptr,
               QWidget* tsStylesList = nullptr, QWidget* tsInfo = nullptr,
               QObject* parent = nullptr);
    ~TFontViews() override;

    TSinglePage* Single() const { return m_single; }
    TSizeListPage* SizeList() const { return m_sizeList; }
    TStylesListPage* StylesList() const { return m_stylesList; }
    TInfoPage* Info() const { return m_info; }

    // The refresh after a selection change (item may be null).
    void UpdateFont(const TFontFileItem* Item, bool Selected);
    // One call per change of the list's selection: the current row's item when that row is
    // selected, else the first selected row's item, else none.
    void SelectionChanged(const TFontFileItem* current, bool currentSelected,
                          const TFontFileItem* firstSelected);
    static const TFontFileItem* ShownItem(const TFontFileItem* current, bool currentSelected,
                                          const TFontFileItem* firstSelected);

    // Sets the preview text and marks the size and style tabs for a rebuild.
    void SetPreviewText(const QString& text);
    // Sets the preview size in points and marks the style tab for a size change.
    void ChangeFontSize(int size);
    // Lays out the error line (and the compare tab while it is active).
    void makeAbstand();
    // Renders the page that became active (also once when the window is first shown).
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

    // The error line text for a font that cannot be drawn in its own face.
    static QString CannotDisplayText(const QString& fullFileName);

    bool SizeListMustTextChange = false;
    bool StylesListMustTextChange = false;
    bool StylesListMustSizeChange = false;
    bool FontWasSelected = false;
    QString ActivePath; // folder (with trailing "/") of the font shown last

Q_SIGNALS:
    // After a refresh that showed a font.
    void fontShown(const TFontFileItem* item);

private:
    void setErrorText(const QString& text);

    TViewHost& m_host;
    TSinglePage* m_single;
    TSizeListPage* m_sizeList;
    TStylesListPage* m_stylesList;
    TInfoPage* m_info;
    bool m_errorShown = false;
    std::array<QPointer<QWidget>, 4> m_pages;
};
