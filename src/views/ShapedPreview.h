#pragma once
// The sample of "Einzelansicht" drawn by the shaping renderer, for a face whose variation or
// feature settings differ from its defaults (Qt's text field cannot draw those). It shows the
// text of the preview's text field and passes the keys typed on it to that field, so the text
// stays editable; the text field itself returns as soon as the settings are the defaults again.
#include "preview/FaceRenderer.h"

#include <QWidget>

#include <memory>

class QPlainTextEdit;
class TPreviewState;

class TShapedPreview : public QWidget {
    Q_OBJECT
public:
    TShapedPreview(QPlainTextEdit* memo, TPreviewState& state, QWidget* parent = nullptr);

    // The renderer of the item shown (null when its file cannot be drawn by it).
    void SetRenderer(std::shared_ptr<TFaceRenderer> renderer);
    const std::shared_ptr<TFaceRenderer>& Renderer() const { return m_renderer; }
    // The layout of the last paint (tests).
    const TShapedText& LastLayout() const { return m_layout; }
    // Forget the cached layout (text, size, settings or styles changed).
    void Invalidate();

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPlainTextEdit* m_memo;
    TPreviewState& m_state;
    std::shared_ptr<TFaceRenderer> m_renderer;
    TShapedText m_layout;
    bool m_layoutValid = false;
    int m_scrollY = 0;
};
