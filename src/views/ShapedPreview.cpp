/*
 * Paints the text of a plain text field through a face renderer and sends keys and input-method
 * events back to that field, which alone holds the text. The layout is cached: Invalidate and a
 * resize only mark it stale, and the next paint builds it anew from the field's text and the
 * state's size and settings.
 */
#include "views/ShapedPreview.h"

#include "catalogue/FontDirItem.h"
#include "preview/PreviewState.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QWheelEvent>

#include <algorithm>

namespace {
constexpr int kMargin = 4; // as the text field's document margin
} // namespace

TShapedPreview::TShapedPreview(QPlainTextEdit* memo, TPreviewState& state, QWidget* parent)
    : QWidget(parent), m_memo(memo), m_state(state) {
    setObjectName(QStringLiteral("ShapedPreview"));
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    // Qt no longer clears the background, so paintEvent has to fill the whole widget, even when
    // there is no renderer.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setCursor(Qt::IBeamCursor);
}

void TShapedPreview::SetRenderer(std::shared_ptr<TFaceRenderer> renderer) {
    m_renderer = std::move(renderer);
    Invalidate();
}

void TShapedPreview::Invalidate() {
    m_layoutValid = false;
    update();
}

void TShapedPreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_layoutValid = false;
}

void TShapedPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), m_memo->palette().color(QPalette::Base));
    if (!m_renderer)
        return;
    if (!m_layoutValid) {
        const qreal px = PixelSizeOfPoints(m_state.Size(), logicalDpiY());
        m_layout = m_renderer->Layout(m_memo->toPlainText(), px, m_state.FaceSettings(),
                                      width() - 2 * kMargin);
        m_layoutValid = true;
        // A layout 500 high in a widget 200 high scrolls up to 400, which brings the end of the
        // text to the middle. A shorter text pulls an old offset back into range.
        m_scrollY =
            std::clamp(m_scrollY, 0, std::max(0, int(m_layout.size().height()) - height() / 2));
    }
    const TFontFileItem* item = m_state.Item();
    const TFontStyles own = item ? item->FFontStyle : 0;
    TFaceRenderer::Draw(p, QPointF(kMargin, kMargin - m_scrollY), m_layout,
                        m_memo->palette().color(QPalette::Text),
                        TFontStyles(m_state.Styles() & ~own));
}

void TShapedPreview::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Typing here goes on at the end of the text (the sample shows no cursor of its own).
    m_memo->moveCursor(QTextCursor::End);
}

void TShapedPreview::keyPressEvent(QKeyEvent* event) {
    // Typing edits the text field's text; the sample follows through its change signal.
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        // Tab keeps moving the focus here; sent to the field it could end up as a character in the
        // text.
        QWidget::keyPressEvent(event);
        return;
    }
    QCoreApplication::sendEvent(m_memo, event);
}

void TShapedPreview::keyReleaseEvent(QKeyEvent* event) {
    QCoreApplication::sendEvent(m_memo, event);
}

void TShapedPreview::inputMethodEvent(QInputMethodEvent* event) {
    QCoreApplication::sendEvent(m_memo, event);
}

void TShapedPreview::wheelEvent(QWheelEvent* event) {
    const int step = std::max(1, int(m_layout.lineHeight));
    // One notch of a usual wheel is 120 units and moves the sample by one line.
    const int lines = event->angleDelta().y() / 120;
    const int maxScroll = std::max(0, int(m_layout.size().height()) - height() / 2);
    m_scrollY = std::clamp(m_scrollY - lines * step, 0, maxScroll);
    update();
    event->accept();
}
