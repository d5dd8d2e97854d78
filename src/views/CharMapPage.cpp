#include "views/CharMapPage.h"

#include "preview/FontFace.h"
#include "ui/Messages.h"
#include "unicode/UnicodeLibrary.h"
#include "views/CharMapGrid.h"
#include "views/UnicodeBitmap.h"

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
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace {

// The panel as laid out for the tab, with the search row above it.
constexpr int kSearchRow = 30;
constexpr int kPanelWidth = 606;
constexpr int kPanelHeight = 508 + kSearchRow;
constexpr int kSectorCell = 12;
constexpr int kCharCell = 19;
constexpr int kPreviewSize = 102;
constexpr int kStripWidth = 335;
constexpr int kStripHeight = 24;

// Sets a flag false for a scope and true again however the scope ends.
struct TFlagDown {
    bool& flag;
    explicit TFlagDown(bool& f) : flag(f) { flag = false; }
    ~TFlagDown() { flag = true; }
    TFlagDown(const TFlagDown&) = delete;
    TFlagDown& operator=(const TFlagDown&) = delete;
};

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
                       "dort die Tasten Strg+V um das Zeichen einzufügen."),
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
            out += text[++i];
        } else if (!c.isSurrogate()) {
            out += c;
        }
    }
    return out;
}

TCharMapPage::TCharMapPage(QWidget* parent, const TUnicodeNames* names)
    : QWidget(parent), m_names(names ? *names : UnicodeNames()) {
    setObjectName(QStringLiteral("CharMapPage"));
    SelectedBlockColor = CharMapBlockColor(palette().color(QPalette::Highlight));
    m_face = [] { return QApplication::font().family(); };
    m_style = [] { return TFontStyles(0); };
    createControls();
    // A face loaded later draws with other glyphs than its stand-in did.
    connect(qApp, &QGuiApplication::fontDatabaseChanged, this, [this] {
        m_glyphsValid = false;
        m_stripFontValid = false;
    });
}

void TCharMapPage::createControls() {
    // The panel sits centred in the tab; a tab smaller than the panel scrolls instead of
    // cutting off the scroll bar or the buttons.
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("sbCharmap"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidgetResizable(false);
    m_scrollArea->setAlignment(Qt::AlignCenter);
    m_panel = new QWidget;
    m_panel->setObjectName(QStringLiteral("pCharmap"));
    m_panel->setFixedSize(kPanelWidth, kPanelHeight);
    m_scrollArea->setWidget(m_panel);
    QWidget* p = m_panel;
    const int y0 = kSearchRow;
    // The fixed layout is laid out for small captions: at most 9 points.
    QFont panelFont = font();
    if (panelFont.pointSizeF() > 9)
        panelFont.setPointSizeF(9);
    m_panel->setFont(panelFont);

    // Search row: a name part or a code point.
    m_search = new QLineEdit(p);
    m_search->setObjectName(QStringLiteral("edCharmapSearch"));
    m_search->setPlaceholderText(QStringLiteral("Name oder U+20AC"));
    m_search->setToolTip(QStringLiteral("Springt zum ersten Zeichen, dessen Name den Text "
                                        "enthält, oder zum angegebenen Unicode-Wert"));
    m_search->setClearButtonEnabled(true);
    m_search->setGeometry(0, 0, 148, 24);
    m_searchNext = new QPushButton(QStringLiteral("Weiter"), p);
    m_searchNext->setObjectName(QStringLiteral("btnCharmapSearchNext"));
    m_searchNext->setGeometry(152, 0, 72, 24);
    connect(m_search, &QLineEdit::textEdited, this, [this] { edCharmapSearchChange(); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { btnCharmapSearchNextClick(); });
    connect(m_searchNext, &QPushButton::clicked, this, [this] { btnCharmapSearchNextClick(); });

    caption(QStringLiteral("Block"), p, 0, y0 + 0, "lCharmapBlockList");
    m_block = new QComboBox(p);
    m_block->setObjectName(QStringLiteral("cbCharmapBlock"));
    m_block->setEditable(false);
    m_block->setMaxVisibleItems(25);
    m_block->setGeometry(0, y0 + 19, 224, 24);
    for (const TUnicodeBlock& b : UnicodeBlocks)
        m_block->addItem(QString::fromLatin1(b.BlockName));
    // Only a choice of the user runs the change handler, never a selection set from code.
    connect(m_block, &QComboBox::activated, this, [this](int i) { cbCharmapBlockChange(i); });

    m_sectorCaption = caption(QStringLiteral("Sektor 00"), p, 0, y0 + 50, "lCharmapSector");
    m_sector = new TCharMapGrid(kSectorCell, p);
    m_sector->setObjectName(QStringLiteral("gridCharmapSector"));
    m_sector->setGeometry(0, y0 + 69, 224, 224);
    m_sector->setDrawCell([this](QPainter& c, int col, int row, const QRect& r, bool cur) {
        gridCharmapSectorDrawCell(c, col, row, r, cur);
    });
    m_sector->setKeyDown(
        [this](int key, Qt::KeyboardModifiers m) { return gridCharmapSectorKeyDown(key, m); });
    connect(m_sector, &TCharMapGrid::userMoved, this, [this] { gridCharmapSectorClick(); });

    caption(QStringLiteral("Unicode"), p, 0, y0 + 304, "lCharmapUnicode");
    QLabel* hexCaption = caption(QStringLiteral("Hex"), p, 0, y0 + 323, "lCharmapHexCaption");
    QLabel* decCaption = caption(QStringLiteral("Dezimal"), p, 0, y0 + 342, "lCharmapDecCaption");
    // Values at 46 pixels, or right after a caption that is wider in this font.
    const int valueX = std::max(46, std::max(hexCaption->width(), decCaption->width()) + 4);
    m_hexValue = caption(QStringLiteral("0041"), p, valueX, y0 + 323, "lCharmapHex");
    m_hexValue->setFixedWidth(104 - valueX);
    m_hexValue->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_decValue = caption(QStringLiteral("65"), p, valueX, y0 + 342, "lCharmapDec");
    m_decValue->setFixedWidth(104 - valueX);
    m_decValue->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_howTo = caption(QStringLiteral("Wie eingeben?"), p, 0, y0 + 367, "lHowToInput");
    m_howTo->setCursor(Qt::PointingHandCursor);
    QFont linkFont = m_howTo->font();
    linkFont.setUnderline(true);
    m_howTo->setFont(linkFont);
    m_howTo->setStyleSheet(QStringLiteral("color: navy;"));
    m_howTo->adjustSize();
    m_howTo->setAttribute(Qt::WA_Hover);
    m_howTo->installEventFilter(this);

    m_colorize = new QCheckBox(QStringLiteral("Block färben"), p);
    m_colorize->setObjectName(QStringLiteral("cbColorizeCharMapBlock"));
    m_colorize->move(0, y0 + 397);
    m_colorize->adjustSize();
    connect(m_colorize, &QCheckBox::clicked, this, [this] { cbColorizeCharMapBlockClick(); });

    m_info = new QPlainTextEdit(p);
    m_info->setObjectName(QStringLiteral("mCharmapInfo"));
    m_info->setReadOnly(true);
    m_info->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_info->setFont(QFont(QStringLiteral("Sans Serif"), 8));
    m_info->setGeometry(0, y0 + 428, 224, 80);

    auto* previewFrame = new QFrame(p);
    previewFrame->setObjectName(QStringLiteral("pCharmapSingle"));
    previewFrame->setFrameShape(QFrame::Box);
    previewFrame->setAutoFillBackground(true);
    QPalette white = previewFrame->palette();
    white.setColor(QPalette::Window, Qt::white);
    previewFrame->setPalette(white);
    previewFrame->setGeometry(104, y0 + 304, 120, 110);
    m_preview = new QLabel(previewFrame);
    m_preview->setObjectName(QStringLiteral("imgCharmapSingle"));
    m_preview->setGeometry(4, 4, 112, 102);
    m_preview->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    caption(QStringLiteral("Block"), p, 240, y0 + 0, "lCharmapBlockCaption");
    m_blockValue = caption(QString(), p, 309, y0 + 0, "lCharmapBlock");
    m_blockValue->setFixedWidth(kPanelWidth - 309);
    caption(QStringLiteral("Subblock"), p, 240, y0 + 19, "lCharmapSubBlockCaption");
    m_subBlockValue = caption(QString(), p, 309, y0 + 19, "lCharmapSubBlock");
    m_subBlockValue->setFixedWidth(kPanelWidth - 309);

    m_charCaption = caption(QStringLiteral("Zeichen 41"), p, 240, y0 + 50, "lCharmapChar");
    m_char = new TCharMapGrid(kCharCell, p);
    m_char->setObjectName(QStringLiteral("gridCharmapChar"));
    m_char->setGeometry(240, y0 + 69, 343, 343);
    m_char->setDrawCell([this](QPainter& c, int col, int row, const QRect& r, bool cur) {
        gridCharmapCharDrawCell(c, col, row, r, cur);
    });
    m_char->setKeyDown(
        [this](int key, Qt::KeyboardModifiers m) { return gridCharmapCharKeyDown(key, m); });
    connect(m_char, &TCharMapGrid::userMoved, this, [this] { gridCharmapCharClick(); });
    connect(m_char, &TCharMapGrid::doubleClicked, this, [this] { gridCharmapCharDblClick(); });

    m_scroll = new QScrollBar(Qt::Vertical, p);
    m_scroll->setObjectName(QStringLiteral("scCharmapBlock"));
    m_scroll->setGeometry(589, y0 + 69, 17, 342);
    m_scroll->setRange(0, 255);
    m_scroll->setSingleStep(1);
    m_scroll->setPageStep(16);
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int v) { scCharmapBlockChange(v); });

    caption(QStringLiteral("Zwischenablage"), p, 240, y0 + 428, "lCharmapClipboard");
    m_autoAdd = new QCheckBox(QStringLiteral("Zeichen automatisch hinzufügen"), p);
    m_autoAdd->setObjectName(QStringLiteral("cbCharMapAutoAdd"));
    m_autoAdd->move(383, y0 + 427);
    m_autoAdd->adjustSize();

    auto* stripFrame = new QFrame(p);
    stripFrame->setObjectName(QStringLiteral("pCharmapClip"));
    stripFrame->setFrameShape(QFrame::Box);
    stripFrame->setAutoFillBackground(true);
    stripFrame->setPalette(white);
    stripFrame->setGeometry(240, y0 + 447, 343, 30);
    m_strip = new QLabel(stripFrame);
    m_strip->setObjectName(QStringLiteral("imgCharmapClip"));
    m_strip->setGeometry(4, 3, kStripWidth, kStripHeight);

    auto button = [p, y0](const QString& text, const char* name, int x) {
        auto* b = new QPushButton(text, p);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(x, y0 + 483, 80, 25);
        return b;
    };
    m_add = button(QStringLiteral("Hinzufügen"), "btnCharmapClipAdd", 240);
    m_clear = button(QStringLiteral("Löschen"), "btnCharmapClipClear", 326);
    m_back = button(QStringLiteral("Rückgängig"), "btnCharmapClipBack", 412);
    m_copy = button(QStringLiteral("Kopieren"), "btnCharmapClipCopy", 498);
    connect(m_add, &QPushButton::clicked, this, [this] { btnCharmapClipAddClick(); });
    connect(m_clear, &QPushButton::clicked, this, [this] { btnCharmapClipClearClick(); });
    connect(m_back, &QPushButton::clicked, this, [this] { btnCharmapClipBackClick(); });
    connect(m_copy, &QPushButton::clicked, this, [this] { btnCharmapClipCopyClick(); });

    m_sectorHeaderFont = FontForCellHeight(QStringLiteral("Arial"), kSectorCell);
    m_charHeaderFont = FontForCellHeight(QStringLiteral("Arial"), kCharCell);
}

void TCharMapPage::SetFontSource(std::function<QString()> face,
                                 std::function<TFontStyles()> style) {
    if (face)
        m_face = std::move(face);
    if (style)
        m_style = std::move(style);
    m_glyphsValid = false;
    m_stripFontValid = false;
}

QString TCharMapPage::face() const {
    return m_face();
}

TFontStyles TCharMapPage::style() const {
    return m_style();
}

const TCharMapPage::TCellGlyphs& TCharMapPage::cellGlyphs() {
    const QString f = face();
    const TFontStyles s = style();
    const int sector = CharMapGetSelChar() >> 8;
    if (m_glyphsValid && f == m_glyphs.face && s == m_glyphs.style && sector == m_glyphs.sector)
        return m_glyphs;
    // Only the face's own glyphs: a character it lacks gets its .notdef (glyph 0).
    const QFont font = FontForCellHeight(f, kCharCell, s);
    m_glyphs.raw = QRawFont::fromFont(font);
    m_glyphs.ascent = QFontMetrics(font).ascent();
    for (int i = 0; i < 256; ++i) {
        const QChar c(char16_t((sector << 8) | i));
        quint32 glyph = 0;
        int count = 1;
        if (!m_glyphs.raw.glyphIndexesForChars(&c, 1, &glyph, &count) || count != 1)
            glyph = 0;
        m_glyphs.glyph[size_t(i)] = glyph;
    }
    std::array<QPointF, 256> advances{};
    m_glyphs.raw.advancesForGlyphIndexes(m_glyphs.glyph.data(), advances.data(), 256);
    for (size_t i = 0; i < 256; ++i)
        m_glyphs.advance[i] = advances[i].x();
    m_glyphs.face = f;
    m_glyphs.style = s;
    m_glyphs.sector = sector;
    m_glyphsValid = true;
    return m_glyphs;
}

void TCharMapPage::PrepareCharMap(bool colorizeBlock, bool autoAdd) {
    SelectedBlockColor = CharMapBlockColor(palette().color(QPalette::Highlight));
    AllowSetScCharmapBlock = true;
    AllowScCharmapBlockChange = true;
    m_block->setCurrentIndex(0);
    CharMapRangeFrom = UnicodeBlocks[0].StartCode;
    CharMapRangeTo = UnicodeBlocks[0].StopCode;
    CharMapClipboard.clear();
    m_sector->setCurrentCell(1, 1);
    m_char->setCurrentCell(2, 5);
    moveScrollBar(0);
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

quint16 TCharMapPage::CharMapGetSelChar() const {
    return quint16(((m_sector->Row() - 1) << 12) + ((m_sector->Col() - 1) << 8) +
                   ((m_char->Row() - 1) << 4) + (m_char->Col() - 1));
}

void TCharMapPage::SetUnicodeBlockFromSelection() {
    const quint16 ch = CharMapGetSelChar();
    const int row = UnicodeBlockOf(ch);
    if (row >= 0) {
        m_block->setCurrentIndex(row);
        CharMapRangeFrom = UnicodeBlocks[size_t(row)].StartCode;
        CharMapRangeTo = UnicodeBlocks[size_t(row)].StopCode;
    } else {
        m_block->setCurrentIndex(-1);
        CharMapRangeFrom = ch;
        CharMapRangeTo = ch;
    }
}

void TCharMapPage::UpdateCharMapFull() {
    m_sector->update();
    m_char->update();
    DisplayCharMapSinglePreview();
    const QString h1 = hexDigit(m_sector->Row() - 1), h2 = hexDigit(m_sector->Col() - 1);
    const QString h3 = hexDigit(m_char->Row() - 1), h4 = hexDigit(m_char->Col() - 1);
    m_sectorCaption->setText(QStringLiteral("Sektor ") + h1 + h2);
    m_sectorCaption->adjustSize();
    m_charCaption->setText(QStringLiteral("Zeichen ") + h3 + h4);
    m_charCaption->adjustSize();
    const QString hex = h1 + h2 + h3 + h4;
    m_hexValue->setText(hex);
    m_decValue->setText(QString::number(hex.toInt(nullptr, 16)));
}

void TCharMapPage::DisplayCharMapSinglePreview() {
    // The large rendering and the names-list text are only needed while the tab shows.
    if (!isVisible()) {
        m_previewPending = true;
        return;
    }
    m_previewPending = false;
    ++m_previewRenders;
    const quint16 ch = CharMapGetSelChar();
    QSize extent;
    m_previewImage = GetUnicodeBitmap(char16_t(ch), kPreviewSize, extent, face());
    m_preview->setPixmap(QPixmap::fromImage(m_previewImage));
    const TUnicodeInfo info = m_names.GetUnicodeInfo(ch);
    m_blockValue->setText(info.BlockText);
    m_blockValue->setToolTip(info.BlockText);
    m_subBlockValue->setText(info.SubBlockText);
    m_subBlockValue->setToolTip(info.SubBlockText);
    m_info->setPlainText(info.Lines.join(QLatin1Char('\n')));
}

void TCharMapPage::DisplayCharMapClipboard() {
    // Nothing collected (the usual case): no face to measure with.
    if (!CharMapClipboard.isEmpty()) {
        const QString f = face();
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
        painter.drawText(0, metrics.ascent(), m_stripText);
    }
    m_clipImage = image;
    m_strip->setPixmap(QPixmap::fromImage(image));
}

QImage TCharMapPage::ClipboardImage() const {
    drawClipboardStrip();
    return m_clipImage;
}

void TCharMapPage::CharMapClipboardAddSel() {
    CharMapClipboard += QChar(char16_t(CharMapGetSelChar()));
    DisplayCharMapClipboard();
}

void TCharMapPage::CharMapSetFontStyle() {
    m_char->update();
}

void TCharMapPage::setSectorCell(int sector) {
    m_sector->setCurrentCell((sector & 15) + 1, ((sector >> 4) & 15) + 1);
}

void TCharMapPage::setCharCell(int lowByte) {
    m_char->setCurrentCell((lowByte & 15) + 1, ((lowByte >> 4) & 15) + 1);
}

void TCharMapPage::moveScrollBar(int sector) {
    TFlagDown guard(AllowScCharmapBlockChange);
    m_scroll->setValue(sector);
}

void TCharMapPage::GoToCharacter(quint16 code) {
    setSectorCell(code >> 8);
    setCharCell(code & 0xFF);
    SetUnicodeBlockFromSelection();
    UpdateCharMapFull();
    moveScrollBar(code >> 8);
}

// --- Handlers ------------------------------------------------------------------------------

void TCharMapPage::cbCharmapBlockChange(int index) {
    if (index < 0 || index >= kUnicodeBlockCount)
        return;
    CharMapRangeFrom = UnicodeBlocks[size_t(index)].StartCode;
    CharMapRangeTo = UnicodeBlocks[size_t(index)].StopCode;
    // Moved from code: no click processing, nothing added.
    m_sector->setCurrentCell(((CharMapRangeFrom >> 8) & 15) + 1, (CharMapRangeFrom >> 12) + 1);
    m_char->setCurrentCell((CharMapRangeFrom & 15) + 1, ((CharMapRangeFrom >> 4) & 15) + 1);
    UpdateCharMapFull();
}

void TCharMapPage::gridCharmapSectorClick() {
    SetUnicodeBlockFromSelection();
    UpdateCharMapFull();
    if (AllowSetScCharmapBlock)
        moveScrollBar(CharMapGetSelChar() >> 8);
}

void TCharMapPage::gridCharmapCharClick() {
    if (m_autoAdd->isChecked())
        CharMapClipboardAddSel();
    SetUnicodeBlockFromSelection();
    UpdateCharMapFull();
}

void TCharMapPage::gridCharmapCharDblClick() {
    if (!m_autoAdd->isChecked())
        btnCharmapClipAddClick();
}

void TCharMapPage::scCharmapBlockChange(int position) {
    if (!AllowScCharmapBlockChange)
        return;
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
    const int key = rect.height() * 16 + digit;
    QPixmap& cell = m_headerCells[key];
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
    if (row == 0 || col == 0)
        return drawHeader(canvas, col, row, rect, m_sectorHeaderFont);
    const int sector = (row - 1) * 16 + (col - 1);
    const bool inBlock = sector >= (CharMapRangeFrom >> 8) && sector <= (CharMapRangeTo >> 8);
    canvas.fillRect(rect, inBlock ? SelectedBlockColor : QColor(Qt::white));
    if (current) {
        const QColor highlight = palette().color(QPalette::Highlight);
        const QRect mark = rect.adjusted(2, 2, -2, -2);
        canvas.fillRect(mark, highlight);
        canvas.setPen(highlight);
        canvas.drawRect(mark.adjusted(0, 0, -1, -1));
    }
}

void TCharMapPage::gridCharmapCharDrawCell(QPainter& canvas, int col, int row, const QRect& rect,
                                           bool current) {
    if (row == 0 || col == 0)
        return drawHeader(canvas, col, row, rect, m_charHeaderFont);
    const int ch =
        ((m_sector->Row() - 1) << 12) + ((m_sector->Col() - 1) << 8) + ((row - 1) << 4) + (col - 1);
    QColor glyph, background;
    if (current) {
        glyph = palette().color(QPalette::HighlightedText);
        background = palette().color(QPalette::Highlight);
    } else {
        glyph = palette().color(QPalette::WindowText);
        background = m_colorize->isChecked() && ch >= CharMapRangeFrom && ch <= CharMapRangeTo
                         ? SelectedBlockColor
                         : QColor(Qt::white);
    }
    canvas.fillRect(rect, background);
    const TCellGlyphs& g = cellGlyphs();
    if (!g.raw.isValid())
        return;
    const size_t i = size_t(ch & 0xFF);
    // The advance is the character's text extent; drawn centred, from the cell's top.
    const int width = qRound(g.advance[i]);
    const int x = (rect.left() + rect.left() + rect.width() - width) / 2;
    QGlyphRun run;
    run.setRawFont(g.raw);
    run.setGlyphIndexes({g.glyph[i]});
    run.setPositions({QPointF(0, 0)});
    run.setUnderline(g.style & fsUnderline);
    run.setStrikeOut(g.style & fsStrikeOut);
    canvas.setPen(glyph);
    canvas.drawGlyphRun(QPointF(x, rect.top() + g.ascent), run);
}

bool TCharMapPage::gridCharmapSectorKeyDown(int key, Qt::KeyboardModifiers) {
    const int col = m_sector->Col(), row = m_sector->Row();
    if (key == Qt::Key_Left && col == 1 && row > 1) {
        m_sector->setCurrentCell(16, row - 1);
    } else if (key == Qt::Key_Right && col == 16 && row < 16) {
        m_sector->setCurrentCell(1, row + 1);
    } else {
        return false;
    }
    gridCharmapSectorClick();
    return true;
}

bool TCharMapPage::moveSector(int delta, int charCol, int charRow, bool charMoved) {
    const int sector = CharMapGetSelChar() >> 8;
    const int target = sector + delta;
    if (target < 0 || target > 255)
        return true; // consumed, nothing happens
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
    CharMapClipboard.chop(1);
    DisplayCharMapClipboard();
}

void TCharMapPage::btnCharmapClipCopyClick() {
    // Qt would turn an unpaired surrogate into U+FFFD without a word: it is left out.
    QApplication::clipboard()->setText(WithoutLoneSurrogates(CharMapClipboard));
}

void TCharMapPage::tsCharMapResize() {
    // The scroll area fills the tab and centres the panel in it.
    m_scrollArea->setGeometry(rect());
}

void TCharMapPage::lHowToInputClick() {
    Msg::information(CharMapInputHelpText(), this);
}

void TCharMapPage::findCharacter(int after) {
    const int code = FindCharacter(m_names, m_search->text(), after);
    QPalette pal = m_search->palette();
    pal.setColor(QPalette::Text, code < 0 && !m_search->text().trimmed().isEmpty()
                                     ? QColor(Qt::red)
                                     : palette().color(QPalette::Text));
    m_search->setPalette(pal);
    if (code >= 0)
        GoToCharacter(quint16(code));
}

void TCharMapPage::edCharmapSearchChange() {
    findCharacter(-1);
}

void TCharMapPage::btnCharmapSearchNextClick() {
    findCharacter(CharMapGetSelChar());
}

void TCharMapPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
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
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
