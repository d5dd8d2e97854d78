/*
 * Shows a sample of one font with controls for style, size, colour and text, and keeps them in
 * step with the preview state. The controls write to the state, and its signals bring the change
 * back to the sample, so the setters for face, style, size and colour do not touch the sample
 * themselves. A stack shows either the text field or the shaped preview; the field holds the text
 * in both cases. AllowRgTextClick, AllowSetUserText and AllowCbFontStyle tell changes made by code
 * from the user's own and have to be off while code makes them.
 */
#include "views/SinglePage.h"

#include "catalogue/FontDirItem.h"
#include "preview/FontFace.h"
#include "preview/FontSettings.h"
#include "preview/PreviewState.h"
#include "preview/SampleText.h"
#include "views/FaceSettingsPanel.h"
#include "views/ShapedPreview.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

// ---------------------------------------------------------------------------------------------
// Size field

bool SizeKeyAllowed(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    if (key == Qt::Key_Backspace || key == Qt::Key_Tab || key == Qt::Key_Backtab ||
        key == Qt::Key_Escape)
        return true;
    if (modifiers & Qt::ControlModifier)
        // Strg+A too: select the whole size, then type a new one.
        return key == Qt::Key_A || key == Qt::Key_C || key == Qt::Key_V || key == Qt::Key_X ||
               key == Qt::Key_Z;
    if (text.isEmpty())
        return true; // not a character: cursor keys, Delete, Home...
    // Compares with the plain digits 0 to 9 instead of asking for any Unicode digit, so digits of
    // other scripts are refused along with signs and decimal points.
    return text.size() == 1 && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9');
}

namespace {
class TSizeKeyFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* ke = static_cast<QKeyEvent*>(event);
            // Returning true swallows the key before the field sees it. Pasted text is not checked
            // here, as Ctrl+V passes, so readers of the field still have to go through
            // ParseSizeText.
            if (!SizeKeyAllowed(ke->key(), ke->modifiers(), ke->text()))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

void InstallSizeKeyFilter(QLineEdit* edit) {
    // The field is the filter's parent and deletes it along with itself.
    edit->installEventFilter(new TSizeKeyFilter(edit));
}

bool ParseSizeText(const QString& text, int& value) {
    // toInt would accept blanks around a number, so " 12" is refused here first. A sign is let
    // through: "-5" gives -5, and the range is left to the callers. On failure value keeps what it
    // had.
    for (QChar c : text)
        if (c.isSpace())
            return false;
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (ok)
        value = v;
    return ok;
}

TUpDown::TUpDown(QLineEdit* buddy, int min, int max, QWidget* parent)
    : QWidget(parent), m_buddy(buddy), m_min(min), m_max(max), m_position(min) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto makeButton = [&](Qt::ArrowType arrow, int delta) {
        auto* b = new QToolButton(this);
        b->setArrowType(arrow);
        b->setAutoRepeat(true);
        // A click on an arrow leaves the focus where it is, so the size field does not lose it in
        // the middle of an edit.
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(16, 12);
        connect(b, &QToolButton::clicked, this, [this, delta] { step(delta); });
        lay->addWidget(b);
    };
    makeButton(Qt::UpArrow, 1);
    makeButton(Qt::DownArrow, -1);
}

void TUpDown::SetPosition(int position) {
    m_position = std::clamp(position, m_min, m_max);
    // When this alters the text, the field's textChanged signal fires, and on this page that
    // passes the size on to the state.
    if (m_buddy)
        m_buddy->setText(QString::number(m_position)); // no thousands separator
}

void TUpDown::step(int delta) {
    // Like the platform's up-down: start from what the buddy field shows now.
    int shown = m_position;
    // With position 20 and 45 typed in the field, the up arrow gives 46. An empty field leaves
    // shown at 20 and gives 21. At 999 the up arrow changes nothing, as SetPosition clamps again.
    if (m_buddy && ParseSizeText(m_buddy->text(), shown))
        shown = std::clamp(shown, m_min, m_max);
    SetPosition(shown + delta);
}

// ---------------------------------------------------------------------------------------------
// The page

namespace {
// "Du&rchgestrichen": D opens the menu "Datei".
const char* const kStyleCaptions[4] = {"&Fett", "&Kursiv", "&Unterstrichen", "Du&rchgestrichen"};
// The captions, names and flags share one index with m_cur and m_def: 0 bold, 1 italic, 2
// underline, 3 strike-out. Only kBoxOrder differs, and it holds such indexes in display order.
const char* const kCurNames[4] = {"cbBold", "cbItalic", "cbUnderline", "cbStrikeout"};
const char* const kDefNames[4] = {"cbBoldDef", "cbItalicDef", "cbUnderlineDef", "cbStrikeoutDef"};
const TFontStyles kFlags[4] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
// Top-down order of the boxes in their groups: italic, bold, underline, strike-out.
const int kBoxOrder[4] = {1, 0, 2, 3};
const char* const kTextCaptions[kSampleTextCount] = {
    "Benutzerdefiniert",         "Alphabet (klein)", "Alphabet (groß)",
    "Alphabet (groß und klein)", "Alle Zeichen",     "Zahlen"};
} // namespace

TSinglePage::TSinglePage(TPreviewState& state, QWidget* parent) : QWidget(parent), m_state(state) {
    setObjectName(QStringLiteral("SinglePage"));
    m_previewFont = QApplication::font();
    m_previewFont.setPointSize(20);
    // The sample shows the font's own glyphs only: characters it lacks are not borrowed from
    // another face (a symbol or CJK font would otherwise look like the fallback font).
    m_previewFont.setStyleStrategy(QFont::NoFontMerging);

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(6, 6, 6, 6);

    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("mPrevSingle"));
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->viewport()->setCursor(Qt::ArrowCursor);
    m_memo->setFocusPolicy(Qt::ClickFocus); // not a tab stop
    m_memo->setFont(m_previewFont);
    m_sampleStack = new QStackedWidget(this);
    m_sampleStack->addWidget(m_memo);
    m_shaped = new TShapedPreview(m_memo, m_state, m_sampleStack);
    m_sampleStack->addWidget(m_shaped);
    top->addWidget(m_sampleStack, 1);

    auto* hint =
        new QLabel(QStringLiteral("Klicken Sie auf den Text oben, um ihn zu bearbeiten."), this);
    hint->setObjectName(QStringLiteral("lSingleHint"));
    top->addWidget(hint);

    m_faceSettings = new TFaceSettingsPanel(m_state, this);
    top->addWidget(m_faceSettings);

    auto* panel = new QHBoxLayout;
    top->addLayout(panel);

    auto* gbCur = new QGroupBox(QStringLiteral("&Stil (aktuelle Schrift)"), this);
    gbCur->setObjectName(QStringLiteral("gbStyleCurrent"));
    auto* curLay = new QVBoxLayout(gbCur);
    auto* gbDef = new QGroupBox(QStringLiteral("&Stil (Vorgabe für alle)"), this);
    gbDef->setObjectName(QStringLiteral("gbStyleDefault"));
    auto* defLay = new QVBoxLayout(gbDef);
    for (int k : kBoxOrder) {
        m_cur[k] = new QCheckBox(QString::fromUtf8(kStyleCaptions[k]), gbCur);
        m_cur[k]->setObjectName(QLatin1String(kCurNames[k]));
        curLay->addWidget(m_cur[k]);
        m_def[k] = new QCheckBox(QString::fromUtf8(kStyleCaptions[k]), gbDef);
        m_def[k]->setObjectName(QLatin1String(kDefNames[k]));
        defLay->addWidget(m_def[k]);
    }
    curLay->addStretch(1);
    defLay->addStretch(1);
    m_colorButton = new QPushButton(QStringLiteral("&Farbe"), gbDef);
    m_colorButton->setObjectName(QStringLiteral("Button1"));
    defLay->addWidget(m_colorButton);
    // Columns: current style over the size, the default styles, the sample texts. Groups never
    // shrink below what their captions need.
    auto* firstCol = new QVBoxLayout;
    firstCol->addWidget(gbCur);
    panel->addLayout(firstCol);
    panel->addWidget(gbDef);

    m_rgText = new QGroupBox(QStringLiteral("&Beispieltext"), this);
    m_rgText->setObjectName(QStringLiteral("rgText"));
    auto* textLay = new QVBoxLayout(m_rgText);
    m_textGroup = new QButtonGroup(m_rgText);
    for (int i = 0; i < kSampleTextCount; ++i) {
        auto* rb = new QRadioButton(QString::fromUtf8(kTextCaptions[i]), m_rgText);
        rb->setObjectName(QStringLiteral("rgText%1").arg(i));
        // The button's id is the index of the sample text, which TextIndex returns and the
        // settings store; 0 is the user's own text.
        m_textGroup->addButton(rb, i);
        textLay->addWidget(rb);
    }
    textLay->addStretch(1);
    panel->addWidget(m_rgText);

    auto* gbSize = new QGroupBox(QStringLiteral("Schrift&größe"), this);
    gbSize->setObjectName(QStringLiteral("gbSize"));
    auto* sizeLay = new QHBoxLayout(gbSize);
    m_groesseEdit = new QLineEdit(gbSize);
    m_groesseEdit->setObjectName(QStringLiteral("GroesseEdit"));
    m_groesseEdit->setMaxLength(3);
    m_groesseEdit->setFixedWidth(
        m_groesseEdit->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
    InstallSizeKeyFilter(m_groesseEdit);
    m_udSize = new TUpDown(m_groesseEdit, 1, 999, gbSize);
    m_udSize->setObjectName(QStringLiteral("udSize"));
    auto* punkt = new QLabel(QStringLiteral("Punkt"), gbSize);
    punkt->setBuddy(m_groesseEdit);
    sizeLay->addWidget(m_groesseEdit);
    sizeLay->addWidget(m_udSize);
    sizeLay->addWidget(punkt);
    sizeLay->addStretch(1);
    firstCol->addWidget(gbSize);
    panel->addStretch(1);
    for (QGroupBox* g : {gbCur, gbDef, m_rgText, gbSize})
        g->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);

    // Choosing another button reports twice, once for the button switched off and once for the one
    // switched on; only the second loads a text.
    connect(m_textGroup, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            rgTextClick();
    });
    connect(m_memo, &QPlainTextEdit::textChanged, this, &TSinglePage::mPrevSingleChange);
    // The toggled signal also fires when code sets a box, unlike clicked, which is why
    // styleBoxClicked checks AllowCbFontStyle before it changes the state.
    connect(m_cur[0], &QCheckBox::toggled, this, &TSinglePage::cbBoldClick);
    connect(m_cur[1], &QCheckBox::toggled, this, &TSinglePage::cbItalicClick);
    connect(m_cur[2], &QCheckBox::toggled, this, &TSinglePage::cbUnderlineClick);
    connect(m_cur[3], &QCheckBox::toggled, this, &TSinglePage::cbStrikeoutClick);
    for (QCheckBox* def : m_def)
        connect(def, &QCheckBox::toggled, this,
                [this] { m_state.SetDefaultStyles(DefaultStyles()); });
    connect(m_colorButton, &QPushButton::clicked, this, &TSinglePage::Button1Click);
    connect(m_groesseEdit, &QLineEdit::textChanged, this, &TSinglePage::GroesseEditChange);
    // A field left with a number outside 1...999 shows the size actually used.
    connect(m_groesseEdit, &QLineEdit::editingFinished, this, [this] {
        int v = 0;
        // A field left at "0" is rewritten as "1". A valid size is not written again, and an empty
        // field is left empty.
        if (ParseSizeText(m_groesseEdit->text(), v) && ClampFontSize(v) != v)
            m_udSize->SetPosition(v);
    });

    // What the page shows follows the state.
    connect(&m_state, &TPreviewState::itemChanged, this, &TSinglePage::itemShown);
    connect(&m_state, &TPreviewState::faceChanged, this, [this] {
        m_previewFont.setFamilies({m_state.Face()});
        ApplyStyles(m_previewFont, m_state.Styles());
        applyFont();
    });
    connect(&m_state, &TPreviewState::stylesChanged, this, [this](TFontStyles styles) {
        ApplyStyles(m_previewFont, styles);
        applyFont();
    });
    connect(&m_state, &TPreviewState::sizeChanged, this, [this](int size) {
        m_previewFont.setPointSize(size);
        applyFont();
    });
    connect(&m_state, &TPreviewState::colorChanged, this, [this](const QColor& color) {
        QPalette pal = m_memo->palette();
        pal.setColor(QPalette::Text, color);
        m_memo->setPalette(pal);
    });
    connect(&m_state, &TPreviewState::textChanged, this, &TSinglePage::SetMemoText);

    // The shaped sample follows everything it draws with.
    connect(&m_state, &TPreviewState::faceSettingsChanged, this, &TSinglePage::updateShaped);
    connect(&m_state, &TPreviewState::sizeChanged, m_shaped, &TShapedPreview::Invalidate);
    connect(&m_state, &TPreviewState::stylesChanged, m_shaped, &TShapedPreview::Invalidate);
    connect(&m_state, &TPreviewState::colorChanged, m_shaped, &TShapedPreview::Invalidate);
    connect(m_memo, &QPlainTextEdit::textChanged, m_shaped, &TShapedPreview::Invalidate);
}

bool TSinglePage::ShapedPreviewShown() const {
    return m_sampleStack->currentWidget() == m_shaped;
}

void TSinglePage::updateShaped() {
    const TFontFileItem* item = m_state.Item();
    const bool wanted = item && !m_state.FaceSettings().isDefault();
    // The renderer is fetched only when another item's key turns up, so changing a setting of the
    // same font keeps it. The key also survives a return to default settings, and the renderer is
    // then used again later.
    if (wanted && TPreviewState::SettingsKey(*item) != m_rendererKey) {
        m_rendererKey = TPreviewState::SettingsKey(*item);
        m_shaped->SetRenderer(TFaceRenderer::ForItem(*item));
    }
    // The renderer can be null for a file it cannot draw; then the text field stays in view in
    // spite of the settings.
    const bool shaped = wanted && m_shaped->Renderer();
    QWidget* want = shaped ? static_cast<QWidget*>(m_shaped) : m_memo;
    if (m_sampleStack->currentWidget() != want) {
        // Read before the switch, because hiding the current widget takes the focus away from it.
        const bool hadFocus = m_sampleStack->currentWidget()->hasFocus();
        m_sampleStack->setCurrentWidget(want);
        if (shaped) // typing on the sample goes on at the end of the text
            m_memo->moveCursor(QTextCursor::End);
        if (hadFocus)
            want->setFocus();
    }
    m_shaped->Invalidate();
}

namespace {
// Turns the style boxes' guard back on however the refresh ends.
struct TAllowStyleBoxesAgain {
    TSinglePage* page;
    ~TAllowStyleBoxesAgain() { page->AllowCbFontStyle = true; }
};
} // namespace

void TSinglePage::itemShown(const TFontFileItem* item) {
    // Ticking the boxes for the new item must not count as clicks, or styleBoxClicked would write
    // styles into the state while they are only being displayed.
    AllowCbFontStyle = false;
    TAllowStyleBoxesAgain again{this};
    if (item)
        ShowFontStyle(item->FFontStyle);
    m_previewFont.setFamilies({m_state.Face()});
    ApplyStyles(m_previewFont, m_state.Styles());
    applyFont();
    updateShaped();
}

void TSinglePage::applyFont() {
    // While another tab is in front the font is only remembered, and showEvent applies it, so
    // browsing through fonts does not lay out a hidden text each time. Before the window itself is
    // visible the font is set at once.
    m_fontPending = !isVisible() && window()->isVisible();
    if (!m_fontPending)
        m_memo->setFont(m_previewFont);
}

void TSinglePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_fontPending)
        applyFont();
    // The settings panel puts off its reload in the same way and catches up when the page is
    // shown.
    if (m_faceSettings->ReloadPending())
        m_faceSettings->Reload();
}

QColor TSinglePage::PreviewColor() const {
    return m_state.Color();
}

QString TSinglePage::PreviewFace() const {
    return m_state.Face();
}

void TSinglePage::SetPreviewColor(const QColor& color) {
    m_state.SetColor(color);
}

QString TSinglePage::PreviewText() const {
    return m_memo->toPlainText();
}

TFontStyles TSinglePage::PreviewStyle() const {
    // Read from the remembered font, not from the text field, so the answer is right even while
    // applyFont is still waiting for the page to be shown.
    return StylesOfFont(m_previewFont);
}

void TSinglePage::SetPreviewFace(const QString& face) {
    m_state.SetFace(face, m_state.Styles());
}

void TSinglePage::SetPreviewFaceAndStyle(const QString& face, TFontStyles style) {
    m_state.SetFace(face, style);
}

void TSinglePage::SetPreviewStyle(TFontStyles style) {
    m_state.SetStyles(style);
}

void TSinglePage::SetPreviewPointSize(int size) {
    m_state.SetSize(ClampFontSize(size));
}

void TSinglePage::SetMemoText(const QString& text) {
    // Fires the field's textChanged signal, so mPrevSingleChange runs for texts set by the state
    // as well as for typing.
    m_memo->setPlainText(text);
}

void TSinglePage::ShowFontStyle(TFontStyles own) {
    // The old value is put back at the end instead of true, because itemShown calls this with the
    // guard already off and needs it to stay off.
    const bool allow = AllowCbFontStyle;
    AllowCbFontStyle = false;
    for (int k = 0; k < 4; ++k) {
        QString caption = QString::fromUtf8(kStyleCaptions[k]);
        if (own & kFlags[k]) {
            caption += QStringLiteral(" (X)");
            m_cur[k]->setChecked(true);
        } else {
            // Styles the face lacks follow the default boxes. For an italic face with bold as
            // default, italic is ticked and marked " (X)", bold is ticked without the mark, and
            // the other two are cleared.
            m_cur[k]->setChecked(m_def[k]->isChecked());
        }
        m_cur[k]->setText(caption);
    }
    AllowCbFontStyle = allow;
}

namespace {
TFontStyles CheckedStyles(const std::array<QCheckBox*, 4>& boxes) {
    TFontStyles s = 0;
    for (int k = 0; k < 4; ++k)
        if (boxes[k]->isChecked())
            s |= kFlags[k];
    return s;
}
} // namespace

TFontStyles TSinglePage::CurrentStyles() const {
    return CheckedStyles(m_cur);
}

TFontStyles TSinglePage::DefaultStyles() const {
    return CheckedStyles(m_def);
}

void TSinglePage::SetDefaultStyles(TFontStyles styles) {
    // Each box that changes reports to the state at once. Going from no style to bold and italic,
    // the state first gets bold alone and then both.
    for (int k = 0; k < 4; ++k)
        m_def[k]->setChecked(styles & kFlags[k]);
}

int TSinglePage::TextIndex() const {
    return m_textGroup->checkedId();
}

void TSinglePage::SetTextIndex(int index) {
    // An index without a button is ignored, and a button already checked sends no signal.
    if (QAbstractButton* b = m_textGroup->button(index))
        b->setChecked(true);
}

void TSinglePage::rgTextClick() {
    if (!AllowRgTextClick)
        return;
    const int index = TextIndex();
    if (index < 0)
        return;
    // The state's new text reaches the field and from there mPrevSingleChange. With the guard off,
    // a ready-made sample such as the digits is not stored as the user's own text.
    AllowSetUserText = false;
    m_state.SetText(SampleText(index, UserText));
    AllowSetUserText = true;
}

void TSinglePage::mPrevSingleChange() {
    m_state.EditText(m_memo->toPlainText());
    if (!AllowSetUserText)
        return;
    // Checking button 0 would otherwise run rgTextClick, which loads the old UserText over what
    // was just typed. So typing into a ready-made sample moves the choice to the user's own text
    // and keeps the edited text as UserText.
    AllowRgTextClick = false;
    SetTextIndex(0);
    AllowRgTextClick = true;
    UserText = m_memo->toPlainText();
}

void TSinglePage::styleBoxClicked(int flag, QCheckBox* box) {
    if (!AllowCbFontStyle)
        return;
    // Starts from the styles the sample has now and changes one flag, so the other styles stay
    // even if their boxes show something else.
    TFontStyles s = PreviewStyle();
    s = box->isChecked() ? TFontStyles(s | flag) : TFontStyles(s & ~flag);
    SetPreviewStyle(s);
}

void TSinglePage::cbBoldClick() {
    styleBoxClicked(fsBold, m_cur[0]);
}
void TSinglePage::cbItalicClick() {
    styleBoxClicked(fsItalic, m_cur[1]);
}
void TSinglePage::cbUnderlineClick() {
    styleBoxClicked(fsUnderline, m_cur[2]);
}
void TSinglePage::cbStrikeoutClick() {
    styleBoxClicked(fsStrikeOut, m_cur[3]);
}

void TSinglePage::Button1Click() {
    QColor chosen;
    // A chooser that has been set takes the place of the colour dialog, and an invalid colour from
    // it counts as cancelled too.
    if (m_colorChooser)
        chosen = m_colorChooser(PreviewColor(), this);
    else
        chosen = QColorDialog::getColor(PreviewColor(), this, QString());
    if (!chosen.isValid())
        return; // cancelled
    SetPreviewColor(chosen);
}

void TSinglePage::GroesseEditChange() {
    int v = 0;
    // Clearing the field to type a new number keeps the sample at its size. Typing "0" draws at 1
    // point, while the field shows the 0 until editing ends.
    if (!ParseSizeText(m_groesseEdit->text(), v))
        return; // the last valid size stays
    // A font cannot be drawn at 0 points: sizes outside 1...999 are clamped.
    m_udSize->SyncPosition(v);
    m_state.SetSize(ClampFontSize(v));
}

void TSinglePage::ApplyFontSettings(const TFontSettings& s) {
    SetPreviewColor(s.Color);
    // Has to come before rgTextClick, which reads UserText when the choice is 0.
    UserText = s.UserText;
    AllowRgTextClick = false;
    SetTextIndex(s.Text >= 0 && s.Text < kSampleTextCount ? s.Text : 0);
    AllowRgTextClick = true;
    // Called directly, because the button may have been checked already and would then send no
    // signal, leaving the old text in place.
    rgTextClick();
    m_udSize->SetPosition(ClampFontSize(s.Size));
    // If the field already showed this number, SetPosition sends no signal, so the state gets the
    // size directly as well.
    m_state.SetSize(m_udSize->Position());
    SetDefaultStyles(TFontStyles(s.StyleDef));
}

TFontSettings TSinglePage::CurrentFontSettings() const {
    TFontSettings s;
    s.Color = PreviewColor();
    s.UserText = UserText;
    // With no button checked the index is -1, which is stored as 0, the user's own text.
    s.Text = std::max(0, TextIndex());
    s.Size = m_udSize->Position();
    s.StyleDef = DefaultStyles();
    return s;
}
