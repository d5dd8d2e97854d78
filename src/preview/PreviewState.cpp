/*
 * Keeps the preview's current values and announces their changes by signal. A setter stores first
 * and emits afterwards, so a slot that reads the object back finds the new value. SetAxis,
 * SetVariations and SetFeature copy the shown item's settings, alter the copy and pass it to
 * SetFaceSettings, which alone writes the hash and counts the change.
 */
#include "preview/PreviewState.h"

#include <QFont>
#include <QGuiApplication>

TPreviewState::TPreviewState(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("PreviewState"));
    // The preview starts in the application's font, like the text field.
    m_face = QGuiApplication::font().family();
}

// One itemChanged covers all three fields. The pointer is kept and dereferenced later for the
// settings key, so the item must live until another one is shown.
void TPreviewState::ShowItem(const TFontFileItem* item, const QString& face, TFontStyles styles) {
    m_item = item;
    m_face = face;
    m_styles = styles;
    Q_EMIT itemChanged(item);
}

void TPreviewState::SetFace(const QString& face, TFontStyles styles) {
    m_face = face;
    m_styles = styles;
    Q_EMIT faceChanged(face);
}

void TPreviewState::SetStyles(TFontStyles styles) {
    m_styles = styles;
    Q_EMIT stylesChanged(styles);
}

void TPreviewState::SetDefaultStyles(TFontStyles styles) {
    if (styles == m_defaultStyles)
        return;
    m_defaultStyles = styles;
    Q_EMIT defaultStylesChanged(styles);
}

void TPreviewState::SetSize(int size) {
    // 0 becomes 1 and 1200 becomes 999; the signal carries the clamped size, not the argument.
    m_size = size < 1 ? 1 : (size > 999 ? 999 : size);
    Q_EMIT sizeChanged(m_size);
}

void TPreviewState::SetColor(const QColor& color) {
    m_color = color;
    Q_EMIT colorChanged(color);
}

void TPreviewState::SetText(const QString& text) {
    m_text = text;
    Q_EMIT textChanged(text);
}

void TPreviewState::EditText(const QString& text) {
    m_text = text;
    Q_EMIT textEdited(text);
}

void TPreviewState::SelectionChanged() {
    Q_EMIT selectionChanged();
}

QString TPreviewState::SettingsKey(const TFontFileItem& item) {
    return item.FullFileName() + QLatin1Char('#') + QString::number(item.FFaceIndex);
}

TFaceSettings TPreviewState::SettingsOf(const TFontFileItem* item) const {
    if (!item || m_faceSettings.isEmpty())
        return {};
    return m_faceSettings.value(SettingsKey(*item));
}

void TPreviewState::SetFaceSettings(const TFaceSettings& settings) {
    if (!m_item)
        return;
    const QString key = SettingsKey(*m_item);
    // A face without an entry reads as default settings, so setting the defaults on it ends here,
    // without count or signal.
    if (settings == m_faceSettings.value(key))
        return;
    if (settings.isDefault())
        m_faceSettings.remove(key);
    else
        m_faceSettings.insert(key, settings);
    // Counted before the signal, so a slot that compares generations already sees the change.
    ++m_faceSettingsGeneration;
    Q_EMIT faceSettingsChanged(settings);
}

void TPreviewState::SetAxis(const QString& tag, double value, double defaultValue) {
    TFaceSettings s = FaceSettings();
    s.setAxis(tag, value, defaultValue);
    SetFaceSettings(s);
}

void TPreviewState::SetVariations(const std::vector<TAxisValue>& variations) {
    TFaceSettings s = FaceSettings();
    s.variations = variations;
    SetFaceSettings(s);
}

void TPreviewState::SetFeature(const QString& tag, bool on) {
    TFaceSettings s = FaceSettings();
    s.setFeature(tag, on);
    SetFaceSettings(s);
}

void TPreviewState::ItemStateChanged(const TFontFileItem* item) {
    // A null item is not reported, even while no item is shown.
    if (item && item == m_item)
        Q_EMIT itemStateChanged(item);
}
