/*
 * Lets the user pick a Unicode character of a font face and collect characters for the clipboard.
 * The selection is the plane plus the current cells of a sector grid and a character grid;
 * CharMapGetSelChar joins them into a code. Lists, scroll bar, keys and search all move these
 * cells, then bring the block and its range up to date before UpdateCharMapFull redraws. Two flags
 * stop the scroll bar and the sector grid from driving each other. Glyphs and coverage are cached
 * by face and style, and the large preview and the strip wait until the page is visible.
 */
#include "views/CharMapPage.h"

#include "preview/FontFace.h"
#include "preview/PreviewState.h"
#include "settings/CustomIniFile.h"
#include "ui/Messages.h"
#include "unicode/UnicodeLibrary.h"
#include "views/CharMapGrid.h"
#include "views/UnicodeBitmap.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRawFont>
#include <QScrollArea>
#include <QScrollBar>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <iterator>

namespace {

// The panel as laid out for the tab at its base size (606 by 538 pixels with the search row above
// it); a larger tab gets larger cells in steps of kCellStep pixels.
constexpr int kSearchRow = 30;
constexpr int kSectorCell = 12;
constexpr int kCharCell = 19;
// From 19 in steps of 5 the cells grow to 24, 29 and so on; the ninth step gives 64, so the upper
// limit is itself a size that can occur.
constexpr int kCellStep = 5;
constexpr int kMaxCharCell = 64;
constexpr int kPreviewSize = 102;
// The strip's label lies 4 and 3 pixels inside its frame: 335 + 2 * 4 = 343 wide and 24 + 2 * 3 =
// 30 high, the frame size set in layoutPanel. Change them together.
constexpr int kStripWidth = 335;
constexpr int kStripHeight = 24;

// Where the controls go for one cell size; all of it follows from the two grids' sides.
struct TPanelGeometry {
    int charCell, sectorCell, preview;
    int left, grid;      // sides of the sector and the character grid
    int right;           // x of the right column
    int width, height;   // the panel
    int unicodeY, infoY; // the left column below the sector grid
};

// Scales the sector cells and the preview with the character cells, rounding to the nearest pixel;
// the added 9 is half of 19. A cell of 24 gives sector cells of (288 + 9) / 19 = 15 and a preview
// of (2448 + 9) / 19 = 129.
TPanelGeometry panelGeometry(int charCell) {
    TPanelGeometry g{};
    g.charCell = charCell;
    g.sectorCell = charCell == kCharCell ? kSectorCell : (charCell * kSectorCell + 9) / kCharCell;
    g.preview = charCell == kCharCell ? kPreviewSize : (charCell * kPreviewSize + 9) / kCharCell;
    // The same sum as TCharMapGrid::sizeHint, and it has to stay so, or the grids get cut off or
    // show a margin. At the base size: 2 + 17 * 13 + 1 = 224 and 2 + 17 * 20 + 1 = 343, which
    // makes the panel 224 + 16 + 343 + 6 + 17 = 606 wide.
    g.left = 2 + TCharMapGrid::kCells * (g.sectorCell + 1) + 1;
    g.grid = 2 + TCharMapGrid::kCells * (g.charCell + 1) + 1;
    g.right = g.left + 16;
    g.width = g.right + g.grid + 6 + 17;
    g.unicodeY = kSearchRow + 69 + g.left + 11;
    // The info text starts below both the left captions and the preview frame, which is 8 pixels
    // higher than the preview, with a gap of 14. At the base size both terms are 124, so the text
    // starts at 334 + 124 = 458.
    g.infoY = g.unicodeY + std::max(124, g.preview + 8 + 14);
    const int rightBottom = kSearchRow + 69 + g.grid + 16 + 55 + 25;
    // The taller column decides, with at least 80 pixels kept for the info text. At the base size
    // both end at 538.
    g.height = std::max(rightBottom, g.infoY + 80);
    return g;
}

// The block list: each block's name, with the face's coverage behind it in the list and in the
// closed box (the items' own texts stay the names, so typing a name's first letters finds it).
class TBlockDelegate : public QStyledItemDelegate {
public:
    TBlockDelegate(std::function<QString(int)> suffix, QObject* parent)
        : QStyledItemDelegate(parent), m_suffix(std::move(suffix)) {}

protected:
    // Appends only to the option used for painting, after the base class has filled it from the
    // model; the model's text stays the bare name. The row is passed on as the block's index.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text += m_suffix(index.row());
    }

private:
    std::function<QString(int)> m_suffix;
};

class TBlockCombo : public QComboBox {
public:
    explicit TBlockCombo(QWidget* parent) : QComboBox(parent) {}
    // The function is needed twice: the delegate paints the open list, paintEvent the closed box.
    // The combo box does not own a delegate set this way, so the parent given here is what deletes
    // it.
    void setSuffix(std::function<QString(int)> suffix) {
        m_suffix = suffix;
        setItemDelegate(new TBlockDelegate(std::move(suffix), this));
    }

protected:
    // The closed box is not painted by the delegate, so the suffix is put into the style option
    // here. With no current block the index is -1 and nothing is added.
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        painter.setPen(palette().color(QPalette::Text));
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        painter.drawComplexControl(QStyle::CC_ComboBox, opt);
        if (currentIndex() >= 0 && m_suffix)
            opt.currentText += m_suffix(currentIndex());
        painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
    }

private:
    std::function<QString(int)> m_suffix;
};

// Sets a flag false for a scope and true again however the scope ends.
struct TFlagDown {
    bool& flag;
    explicit TFlagDown(bool& f) : flag(f) { flag = false; }
    // Sets true, not the earlier value: a second guard on the same flag inside the first would
    // lift the block when the inner scope ends.
    ~TFlagDown() { flag = true; }
    TFlagDown(const TFlagDown&) = delete;
    TFlagDown& operator=(const TFlagDown&) = delete;
};

// The mask keeps the index inside the 16 digits for whatever value comes in.
QChar hexDigit(int value) {
    return QLatin1Char("0123456789ABCDEF"[value & 15]);
}

QLabel* caption(const QString& text, QWidget* parent, int x, int y, const char* name = nullptr) {
    auto* label = new QLabel(text, parent);
    if (name)
        label->setObjectName(QLatin1String(name));
    label->move(x, y);
    label->adjustSize();
    return label;
}

bool isHigh(QChar c) {
    return c.isHighSurrogate();
}
bool isLow(QChar c) {
    return c.isLowSurrogate();
}

} // namespace

QColor CharMapBlockColor(const QColor& highlight) {
    // round(0.15 * c + 0.85 * 255) computed in hundredths, ties to even.
    auto mix = [](int c) {
        // For c = 0 this is 21675, so 216 with remainder 75, rounded to 217. The ties: c = 5 gives
        // 21750, and the odd 217 goes up to 218; c = 25 gives 22050, and the even 220 stays. c =
        // 255 gives exactly 255, so the result never leaves the range of a colour part.
        const int v = 15 * c + 85 * 255;
        int q = v / 100;
        const int r = v % 100;
        if (r > 50 || (r == 50 && (q & 1)))
            ++q;
        return q;
    };
    return QColor(mix(highlight.red()), mix(highlight.green()), mix(highlight.blue()));
}

QString CharMapInputHelpText() {
    const QStringList lines = {
        QStringLiteral("So geben Sie Unicode-Zeichen über die Tastatur in anderen Programmen ein:"),
        QString(),
        QStringLiteral("GTK- und Qt-Programme"),
        QStringLiteral("Drücken Sie die Tasten Strg+Umschalt+U und geben Sie den Unicode-Wert "
                       "(Hexadezimalwert = \"Hex\") des Zeichens ein. Drücken Sie dann die "
                       "Leertaste oder die Eingabetaste. Das Programm ersetzt nun die Zeichenfolge "
                       "durch das von Ihnen angegebene Unicode-Zeichen. Das gelingt in Programmen, "
                       "die eine Eingabemethode verwenden (zum Beispiel IBus, wie auf den meisten "
                       "Desktops eingerichtet). "),
        QString(),
        QStringLiteral("Andere Programme"),
        QStringLiteral("Ist in den Tastatureinstellungen des Desktops eine Compose-Taste "
                       "festgelegt, ergeben nach ihr zwei weitere Tasten ein Zeichen, zum Beispiel "
                       "Compose, dann = und e das Zeichen €. Alle anderen Zeichen fügen Sie über "
                       "die Zwischenablage ein."),
        QString(),
        QStringLiteral("Zwischenablage"),
        QStringLiteral("Wählen Sie ein Zeichen aus der Zeichentabelle aus. Klicken Sie auf den "
                       "Schalter Hinzufügen und anschließend auf Kopieren. Das Zeichen befindet "
                       "sich nun in der Zwischenablage. Wechseln Sie zum Zielprogramm und drücken "
                       "dort die Tasten Strg+V, um das Zeichen einzufügen."),
        QString(),
        QStringLiteral("HINWEIS"),
        QStringLiteral("Einige Programme und Schriftarten unterstützen kein Unicode. Daher kann es "
                       "sein, dass in Ihrem Zielprogramm bestimmte Zeichen nicht dargestellt "
                       "werden."),
    };
    return lines.join(QLatin1Char('\n'));
}

QString WithoutLoneSurrogates(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isHigh(c) && i + 1 < text.size() && isLow(text[i + 1])) {
            out += c;
            // Steps over the low half as well, so the next turn does not meet it as a lone one. In
            // high, high, low the first unit is dropped and the other two are kept as a pair.
            out += text[++i];
        } else if (!c.isSurrogate()) {
            out += c;
        }
    }
    return out;
}

TUnicodeCoverage CharMapFaceCoverage(const QFont& font) {
    const QRawFont raw = QRawFont::fromFont(font);
    TUnicodeCoverage coverage;
    // An invalid raw font gives the empty coverage; a true result from FromCmapTable ends here
    // with what it put into coverage.
    if (!raw.isValid() || TUnicodeCoverage::FromCmapTable(raw.fontTable("cmap"), coverage))
        return coverage;
    // No 'cmap' (a Type 1 font): the assigned characters of the Basic Multilingual Plane,
    // asked one by one.
    std::vector<TCodeRange> ranges;
    // The break relies on the ranges coming in ascending order. A range that crosses U+FFFF is
    // tested up to that code only, and each hit is added as a range of one character.
    for (const TCodeRange& r : UnicodeAssignedRanges()) {
        if (r.first > 0xFFFF)
            break;
        for (char32_t c = r.first; c <= std::min(r.last, char32_t(0xFFFF)); ++c)
            if (raw.supportsCharacter(c))
                ranges.push_back({c, c});
    }
    return TUnicodeCoverage(std::move(ranges));
}

QString CharMapCoverageText(int covered, int assigned) {
    // A block without assigned characters gets no suffix, so the list does not show "0 von 0".
    if (assigned <= 0)
        return QString();
    return QStringLiteral(" – %1 von %2").arg(covered).arg(assigned);
}

TCharMapPage::TCharMapPage(QWidget* parent, const TUnicodeNames* names)
    : QWidget(parent), m_names(names ? *names : UnicodeNames()) {
    setObjectName(QStringLiteral("CharMapPage"));
    SelectedBlockColor = CharMapBlockColor(palette().color(QPalette::Highlight));
    // face() and style() call these functions without a test, so they must be set from the start.
    // Until a source is given, the application's font without styles is shown.
    m_face = [] { return QApplication::font().family(); };
    m_style = [] { return TFontStyles(0); };
    createControls();
    // A face loaded later draws with other glyphs than its stand-in did.
    connect(qApp, &QGuiApplication::fontDatabaseChanged, this, [this] {
        m_glyphsValid = false;
        m_stripFontValid = false;
        m_coverageValid = false;
    });
}

void TCharMapPage::createControls() {
    // The panel sits centred in the tab; a tab smaller than the panel scrolls instead of
    // cutting off the scroll bar or the buttons.
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("sbCharmap"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    // The panel keeps the fixed size layoutPanel gives it; a resizable widget would be fitted to
    // the view.
    m_scrollArea->setWidgetResizable(false);
    m_scrollArea->setAlignment(Qt::AlignCenter);
    // Created without a parent because setWidget hands it over to the scroll area.
    m_panel = new QWidget;
    m_panel->setObjectName(QStringLiteral("pCharmap"));
    m_scrollArea->setWidget(m_panel);
    QWidget* p = m_panel;
    // The fixed layout is laid out for small captions: at most 9 points.
    QFont panelFont = font();
    // Done before the captions are made, since caption() sizes each label by the font it has at
    // that moment. A font given in pixels reports -1 points and is left alone.
    if (panelFont.pointSizeF() > 9)
        panelFont.setPointSizeF(9);
    m_panel->setFont(panelFont);

    // Search row: the plane above the block list, a name part or a code point on the right.
    m_plane = new QComboBox(p);
    m_plane->setObjectName(QStringLiteral("cbCharmapPlane"));
    m_plane->setToolTip(QStringLiteral("Unicode-Ebene, deren 256 Sektoren die Sektortabelle "
                                       "zeigt"));
    // The plane's number is kept as item data because a position in the list need not equal it;
    // setPlane and cbCharmapPlaneChange go by the data.
    for (const int plane : UnicodePlanesWithBlocks())
        m_plane->addItem(QStringLiteral("Ebene %1: %2").arg(plane).arg(UnicodePlaneName(plane)),
                         plane);
    connect(m_plane, &QComboBox::activated, this, [this](int i) { cbCharmapPlaneChange(i); });
    m_search = new QLineEdit(p);
    m_search->setObjectName(QStringLiteral("edCharmapSearch"));
    m_search->setPlaceholderText(QStringLiteral("Name oder U+20AC"));
    m_search->setToolTip(QStringLiteral("Springt zum ersten Zeichen, dessen Name den Text "
                                        "enthält, oder zum angegebenen Unicode-Wert"));
    m_search->setClearButtonEnabled(true);
    m_searchNext = new QPushButton(QStringLiteral("Weiter"), p);
    m_searchNext->setObjectName(QStringLiteral("btnCharmapSearchNext"));
    // Typing searches from the beginning each time, while the return key and the button go on from
    // the selected character.
    connect(m_search, &QLineEdit::textEdited, this, [this] { edCharmapSearchChange(); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { btnCharmapSearchNextClick(); });
    connect(m_searchNext, &QPushButton::clicked, this, [this] { btnCharmapSearchNextClick(); });

    m_blockCaption = caption(QStringLiteral("Block"), p, 0, 0, "lCharmapBlockList");
    auto* blocks = new TBlockCombo(p);
    m_block = blocks;
    m_block->setObjectName(QStringLiteral("cbCharmapBlock"));
    m_block->setEditable(false);
    m_block->setMaxVisibleItems(25);
    // The order matters: a list row is used everywhere as an index into UnicodeBlocks, both for
    // the range and for the coverage counts.
    for (const TUnicodeBlock& b : UnicodeBlocks)
        m_block->addItem(QString::fromLatin1(b.BlockName));
    // Runs while painting, so the coverage is worked out only once the box is first drawn. The
    // range test covers row -1 and a count list shorter than the block list.
    blocks->setSuffix([this](int row) {
        const std::vector<int>& covered = BlockCoverage();
        return row >= 0 && size_t(row) < covered.size()
                   ? CharMapCoverageText(covered[size_t(row)],
                                         UnicodeBlocks[size_t(row)].AssignedCount)
                   : QString();
    });
    // Only a choice of the user runs the change handler, never a selection set from code.
    connect(m_block, &QComboBox::activated, this, [this](int i) { cbCharmapBlockChange(i); });

    m_sectorCaption = caption(QStringLiteral("Sektor 00"), p, 0, 0, "lCharmapSector");
    m_sector = new TCharMapGrid(kSectorCell, p);
    m_sector->setObjectName(QStringLiteral("gridCharmapSector"));
    m_sector->setDrawCell([this](QPainter& c, int col, int row, const QRect& r, bool cur) {
        gridCharmapSectorDrawCell(c, col, row, r, cur);
    });
    // The page sees each key before the grid does. It handles the moves that leave a row or a
    // sector and returns false for the rest, which the grid then does itself.
    m_sector->setKeyDown(
        [this](int key, Qt::KeyboardModifiers m) { return gridCharmapSectorKeyDown(key, m); });
    connect(m_sector, &TCharMapGrid::userMoved, this, [this] { gridCharmapSectorClick(); });

    m_unicodeCaption = caption(QStringLiteral("Unicode"), p, 0, 0, "lCharmapUnicode");
    m_hexCaption = caption(QStringLiteral("Hex"), p, 0, 0, "lCharmapHexCaption");
    m_decCaption = caption(QStringLiteral("Dezimal"), p, 0, 0, "lCharmapDecCaption");
    m_hexValue = caption(QStringLiteral("0041"), p, 0, 0, "lCharmapHex");
    m_hexValue->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_decValue = caption(QStringLiteral("65"), p, 0, 0, "lCharmapDec");
    m_decValue->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_howTo = caption(QStringLiteral("Wie eingeben?"), p, 0, 0, "lHowToInput");
    m_howTo->setCursor(Qt::PointingHandCursor);
    QFont linkFont = m_howTo->font();
    linkFont.setUnderline(true);
    m_howTo->setFont(linkFont);
    m_howTo->setStyleSheet(QStringLiteral("color: navy;"));
    m_howTo->adjustSize();
    m_howTo->setAttribute(Qt::WA_Hover);
    // A label has no click signal, so eventFilter handles the hover colour and the mouse release.
    m_howTo->installEventFilter(this);

    m_colorize = new QCheckBox(QStringLiteral("Block färben"), p);
    m_colorize->setObjectName(QStringLiteral("cbColorizeCharMapBlock"));
    m_colorize->adjustSize();
    connect(m_colorize, &QCheckBox::clicked, this, [this] { cbColorizeCharMapBlockClick(); });

    m_info = new QPlainTextEdit(p);
    m_info->setObjectName(QStringLiteral("mCharmapInfo"));
    m_info->setReadOnly(true);
    m_info->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_info->setFont(QFont(QStringLiteral("Sans Serif"), 8));

    m_previewFrame = new QFrame(p);
    m_previewFrame->setObjectName(QStringLiteral("pCharmapSingle"));
    m_previewFrame->setFrameShape(QFrame::Box);
    m_previewFrame->setAutoFillBackground(true);
    QPalette white = m_previewFrame->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_previewFrame->setPalette(white);
    m_preview = new QLabel(m_previewFrame);
    m_preview->setObjectName(QStringLiteral("imgCharmapSingle"));
    m_preview->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_blockValueCaption = caption(QStringLiteral("Block"), p, 0, 0, "lCharmapBlockCaption");
    m_blockValue = caption(QString(), p, 0, 0, "lCharmapBlock");
    m_subBlockValueCaption =
        caption(QStringLiteral("Subblock"), p, 0, 0, "lCharmapSubBlockCaption");
    m_subBlockValue = caption(QString(), p, 0, 0, "lCharmapSubBlock");

    m_charCaption = caption(QStringLiteral("Zeichen 41"), p, 0, 0, "lCharmapChar");
    m_char = new TCharMapGrid(kCharCell, p);
    m_char->setObjectName(QStringLiteral("gridCharmapChar"));
    m_char->setDrawCell([this](QPainter& c, int col, int row, const QRect& r, bool cur) {
        gridCharmapCharDrawCell(c, col, row, r, cur);
    });
    m_char->setKeyDown(
        [this](int key, Qt::KeyboardModifiers m) { return gridCharmapCharKeyDown(key, m); });
    connect(m_char, &TCharMapGrid::userMoved, this, [this] { gridCharmapCharClick(); });
    connect(m_char, &TCharMapGrid::doubleClicked, this, [this] { gridCharmapCharDblClick(); });

    m_scroll = new QScrollBar(Qt::Vertical, p);
    m_scroll->setObjectName(QStringLiteral("scCharmapBlock"));
    // One position for each sector of the plane, so a page step of 16 moves by one row of the
    // sector grid.
    m_scroll->setRange(0, 255);
    m_scroll->setSingleStep(1);
    m_scroll->setPageStep(16);
    // Unlike the activated signal of the combo boxes, valueChanged also comes when code moves the
    // bar. moveScrollBar therefore lowers AllowScCharmapBlockChange for the call.
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int v) { scCharmapBlockChange(v); });

    m_clipCaption = caption(QStringLiteral("Zwischenablage"), p, 0, 0, "lCharmapClipboard");
    m_autoAdd = new QCheckBox(QStringLiteral("Zeichen automatisch hinzufügen"), p);
    m_autoAdd->setObjectName(QStringLiteral("cbCharMapAutoAdd"));
    m_autoAdd->adjustSize();

    m_stripFrame = new QFrame(p);
    m_stripFrame->setObjectName(QStringLiteral("pCharmapClip"));
    m_stripFrame->setFrameShape(QFrame::Box);
    m_stripFrame->setAutoFillBackground(true);
    m_stripFrame->setPalette(white);
    m_strip = new QLabel(m_stripFrame);
    m_strip->setObjectName(QStringLiteral("imgCharmapClip"));
    // Its place inside the frame is the same for all cell sizes, so layoutPanel moves only the
    // frame.
    m_strip->setGeometry(4, 3, kStripWidth, kStripHeight);

    auto button = [p](const QString& text, const char* name) {
        auto* b = new QPushButton(text, p);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    m_add = button(QStringLiteral("Hinzufügen"), "btnCharmapClipAdd");
    m_clear = button(QStringLiteral("Löschen"), "btnCharmapClipClear");
    m_back = button(QStringLiteral("Rückgängig"), "btnCharmapClipBack");
    m_copy = button(QStringLiteral("Kopieren"), "btnCharmapClipCopy");
    connect(m_add, &QPushButton::clicked, this, [this] { btnCharmapClipAddClick(); });
    connect(m_clear, &QPushButton::clicked, this, [this] { btnCharmapClipClearClick(); });
    connect(m_back, &QPushButton::clicked, this, [this] { btnCharmapClipBackClick(); });
    connect(m_copy, &QPushButton::clicked, this, [this] { btnCharmapClipCopyClick(); });

    // Keyboard order: top to bottom on the left, then the right column.
    QWidget* const order[] = {m_plane,    m_search, m_searchNext, m_block,  m_sector,
                              m_colorize, m_info,   m_char,       m_scroll, m_autoAdd,
                              m_add,      m_clear,  m_back,       m_copy};
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    // The plane names are longer than the box: the open list shows them whole.
    m_plane->view()->setMinimumWidth(m_plane->view()->sizeHintForColumn(0) + 24);
    // A control reached with the keyboard is scrolled into a tab too small for the panel.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // The signal comes for the whole application, with null when focus is lost and with
        // widgets of other windows; only those inside the panel matter.
        if (now && m_panel->isAncestorOf(now))
            m_scrollArea->ensureWidgetVisible(now, 8, 8);
    });

    // No real cell size is 0, so the first layoutPanel call cannot take its early return.
    m_charCell = 0;
    layoutPanel(kCharCell);
}

// Places every control for one cell size. An unchanged size returns at once, so resizing the tab
// within a step costs no layout and keeps the glyph cache.
void TCharMapPage::layoutPanel(int charCell) {
    if (charCell == m_charCell)
        return;
    const TPanelGeometry g = panelGeometry(charCell);
    m_charCell = g.charCell;
    m_sectorCell = g.sectorCell;
    m_previewSize = g.preview;
    const int y0 = kSearchRow;
    m_panel->setFixedSize(g.width, g.height);

    m_plane->setGeometry(0, 0, g.left, 24);
    // At the base size the field is 606 - 240 - 84 = 282 wide and ends at 522, 4 pixels before the
    // button at 526.
    m_search->setGeometry(g.right, 0, g.width - g.right - 84, 24);
    m_searchNext->setGeometry(g.width - 80, 0, 80, 24);

    m_blockCaption->move(0, y0);
    m_block->setGeometry(0, y0 + 19, g.left, 24);
    m_sectorCaption->move(0, y0 + 50);
    m_sector->setCellSize(g.sectorCell);
    m_sector->setGeometry(0, y0 + 69, g.left, g.left);

    const int u = g.unicodeY;
    // The frame ends flush with the sector grid: 224 - (102 + 18) = 104 at the base size. The hex
    // and decimal values get the room between their captions and this edge.
    const int previewFrameX = g.left - (g.preview + 18);
    m_unicodeCaption->move(0, u);
    m_hexCaption->move(0, u + 19);
    m_decCaption->move(0, u + 38);
    // Values at 46 pixels, or right after a caption that is wider in this font.
    const int valueX = std::max(46, std::max(m_hexCaption->width(), m_decCaption->width()) + 4);
    m_hexValue->move(valueX, u + 19);
    m_hexValue->setFixedWidth(previewFrameX - valueX);
    m_decValue->move(valueX, u + 38);
    m_decValue->setFixedWidth(previewFrameX - valueX);
    m_howTo->move(0, u + 63);
    m_colorize->move(0, u + 93);
    m_previewFrame->setGeometry(previewFrameX, u, g.preview + 18, g.preview + 8);
    m_preview->setGeometry(4, 4, g.preview + 10, g.preview);
    m_info->setGeometry(0, g.infoY, g.left, g.height - g.infoY);

    const int r = g.right;
    m_blockValueCaption->move(r, y0);
    m_blockValue->move(r + 69, y0);
    m_blockValue->setFixedWidth(g.width - r - 69);
    m_subBlockValueCaption->move(r, y0 + 19);
    m_subBlockValue->move(r + 69, y0 + 19);
    m_subBlockValue->setFixedWidth(g.width - r - 69);
    m_charCaption->move(r, y0 + 50);
    m_char->setCellSize(g.charCell);
    m_char->setGeometry(r, y0 + 69, g.grid, g.grid);
    m_scroll->setGeometry(r + g.grid + 6, y0 + 69, 17, g.grid - 1);

    const int clipY = y0 + 69 + g.grid + 16;
    m_clipCaption->move(r, clipY);
    m_autoAdd->move(r + 143, clipY - 1);
    m_stripFrame->setGeometry(r, clipY + 19, 343, 30);
    m_add->setGeometry(r, clipY + 55, 80, 25);
    m_clear->setGeometry(r + 86, clipY + 55, 80, 25);
    m_back->setGeometry(r + 172, clipY + 55, 80, 25);
    m_copy->setGeometry(r + 258, clipY + 55, 80, 25);

    m_sectorHeaderFont = FontForCellHeight(QStringLiteral("Arial"), g.sectorCell);
    m_charHeaderFont = FontForCellHeight(QStringLiteral("Arial"), g.charCell);
    // The cells' glyphs and the large rendering follow the new sizes.
    m_glyphsValid = false;
    // Before the first display the block text is empty and there is nothing to redo. While the
    // page is hidden, the call only notes that a preview is due.
    if (!m_blockValue->text().isEmpty() || m_previewPending)
        DisplayCharMapSinglePreview();
}

void TCharMapPage::fitValueLabel(QLabel* label, const QString& text) {
    // The whole text where a smaller font (down to 7 points) lets it fit, else cut with "…";
    // the tooltip always has all of it.
    QFont f = m_panel->font();
    // The label's width comes from layoutPanel, so the layout has to come first. The search starts
    // again from the panel's font each time, so a long text does not leave later short ones small.
    // From 9 points it goes 8.5, 8, 7.5, 7 and stops there, as 7 is below the 7.25 limit.
    const int width = label->width();
    QFontMetrics metrics(f);
    while (metrics.horizontalAdvance(text) > width && f.pointSizeF() > 7.25) {
        f.setPointSizeF(f.pointSizeF() - 0.5);
        metrics = QFontMetrics(f);
    }
    if (label->font() != f)
        label->setFont(f);
    label->setText(metrics.elidedText(text, Qt::ElideRight, width));
    label->setToolTip(text);
}

// A null function keeps the source already set. Only the caches are marked stale and no repaint is
// asked for, so a caller that wants the new face on screen at once also calls UpdateCharMapFull.
void TCharMapPage::SetFontSource(std::function<QString()> face,
                                 std::function<TFontStyles()> style) {
    if (face)
        m_face = std::move(face);
    if (style)
        m_style = std::move(style);
    m_glyphsValid = false;
    m_stripFontValid = false;
    m_coverageValid = false;
}

void TCharMapPage::SetPreviewState(TPreviewState* state) {
    // Without this a replaced state would go on triggering updates, and setting the same state
    // twice would run each update twice.
    if (m_state)
        disconnect(m_state, nullptr, this, nullptr);
    m_state = state;
    if (!state) {
        SetFontSource([] { return QApplication::font().family(); }, [] { return TFontStyles(0); });
        return;
    }
    // Both functions hold the bare pointer and are called at each paint, so the state must live as
    // long as it is set here; passing null goes back to the application's font.
    SetFontSource([state] { return state->Face(); }, [state] { return state->Styles(); });
    connect(state, &TPreviewState::itemChanged, this, [this] {
        UpdateCharMapFull();
        DisplayCharMapClipboard();
    });
    connect(state, &TPreviewState::stylesChanged, this, [this] { CharMapSetFontStyle(); });
}

void TCharMapPage::ReadSettings(const TCustomIniFile& ini) {
    const QString section = QStringLiteral("CharMap");
    // Goes through the full reset: besides setting the two check boxes, it moves the selection
    // back to U+0041 and empties the collected characters.
    PrepareCharMap(ini.ReadBool(section, QStringLiteral("ColorizeCharMapBlock"), false),
                   ini.ReadBool(section, QStringLiteral("CharMapAutoAdd"), false));
}

void TCharMapPage::WriteSettings(TCustomIniFile& ini) const {
    const QString section = QStringLiteral("CharMap");
    ini.WriteBool(section, QStringLiteral("ColorizeCharMapBlock"), ColorizeCharMapBlock());
    ini.WriteBool(section, QStringLiteral("CharMapAutoAdd"), CharMapAutoAdd());
}

QString TCharMapPage::face() const {
    return m_face();
}

TFontStyles TCharMapPage::style() const {
    return m_style();
}

// Returns the glyph numbers and advances of the 256 characters in the shown sector. The cache
// holds for one face, style, sector and cell size; a change in one of them rebuilds it. The sector
// includes the plane, so U+1F600 belongs to sector 0x1F6 and does not collide with 0xF6 of the
// first plane.
const TCharMapPage::TCellGlyphs& TCharMapPage::cellGlyphs() {
    const QString f = face();
    const TFontStyles s = style();
    const int sector = int(CharMapGetSelChar() >> 8);
    if (m_glyphsValid && f == m_glyphs.face && s == m_glyphs.style && sector == m_glyphs.sector &&
        m_charCell == m_glyphs.cellSize)
        return m_glyphs;
    // Only the face's own glyphs: a character it lacks gets its .notdef (glyph 0).
    const QFont font = FontForCellHeight(f, m_charCell, s);
    m_glyphs.raw = QRawFont::fromFont(font);
    m_glyphs.ascent = QFontMetrics(font).ascent();
    for (int i = 0; i < 256; ++i) {
        const char32_t code = (char32_t(sector) << 8) | char32_t(i);
        // Beyond U+FFFF as its surrogate pair, which gives one glyph.
        QChar c[2];
        int length = 1;
        if (code > 0xFFFF) {
            c[0] = QChar(QChar::highSurrogate(code));
            c[1] = QChar(QChar::lowSurrogate(code));
            length = 2;
        } else {
            c[0] = QChar(char16_t(code));
        }
        quint32 glyph = 0;
        // Goes in as the room in glyph and comes back as the number of glyphs found. A failed call
        // or another count than one falls back to glyph 0.
        int count = 1;
        if (!m_glyphs.raw.glyphIndexesForChars(c, length, &glyph, &count) || count != 1)
            glyph = 0;
        m_glyphs.glyph[size_t(i)] = glyph;
    }
    std::array<QPointF, 256> advances{};
    // One call for all 256 glyphs instead of one per painted cell; only the horizontal part is
    // kept, for centring.
    m_glyphs.raw.advancesForGlyphIndexes(m_glyphs.glyph.data(), advances.data(), 256);
    for (size_t i = 0; i < 256; ++i)
        m_glyphs.advance[i] = advances[i].x();
    // The key is stored together with the data it describes; without it the next call would
    // compare against the old face and rebuild, or accept the wrong glyphs.
    m_glyphs.face = f;
    m_glyphs.style = s;
    m_glyphs.sector = sector;
    m_glyphs.cellSize = m_charCell;
    m_glyphsValid = true;
    return m_glyphs;
}

// Rebuilds the coverage when face or style has changed. The cell size is not part of the key,
// because it does not change which characters a face has.
const TUnicodeCoverage& TCharMapPage::FaceCoverage() {
    const QString f = face();
    const TFontStyles s = style();
    if (m_coverageValid && f == m_coverageFace && s == m_coverageStyle)
        return m_coverage;
    // The face the cells draw with (the style may choose another file of the family).
    m_coverage = CharMapFaceCoverage(FontForCellHeight(f, m_charCell, s));
    m_blockCoverage = m_coverage.AssignedPerBlock();
    // No plane has the number -1, so the next paint of the sector grid works out its touched
    // sectors again for the new face.
    m_sectorsPlane = -1;
    m_coverageFace = f;
    m_coverageStyle = s;
    m_coverageValid = true;
    return m_coverage;
}

const std::vector<int>& TCharMapPage::BlockCoverage() {
    // Called for its effect: it refreshes m_blockCoverage when the face or style has changed, so
    // the counts are not those of an earlier face.
    FaceCoverage();
    return m_blockCoverage;
}

// Puts the page into its start state. The widgets are set from code, which triggers no user
// handlers, so the range, the scroll bar and the displays are each brought up to date here by
// hand.
void TCharMapPage::PrepareCharMap(bool colorizeBlock, bool autoAdd) {
    SelectedBlockColor = CharMapBlockColor(palette().color(QPalette::Highlight));
    AllowSetScCharmapBlock = true;
    AllowScCharmapBlockChange = true;
    setPlane(0);
    m_block->setCurrentIndex(0);
    CharMapRangeFrom = UnicodeBlocks[0].StartCode;
    CharMapRangeTo = UnicodeBlocks[0].StopCode;
    CharMapClipboard.clear();
    m_sector->setCurrentCell(1, 1);
    // Column 2, row 5 in sector 00 is (5 - 1) * 16 + (2 - 1) = 65, the letter A, matching the
    // first texts of the value labels.
    m_char->setCurrentCell(2, 5);
    moveScrollBar(0);
    // The handler hangs on clicked, which setChecked does not send; the repaint comes from
    // UpdateCharMapFull below.
    m_colorize->setChecked(colorizeBlock);
    m_autoAdd->setChecked(autoAdd);
    UpdateCharMapFull();
    DisplayCharMapClipboard();
}

bool TCharMapPage::ColorizeCharMapBlock() const {
    return m_colorize->isChecked();
}

bool TCharMapPage::CharMapAutoAdd() const {
    return m_autoAdd->isChecked();
}

// Each of the four cell numbers, less one, is one hex digit. It relies on both grids keeping their
// current cell within 1 to 16, so that no digit runs into the next. Plane 1, sector cell column 7,
// row 16 and character cell 1, 1 give 0x10000 + 0xF000 + 0x600 = U+1F600.
char32_t TCharMapPage::CharMapGetSelChar() const {
    // Within the plane the 16-bit formula of the two grids; the plane on top.
    return (char32_t(CharMapPlane) << 16) |
           char32_t(((m_sector->Row() - 1) << 12) + ((m_sector->Col() - 1) << 8) +
                    ((m_char->Row() - 1) << 4) + (m_char->Col() - 1));
}

void TCharMapPage::SetUnicodeBlockFromSelection() {
    const char32_t ch = CharMapGetSelChar();
    const int row = UnicodeBlockOf(ch);
    if (row >= 0) {
        m_block->setCurrentIndex(row);
        CharMapRangeFrom = UnicodeBlocks[size_t(row)].StartCode;
        CharMapRangeTo = UnicodeBlocks[size_t(row)].StopCode;
    } else {
        // Outside every block the list shows no entry and the range shrinks to the selected
        // character, so colouring does not go on marking the block left behind.
        m_block->setCurrentIndex(-1);
        CharMapRangeFrom = ch;
        CharMapRangeTo = ch;
    }
}

// Redraws all that depends on the selection or the face, but does not work out the block. Callers
// set CharMapRangeFrom and CharMapRangeTo first, because both grids colour their cells by them.
void TCharMapPage::UpdateCharMapFull() {
    m_sector->update();
    m_char->update();
    m_block->update(); // the coverage behind the block's name follows the face
    DisplayCharMapSinglePreview();
    // Rows and columns count from 1 behind the header cells, so each digit is the cell number less
    // one.
    const QString h1 = hexDigit(m_sector->Row() - 1), h2 = hexDigit(m_sector->Col() - 1);
    const QString h3 = hexDigit(m_char->Row() - 1), h4 = hexDigit(m_char->Col() - 1);
    // Beyond the first plane the sector and the code carry the plane's digits in front.
    const QString plane =
        CharMapPlane > 0 ? QString::number(CharMapPlane, 16).toUpper() : QString();
    m_sectorCaption->setText(QStringLiteral("Sektor ") + plane + h1 + h2);
    m_sectorCaption->adjustSize();
    m_charCaption->setText(QStringLiteral("Zeichen ") + h3 + h4);
    m_charCaption->adjustSize();
    // Also the source of the decimal value: "0041" gives 65, and "1F600" gives 128512.
    const QString hex = plane + h1 + h2 + h3 + h4;
    m_hexValue->setText(hex);
    m_decValue->setText(QString::number(hex.toInt(nullptr, 16)));
}

void TCharMapPage::DisplayCharMapSinglePreview() {
    // The large rendering and the names-list text are only needed while the tab shows.
    if (!isVisible()) {
        // showEvent looks at this flag and makes up for the display, however many selections were
        // made in the meantime.
        m_previewPending = true;
        return;
    }
    m_previewPending = false;
    ++m_previewRenders;
    const char32_t ch = CharMapGetSelChar();
    QSize extent;
    m_previewImage = GetUnicodeBitmap(ch, m_previewSize, extent, face());
    m_preview->setPixmap(QPixmap::fromImage(m_previewImage));
    const TUnicodeInfo info = m_names.GetUnicodeInfo(ch);
    fitValueLabel(m_blockValue, info.BlockText);
    fitValueLabel(m_subBlockValue, info.SubBlockText);
    m_info->setPlainText(info.Lines.join(QLatin1Char('\n')));
}

// Cuts the collected text to what fits the strip, hands it to the drawing and sets the buttons.
// Every change of CharMapClipboard has to be followed by this call.
void TCharMapPage::DisplayCharMapClipboard() {
    // Nothing collected (the usual case): no face to measure with.
    if (!CharMapClipboard.isEmpty()) {
        const QString f = face();
        // Measuring needs the same font as drawing, so it is made here and kept for
        // drawClipboardStrip. The face's name decides, together with the flag for a face that has
        // changed under the same name.
        if (f != m_stripFace || !m_stripFontValid) {
            m_stripFont = FontForCellHeight(f, kStripHeight);
            m_stripFace = f;
            m_stripFontValid = true;
        }
        const QFontMetrics metrics(m_stripFont);
        // The oldest characters fall out until the rest fits; a pair goes as a whole.
        while (!CharMapClipboard.isEmpty() &&
               metrics.horizontalAdvance(CharMapClipboard) > kStripWidth) {
            const bool pair = CharMapClipboard.size() > 1 && isHigh(CharMapClipboard[0]) &&
                              isLow(CharMapClipboard[1]);
            // Shortens CharMapClipboard itself, not only the picture, so what is copied is what
            // the strip shows.
            CharMapClipboard.remove(0, pair ? 2 : 1);
        }
    }
    m_stripText = CharMapClipboard;
    m_stripPending = true;
    if (isVisible())
        drawClipboardStrip();
    m_clear->setEnabled(!CharMapClipboard.isEmpty());
    m_back->setEnabled(!CharMapClipboard.isEmpty());
    m_add->setEnabled(true);
    m_copy->setEnabled(true);
}

// Draws the strip if a change is waiting. It is const, and clears the flag itself, so that
// ClipboardImage and showEvent can both call it without drawing twice.
void TCharMapPage::drawClipboardStrip() const {
    if (!m_stripPending)
        return;
    m_stripPending = false;
    QImage image(kStripWidth, kStripHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (!m_stripText.isEmpty()) {
        const QFontMetrics metrics(m_stripFont);
        QPainter painter(&image);
        painter.setFont(m_stripFont);
        painter.setPen(palette().color(QPalette::WindowText));
        // The y value of drawText is the baseline; one ascent down puts the top of the text at the
        // upper edge.
        painter.drawText(0, metrics.ascent(), m_stripText);
    }
    m_clipImage = image;
    m_strip->setPixmap(QPixmap::fromImage(image));
}

QImage TCharMapPage::ClipboardImage() const {
    // The picture may still be waiting while the page is hidden, so it is brought up to date
    // before it is handed out.
    drawClipboardStrip();
    return m_clipImage;
}

void TCharMapPage::CharMapClipboardAddSel() {
    // A surrogate code of the first plane can be selected too and goes in as a single unit;
    // WithoutLoneSurrogates drops it on copying unless its other half stands beside it.
    const char32_t ch = CharMapGetSelChar();
    // One code unit in the first plane, a surrogate pair beyond it.
    if (ch > 0xFFFF)
        CharMapClipboard += QString::fromUcs4(&ch, 1);
    else
        CharMapClipboard += QChar(char16_t(ch));
    DisplayCharMapClipboard();
}

void TCharMapPage::CharMapSetFontStyle() {
    // Repainting is enough: cellGlyphs compares the style and rebuilds by itself. The large
    // rendering and the strip are given no style.
    m_char->update();
}

void TCharMapPage::setSectorCell(int sector) {
    // The low digit is the column, the high digit the row, both from 1: sector 0xF6 goes to column
    // 7, row 16. Digits above the sector byte are masked off.
    m_sector->setCurrentCell((sector & 15) + 1, ((sector >> 4) & 15) + 1);
}

void TCharMapPage::setCharCell(int lowByte) {
    m_char->setCurrentCell((lowByte & 15) + 1, ((lowByte >> 4) & 15) + 1);
}

void TCharMapPage::moveScrollBar(int sector) {
    // setValue sends valueChanged before it returns. With the flag down scCharmapBlockChange
    // ignores it; otherwise a move from code would be handled as if the user had scrolled.
    TFlagDown guard(AllowScCharmapBlockChange);
    m_scroll->setValue(sector);
}

void TCharMapPage::setPlane(int plane) {
    // Limits the plane to 0 up to kUnicodePlanes - 1. A plane without an entry in the box is still
    // shown by the grids; findData then gives -1 and the box is left without a choice.
    CharMapPlane = std::clamp(plane, 0, kUnicodePlanes - 1);
    m_plane->setCurrentIndex(m_plane->findData(CharMapPlane));
}

void TCharMapPage::GoToCharacter(char32_t code) {
    // Codes beyond the last code point are drawn back to it, so the splitting below stays in
    // range. U+20AC splits into plane 0, sector 0x20 and low byte 0xAC, which is column 13, row 11
    // of the character grid.
    code = std::min(code, kLastCodePoint);
    setPlane(int(code >> 16));
    setSectorCell(int((code >> 8) & 0xFF));
    setCharCell(int(code & 0xFF));
    // Reads the selection back from the grids, so it must come after the plane and both cells are
    // set, and before the redraw that uses the range.
    SetUnicodeBlockFromSelection();
    UpdateCharMapFull();
    moveScrollBar(int((code >> 8) & 0xFF));
}

// --- Handlers ------------------------------------------------------------------------------

void TCharMapPage::cbCharmapBlockChange(int index) {
    if (index < 0 || size_t(index) >= UnicodeBlocks.size())
        return;
    CharMapRangeFrom = UnicodeBlocks[size_t(index)].StartCode;
    CharMapRangeTo = UnicodeBlocks[size_t(index)].StopCode;
    // A block of another plane shows that plane.
    setPlane(int(CharMapRangeFrom >> 16));
    // Moved from code: no click processing, nothing added.
    m_sector->setCurrentCell(int((CharMapRangeFrom >> 8) & 15) + 1,
                             int((CharMapRangeFrom >> 12) & 15) + 1);
    // The last two digits of the block's start pick the character cell. A block starting at U+0250
    // selects sector column 3, row 1 and character column 1, row 6.
    m_char->setCurrentCell(int(CharMapRangeFrom & 15) + 1, int((CharMapRangeFrom >> 4) & 15) + 1);
    UpdateCharMapFull();
}

void TCharMapPage::cbCharmapPlaneChange(int index) {
    // Goes to the plane's first block. If there is none, the selection and the shown plane stay as
    // they are.
    const int row = FirstUnicodeBlockOfPlane(m_plane->itemData(index).toInt());
    if (row < 0)
        return;
    // Setting the index from code sends no activated signal, so the handler is called directly.
    m_block->setCurrentIndex(row);
    cbCharmapBlockChange(row);
    // A new plane: the scroll bar follows at once.
    moveScrollBar(int((CharMapRangeFrom >> 8) & 0xFF));
}

// Common end of every sector change, whether by mouse, by keys or by the scroll bar; it expects
// the grid's cell to be set already.
void TCharMapPage::gridCharmapSectorClick() {
    SetUnicodeBlockFromSelection();
    UpdateCharMapFull();
    // The flag is down only while scCharmapBlockChange runs: the bar is then the source of the
    // move and is not set again.
    if (AllowSetScCharmapBlock)
        moveScrollBar(int((CharMapGetSelChar() >> 8) & 0xFF));
}

void TCharMapPage::gridCharmapCharClick() {
    // The grid has moved its cell before reporting, so the selection read here is the character
    // just clicked. The block is worked out again below, since one sector can hold several blocks.
    if (m_autoAdd->isChecked())
        CharMapClipboardAddSel();
    SetUnicodeBlockFromSelection();
    UpdateCharMapFull();
}

void TCharMapPage::gridCharmapCharDblClick() {
    // With automatic adding on, the first press of the double click has added the character
    // already; adding here would put it in twice.
    if (!m_autoAdd->isChecked())
        btnCharmapClipAddClick();
}

void TCharMapPage::scCharmapBlockChange(int position) {
    if (!AllowScCharmapBlockChange)
        return;
    // The reverse of the sector number: position 246 gives column 246 % 16 + 1 = 7 and row 246 /
    // 16 + 1 = 16.
    m_sector->setCurrentCell((position % 16) + 1, (position / 16) + 1);
    TFlagDown guard(AllowSetScCharmapBlock);
    gridCharmapSectorClick();
}

void TCharMapPage::drawHeader(QPainter& canvas, int col, int row, const QRect& rect,
                              const QFont& font) {
    if (col == 0 && row == 0) {
        canvas.fillRect(rect, palette().color(QPalette::Button));
        return;
    }
    // The 32 digits of each grid are drawn once and then copied (no text layout per repaint).
    const int digit = row == 0 ? col - 1 : row - 1;
    const qreal dpr = canvas.device() ? canvas.device()->devicePixelRatioF() : 1.0;
    // The digit is below 16, so different heights never share a key: digit 10 has key 202 at
    // height 12 and 314 at height 19. Pictures of earlier cell sizes can therefore stay in the
    // store.
    const int key = rect.height() * 16 + digit;
    QPixmap& cell = m_headerCells[key];
    // A new key starts with a null picture. One made for another pixel ratio, as after a move to a
    // different screen, is replaced, or it would be scaled and blurred.
    if (cell.isNull() || cell.devicePixelRatioF() != dpr) {
        cell = QPixmap(rect.size() * dpr);
        cell.setDevicePixelRatio(dpr);
        cell.fill(palette().color(QPalette::Button));
        QPainter p(&cell);
        p.setFont(font);
        p.setPen(Qt::gray);
        p.drawText(QRect(QPoint(0, 0), rect.size()), Qt::AlignCenter, QString(hexDigit(digit)));
    }
    canvas.drawPixmap(rect.topLeft(), cell);
}

void TCharMapPage::gridCharmapSectorDrawCell(QPainter& canvas, int col, int row, const QRect& rect,
                                             bool current) {
    // The corner cell comes first in every paint: the face is asked there once, not per cell.
    if (row == 0 && col == 0) {
        FaceCoverage();
        // Asked again when the plane changes, and after a change of face, for which FaceCoverage
        // sets the stored plane to -1.
        if (m_sectorsPlane != CharMapPlane) {
            m_sectorsTouched = m_coverage.SectorsTouched(CharMapPlane);
            m_sectorsPlane = CharMapPlane;
        }
    }
    if (row == 0 || col == 0)
        return drawHeader(canvas, col, row, rect, m_sectorHeaderFont);
    const int sector = (row - 1) * 16 + (col - 1);
    const char32_t full = (char32_t(CharMapPlane) << 8) | char32_t(sector);
    // Compares whole sectors, so one that the block fills only in part is coloured as well: a
    // block from U+0250 to U+02AF colours sector 02.
    const bool inBlock = full >= (CharMapRangeFrom >> 8) && full <= (CharMapRangeTo >> 8);
    canvas.fillRect(rect, inBlock ? SelectedBlockColor : QColor(Qt::white));
    // A sector the face has no character of is hatched.
    if (m_sectorsPlane == CharMapPlane && !m_sectorsTouched[size_t(sector)])
        canvas.fillRect(rect, QBrush(QColor(150, 150, 150), Qt::BDiagPattern));
    if (current) {
        const QColor highlight = palette().color(QPalette::Highlight);
        // Two pixels are left free on each side, so the block colour or the hatching stays visible
        // around the mark.
        const QRect mark = rect.adjusted(2, 2, -2, -2);
        canvas.fillRect(mark, highlight);
        canvas.setPen(highlight);
        canvas.drawRect(mark.adjusted(0, 0, -1, -1));
    }
}

void TCharMapPage::gridCharmapCharDrawCell(QPainter& canvas, int col, int row, const QRect& rect,
                                           bool current) {
    // The corner cell comes first in every paint: the glyphs are checked there once.
    if (row == 0 && col == 0)
        cellGlyphs();
    if (row == 0 || col == 0)
        return drawHeader(canvas, col, row, rect, m_charHeaderFont);
    // The formula of CharMapGetSelChar, but with the painted cell in place of the current
    // character cell.
    const char32_t ch = (char32_t(CharMapPlane) << 16) |
                        char32_t(((m_sector->Row() - 1) << 12) + ((m_sector->Col() - 1) << 8) +
                                 ((row - 1) << 4) + (col - 1));
    QColor glyph, background;
    if (current) {
        glyph = palette().color(QPalette::HighlightedText);
        background = palette().color(QPalette::Highlight);
    } else {
        glyph = palette().color(QPalette::WindowText);
        // The mark of the current cell goes before the block colour, which in this grid is shown
        // only when the check box is on.
        background = m_colorize->isChecked() && ch >= CharMapRangeFrom && ch <= CharMapRangeTo
                         ? SelectedBlockColor
                         : QColor(Qt::white);
    }
    canvas.fillRect(rect, background);
    // The second choice covers glyphs marked stale after the corner cell was drawn.
    const TCellGlyphs& g = m_glyphsValid ? m_glyphs : cellGlyphs();
    if (!g.raw.isValid())
        return;
    const size_t i = size_t(ch & 0xFF);
    // The advance is the character's text extent; drawn centred, from the cell's top.
    const int width = qRound(g.advance[i]);
    // Half of the free width on each side: a cell starting at 21, 19 wide, with an advance of 11
    // gives x = (42 + 19 - 11) / 2 = 25, so 4 pixels remain left and right. A glyph wider than the
    // cell begins before the cell's left edge.
    const int x = (rect.left() + rect.left() + rect.width() - width) / 2;
    QGlyphRun run;
    run.setRawFont(g.raw);
    run.setGlyphIndexes({g.glyph[i]});
    run.setPositions({QPointF(0, 0)});
    // Glyph outlines carry no lines of their own, so underline and strike-out have to be set on
    // the run.
    run.setUnderline(g.style & fsUnderline);
    run.setStrikeOut(g.style & fsStrikeOut);
    canvas.setPen(glyph);
    canvas.drawGlyphRun(QPointF(x, rect.top() + g.ascent), run);
}

// Wraps left and right from one row to the next. In the first and the last cell it returns false,
// and the grid's own limits then keep the cell where it is.
bool TCharMapPage::gridCharmapSectorKeyDown(int key, Qt::KeyboardModifiers) {
    const int col = m_sector->Col(), row = m_sector->Row();
    if (key == Qt::Key_Left && col == 1 && row > 1) {
        m_sector->setCurrentCell(16, row - 1);
    } else if (key == Qt::Key_Right && col == 16 && row < 16) {
        m_sector->setCurrentCell(1, row + 1);
    } else {
        return false;
    }
    // setCurrentCell reports no user move, so the click processing is called by hand.
    gridCharmapSectorClick();
    return true;
}

// Moves delta sectors on. charCol and charRow count only with charMoved, which also runs the click
// processing of the character, so it is added to the strip when automatic adding is on.
bool TCharMapPage::moveSector(int delta, int charCol, int charRow, bool charMoved) {
    // Sectors of the shown plane; its edges stop the move.
    const int sector = int((CharMapGetSelChar() >> 8) & 0xFF);
    const int target = sector + delta;
    if (target < 0 || target > 255)
        return true; // consumed, nothing happens
    // The cells are set before the handlers run, because those read the selection from the grids.
    // Right from U+00FF goes to sector 01 and cell 1, 1, which is U+0100.
    setSectorCell(target);
    if (charMoved)
        m_char->setCurrentCell(charCol, charRow);
    gridCharmapSectorClick();
    if (charMoved)
        gridCharmapCharClick();
    return true;
}

bool TCharMapPage::gridCharmapCharKeyDown(int key, Qt::KeyboardModifiers) {
    const int col = m_char->Col(), row = m_char->Row();
    // 1. Wrapping to another row of the same sector.
    if (key == Qt::Key_Left && col == 1 && row > 1) {
        // Left from U+0050 in column 1, row 6 goes to column 16, row 5, which is U+004F. Only the
        // sector processing follows, so nothing is added to the strip.
        m_char->setCurrentCell(16, row - 1);
        gridCharmapSectorClick();
        return true;
    }
    if (key == Qt::Key_Right && col == 16 && row < 16) {
        m_char->setCurrentCell(1, row + 1);
        gridCharmapSectorClick();
        return true;
    }
    // 2. To the previous sector.
    if (key == Qt::Key_Up && row == 1)
        return moveSector(-1, col, row, false);
    // Stands after the wrapping test, which has already taken column 1 in the other rows; only the
    // very first cell comes here and goes on to the last cell of the sector before.
    if (key == Qt::Key_Left && col == 1 && row == 1)
        return moveSector(-1, 16, 16, true);
    // 3. To the next sector.
    if (key == Qt::Key_Down && row == 16)
        return moveSector(+1, col, row, false);
    if (key == Qt::Key_Right && col == 16 && row == 16)
        return moveSector(+1, 1, 1, true);
    // 4. Page keys at the top and bottom row.
    if (key == Qt::Key_PageUp && row == 1)
        return moveSector(-1, col, row, false);
    if (key == Qt::Key_PageDown && row == 16)
        return moveSector(+1, col, row, false);
    // All other keys, among them moves inside the grid and page keys away from the edge rows, are
    // left to the grid.
    return false;
}

void TCharMapPage::cbColorizeCharMapBlockClick() {
    m_char->update();
}

void TCharMapPage::btnCharmapClipAddClick() {
    CharMapClipboardAddSel();
}

void TCharMapPage::btnCharmapClipClearClick() {
    CharMapClipboard.clear();
    DisplayCharMapClipboard();
}

void TCharMapPage::btnCharmapClipBackClick() {
    // The last character: a surrogate pair as a whole.
    const qsizetype n = CharMapClipboard.size();
    const bool pair = n >= 2 && isLow(CharMapClipboard[n - 1]) && isHigh(CharMapClipboard[n - 2]);
    CharMapClipboard.chop(pair ? 2 : 1);
    DisplayCharMapClipboard();
}

void TCharMapPage::btnCharmapClipCopyClick() {
    // Qt would turn an unpaired surrogate into U+FFFD without a word: it is left out.
    QApplication::clipboard()->setText(WithoutLoneSurrogates(CharMapClipboard));
}

void TCharMapPage::tsCharMapResize() {
    // The scroll area fills the tab and centres the panel in it; the largest cells (in steps, so
    // the base layout holds over a range of sizes) whose panel fits the tab.
    m_scrollArea->setGeometry(rect());
    int cell = kCharCell;
    // Tries one step more each time and stops at the first panel too large for the tab. Cells of
    // 24 need 742 by 623 pixels; a tab one pixel smaller in either direction keeps the 19. The
    // smallest size is not tested, so a tab too small for it scrolls.
    while (cell + kCellStep <= kMaxCharCell) {
        const TPanelGeometry g = panelGeometry(cell + kCellStep);
        if (g.width > width() || g.height > height())
            break;
        cell += kCellStep;
    }
    layoutPanel(cell);
}

void TCharMapPage::lHowToInputClick() {
    Msg::information(CharMapInputHelpText(), this);
}

void TCharMapPage::findCharacter(int after) {
    const int code = FindCharacter(m_names, m_search->text(), after);
    QPalette pal = m_search->palette();
    // Red tells that a text that is not blank found nothing. An emptied field goes back to the
    // normal colour, and without a hit the selection stays where it is.
    pal.setColor(QPalette::Text, code < 0 && !m_search->text().trimmed().isEmpty()
                                     ? QColor(Qt::red)
                                     : palette().color(QPalette::Text));
    m_search->setPalette(pal);
    if (code >= 0)
        GoToCharacter(char32_t(code));
}

void TCharMapPage::edCharmapSearchChange() {
    findCharacter(-1);
}

void TCharMapPage::btnCharmapSearchNextClick() {
    findCharacter(int(CharMapGetSelChar()));
}

void TCharMapPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        // The header pictures have the old button colour painted in, and the block colour is mixed
        // from the highlight colour; both would outlive a change of palette.
        m_headerCells.clear();
        SelectedBlockColor = CharMapBlockColor(palette().color(QPalette::Highlight));
    }
}

void TCharMapPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    tsCharMapResize();
}

void TCharMapPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Makes up for what was put off while the page was hidden; drawClipboardStrip checks its own
    // flag and returns if nothing waits.
    if (m_previewPending)
        DisplayCharMapSinglePreview();
    drawClipboardStrip();
}

bool TCharMapPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_howTo) {
        switch (event->type()) {
        case QEvent::Enter:
            m_howTo->setStyleSheet(QStringLiteral("color: blue;"));
            break;
        case QEvent::Leave:
            m_howTo->setStyleSheet(QStringLiteral("color: navy;"));
            break;
        case QEvent::MouseButtonRelease:
            lHowToInputClick();
            // The release is used up here; the hover events go on to the label.
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
