#pragma once
// The tab "Einzelansicht" (tsSingle): an editable sample text (mPrevSingle) in the selected face,
// with the sample-text choice, the style boxes of the current font and the default styles, the
// colour button and the size field. Its controls edit the preview state (TPreviewState), the
// reference the other tabs take over, and the page shows what the state holds.
#include "fontfiles/ZVFontInfo.h"
#include "preview/SampleText.h"
#include "views/ViewPage.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <array>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class TFaceSettingsPanel;
class TShapedPreview;
class TPreviewState;
class TFontFileItem;
struct TFontSettings;

// The up-down control beside a size field: steps the field's number within min...max.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    TUpDown(QLineEdit* buddy, int min, int max, QWidget* parent = nullptr);
    int Position() const { return m_position; }
    // Clamps to min...max and writes the number into the buddy field.
    void SetPosition(int position);
    int Min() const { return m_min; }
    int Max() const { return m_max; }
    void step(int delta);
    // Takes a number typed into the buddy field without writing it back.
    void SyncPosition(int position) { m_position = std::clamp(position, m_min, m_max); }

private:
    QLineEdit* m_buddy;
    int m_min, m_max;
    int m_position;
};

// Key filter of the size fields: digits and backspace, Ctrl+C, Ctrl+V, Ctrl+X and Ctrl+Z pass,
// every other key that would type a character is swallowed. Returns true when the key may pass.
bool SizeKeyAllowed(int key, Qt::KeyboardModifiers modifiers, const QString& text);
// Installs that filter on a size field (also used by the list tab's size field).
void InstallSizeKeyFilter(QLineEdit* edit);
// The whole text is an integer without spaces (sign allowed): its value, else nothing.
bool ParseSizeText(const QString& text, int& value);

class TSinglePage : public QWidget, public TViewPage {
    Q_OBJECT
public:
    explicit TSinglePage(TPreviewState& state, QWidget* parent = nullptr);
    QWidget* Widget() override { return this; }

    // The preview font (face, size, style) and colour.
    const QFont& PreviewFont() const { return m_previewFont; }
    QColor PreviewColor() const;
    void SetPreviewColor(const QColor& color);
    QString PreviewText() const;
    int PreviewSize() const { return m_previewFont.pointSize(); }
    TFontStyles PreviewStyle() const;
    QString PreviewFace() const;
    // The states of the four current-font boxes.
    TFontStyles CurrentStyles() const;

    // The face of the preview (the style stays).
    void SetPreviewFace(const QString& face);
    // The preview's style becomes exactly `style` (the tabs that follow the style boxes follow).
    void SetPreviewStyle(TFontStyles style);
    // Face and style at once (one re-layout of the sample).
    void SetPreviewFaceAndStyle(const QString& face, TFontStyles style);
    // Sets the point size of the preview (clamped to 1...999).
    void SetPreviewPointSize(int size);
    // Sets the memo's text (the text-change handler runs as for any change).
    void SetMemoText(const QString& text);
    // The "Font" settings: applied at start-up, read back before they are written.
    void ApplyFontSettings(const TFontSettings& values);
    TFontSettings CurrentFontSettings() const;

    // Current-font boxes for a font of style `own`: plain captions, " (X)" and checked for each
    // own flag, otherwise the state of the matching default box. Guarded: no click action runs.
    void ShowFontStyle(TFontStyles own);
    // The four default boxes.
    TFontStyles DefaultStyles() const;
    void SetDefaultStyles(TFontStyles styles);

    // rgText
    int TextIndex() const;
    // Selects an entry; runs rgTextClick as a click would (unless the entry is already chosen,
    // then call rgTextClick yourself).
    void SetTextIndex(int index);

    // The variation and feature controls, and the sample drawn with those settings (shown in
    // place of the text field while the settings of the font shown differ from its defaults).
    TFaceSettingsPanel* FaceSettingsPanel() const { return m_faceSettings; }
    TShapedPreview* ShapedPreview() const { return m_shaped; }
    bool ShapedPreviewShown() const;

    // The size field and its up-down.
    QLineEdit* GroesseEdit() const { return m_groesseEdit; }
    TUpDown* udSize() const { return m_udSize; }

    // Replaces the colour dialog (tests): returns the chosen colour or an invalid one (cancel).
    using ColorChooser = std::function<QColor(const QColor& initial, QWidget* parent)>;
    void SetColorChooser(ColorChooser chooser) { m_colorChooser = std::move(chooser); }

    // Handlers under their names.
    void rgTextClick();
    void mPrevSingleChange();
    void cbBoldClick();
    void cbItalicClick();
    void cbUnderlineClick();
    void cbStrikeoutClick();
    void Button1Click();
    void GroesseEditChange();

    QString UserText = QStringLiteral("Beispieltext");
    bool AllowSetUserText = true;
    bool AllowRgTextClick = true;
    bool AllowCbFontStyle = false;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void styleBoxClicked(int flag, QCheckBox* box);
    // The state showed another item: the current-font boxes and the font follow.
    void itemShown(const TFontFileItem* item);
    // Sets the preview font on the text field; on a hidden tab of the shown window only when the
    // tab is shown: laying the text out anew in every face would cost each change of the
    // selection on the other tabs.
    void applyFont();
    // Shows the text field or the shaped sample, as the settings of the font shown ask.
    void updateShaped();

    QPlainTextEdit* m_memo;
    QStackedWidget* m_sampleStack;
    TShapedPreview* m_shaped;
    TFaceSettingsPanel* m_faceSettings;
    QString m_rendererKey;             // TPreviewState::SettingsKey of the renderer's item
    std::array<QCheckBox*, 4> m_cur{}; // bold, italic, underline, strike-out
    std::array<QCheckBox*, 4> m_def{};
    QPushButton* m_colorButton;
    QGroupBox* m_rgText;
    QButtonGroup* m_textGroup;
    QLineEdit* m_groesseEdit;
    TUpDown* m_udSize;
    TPreviewState& m_state;
    QFont m_previewFont;
    bool m_fontPending = false;
    ColorChooser m_colorChooser;
};
