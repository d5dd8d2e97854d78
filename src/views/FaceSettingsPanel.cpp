#include "views/FaceSettingsPanel.h"

#include "catalogue/FontDirItem.h"
#include "fontfiles/ZVFontInfo.h"
#include "preview/FaceDetails.h"
#include "preview/PreviewState.h"
#include "views/InfoCellDelegate.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {
// Slider steps per axis unit: a tenth of a unit is as fine as anyone sets an axis by hand.
constexpr double kSliderSteps = 10;

// The feature list lays its items out again for every new face (each item as wide as its name),
// and the names recur from face to face ("kern – Unterschneidung"): the style's size of an item
// is kept per text and the rest of the item's option that a size depends on, and the names are
// drawn from kept layouts (InfoCellDelegate).
class TFeatureItemDelegate : public TInfoCellDelegate {
public:
    using TInfoCellDelegate::TInfoCellDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.data(Qt::SizeHintRole).isValid())
            return QStyledItemDelegate::sizeHint(option, index);
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        const Key key{opt.text,
                      opt.font.key(),
                      opt.rect.size(),
                      opt.decorationSize,
                      opt.icon.cacheKey(),
                      int(opt.features),
                      int(opt.direction) | int(opt.decorationPosition) << 4 |
                          int(opt.displayAlignment) << 8,
                      style};
        if (const auto it = m_sizes.constFind(key); it != m_sizes.cend())
            return *it;
        if (m_sizes.size() >= 1024)
            m_sizes.clear();
        const QSize size = QStyledItemDelegate::sizeHint(option, index);
        m_sizes.insert(key, size);
        return size;
    }

private:
    struct Key {
        QString text, font;
        QSize rect, decoration;
        qint64 icon;
        int features, placement;
        const QStyle* style;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& k, size_t seed) noexcept {
        return qHashMulti(seed, k.text, k.font, k.rect.width(), k.rect.height(), k.features,
                          k.placement);
    }
    mutable QHash<Key, QSize> m_sizes;
};

} // namespace

TFaceSettingsPanel::TFaceSettingsPanel(TPreviewState& state, QWidget* parent)
    : QWidget(parent), m_state(state) {
    setObjectName(QStringLiteral("FaceSettingsPanel"));
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);

    m_axesGroup = new QGroupBox(QStringLiteral("&Variationsachsen"), this);
    m_axesGroup->setObjectName(QStringLiteral("gbAxes"));
    auto* axesOuter = new QVBoxLayout(m_axesGroup);
    auto* instanceRow = new QHBoxLayout;
    auto* instanceLabel = new QLabel(QStringLiteral("&Instanz:"), m_axesGroup);
    m_instances = new QComboBox(m_axesGroup);
    m_instances->setObjectName(QStringLiteral("cbInstance"));
    m_instances->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    instanceLabel->setBuddy(m_instances);
    instanceRow->addWidget(instanceLabel);
    instanceRow->addWidget(m_instances, 1);
    axesOuter->addLayout(instanceRow);
    m_axesLayout = new QGridLayout;
    m_axesLayout->setColumnStretch(1, 1);
    m_axesLayout->setVerticalSpacing(2);
    axesOuter->setSpacing(2);
    axesOuter->addLayout(m_axesLayout);
    axesOuter->addStretch(1);
    lay->addWidget(m_axesGroup, 1);

    m_featuresGroup = new QGroupBox(QStringLiteral("OpenType-&Merkmale"), this);
    m_featuresGroup->setObjectName(QStringLiteral("gbFeatures"));
    auto* featLay = new QVBoxLayout(m_featuresGroup);
    m_features = new QListWidget(m_featuresGroup);
    m_features->setObjectName(QStringLiteral("lbFeatures"));
    // Compact: the features flow in columns, as many as the width allows.
    m_features->setFlow(QListView::TopToBottom);
    m_features->setWrapping(true);
    m_features->setResizeMode(QListView::Adjust);
    // Items as wide as their names: a column is as wide as its widest name.
    m_features->setUniformItemSizes(false);
    m_features->setSpacing(0);
    m_features->setItemDelegate(new TFeatureItemDelegate(m_features));
    // Three rows at least, five at most: the sample above keeps its room in a small window.
    const int row = m_features->fontMetrics().height() + 2;
    m_features->setMinimumHeight(row * 3 + 2 * m_features->frameWidth() +
                                 m_features->horizontalScrollBar()->sizeHint().height());
    m_features->setMaximumHeight(row * 5 + 2 * m_features->frameWidth() +
                                 m_features->horizontalScrollBar()->sizeHint().height());
    featLay->addWidget(m_features);
    lay->addWidget(m_featuresGroup, 2);

    m_axesGroup->hide();
    m_featuresGroup->hide();

    connect(m_instances, &QComboBox::activated, this, &TFaceSettingsPanel::instanceChosen);
    connect(m_features, &QListWidget::itemChanged, this, &TFaceSettingsPanel::featureToggled);
    connect(&m_state, &TPreviewState::itemChanged, this, [this] {
        m_reloadPending = true;
        if (isVisible())
            Reload();
    });
    connect(&m_state, &TPreviewState::faceSettingsChanged, this, &TFaceSettingsPanel::showSettings);
}

QSlider* TFaceSettingsPanel::AxisSlider(const QString& tag) const {
    for (const TAxisRow& r : m_rows)
        if (r.axis.tag == tag)
            return r.slider;
    return nullptr;
}

QDoubleSpinBox* TFaceSettingsPanel::AxisField(const QString& tag) const {
    for (const TAxisRow& r : m_rows)
        if (r.axis.tag == tag)
            return r.field;
    return nullptr;
}

void TFaceSettingsPanel::Reload() {
    m_reloadPending = false;
    // Asked on every change of the item: another item may live where an earlier one did (the
    // details are kept per file and face while the file stays the same).
    const TFontFileItem* item = m_state.Item();
    m_details = TFontDetails();
    if (item) {
        QString error;
        // A file that cannot be read has no controls; the preview's error line says why.
        if (!FaceDetails(item->FullFileName(), item->FFaceIndex, &m_details, &error))
            m_details = TFontDetails();
    }
    rebuild();
}

void TFaceSettingsPanel::rebuild() {
    m_showing = true;
    m_rows.clear();
    // The rows of the previous face: labels, sliders and fields.
    while (QLayoutItem* li = m_axesLayout->takeAt(0)) {
        std::unique_ptr<QLayoutItem> owned(li);
        if (QWidget* w = li->widget()) {
            w->hide();
            w->deleteLater();
        }
    }

    int row = 0;
    for (const TFontAxis& axis : m_details.axes) {
        if (axis.hidden)
            continue;
        TAxisRow r;
        r.axis = axis;
        // A damaged axis (minimum above maximum) still gets a usable range around its default.
        r.lo = std::min({axis.minValue, axis.defaultValue, axis.maxValue});
        r.hi = std::max({axis.minValue, axis.defaultValue, axis.maxValue});
        const QString name = axis.name.isEmpty() ? axis.tag : axis.name;
        auto* label = new QLabel(name, m_axesGroup);
        label->setToolTip(axis.tag);
        r.slider = new QSlider(Qt::Horizontal, m_axesGroup);
        r.slider->setObjectName(QStringLiteral("slAxis_") + axis.tag);
        r.slider->setRange(int(std::lround(r.lo * kSliderSteps)),
                           int(std::lround(r.hi * kSliderSteps)));
        r.slider->setSingleStep(int(kSliderSteps)); // an arrow key: one unit
        r.slider->setPageStep(int(std::max(1.0, (r.hi - r.lo) * kSliderSteps / 10)));
        r.slider->setAccessibleName(name);
        r.field = new QDoubleSpinBox(m_axesGroup);
        r.field->setObjectName(QStringLiteral("edAxis_") + axis.tag);
        r.field->setDecimals(1);
        r.field->setRange(r.lo, r.hi);
        r.field->setAccessibleName(name);
        label->setBuddy(r.field);
        m_axesLayout->addWidget(label, row, 0);
        m_axesLayout->addWidget(r.slider, row, 1);
        m_axesLayout->addWidget(r.field, row, 2);
        const std::size_t index = m_rows.size();
        connect(r.slider, &QSlider::valueChanged, this,
                [this, index](int v) { axisEdited(index, v / kSliderSteps); });
        connect(r.field, &QDoubleSpinBox::valueChanged, this,
                [this, index](double v) { axisEdited(index, v); });
        m_rows.push_back(r);
        ++row;
    }
    m_instances->clear();
    m_instances->addItem(QStringLiteral("Standard"));
    for (const TFontInstance& inst : m_details.instances)
        m_instances->addItem(inst.name.isEmpty() ? QStringLiteral("(ohne Namen)") : inst.name);
    m_axesGroup->setVisible(!m_rows.empty());

    const QStringList tags = m_details.allFeatures();
    QStringList labels;
    for (const QString& tag : tags) {
        const QString german = FeatureGermanName(tag, m_details.featureName(tag));
        labels << (german.isEmpty() ? tag : QStringLiteral("%1 – %2").arg(tag, german));
    }
    // The faces of a family mostly have the same features: the list of the last face stays (laying
    // out and painting new items costs a few milliseconds per change), put back to the start as a
    // new list would be.
    if (labels == m_featureLabels && m_features->count() == labels.size()) {
        m_features->selectionModel()->clear();
        m_features->horizontalScrollBar()->setValue(0);
        m_features->verticalScrollBar()->setValue(0);
    } else {
        m_features->clear();
        for (qsizetype i = 0; i < tags.size(); ++i) {
            auto* it = new QListWidgetItem(labels[i], m_features);
            it->setData(Qt::UserRole, tags[i]);
            it->setToolTip(tags[i]);
            it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            it->setCheckState(Qt::Unchecked);
        }
        m_featureLabels = labels;
    }
    m_featuresGroup->setVisible(!tags.isEmpty());
    m_showing = false;
    showSettings(m_state.FaceSettings());
}

void TFaceSettingsPanel::showSettings(const TFaceSettings& settings) {
    const bool was = m_showing;
    m_showing = true;
    std::vector<double> values;
    for (TAxisRow& r : m_rows) {
        const double v =
            std::clamp(settings.axisValue(r.axis.tag, r.axis.defaultValue), r.lo, r.hi);
        values.push_back(v);
        if (!r.field->hasFocus() || r.field->value() != v)
            r.field->setValue(v);
        r.slider->setValue(int(std::lround(v * kSliderSteps)));
    }
    // The instance whose coordinates the axes hold now; none when they were set by hand.
    int instance = settings.variations.empty() ? 0 : -1;
    for (std::size_t i = 0; instance < 0 && i < m_details.instances.size(); ++i) {
        const TFontInstance& inst = m_details.instances[i];
        bool same = true;
        std::size_t rowIndex = 0;
        for (std::size_t a = 0; a < m_details.axes.size() && same; ++a) {
            if (m_details.axes[a].hidden)
                continue;
            const double c =
                a < inst.coordinates.size() ? inst.coordinates[a] : m_details.axes[a].defaultValue;
            same = rowIndex < values.size() && std::abs(values[rowIndex] - c) < 0.05;
            ++rowIndex;
        }
        if (same)
            instance = int(i) + 1;
    }
    m_instances->setCurrentIndex(instance);
    for (int i = 0; i < m_features->count(); ++i) {
        QListWidgetItem* it = m_features->item(i);
        const bool on = settings.featureOn(it->data(Qt::UserRole).toString());
        it->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    m_showing = was;
}

void TFaceSettingsPanel::axisEdited(std::size_t row, double value) {
    if (m_showing || row >= m_rows.size())
        return;
    const TAxisRow& r = m_rows[row];
    m_state.SetAxis(r.axis.tag, value, r.axis.defaultValue);
}

void TFaceSettingsPanel::instanceChosen(int index) {
    if (m_showing)
        return;
    std::vector<TAxisValue> vars;
    if (index > 0 && std::size_t(index - 1) < m_details.instances.size()) {
        const TFontInstance& inst = m_details.instances[std::size_t(index - 1)];
        for (std::size_t a = 0; a < m_details.axes.size() && a < inst.coordinates.size(); ++a)
            if (inst.coordinates[a] != m_details.axes[a].defaultValue)
                vars.push_back({m_details.axes[a].tag, inst.coordinates[a]});
    }
    m_state.SetVariations(vars);
}

void TFaceSettingsPanel::featureToggled(QListWidgetItem* item) {
    if (m_showing || !item)
        return;
    m_state.SetFeature(item->data(Qt::UserRole).toString(), item->checkState() == Qt::Checked);
}
