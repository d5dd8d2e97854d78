#pragma once
// The variation and feature controls of "Einzelansicht": for a variable font one slider and one
// number field per axis and a combo of its named instances ("Variationsachsen"); for every face
// with OpenType features a compact list of them, each with its German name, to switch on and
// off ("OpenType-Merkmale"). The controls edit the preview state's settings of the font shown
// and show what the state holds; a group the face has nothing for is hidden.
#include "fontfiles/FontTables.h"
#include "preview/FaceSettings.h"

#include <QStringList>
#include <QWidget>

#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QGroupBox;
class QListWidget;
class QListWidgetItem;
class QSlider;
class TFontFileItem;
class TPreviewState;

class TFaceSettingsPanel : public QWidget {
    Q_OBJECT
public:
    explicit TFaceSettingsPanel(TPreviewState& state, QWidget* parent = nullptr);

    // The details of the face shown (axes, instances, features), as read from its file.
    const TFontDetails& Details() const { return m_details; }
    QGroupBox* AxesGroup() const { return m_axesGroup; }
    QGroupBox* FeaturesGroup() const { return m_featuresGroup; }
    QComboBox* InstanceCombo() const { return m_instances; }
    QListWidget* FeatureList() const { return m_features; }
    // The slider and number field of an axis (null for an axis the face lacks).
    QSlider* AxisSlider(const QString& tag) const;
    QDoubleSpinBox* AxisField(const QString& tag) const;

    // Reads the details of the item shown now (also when a hidden page is shown again).
    void Reload();
    bool ReloadPending() const { return m_reloadPending; }
    void SetReloadPending() { m_reloadPending = true; }

private:
    struct TAxisRow {
        TFontAxis axis;
        double lo = 0, hi = 0;
        QSlider* slider = nullptr;
        QDoubleSpinBox* field = nullptr;
    };
    void rebuild();
    // The controls show the state's settings (no edits are sent back meanwhile).
    void showSettings(const TFaceSettings& settings);
    void axisEdited(std::size_t row, double value);
    void instanceChosen(int index);
    void featureToggled(QListWidgetItem* item);

    TPreviewState& m_state;
    TFontDetails m_details;
    bool m_reloadPending = true;
    bool m_showing = false;
    QGroupBox* m_axesGroup;
    QGridLayout* m_axesLayout;
    QComboBox* m_instances;
    std::vector<TAxisRow> m_rows;
    QGroupBox* m_featuresGroup;
    QListWidget* m_features;
    QStringList m_featureLabels; // the texts of m_features' items, in order
};
