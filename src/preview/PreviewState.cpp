#include "preview/PreviewState.h"

#include <QFont>
#include <QGuiApplication>

TPreviewState::TPreviewState(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("PreviewState"));
    // The preview starts in the application's font, like the text field.
    m_face = QGuiApplication::font().family();
}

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

void TPreviewState::ItemStateChanged(const TFontFileItem* item) {
    if (item && item == m_item)
        Q_EMIT itemStateChanged(item);
}
