/*
 * Shows the selected fonts as a column of samples with captions, starting at the font whose index
 * is the scroll bar's value. LayoutEntries takes the selection from the host, has the needed fonts
 * loaded, measures what it has not measured yet and puts positioned copies into m_entries;
 * pbListePaint then draws from that list without measuring rows again. Measurements lie at the
 * origin in m_measured, keyed by item address, and the compact caption column has its own cache,
 * so both must be dropped when the selection changes. InitPbListe has to run after such a change,
 * because it sets the scroll range and box width the layout relies on.
 */
#include "views/ListPage.h"

#include "catalogue/FontDirItem.h"
#include "platform/TemporaryFonts.h"
#include "preview/FontFace.h"
#include "preview/FontSettings.h"
#include "preview/PreviewState.h"
#include "settings/CustomIniFile.h"
#include "ui/Messages.h"
#include "views/SinglePage.h"
#include "views/ViewHost.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
// Texts are measured and drawn alike: left and top aligned, no line wrapping, "&" shown as is,
// a line break starts a new line.
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop;
// Page step of sbList, counted in fonts and not in pixels.
constexpr int kLargeChange = 10;
// Qt reports wheel angles in eighths of a degree; a usual notch of 15 degrees is 120.
constexpr int kWheelNotch = 120;

QString suffixInvalid() {
    return QStringLiteral("(ungültig)");
}

// A one-line sample cut a little beyond `room` pixels: the glyphs right of the exposed part
// would be rendered for nothing (a wide sample in a narrow scroll box shows a small part).
bool mayCut(const QString& text) {
    // Text with line breaks is excluded because a prefix would lose whole lines and its width says
    // nothing about the later ones. LayoutEntries asks the same question before it stores an
    // advance, so a text that passes here comes with a measured one.
    return text.size() >= 16 && !text.contains(QLatin1Char('\n'));
}

// `advance`: the text's horizontalAdvance in the font (measured once per entry). `cut`: the last
// cut of this measurement, kept for the next paint at the same limit.
QString visiblePart(const QString& text, const QFont& font, int advance, int room,
                    TSampleCut* cut) {
    if (!mayCut(text))
        return text;
    const QFontMetrics fm(font);
    // Two of the font's widest characters are added as slack, so that the cut end stays out of
    // sight even if glyphs overlap their neighbours. With 300 pixels of room and a maxWidth of 40
    // the limit is 380.
    const int limit = room + 2 * fm.maxWidth();
    if (advance <= limit)
        return text;
    // A kept length holds for exactly one limit, so a sideways scroll or another exposed width
    // searches again.
    if (cut && cut->limit == limit)
        return text.left(cut->length);
    // The shortest prefix that reaches past the limit. The search starts where the limit lies
    // in proportion to the whole advance, widens from there in doubling steps and halves the
    // interval found: a few prefixes measured instead of one per halving of the whole text.
    const qsizetype n = text.size();
    // The search relies on longer prefixes not being narrower. The whole text is taken to be past
    // the limit, since its advance was just compared, so n is a valid answer from the start.
    auto past = [&](qsizetype length) { return fm.horizontalAdvance(text.left(length)) > limit; };
    qsizetype lo = 1, hi = n;
    // With 200 characters, an advance of 4000 and a limit of 380 the guess is 200 * 380 / 4000 =
    // 19. The clamp keeps it a usable length when the limit is tiny or negative.
    const qsizetype guess = std::clamp<qsizetype>(qsizetype(double(n) * limit / advance), 1, n);
    // The guess is long enough, so walk down. From 19, if 18 and 16 are still past the limit but
    // 12 is not, hi is 16, step is 4 and lo becomes 13: the answer lies in 13 to 16.
    if (past(guess)) {
        hi = guess;
        qsizetype step = 1;
        while (hi - step >= lo && past(hi - step)) {
            hi -= step;
            step *= 2;
        }
        lo = std::max(lo, hi - step + 1);
    } else {
        // The guess is too short, so walk up. From 19, if 20 and 22 are too short but 26 is past
        // the limit, lo is 23, step is 4 and hi becomes 26: the answer lies in 23 to 26.
        lo = guess + 1;
        qsizetype step = 1;
        while (lo + step - 1 < hi && !past(lo + step - 1)) {
            lo += step;
            step *= 2;
        }
        hi = std::min(hi, lo + step - 1);
    }
    // If even the guess n measured as too short, lo is n + 1 here; this brings it back to the
    // whole text.
    lo = std::min(lo, hi);
    // Prefixes shorter than lo are known to be too short and hi is known to be enough, so the loop
    // ends with both on the shortest sufficient length.
    while (lo < hi) {
        const qsizetype mid = (lo + hi) / 2;
        if (past(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    // A cut between the two halves of a surrogate pair would draw a broken character, so the
    // second half is taken along.
    if (lo < n && text[lo].isLowSurrogate())
        ++lo;
    if (cut)
        *cut = {limit, lo};
    return text.left(lo);
}
} // namespace

QString ListHelpText() {
    return QStringLiteral(
               "In der Liste können mehrere Schriften gleichzeitig angezeigt werden. Alle "
               "Schriftarten werden angezeigt, wenn im Menü \"Auswahl | Alle\" ausgewählt wird. "
               "Mit einem Mausklick auf einen Schriftnamen in der Liste links kann eine einzelne "
               "Schriftart zum Anzeigen ausgewählt werden. ") +
           QStringLiteral("\n\n") +
           QStringLiteral(
               "Möchten Sie mehrere Schriftarten mit der Maus auswählen, drücken Sie die "
               "Strg-Taste "
               "(Steuerung), lassen diese gedrückt und klicken mit der Maus mehrere Schriften an. "
               "Lassen Sie die Strg-Taste erst los, nachdem Sie die letzte Schriftart ausgewählt "
               "haben. Eine Gruppe von zusammenhängenden Schriften kann ausgewählt werden, wenn "
               "Sie die Umschalt-Taste (Shift) drücken, gedrückt lassen und mit der Maus "
               "nacheinander die erste und letzte Schrift der Gruppe anklicken.");
}

QString ListNoSelectionText() {
    return QStringLiteral("Bitte wählen Sie Schriften aus der Liste links aus.");
}

QString GetInfoText(const TFontFileItem& item, bool withFileName) {
    if (!withFileName)
        return item.FNiceName;
    return item.FNiceName + QStringLiteral(", ") + item.FullFileName();
}

// Must stay in step with GetInfoText: the 2 is the length of ", ". A name of 5 characters and a
// path of 20 give 27.
qsizetype InfoTextLength(const TFontFileItem& item, bool withFileName) {
    return item.FNiceName.size() + (withFileName ? 2 + item.FullFileName().size() : 0);
}

int WidestCaptionIndex(const std::vector<const TFontFileItem*>& items, bool withFileName) {
    int best = -1;
    // Starts below zero so that an item with an empty caption can still be chosen; -1 is returned
    // only if there is no item or they are all null.
    qsizetype bestLength = -1;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!items[i])
            continue;
        const qsizetype n = InfoTextLength(*items[i], withFileName);
        // Strictly greater, so the first of several equally long captions wins.
        if (n > bestLength) {
            bestLength = n;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// Only the preview text is trimmed, and nothing is put between it and the suffix: " Abc " with
// "(ungültig)" gives "Abc(ungültig)".
QString ListSampleText(const QString& previewText, const QString& suffix) {
    return previewText.trimmed() + suffix;
}

// ---------------------------------------------------------------------------------------------

TListPaintBox::TListPaintBox(TListPage& page, QWidget* parent) : QWidget(parent), m_page(page) {
    setObjectName(QStringLiteral("pbListe"));
    // Qt does not erase the background of such a widget, so pbListePaint has to fill the exposed
    // area itself before it draws.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TListPaintBox::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    m_page.pbListePaint(painter, event->rect());
}

// ---------------------------------------------------------------------------------------------

TListPage::TListPage(TViewHost& host, const TPreviewState& preview, QWidget* parent)
    : QWidget(parent), m_host(host), m_preview(preview) {
    setObjectName(QStringLiteral("ListPage"));
    // Captions: "Arial", 8 points, no style.
    m_captionFont = QFont(QStringLiteral("Arial"));
    m_captionFont.setPointSize(8);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    m_cbListFileName = new QCheckBox(QStringLiteral("Dateiname"), this);
    m_cbListFileName->setObjectName(QStringLiteral("cbListFileName"));
    m_cbListFileName->setChecked(true);
    m_cbListCompact = new QCheckBox(QStringLiteral("Kompakt"), this);
    m_cbListCompact->setObjectName(QStringLiteral("cbListCompact"));
    auto* sizeLabel = new QLabel(QStringLiteral("Größe"), this);
    m_eListFontSize = new QLineEdit(this);
    m_eListFontSize->setObjectName(QStringLiteral("eListFontSize"));
    // Three digits match the upper bound of 999 given to the up-down control below.
    m_eListFontSize->setMaxLength(3);
    m_eListFontSize->setFixedWidth(
        m_eListFontSize->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
    InstallSizeKeyFilter(m_eListFontSize);
    sizeLabel->setBuddy(m_eListFontSize);
    m_udListFontSize = new TUpDown(m_eListFontSize, 1, 999, this);
    m_udListFontSize->setObjectName(QStringLiteral("udListFontSize"));
    auto* pt = new QLabel(QStringLiteral("pt"), this);
    m_lListFontStyle = new QLabel(this);
    m_lListFontStyle->setObjectName(QStringLiteral("lListFontStyle"));
    m_speedButton1 = new QToolButton(this);
    m_speedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    m_speedButton1->setText(QStringLiteral("Hilfe"));
    m_speedButton1->setAutoRaise(true); // flat
    top->addWidget(m_cbListFileName);
    top->addWidget(m_cbListCompact);
    top->addSpacing(8);
    top->addWidget(sizeLabel);
    top->addWidget(m_eListFontSize);
    top->addWidget(m_udListFontSize);
    top->addWidget(pt);
    top->addSpacing(8);
    top->addWidget(m_lListFontStyle);
    top->addStretch(1);
    top->addWidget(m_speedButton1);
    outer->addLayout(top);

    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    m_sclListe = new QScrollArea(this);
    m_sclListe->setObjectName(QStringLiteral("sclListe"));
    // The box is kept as high as the viewport and vertical scrolling goes by fonts through sbList,
    // so a pixel-based bar would have nothing to scroll.
    m_sclListe->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_sclListe->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_sclListe->horizontalScrollBar()->setTracking(true);
    // The page sizes the paint box itself; a resizable widget would be fitted to the viewport and
    // lose the width LayoutEntries gives it for long samples.
    m_sclListe->setWidgetResizable(false);
    QPalette white = m_sclListe->viewport()->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_sclListe->viewport()->setPalette(white);
    m_sclListe->viewport()->setAutoFillBackground(true);
    // Created without a parent; setWidget hands its ownership to the scroll area.
    m_pbListe = new TListPaintBox(*this);
    m_sclListe->setWidget(m_pbListe);
    m_sbList = new QScrollBar(Qt::Vertical, this);
    m_sbList->setObjectName(QStringLiteral("sbList"));
    m_sbList->setRange(0, 0);
    m_sbList->setSingleStep(1);
    m_sbList->setPageStep(kLargeChange);
    // Clicks into the list give the scroll bar the keyboard (and the wheel).
    m_sbList->setFocusPolicy(Qt::StrongFocus);
    body->addWidget(m_sclListe, 1);
    body->addWidget(m_sbList);
    outer->addLayout(body, 1);

    // Wheel events go to the widget under the pointer, so the filter has to sit on the box, its
    // viewport and both bars for the list to react the same way over each of them.
    for (QObject* o :
         {static_cast<QObject*>(m_sclListe), static_cast<QObject*>(m_sclListe->viewport()),
          static_cast<QObject*>(m_pbListe),
          static_cast<QObject*>(m_sclListe->horizontalScrollBar()),
          static_cast<QObject*>(m_sbList)})
        o->installEventFilter(this);

    // Done before the signals are connected, so that the first size does not start a layout while
    // the page is still being built.
    m_udListFontSize->SetPosition(20);
    ListDisplStyle();

    connect(m_sbList, &QScrollBar::valueChanged, this, [this] { sbListChange(); });
    // clicked, unlike toggled, is not emitted by setChecked, so SetOptions can set both boxes
    // without running these handlers.
    connect(m_cbListCompact, &QCheckBox::clicked, this, [this] { cbListCompactClick(); });
    connect(m_cbListFileName, &QCheckBox::clicked, this, [this] { cbListFileNameClick(); });
    connect(m_eListFontSize, &QLineEdit::textChanged, this, [this] { eListFontSizeChange(); });
    connect(m_speedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
}

// --- settings ---------------------------------------------------------------------------------

void TListPage::SetOptions(bool fileNames, bool compact, int listFontSize) {
    m_cbListFileName->setChecked(fileNames);
    m_cbListCompact->setChecked(compact);
    m_udListFontSize->SetPosition(listFontSize);
    // The captions may have gained or lost their file names, which makes both the column width and
    // the kept rectangles wrong.
    m_captionCacheValid = false;
    m_measured.clear();
}

bool TListPage::FileNames() const {
    return m_cbListFileName->isChecked();
}

bool TListPage::Compact() const {
    return m_cbListCompact->isChecked();
}

int TListPage::ListFontSize() const {
    return m_udListFontSize->Position();
}

// --- settings of the page --------------------------------------------------------------------

namespace {
const QString kList = QStringLiteral("List");
const QString kMain = QStringLiteral("Main");
} // namespace

void TListPage::ReadSettings(const TCustomIniFile& ini) {
    // Missing entries fall back to file names on, compact off and 20 points. The size is clamped
    // before use because the file may hold any number.
    SetOptions(ini.ReadBool(kList, QStringLiteral("FileNames"), true),
               ini.ReadBool(kList, QStringLiteral("Compact"), false),
               ClampFontSize(ini.ReadInteger(kMain, QStringLiteral("ListFontSize"), 20)));
}

void TListPage::WriteSettings(TCustomIniFile& ini) const {
    ini.WriteInteger(kMain, QStringLiteral("ListFontSize"), ClampFontSize(ListFontSize()));
    ini.WriteBool(kList, QStringLiteral("FileNames"), FileNames());
    ini.WriteBool(kList, QStringLiteral("Compact"), Compact());
}

// --- the tab ----------------------------------------------------------------------------------

void TListPage::ActiveChanged(bool active) {
    // Leaving the tab needs no work: what goes stale while it is hidden is rebuilt on the next
    // activation.
    if (active)
        ListTabActivated();
}

void TListPage::ListTabRefresh() {
    m_captionCacheValid = false; // the selection changed
    // Drops the entries of fonts no longer selected. The keys are bare addresses, so a kept entry
    // could also be mistaken for that of a new item at the same address.
    m_measured.clear();
    ListDisplStyle();
    InitPbListe();
}

void TListPage::ListTabActivated() {
    // While the tab is hidden the file name, size and resize handlers skip the layout, so nothing
    // measured earlier is relied on here.
    m_captionCacheValid = false;
    m_measured.clear();
    InitPbListe();
    ListDisplStyle();
}

void TListPage::ListDisplStyle() {
    m_lListFontStyle->setText(QStringLiteral("Stil: ") +
                              ::GetDefStyleString(m_preview.DefaultStyles()));
}

void TListPage::InitPbListe() {
    const int n = static_cast<int>(m_host.selectedFonts().size());
    // Shrinking the range can move the value and emit valueChanged: with 50 fonts reduced to 10,
    // position 30 becomes 9. The flag makes sbListChange ignore that, so the layout runs once,
    // after the box has its new size.
    m_initializing = true;
    // The last position is n - 1, so the last font can be scrolled to the top; an empty selection
    // gives 0 to 0.
    m_sbList->setRange(0, std::max(0, n - 1));
    m_initializing = false;
    // The one place where the box gets narrower again; a layout by itself only widens it.
    m_pbListe->resize(m_sclListe->viewport()->width(), m_sclListe->viewport()->height());
    LayoutEntries();
}

void TListPage::fitPaintBoxHeight() {
    const int h = m_sclListe->viewport()->height();
    if (m_pbListe->height() != h)
        m_pbListe->resize(m_pbListe->width(), h);
}

// --- layout -----------------------------------------------------------------------------------

void TListPage::captionColumn(const std::vector<const TFontFileItem*>& items, int& width,
                              int& height) {
    // The width is the same for the whole selection and not just for the visible rows, so the
    // samples keep their left edge while scrolling.
    if (!m_captionCacheValid) {
        // The whole selection is walked for the most characters; only that caption is measured.
        const int widest = WidestCaptionIndex(items, FileNames());
        m_captionCacheWidth = 0;
        m_captionCacheHeight = 0;
        if (widest >= 0) {
            const QFontMetrics fm(m_captionFont, m_pbListe);
            // An empty rectangle without word wrap makes Qt return the natural size of the text.
            const QRect r = fm.boundingRect(QRect(0, 0, 0, 0), kTextFlags,
                                            GetInfoText(*items[std::size_t(widest)], FileNames()));
            m_captionCacheWidth = r.width();
            m_captionCacheHeight = r.height();
        }
        m_captionCacheValid = true;
    }
    // The 10 pixels are added outside the cache. A widest caption of 180 gives a column of 190,
    // and LayoutEntries starts the samples at 194. Without any item the result is 10 by 0.
    width = m_captionCacheWidth + 10;
    height = m_captionCacheHeight;
}

void TListPage::LayoutEntries() {
    // Resizing the box below can resize the viewport, whose event comes back here through
    // eventFilter. The nested call is dropped, and the height check at the end makes up for it.
    if (m_layingOut || m_host.terminating())
        return;
    m_layingOut = true;
    // Has to come before the height is read, since that decides how many rows fit.
    fitPaintBoxHeight();
    m_entries.clear();
    m_captionColumn = 0;
    const std::vector<const TFontFileItem*> items = m_host.selectedFonts();
    m_noSelection = items.empty();
    const int pos = m_sbList->value();
    // The position can lie past the end if the selection shrank before InitPbListe ran; the layout
    // then stays empty.
    if (!m_noSelection && pos >= 0 && pos < static_cast<int>(items.size())) {
        int captionHeight = 0;
        if (Compact())
            captionColumn(items, m_captionColumn, captionHeight);
        const bool compact = Compact();
        const bool fileNames = FileNames();
        const int x0 = m_captionColumn + 4;
        const int boxHeight = m_pbListe->height();
        const int listSize = ListFontSize();
        const QString preview = m_preview.Text();
        const TFontStyles defaults = m_preview.DefaultStyles();
        const QFontMetrics captionFm(m_captionFont, m_pbListe);
        // What the kept measurements depend on besides the selection (the lookup renews the
        // face list first, so its build count follows the font database).
        TFaceList::instance().contains(QStringLiteral("Default"));
        // The separator keeps neighbouring fields apart: size 1 with styles 23 would otherwise
        // give the same key as size 12 with styles 3. Anything new that influences a measurement
        // has to be added here, or old rectangles will be reused. Compact mode is left out because
        // it affects just the placing.
        const QString key =
            QString::number(listSize) + QLatin1Char('\x1F') + QString::number(defaults) +
            QLatin1Char('\x1F') + QString::number(fileNames) + QLatin1Char('\x1F') +
            QString::number(m_pbListe->logicalDpiY()) + QLatin1Char('\x1F') +
            QString::number(TemporaryFonts::changeCount()) + QLatin1Char('\x1F') +
            QString::number(TFaceList::instance().buildCount()) + QLatin1Char('\x1F') +
            m_captionFont.key() + QLatin1Char('\x1F') + preview + QLatin1Char('\x1F') +
            QString::number(m_preview.FaceSettingsGeneration());
        // The count bounds the memory held while scrolling through a long selection. Clearing is
        // harmless at this point, as the entries for this pass are looked up afterwards.
        if (key != m_measuredKey || m_measured.size() > 4096) {
            m_measured.clear();
            m_measuredKey = key;
        }
        // A row is at least a line of the sample (about its em) and what the caption adds; used
        // to guess how many fonts to load before measuring.
        const double emPx = listSize * m_pbListe->logicalDpiY() / 72.0;
        // At 20 points and 96 dpi the em is 26 whole pixels; with a caption 14 high the guess is
        // 26 + 14 + 8 = 48. A box 600 high then asks for 600 / 48 + 1 = 13 fonts.
        const int rowGuess = std::max(1, compact ? std::max(int(emPx), captionHeight) + 2
                                                 : int(emPx) + captionFm.height() + 8);
        int right = 0;
        int y = 0;
        std::size_t next = static_cast<std::size_t>(pos);
        // Runs again if the batch did not fill the box, for instance because of null items or rows
        // lower than guessed. A batch holds at least one item, so the loop always advances.
        while (y < boxHeight && next < items.size()) {
            // Load all that this part of the page needs, then resolve the faces once.
            const std::size_t batch =
                std::min<std::size_t>(items.size() - next, (boxHeight - y) / rowGuess + 1);
            const std::vector<const TFontFileItem*> part(items.begin() + long(next),
                                                         items.begin() + long(next + batch));
            // Loading comes before GetFontName, which looks for the face by which the font can be
            // used.
            m_host.ensureFontsLoaded(part);
            m_loadRequests += static_cast<int>(part.size());
            for (const TFontFileItem* item : part) {
                // Rows were higher than guessed. The rest of the batch is loaded but not measured,
                // and the outer loop ends as well.
                if (y >= boxHeight)
                    break;
                // Counted before the null test, so that a null item is passed over and not met
                // again.
                ++next;
                if (!item)
                    continue;
                // The face, the sample and the caption measured at the origin, once.
                auto known = m_measured.find(item);
                if (known == m_measured.end()) {
                    TListEntry m;
                    m.item = item;
                    QString face;
                    QString suffix;
                    // A font without a usable face still gets its row: the sample is set in Arial
                    // and marked by the suffix.
                    if (!GetFontName(*item, face)) {
                        face = QStringLiteral("Arial");
                        suffix = suffixInvalid();
                    }
                    m.sampleFont =
                        OwnFaceFont(face, listSize, ::GetFontStyle(item->FFontStyle, defaults));
                    m.sample = ListSampleText(preview, suffix);
                    const TFaceSettings settings = m_preview.SettingsOf(item);
                    std::shared_ptr<TFaceRenderer> renderer;
                    // The renderer is used just for a valid font with settings of its own. If none
                    // can be had for the item, the sample falls through to the Qt branch.
                    if (!settings.isDefault() && suffix.isEmpty())
                        renderer = TFaceRenderer::ForItem(*item);
                    if (renderer) {
                        auto shaped = std::make_shared<TShapedText>(renderer->Layout(
                            m.sample, PixelSizeOfPoints(listSize, m_pbListe->logicalDpiY()),
                            settings));
                        const QSizeF size = shaped->size();
                        // Rounded up so that the rectangle covers a fractional size: 120.2 becomes
                        // 121.
                        m.sampleRect = QRect(0, 0, int(std::ceil(size.width())),
                                             int(std::ceil(size.height())));
                        // Keeps the styles that are wanted but that the font does not have itself.
                        // If bold and italic are wanted and the font is already italic, only bold
                        // is left to be imitated.
                        m.syntheticStyles = TFontStyles(::GetFontStyle(item->FFontStyle, defaults) &
                                                        ~item->FFontStyle);
                        m.sampleInkRight = m.sampleRect.width();
                        m.shaped = std::move(shaped);
                    } else {
                        const QFontMetrics fm(m.sampleFont, m_pbListe);
                        m.sampleRect = fm.boundingRect(QRect(0, 0, 0, 0), kTextFlags, m.sample);
                        // One line, left aligned: the rectangle's width is the line's advance.
                        if (mayCut(m.sample)) {
                            // Taken from the measurement just made, so that painting need not
                            // measure the whole sample again.
                            m.sampleAdvance = m.sampleRect.width();
                            m.cut = std::make_shared<TSampleCut>();
                        }
                        m.sampleInkRight = m.sampleRect.width();
                        // boundingRect of a plain string gives the ink and not the advance.
                        // QRect::right() is the last pixel inside, hence the 1: with an advance of
                        // 200 and ink up to pixel 206 the result is 207.
                        if (!m.sample.contains(QLatin1Char('\n')))
                            m.sampleInkRight =
                                std::max(m.sampleInkRight, fm.boundingRect(m.sample).right() + 1);
                    }
                    m.caption = GetInfoText(*item, fileNames);
                    m.captionRect =
                        captionFm.boundingRect(QRect(0, 0, 0, 0), kTextFlags, m.caption);
                    known = m_measured.insert(item, std::move(m));
                }
                // Only the copy is moved; the kept entry must stay at the origin, or the next
                // layout would shift it a second time. The copy still shares the cut, so what
                // painting stores there survives a scroll step.
                TListEntry e = *known;
                e.sampleRect.translate(x0, y);
                // captionHeight is 0 outside compact mode, so just the sample counts there; in
                // compact mode the row is never lower than the caption the column was measured
                // for.
                y += std::max(e.sampleRect.height(), captionHeight);
                // The ink's end and a margin as wide as the one on the left.
                right = std::max(right, e.sampleRect.left() + e.sampleInkRight + 4);
                e.captionRect.translate(4, y);
                // With a sample 31 high and a caption 14 high at y = 0, compact mode puts the
                // caption at 17, the line at 31 and the next row at 33. Otherwise the caption is
                // at 31 and the next row at 31 + 14 + 8 = 53.
                if (compact) {
                    // Bottom-aligned with the row, underlined up to the samples.
                    e.captionRect.moveTop(y - e.captionRect.height());
                    e.dottedLine = true;
                    e.lineY = y;
                    e.lineX1 = e.captionRect.left();
                    e.lineX2 = x0 - 2;
                    y += 2;
                } else {
                    y += e.captionRect.height() + 8;
                }
                // A caption can be wider than its sample and then decides how far the box must
                // scroll.
                right = std::max(right, e.captionRect.right() + 1);
                m_entries.push_back(std::move(e));
            }
        }
        // The paint box only grows (InitPbListe puts it back to the scroll box's width).
        if (right > m_pbListe->width())
            m_pbListe->resize(right, m_pbListe->height());
    }
    // Must be cleared before the repeated call below, which would otherwise return at once. The
    // box does not get narrower in between, so a scroll bar that has appeared stays and the repeat
    // settles.
    m_layingOut = false;
    // The box may have got a horizontal scroll bar and with it a lower viewport.
    if (m_pbListe->height() != m_sclListe->viewport()->height())
        LayoutEntries();
    m_pbListe->update();
}

void TListPage::pbListePaint(QPainter& painter, const QRect& area) {
    if (m_host.terminating())
        return;
    const QRect all = m_pbListe->rect();
    // The box can be far wider than the scroll box: only the exposed part is painted.
    painter.fillRect(area, Qt::white);
    painter.setPen(Qt::black);
    if (m_noSelection) {
        QFont font = m_pbListe->font();
        // Drops any styles of the widget's font, so the hint is shown plain.
        ApplyStyles(font, 0);
        painter.setFont(font);
        painter.drawText(all.adjusted(20, 20, -20, -20), kTextFlags | Qt::TextDontClip,
                         ListNoSelectionText());
        return;
    }
    QPen dotted(Qt::black);
    // A pen of width 0 is cosmetic: one pixel wide under any scaling. The pattern then gives one
    // pixel on, one off.
    dotted.setWidth(0);
    dotted.setDashPattern({1, 1});
    for (const TListEntry& e : m_entries) {
        // Whole entries above or below the exposed area are skipped; what lies to the right of it
        // is left to visiblePart.
        const int bottom = std::max(e.sampleRect.bottom(), e.captionRect.bottom()) + 1;
        if (bottom < area.top() ||
            std::min(e.sampleRect.top(), e.captionRect.top()) > area.bottom())
            continue;
        if (e.shaped) {
            TFaceRenderer::Draw(painter, e.sampleRect.topLeft(), *e.shaped, Qt::black,
                                e.syntheticStyles);
        } else {
            painter.setFont(e.sampleFont);
            // Clipping is off because italic ink may leave the rectangle. The room runs from the
            // sample's left edge to the right end of the exposed area, so a repaint of a narrow
            // strip draws a short prefix.
            painter.drawText(e.sampleRect, kTextFlags | Qt::TextDontClip,
                             visiblePart(e.sample, e.sampleFont, e.sampleAdvance,
                                         area.right() - e.sampleRect.left(), e.cut.get()));
        }
        painter.setFont(m_captionFont);
        painter.drawText(e.captionRect, kTextFlags | Qt::TextDontClip, e.caption);
        if (e.dottedLine && e.lineX2 >= e.lineX1) {
            // Brings back the solid black pen, which the next entry's texts need.
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setPen(dotted);
            painter.drawLine(e.lineX1, e.lineY, e.lineX2, e.lineY);
            painter.restore();
        }
    }
}

// --- handlers ---------------------------------------------------------------------------------

void TListPage::sbListChange() {
    if (!m_initializing)
        LayoutEntries();
}

void TListPage::cbListCompactClick() {
    // The kept measurements serve both modes, so switching only places the entries anew.
    LayoutEntries();
}

void TListPage::cbListFileNameClick() {
    m_captionCacheValid = false;
    m_measured.clear();
    // InitPbListe and not just LayoutEntries, since shorter captions may let the box become
    // narrower. If the tab is hidden, activating it does this work.
    if (IsActive())
        InitPbListe();
}

void TListPage::eListFontSizeChange() {
    int v = 0;
    if (!ParseSizeText(m_eListFontSize->text(), v))
        return; // the last valid size stays
    // Has to come before the layout, which reads the size from the up-down control and not from
    // the text. The new size changes the measurement key, so the old entries go without being
    // cleared here.
    m_udListFontSize->SyncPosition(v);
    if (IsActive())
        LayoutEntries();
}

void TListPage::sclListeClick() {
    if (m_sbList->isEnabled() && m_sbList->isVisible() && m_sbList->focusPolicy() != Qt::NoFocus)
        m_sbList->setFocus(Qt::MouseFocusReason);
}

void TListPage::SpeedButton1Click() {
    Msg::information(ListHelpText(), this);
}

bool TListPage::ListMouseWheel(const QWheelEvent& event) {
    if (!IsActive())
        return false;
    const int delta = event.angleDelta().y();
    if (delta == 0)
        return false; // a sideways wheel scrolls the box itself
    // Whole notches move the list; the fine steps of touchpads add up to notches.
    m_wheelRest += delta;
    // Division truncates toward zero, so the remainder keeps its sign in both directions. Three
    // deltas of 50 add up to 150: one notch is used and 30 is kept.
    const int notches = m_wheelRest / kWheelNotch;
    m_wheelRest -= notches * kWheelNotch;
    // A positive delta moves toward the first font. One notch at three scroll lines moves three
    // fonts; setValue holds the result within the range and, if the value changed, starts the
    // layout through sbListChange.
    if (notches != 0)
        m_sbList->setValue(m_sbList->value() -
                           notches * m_sbList->singleStep() * QApplication::wheelScrollLines());
    // Also true for a part of a notch, so that the scroll area does not handle the same event
    // itself.
    return true;
}

bool TListPage::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Wheel:
        if (ListMouseWheel(*static_cast<QWheelEvent*>(event)))
            return true;
        break;
    case QEvent::MouseButtonPress:
        // The click only moves the focus; it is not consumed and still reaches the widget.
        if (watched == m_pbListe || watched == m_sclListe->viewport())
            sclListeClick();
        break;
    case QEvent::Resize:
        // Only the height decides how many rows fit, so a change of width alone does not lay out
        // again. A resize caused by a running layout ends at the guard in LayoutEntries.
        if (watched == m_sclListe->viewport() && IsActive() &&
            m_pbListe->height() != m_sclListe->viewport()->height())
            LayoutEntries();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
