#pragma once
// The tab "Zeichentabelle" (tsCharMap): the code points of one Unicode plane (the plane choice
// above the block list; plane 0, the Basic Multilingual Plane, at start) in the face of the single
// preview, 256 at a time (a 16 by 16 map of the plane's sectors beside the grid of the current
// sector), with the block list of all planes and the face's coverage per block, a sector scroll
// bar, a search field, the names-list information and a large rendering of the current
// character, and a string of collected characters for the clipboard. A large tab gets larger
// cells; a small one scrolls.
//
// In the main window the page follows the preview state (SetPreviewState: its face and styles,
// UpdateCharMapFull + DisplayCharMapClipboard for each font shown, CharMapSetFontStyle for each
// click of a style box) and reads its check boxes from the settings (ReadSettings runs
// PrepareCharMap).
#include "fontfiles/FontStyles.h"
#include "unicode/UnicodeCoverage.h"
#include "views/ViewPage.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QRawFont>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPainter;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QScrollBar;
class TCharMapGrid;
class TPreviewState;
class TUnicodeNames;

// 15 per cent of the highlight colour with 85 per cent white, each channel rounded to the nearest
// integer (ties to even).
QColor CharMapBlockColor(const QColor& highlight);
// The text of "Wie eingeben?", lines joined with "\n".
QString CharMapInputHelpText();
// The collected string as it may go to the clipboard: without unpaired surrogates.
QString WithoutLoneSurrogates(const QString& text);
// The characters a face has, for the block list's counts and the sector grid's marks: read from
// the face's 'cmap' table (or asked character by character where the face has none). The one
// place to change when the coverage comes from elsewhere (the font reader's ranges).
TUnicodeCoverage CharMapFaceCoverage(const QFont& font);
// The block list's text of a block's coverage: " – 74 von 135" (empty without assigned
// characters).
QString CharMapCoverageText(int covered, int assigned);

class TCharMapPage : public QWidget, public TViewPage {
    Q_OBJECT
public:
    // names: the names index to show (null: the library's module index).
    explicit TCharMapPage(QWidget* parent = nullptr, const TUnicodeNames* names = nullptr);
    QWidget* Widget() override { return this; }

    // Takes face and styles from the state and follows its changes (null: follows nothing).
    void SetPreviewState(TPreviewState* state);
    // "CharMap": ColorizeCharMapBlock, CharMapAutoAdd; reading prepares the map.
    void ReadSettings(const TCustomIniFile& ini) override;
    void WriteSettings(TCustomIniFile& ini) const override;

    // Where the face and the styles come from: the preview's face name and the states of the
    // four current-font boxes of "Einzelansicht".
    void SetFontSource(std::function<QString()> face, std::function<TFontStyles()> style);

    // Start state: block list filled and "Basic Latin" chosen, U+0041 current, the check boxes
    // from the settings, map and collected string rendered.
    void PrepareCharMap(bool colorizeBlock, bool autoAdd);
    bool ColorizeCharMapBlock() const;
    bool CharMapAutoAdd() const;

    // --- Operations ----------------------------------------------------------------------
    char32_t CharMapGetSelChar() const;
    void SetUnicodeBlockFromSelection();
    void UpdateCharMapFull();
    void DisplayCharMapSinglePreview();
    void DisplayCharMapClipboard();
    void CharMapClipboardAddSel();
    void CharMapSetFontStyle();
    // Makes `code` current the way the block list does (no click processing, nothing added) and
    // moves the plane choice and the scroll bar to its plane and sector.
    void GoToCharacter(char32_t code);
    // The face's coverage as the block list and the sector grid show it (worked out when first
    // asked after a change of face or style).
    const TUnicodeCoverage& FaceCoverage();
    // Per row of UnicodeBlocks: the face's assigned characters in the block.
    const std::vector<int>& BlockCoverage();

    // --- Handlers --------------------------------------------------------------------------
    void cbCharmapBlockChange(int index);
    // A plane chosen: the first code point of its first block becomes current.
    void cbCharmapPlaneChange(int index);
    void gridCharmapSectorClick();
    void gridCharmapSectorDrawCell(QPainter& canvas, int col, int row, const QRect& rect,
                                   bool current);
    bool gridCharmapSectorKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void gridCharmapCharClick();
    void gridCharmapCharDblClick();
    void gridCharmapCharDrawCell(QPainter& canvas, int col, int row, const QRect& rect,
                                 bool current);
    bool gridCharmapCharKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void scCharmapBlockChange(int position);
    void cbColorizeCharMapBlockClick();
    void btnCharmapClipAddClick();
    void btnCharmapClipClearClick();
    void btnCharmapClipBackClick();
    void btnCharmapClipCopyClick();
    void tsCharMapResize();
    void lHowToInputClick();
    // The search field: its text changed (first match) and "Weiter" / Enter (next match).
    void edCharmapSearchChange();
    void btnCharmapSearchNextClick();

    // --- State (names of the main window's fields) ---------------------------------------
    char32_t CharMapRangeFrom = 0x0000;
    char32_t CharMapRangeTo = 0x007F;
    int CharMapPlane = 0; // the plane the two grids show
    QString CharMapClipboard;
    QColor SelectedBlockColor;
    bool AllowSetScCharmapBlock = true;
    bool AllowScCharmapBlockChange = true;

    // Controls, for the window and for tests.
    TCharMapGrid* gridCharmapSector() const { return m_sector; }
    TCharMapGrid* gridCharmapChar() const { return m_char; }
    QComboBox* cbCharmapBlock() const { return m_block; }
    QComboBox* cbCharmapPlane() const { return m_plane; }
    QScrollBar* scCharmapBlock() const { return m_scroll; }
    QWidget* pCharmap() const { return m_panel; }
    // The images of the single preview and of the collected string as last rendered.
    QImage SinglePreviewImage() const { return m_previewImage; }
    QImage ClipboardImage() const;
    // How often the single preview and the info text were rendered (deferred while hidden).
    int previewRenders() const { return m_previewRenders; }

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void setSectorCell(int sector);
    void setCharCell(int lowByte);
    void moveScrollBar(int sector);
    void setPlane(int plane);
    // Lays the panel out for cells of charCell pixels (19 at the base size).
    void layoutPanel(int charCell);
    void fitValueLabel(QLabel* label, const QString& text);
    bool moveSector(int delta, int charCol, int charRow, bool charMoved);
    void findCharacter(int after);
    QString face() const;
    TFontStyles style() const;
    // The glyphs of the current sector in the cell font: looked up once per face, style and
    // sector, so a repaint draws glyph runs without laying out text per cell.
    struct TCellGlyphs {
        QString face;
        TFontStyles style = 0;
        int sector = -1; // code point >> 8, the plane included
        int cellSize = 0;
        QRawFont raw;
        qreal ascent = 0;
        std::array<quint32, 256> glyph{};
        std::array<qreal, 256> advance{};
    };
    const TCellGlyphs& cellGlyphs();
    void drawHeader(QPainter& canvas, int col, int row, const QRect& rect, const QFont& font);

    const TUnicodeNames& m_names;
    TPreviewState* m_state = nullptr;
    std::function<QString()> m_face;
    std::function<TFontStyles()> m_style;
    bool m_previewPending = false;
    int m_previewRenders = 0;
    QImage m_previewImage;
    // The strip's picture; drawn when the tab shows or the picture is asked for (the collected
    // characters are trimmed to the strip's width at once, the drawing can wait).
    void drawClipboardStrip() const;
    mutable QImage m_clipImage;
    mutable bool m_stripPending = false;
    QString m_stripText; // what the strip shows (the collected characters at the last refresh)
    // Fonts of the cells, made again when face or style change.
    TCellGlyphs m_glyphs;
    bool m_glyphsValid = false;
    QHash<int, QPixmap> m_headerCells; // header digits by cell height and digit
    // The face's coverage, for the face and style it was worked out for.
    TUnicodeCoverage m_coverage;
    std::vector<int> m_blockCoverage;
    std::vector<bool> m_sectorsTouched;
    int m_sectorsPlane = -1;
    QString m_coverageFace;
    TFontStyles m_coverageStyle = 0;
    bool m_coverageValid = false;
    int m_charCell = 19;
    int m_sectorCell = 12;
    int m_previewSize = 102;
    QString m_stripFace;
    QFont m_stripFont;
    bool m_stripFontValid = false;
    QFont m_sectorHeaderFont;
    QFont m_charHeaderFont;

    QScrollArea* m_scrollArea = nullptr;
    QWidget* m_panel = nullptr;
    QComboBox* m_block = nullptr;
    QComboBox* m_plane = nullptr;
    QLabel* m_blockCaption = nullptr;
    QLabel* m_unicodeCaption = nullptr;
    QLabel* m_hexCaption = nullptr;
    QLabel* m_decCaption = nullptr;
    QFrame* m_previewFrame = nullptr;
    QLabel* m_blockValueCaption = nullptr;
    QLabel* m_subBlockValueCaption = nullptr;
    QLabel* m_clipCaption = nullptr;
    QFrame* m_stripFrame = nullptr;
    QLineEdit* m_search = nullptr;
    QPushButton* m_searchNext = nullptr;
    QLabel* m_sectorCaption = nullptr;
    TCharMapGrid* m_sector = nullptr;
    QLabel* m_hexValue = nullptr;
    QLabel* m_decValue = nullptr;
    QLabel* m_howTo = nullptr;
    QCheckBox* m_colorize = nullptr;
    QPlainTextEdit* m_info = nullptr;
    QLabel* m_preview = nullptr;
    QLabel* m_blockValue = nullptr;
    QLabel* m_subBlockValue = nullptr;
    QLabel* m_charCaption = nullptr;
    TCharMapGrid* m_char = nullptr;
    QScrollBar* m_scroll = nullptr;
    QCheckBox* m_autoAdd = nullptr;
    QLabel* m_strip = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_copy = nullptr;
};
