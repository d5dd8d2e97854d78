#pragma once
#include "preview/FaceRenderer.h"

#include <memory>
// The tab "Vergleich" (tsCompare): the preview text in up to five faces, one above the other.
// Each slot is a radio button naming its font (cbFont1...cbFont5), a white scroll box (sb1...sb5)
// and the sample label inside it (Fv1...Fv5). The checked radio button marks the target slot
// that follows the selection; a drop from the font list fills the slot it lands on. Slots 2 to 5
// are kept in the settings ("Compare").
#include "fontfiles/FontStyles.h"
#include "views/ViewPage.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <vector>

class QLabel;
class QMimeData;
class QRadioButton;
class QScrollArea;
class QTimer;
class TPreviewState;
class TViewHost;

// Caption of a slot: the full name, followed by " (", the German style words and ")" when the
// style is not empty.
QString GetCmpHint(const QString& fullName, TFontStyles style);

// Geometry of the five slots (makeAbstand): pageWidth/pageHeight of the tab, radioHeight the
// height of slot 1's radio button, left the left position of scroll box 1.
struct TCompareLayout {
    std::array<QRect, 5> radio;
    std::array<QRect, 5> box;
};
// Scroll box height: (pageHeight - 5 * radioHeight - 56) div 5, never below 0.
int CompareBoxHeight(int pageHeight, int radioHeight);
TCompareLayout CompareSlotLayout(int pageWidth, int pageHeight, int radioHeight, int left);

class TComparePage : public QWidget, public TViewPage {
    Q_OBJECT
public:
    static constexpr int kSlots = 5;
    // Left position of the radio buttons and scroll boxes.
    static constexpr int kLeft = 8;

    // The target slot follows the item shown and the style boxes of the preview state.
    TComparePage(TViewHost& host, TPreviewState& state, QWidget* parent = nullptr);
    QWidget* Widget() override { return this; }
    void ActiveChanged(bool active) override;
    void BottomLineChanged() override { makeAbstand(); }
    bool TakesFontListDrops() const override { return true; }
    // Slots 2 to 5: "Compare" NameN, StyleN, FullNameN.
    void ReadSettings(const TCustomIniFile& ini) override;
    void WriteSettings(TCustomIniFile& ini) const override;

    // Puts the face and style of the preview into one slot: the slot of `slotLabel`, or with
    // null the target slot. The slot's full name is what status panel 0 shows.
    void ChangeCmpFont(QLabel* slotLabel);
    // The tab became active: every label takes the preview text with one space, the preview
    // size of the up-down and the preview colour (face and style stay).
    void CompareActivated();
    // Lays out the five slots in the page's current size.
    void makeAbstand();

    // A slot as the settings keep it (slot 1...5; settings use 2...5).
    void SetSlot(int slot, const QString& face, TFontStyles style, const QString& fullName);
    QString SlotFace(int slot) const;
    TFontStyles SlotStyle(int slot) const;
    QString FullName(int slot) const;
    // The radio button's caption as GetCmpHint made it (the button shows "&" literally).
    QString SlotCaption(int slot) const;
    // The target slot (1...5): the first checked radio button.
    int TargetSlot() const;

    QRadioButton* cbFont(int slot) const { return m_radio[slot - 1]; }
    QScrollArea* sb(int slot) const { return m_box[slot - 1]; }
    // The slot's sample label, with the slot's font applied.
    QLabel* Fv(int slot) const;

    // Handlers under their names (slot 1...5).
    void sbClick(int slot);
    bool Fv1DragOver(const QMimeData* data) const;
    void FvDragDrop(int slot);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int slotOf(const QObject* watched) const;
    // Sets the slot's font on its label; while the page is hidden only at the next show (or when
    // the label is asked for): the font of a hidden slot costs a font search on every change of
    // the selection.
    void applySlotFont(int index);
    void applySlotFontNow(int index) const;
    void setCaption(int index, const QString& caption);
    void fontsChanged();
    void remeasureLabels();

    TViewHost& m_host;
    const TPreviewState& m_preview;
    std::array<QRadioButton*, kSlots> m_radio{};
    std::array<QScrollArea*, kSlots> m_box{};
    std::array<QLabel*, kSlots> m_label{};
    std::array<QString, kSlots> m_fullName;
    std::array<QString, kSlots> m_face;
    std::array<TFontStyles, kSlots> m_style{};
    std::array<QString, kSlots> m_caption;
    // Variation and feature settings of each slot's font; a slot with settings of its own is
    // drawn by the shaping renderer (its label then shows a picture of the sample).
    std::array<TFaceSettings, kSlots> m_settings;
    std::array<std::shared_ptr<TFaceRenderer>, kSlots> m_renderer;
    std::array<TFontStyles, kSlots> m_ownStyle{}; // the style the slot's face has itself
    QString m_sampleText;                         // what every label shows
    // 0 until the tab was first activated: the labels keep their design height of 27 pixels.
    int m_pointSize = 0;
    QString m_designFace;
    bool m_remeasurePending = false;
    mutable std::array<bool, kSlots> m_fontPending{};
    QTimer* m_fontsTimer = nullptr;
    // The target slot as it was before a selection made with the mouse button down.
    struct TSlotBackup {
        int slot = -1;
        QString face;
        TFontStyles style = 0;
        QString fullName, caption, toolTip;
        TFaceSettings settings;
        std::shared_ptr<TFaceRenderer> renderer;
        TFontStyles ownStyle = 0;
    };
    TSlotBackup m_beforePress;
};
