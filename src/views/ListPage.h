#pragma once
#include "preview/FaceRenderer.h"

#include <memory>
// The tab "Liste" (tsListe): every selected font at once, one entry under the other, the preview
// text in the font's own face with a small caption. Painted by hand on the paint box pbListe
// inside the scroll box sclListe; the scroll bar sbList scrolls by entries (its position is the
// number, among the selected fonts, of the first font drawn), so only the entries that fit from
// there on are measured and drawn.
#include "fontfiles/FontStyles.h"
#include "views/ViewPage.h"

#include <QFont>
#include <QHash>
#include <QRect>
#include <QString>
#include <QWidget>

#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QScrollBar;
class QToolButton;
class QWheelEvent;
class TFontFileItem;
class TPreviewState;
class TUpDown;
class TViewHost;
class TListPage;

// German UI texts of the tab.
QString ListHelpText();
QString ListNoSelectionText();
// Caption of a font (GetInfoText): the display name, with "Dateiname" followed by ", " and the
// full file name.
QString GetInfoText(const TFontFileItem& item, bool withFileName);
// Number of characters of that caption, without building it.
qsizetype InfoTextLength(const TFontFileItem& item, bool withFileName);
// Index of the caption with the most characters (the first such), -1 for none.
int WidestCaptionIndex(const std::vector<const TFontFileItem*>& items, bool withFileName);
// The sample of an entry: the preview text without surrounding white space, then the suffix.
QString ListSampleText(const QString& previewText, const QString& suffix);

// One laid-out entry of the list.
// The part of a long one-line sample drawn at the last paint: the limit (pixels right of the
// sample's left edge) it reaches past, and its length.
struct TSampleCut {
    int limit = -1;
    qsizetype length = 0;
};

struct TListEntry {
    const TFontFileItem* item = nullptr;
    QString sample;
    QFont sampleFont;
    QRect sampleRect;
    QString caption;
    QRect captionRect;
    // The sample's advance in its font (for cutting what lies beyond the exposed part); -1: not
    // needed, the sample is short or has several lines.
    int sampleAdvance = -1;
    // The last cut of that sample, shared by the copies of one measurement (a new sample, font
    // or size is a new measurement).
    std::shared_ptr<TSampleCut> cut;
    // A font with variation or feature settings of its own: its sample shaped by the renderer
    // (null: Qt draws sampleFont), and the styles drawn for it.
    std::shared_ptr<const TShapedText> shaped;
    TFontStyles syntheticStyles = 0;
    // How far the sample's ink reaches right of sampleRect's left edge (an italic letter reaches
    // past its advance); the paint box is made that wide.
    int sampleInkRight = 0;
    // Compact mode: the dotted line under the caption, from x1 to x2 (inclusive) on row y.
    bool dottedLine = false;
    int lineX1 = 0, lineX2 = 0, lineY = 0;
};

// The paint box: draws what the page laid out; never lays out or resizes itself.
class TListPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TListPaintBox(TListPage& page, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TListPage& m_page;
};

class TListPage : public QWidget, public TViewPage {
    Q_OBJECT
public:
    // The entries show the preview state's text with its default styles.
    TListPage(TViewHost& host, const TPreviewState& preview, QWidget* parent = nullptr);
    QWidget* Widget() override { return this; }
    void ActiveChanged(bool active) override;
    void SelectionRefresh() override { ListTabRefresh(); }
    // "FileNames" and "Compact" ("List"), "ListFontSize" ("Main").
    void ReadSettings(const TCustomIniFile& ini) override;
    void WriteSettings(TCustomIniFile& ini) const override;

    // Scroll range 0 ... selected fonts - 1 (0 when none); the paint box as wide as the scroll
    // box. Then lays out.
    void InitPbListe();
    // "Stil: " and the default-style words.
    void ListDisplStyle();
    // Measures the entries that fit from the scroll position on and repaints. Fonts that are not
    // loaded yet are loaded first.
    void LayoutEntries();
    // Draws the laid-out entries that meet `area` (the paint box's paint routine).
    void pbListePaint(QPainter& painter, const QRect& area);

    // After a selection refresh while the tab is shown, and when the tab is shown.
    void ListTabRefresh();
    void ListTabActivated();

    // Settings: "FileNames" and "Compact" ("List"), "ListFontSize" ("Main").
    void SetOptions(bool fileNames, bool compact, int listFontSize);
    bool FileNames() const;
    bool Compact() const;
    int ListFontSize() const;

    // Handlers under their names.
    void sbListChange();
    void cbListCompactClick();
    void cbListFileNameClick();
    void eListFontSizeChange();
    void sclListeClick();
    void SpeedButton1Click();
    // The wheel over sbList or sclListe: sbList moves by its small change times the wheel
    // scroll lines per notch (down for a negative delta). True when the event was used.
    bool ListMouseWheel(const QWheelEvent& event);

    // What the last layout produced (tests, benchmarks).
    const std::vector<TListEntry>& Entries() const { return m_entries; }
    bool ShowsNoSelectionText() const { return m_noSelection; }
    int CaptionColumnWidth() const { return m_captionColumn; }
    // How many fonts the last layouts asked to load (benchmarks).
    int LoadRequests() const { return m_loadRequests; }

    QCheckBox* cbListFileName() const { return m_cbListFileName; }
    QCheckBox* cbListCompact() const { return m_cbListCompact; }
    QLineEdit* eListFontSize() const { return m_eListFontSize; }
    TUpDown* udListFontSize() const { return m_udListFontSize; }
    QLabel* lListFontStyle() const { return m_lListFontStyle; }
    QScrollArea* sclListe() const { return m_sclListe; }
    TListPaintBox* pbListe() const { return m_pbListe; }
    QScrollBar* sbList() const { return m_sbList; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void captionColumn(const std::vector<const TFontFileItem*>& items, int& width, int& height);
    void fitPaintBoxHeight();

    TViewHost& m_host;
    const TPreviewState& m_preview;
    QCheckBox* m_cbListFileName;
    QCheckBox* m_cbListCompact;
    QLineEdit* m_eListFontSize;
    TUpDown* m_udListFontSize;
    QLabel* m_lListFontStyle;
    QToolButton* m_speedButton1;
    QScrollArea* m_sclListe;
    TListPaintBox* m_pbListe;
    QScrollBar* m_sbList;
    QFont m_captionFont;

    std::vector<TListEntry> m_entries;
    // Entries measured before, at the origin (font, texts, rectangles), kept while the
    // selection, the texts, the size, the styles and the fonts stay: a scroll step measures only
    // the entries that come into view, and the kept fonts keep their faces open in Qt.
    QHash<const TFontFileItem*, TListEntry> m_measured;
    QString m_measuredKey;

    bool m_noSelection = true;
    int m_captionColumn = 0;
    // The compact mode's widest caption, kept until the selection or "Dateiname" changes.
    bool m_captionCacheValid = false;
    int m_captionCacheWidth = 0;
    int m_captionCacheHeight = 0;
    bool m_initializing = false;
    bool m_layingOut = false;
    int m_wheelRest = 0;
    int m_loadRequests = 0;
};
