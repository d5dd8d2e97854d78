/*
 * Shows one sample text in several fonts below each other, with a radio button and a scrolling
 * label per slot, while the checked slot follows the preview's font. Signals of TPreviewState
 * reach ChangeCmpFont, which copies face, styles and settings into the slot's arrays.
 * applySlotFont then marks the slot pending, and applySlotFontNow does the font or picture work
 * once the page is visible. Text, size and colour are taken over in CompareActivated instead.
 * Drops from the font list pass through eventFilter to FvDragDrop. Slot numbers count from 1,
 * array indexes from 0.
 */
#include "views/ComparePage.h"

#include "fontfiles/ZVFontInfo.h"
#include "preview/FontFace.h"
#include "preview/PreviewState.h"
#include "settings/CustomIniFile.h"
#include "settings/SettingFormats.h"
#include "views/ViewHost.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace {
// Design values of the samples: "Hamburgefonts" in a font 27 pixels high.
const char* const kDesignText = "Hamburgefonts";
constexpr int kDesignCellHeight = 27;
// Loads of temporary fonts come in bursts (the font list loads in slices): the labels are
// measured again once the burst has settled.
constexpr int kFontsSettleMs = 100;

// Calls back on every mouse release the application delivers.
class TReleaseWatcher : public QObject {
public:
    TReleaseWatcher(QObject* parent, std::function<void()> released)
        : QObject(parent), m_released(std::move(released)) {}
    // The false result lets the release travel on to its receiver; the watcher just listens in.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease)
            m_released();
        return false;
    }

private:
    std::function<void()> m_released;
};
} // namespace

QString GetCmpHint(const QString& fullName, TFontStyles style) {
    if (!style)
        return fullName;
    return fullName + QStringLiteral(" (") + FontStyleText(style) + QLatin1Char(')');
}

// The 56 pixels cover the gaps of CompareSlotLayout for five slots: 8 above the first, 2 between
// each button and its box and 8 between slots make 50, and 6 remain below the last box. A page 500
// high with buttons 20 high gives (500 - 100 - 56) / 5 = 68. The literal 5 has to agree with
// kSlots.
int CompareBoxHeight(int pageHeight, int radioHeight) {
    // A tab lower than the radio buttons and gaps need gives no room, not a negative height.
    return std::max(0, (pageHeight - 5 * radioHeight - 56) / 5);
}

// QRect::bottom() is top + height - 1, hence the + 1 before a gap is added. For a page 500 high
// and buttons 20 high, the first button starts at 8, its box at 30 and the second button at 106,
// so slots repeat every 98 pixels.
TCompareLayout CompareSlotLayout(int pageWidth, int pageHeight, int radioHeight, int left) {
    TCompareLayout l;
    const int width = std::max(0, pageWidth - 2 * left);
    const int boxHeight = CompareBoxHeight(pageHeight, radioHeight);
    int top = 8;
    for (int i = 0; i < TComparePage::kSlots; ++i) {
        l.radio[i] = QRect(left, top, width, radioHeight);
        l.box[i] = QRect(left, l.radio[i].bottom() + 1 + 2, width, boxHeight);
        top = l.box[i].bottom() + 1 + 8;
    }
    return l;
}

TComparePage::TComparePage(TViewHost& host, TPreviewState& state, QWidget* parent)
    : QWidget(parent), m_host(host), m_preview(state) {
    setObjectName(QStringLiteral("ComparePage"));
    m_designFace = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    for (int i = 0; i < kSlots; ++i) {
        const QString n = QString::number(i + 1);
        // Radio buttons with the same parent exclude each other by default, so TargetSlot finds a
        // single checked one.
        auto* radio = new QRadioButton(this);
        radio->setObjectName(QStringLiteral("cbFont") + n);
        radio->resize(radio->sizeHint());
        auto* box = new QScrollArea(this);
        box->setObjectName(QStringLiteral("sb") + n);
        box->setFrameShape(QFrame::NoFrame);
        box->setWidgetResizable(false);
        box->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        box->horizontalScrollBar()->setTracking(true);
        box->verticalScrollBar()->setTracking(true);
        box->viewport()->setPalette(white);
        box->viewport()->setAutoFillBackground(true);
        auto* label = new QLabel;
        label->setObjectName(QStringLiteral("Fv") + n);
        // The sample is plain text: "&" and "<" are shown as typed.
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setText(QString::fromLatin1(kDesignText));
        m_sampleText = QString::fromLatin1(kDesignText);
        box->setWidget(label);
        // The label covers just the part of the viewport its sample fills, so both must take drops
        // and clicks for the whole box to react.
        for (QWidget* w : {static_cast<QWidget*>(box->viewport()), static_cast<QWidget*>(label)}) {
            w->setAcceptDrops(true);
            w->installEventFilter(this);
        }
        m_radio[i] = radio;
        m_box[i] = box;
        m_label[i] = label;
        m_face[i] = m_designFace;
        applySlotFont(i);
    }
    // Slot 1 is the target at start-up and has no caption.
    m_radio[0]->setChecked(true);
    // The target slot takes each font shown and each click of a style box.
    connect(&state, &TPreviewState::itemChanged, this, [this] { ChangeCmpFont(nullptr); });
    connect(&state, &TPreviewState::stylesChanged, this, [this] { ChangeCmpFont(nullptr); });
    connect(&state, &TPreviewState::faceSettingsChanged, this, [this] { ChangeCmpFont(nullptr); });

    m_fontsTimer = new QTimer(this);
    m_fontsTimer->setSingleShot(true);
    m_fontsTimer->setInterval(kFontsSettleMs);
    connect(m_fontsTimer, &QTimer::timeout, this, &TComparePage::fontsChanged);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // A running timer is not started again: changes at 0, 30 and 90 ms lead to one pass at
        // about 100 ms, and a long series of loads cannot put it off for ever.
        connect(app, &QGuiApplication::fontDatabaseChanged, this, [this] {
            if (!m_fontsTimer->isActive())
                m_fontsTimer->start();
        });
        // A release that reaches the widgets ends a click, not a drag (the drag takes its own).
        app->installEventFilter(new TReleaseWatcher(this, [this] { m_beforePress = {}; }));
    }
}

// Returns the array index, or -1 for an object that belongs to no slot.
int TComparePage::slotOf(const QObject* watched) const {
    for (int i = 0; i < kSlots; ++i)
        if (watched == m_label[i] || watched == m_box[i]->viewport() || watched == m_box[i])
            return i;
    return -1;
}

// Call this after the slot's face, style, settings or renderer have been set, as it may draw at
// once. On a hidden page the flag stays set, so several changes in a row cost one layout when
// showEvent or Fv picks them up.
void TComparePage::applySlotFont(int i) {
    m_fontPending[static_cast<std::size_t>(i)] = true;
    if (isVisible())
        applySlotFontNow(i);
}

// Does nothing unless the slot is pending. It is const because Fv, itself const, has to finish
// deferred work before it hands out the label.
void TComparePage::applySlotFontNow(int i) const {
    auto& pending = m_fontPending[static_cast<std::size_t>(i)];
    if (!pending)
        return;
    pending = false;
    QFont font = m_pointSize > 0 ? OwnFaceFont(m_face[i], m_pointSize, m_style[i])
                                 : FontForCellHeight(m_face[i], kDesignCellHeight, m_style[i]);
    m_label[i]->setFont(font);
    if (const auto& renderer = m_renderer[std::size_t(i)]) {
        // Qt cannot draw the settings: the label shows the renderer's picture of the sample.
        const qreal px = m_pointSize > 0 ? PixelSizeOfPoints(m_pointSize, m_label[i]->logicalDpiY())
                                         : QFontInfo(font).pixelSize();
        const TShapedText shaped = renderer->Layout(m_sampleText, px, m_settings[std::size_t(i)]);
        const QSizeF size = shaped.size();
        // The picture is sized in device pixels and rounded up so that no edge is cut: a sample
        // 100.2 wide at a ratio of 1.5 needs 150.3 and gets 151. The minimum of 1 avoids a null
        // pixmap, on which QPainter cannot draw.
        const qreal dpr = m_label[i]->devicePixelRatioF();
        QPixmap picture(QSize(std::max(1, int(std::ceil(size.width() * dpr))),
                              std::max(1, int(std::ceil(size.height() * dpr)))));
        picture.setDevicePixelRatio(dpr);
        picture.fill(Qt::transparent);
        {
            // The inner block ends the painter before the label gets the pixmap. Style bits the
            // item brings itself (m_ownStyle) are masked out, so Draw is not asked to add them a
            // second time.
            QPainter p(&picture);
            TFaceRenderer::Draw(p, QPointF(0, 0), shaped,
                                m_label[i]->palette().color(QPalette::WindowText),
                                TFontStyles(m_style[i] & ~m_ownStyle[std::size_t(i)]));
        }
        // setPixmap clears the label's text, so a slot that later loses its renderer fails the
        // comparison below and gets its sample text back.
        m_label[i]->setPixmap(picture);
    } else if (m_label[i]->text() != m_sampleText) {
        m_label[i]->setText(m_sampleText);
    }
    m_label[i]->adjustSize();
}

// Finishes pending work first, so the label has its current font and size even while the page is
// hidden. The slot must lie in 1 to kSlots, as it indexes the arrays directly.
QLabel* TComparePage::Fv(int slot) const {
    applySlotFontNow(slot - 1);
    return m_label[slot - 1];
}

// m_caption keeps the caption as given, for SlotCaption and the drag backup; the button alone gets
// "A && B" for "A & B".
void TComparePage::setCaption(int i, const QString& caption) {
    m_caption[i] = caption;
    // The caption names a font, not a shortcut key.
    m_radio[i]->setText(QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&")));
}

int TComparePage::TargetSlot() const {
    for (int i = 0; i < kSlots; ++i)
        if (m_radio[i]->isChecked())
            return i + 1;
    return 1;
}

// Puts the preview's font into the slot of slotLabel, or into the target slot when the label is
// null or belongs to no slot. A valid label leaves m_beforePress alone, so a drop records no
// backup.
void TComparePage::ChangeCmpFont(QLabel* slotLabel) {
    int i = -1;
    if (slotLabel)
        i = slotOf(slotLabel);
    if (i < 0) {
        i = TargetSlot() - 1;
        // The press that starts dragging a row selects it first: should the gesture end in a
        // drop on another slot, the target gets back what it had.
        m_beforePress = {};
        // The backup has to be taken before the fields below are overwritten. Without a pressed
        // left button it stays empty, and a later drop has nothing to undo.
        if (QGuiApplication::mouseButtons() & Qt::LeftButton)
            m_beforePress = {i,
                             m_face[i],
                             m_style[i],
                             m_fullName[i],
                             m_caption[i],
                             m_radio[i]->toolTip(),
                             m_settings[std::size_t(i)],
                             m_renderer[std::size_t(i)],
                             m_ownStyle[std::size_t(i)]};
    }
    m_radio[i]->setToolTip(QString());
    // Status panel 0 names the font shown last (UpdateFont sets it before it calls here).
    m_fullName[i] = m_host.statusFontName();
    m_face[i] = m_preview.Face();
    m_style[i] = m_preview.Styles();
    const TFontFileItem* item = m_preview.Item();
    m_settings[std::size_t(i)] = m_preview.FaceSettings();
    m_ownStyle[std::size_t(i)] = item ? item->FFontStyle : 0;
    // Null here means that the label draws the text itself; a renderer is made just for an item
    // with settings other than the default.
    m_renderer[std::size_t(i)] =
        item && !m_settings[std::size_t(i)].isDefault() ? TFaceRenderer::ForItem(*item) : nullptr;
    applySlotFont(i);
    QString caption = GetCmpHint(m_fullName[i], m_style[i]);
    if (m_renderer[std::size_t(i)])
        caption += QStringLiteral(" – ") + m_settings[std::size_t(i)].summary();
    setCaption(i, caption);
}

// Brings the preview's text, size and colour to the slots, whose faces stay as they are. The added
// space keeps the sample from being empty.
void TComparePage::CompareActivated() {
    const QString text = m_preview.Text() + QLatin1Char(' ');
    m_sampleText = text;
    m_pointSize = m_preview.Size();
    QPalette pal = m_label[0]->palette();
    pal.setColor(QPalette::WindowText, m_preview.Color());
    for (int i = 0; i < kSlots; ++i) {
        m_label[i]->setPalette(pal);
        m_label[i]->setText(text);
        if (m_renderer[std::size_t(i)])
            m_fontPending[std::size_t(i)] = false; // drawn anew below
        applySlotFont(i);
    }
    if (m_remeasurePending)
        remeasureLabels();
}

void TComparePage::makeAbstand() {
    const TCompareLayout l = CompareSlotLayout(width(), height(), m_radio[0]->height(), kLeft);
    for (int i = 0; i < kSlots; ++i) {
        m_radio[i]->setGeometry(l.radio[i].x(), l.radio[i].y(), l.radio[i].width(),
                                m_radio[i]->height());
        m_box[i]->setGeometry(l.box[i]);
    }
}

// Fills a slot from given values instead of the preview; a number outside 1 to kSlots is ignored.
// Settings and renderer are reset, so Qt draws the sample.
void TComparePage::SetSlot(int slot, const QString& face, TFontStyles style,
                           const QString& fullName) {
    if (slot < 1 || slot > kSlots)
        return;
    const int i = slot - 1;
    m_face[i] = face;
    m_style[i] = style;
    m_fullName[i] = fullName;
    m_settings[std::size_t(i)] = {};
    m_renderer[std::size_t(i)] = nullptr;
    applySlotFont(i);
    // An empty slot holds a bare face name (the "Arial" of a first start). When this system
    // has no such face, the slot draws a stand-in: its caption names the face really shown.
    // (A slot filled from the font list names its font, which the list loads later.)
    QString shown = fullName;
    QString tip;
    if (!face.isEmpty() && fullName.compare(face, Qt::CaseInsensitive) == 0 &&
        !TFaceList::instance().contains(face)) {
        const QString drawn = QFontInfo(OwnFaceFont(face, 10, style)).family();
        if (!drawn.isEmpty() && drawn.compare(face, Qt::CaseInsensitive) != 0) {
            // Just caption and tip name the substitute. m_face and m_fullName keep the requested
            // name, so WriteSettings stores that one: a missing "Foo" drawn as "Bar" is captioned
            // "Bar" but saved as "Foo".
            shown = drawn;
            tip =
                QStringLiteral("\"%1\" ist nicht vorhanden; gezeigt wird \"%2\".").arg(face, drawn);
        }
    }
    setCaption(i, GetCmpHint(shown, style));
    m_radio[i]->setToolTip(tip);
}

QString TComparePage::SlotFace(int slot) const {
    return slot >= 1 && slot <= kSlots ? m_face[slot - 1] : QString();
}

TFontStyles TComparePage::SlotStyle(int slot) const {
    return slot >= 1 && slot <= kSlots ? m_style[slot - 1] : TFontStyles{};
}

QString TComparePage::FullName(int slot) const {
    return slot >= 1 && slot <= kSlots ? m_fullName[slot - 1] : QString();
}

QString TComparePage::SlotCaption(int slot) const {
    return slot >= 1 && slot <= kSlots ? m_caption[slot - 1] : QString();
}

void TComparePage::sbClick(int slot) {
    if (slot >= 1 && slot <= kSlots)
        m_radio[slot - 1]->setChecked(true);
}

bool TComparePage::Fv1DragOver(const QMimeData* data) const {
    return m_host.isFontListDrag(data);
}

// Say slot 2 is the target and a row is dragged to slot 4. The press put the row's font into slot
// 2 and a backup with index 1 into m_beforePress; the drop has index 3, so slot 2 is restored and
// slot 4 filled. A drop on slot 2 itself restores nothing. The exchange empties the backup, so it
// serves one drop at most.
void TComparePage::FvDragDrop(int slot) {
    if (slot < 1 || slot > kSlots)
        return;
    // A drop fills only its own slot: a target the drag's press changed gets its font back.
    if (const TSlotBackup b = std::exchange(m_beforePress, {}); b.slot >= 0 && b.slot != slot - 1) {
        m_face[b.slot] = b.face;
        m_style[b.slot] = b.style;
        m_fullName[b.slot] = b.fullName;
        m_settings[std::size_t(b.slot)] = b.settings;
        m_renderer[std::size_t(b.slot)] = b.renderer;
        m_ownStyle[std::size_t(b.slot)] = b.ownStyle;
        applySlotFont(b.slot);
        setCaption(b.slot, b.caption);
        m_radio[b.slot]->setToolTip(b.toolTip);
    }
    // The preview shows the font selected last, whatever slot is the target.
    ChangeCmpFont(m_label[slot - 1]);
}

// A release is passed on after it has selected the slot. Drag events end here with true, so the
// widgets' own handling cannot change the answer.
bool TComparePage::eventFilter(QObject* watched, QEvent* event) {
    const int i = slotOf(watched);
    if (i < 0)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        auto* w = static_cast<QWidget*>(watched);
        // The pressed widget keeps receiving the mouse until the release, which may therefore lie
        // outside it; the slot is then not selected.
        if (me->button() == Qt::LeftButton && w->rect().contains(me->position().toPoint()))
            sbClick(i + 1);
        break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* de = static_cast<QDragMoveEvent*>(event);
        if (Fv1DragOver(de->mimeData()))
            de->acceptProposedAction();
        else
            de->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* de = static_cast<QDropEvent*>(event);
        if (!Fv1DragOver(de->mimeData())) {
            de->ignore();
            return true;
        }
        de->acceptProposedAction();
        FvDragDrop(i + 1);
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TComparePage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    makeAbstand();
}

// Does the work put off while the page was hidden: pending fonts first, then the remeasuring of
// the labels that carry them.
void TComparePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    for (int i = 0; i < kSlots; ++i)
        applySlotFontNow(i);
    if (m_remeasurePending)
        remeasureLabels();
    makeAbstand();
}

void TComparePage::fontsChanged() {
    // A face that was only loaded now (a temporary font of a slot kept from the last run) draws
    // differently from its substitute: the labels are measured and painted again.
    m_remeasurePending = true;
    if (isVisible())
        remeasureLabels();
}

// The labels' QFont values have not changed, so a FontChange event is sent by hand to make QLabel
// discard its old measurements. sendEvent delivers at once, so adjustSize already works with the
// new ones.
void TComparePage::remeasureLabels() {
    m_remeasurePending = false;
    for (QLabel* label : m_label) {
        QEvent changed(QEvent::FontChange);
        QCoreApplication::sendEvent(label, &changed);
        label->adjustSize();
        label->update();
    }
}

void TComparePage::ActiveChanged(bool active) {
    if (active)
        CompareActivated();
}

namespace {
const QString kCompare = QStringLiteral("Compare");
const QString kArial = QStringLiteral("Arial");
QString slotKey(const char* stem, int slot) {
    return QLatin1String(stem) + QString::number(slot);
}
} // namespace

// Slot 1 is not stored and keeps the font it has. Without stored values Name and FullName are both
// Arial, and this equality is what makes SetSlot check for a substitute.
void TComparePage::ReadSettings(const TCustomIniFile& ini) {
    for (int slot = 2; slot <= kSlots; ++slot)
        SetSlot(slot, ini.ReadString(kCompare, slotKey("Name", slot), kArial),
                TFontStyles(SettingFormats::idToStyle(
                    ini.ReadString(kCompare, slotKey("Style", slot), {}))),
                ini.ReadString(kCompare, slotKey("FullName", slot), kArial));
}

// Keys and slot range must match ReadSettings. Face settings are not written, so a slot drawn by a
// renderer comes back with default settings.
void TComparePage::WriteSettings(TCustomIniFile& ini) const {
    for (int slot = 2; slot <= kSlots; ++slot)
        ini.WriteString(kCompare, slotKey("Name", slot), SlotFace(slot));
    for (int slot = 2; slot <= kSlots; ++slot)
        ini.WriteString(kCompare, slotKey("Style", slot),
                        SettingFormats::styleToId(SlotStyle(slot)));
    for (int slot = 2; slot <= kSlots; ++slot)
        ini.WriteString(kCompare, slotKey("FullName", slot), FullName(slot));
}
