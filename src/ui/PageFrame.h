#pragma once
// A tab page that keeps the layout changes of its content to itself, and scrolls it when the
// tab is smaller than the content needs.
//
// Qt passes every size-hint change of a widget up to the window, and a tab widget answers one by
// laying out and repainting all of itself: a new preview font or a label's new text would
// repaint the whole tab and the list beside it on every change of the selection. The frame has
// no layout of its own: it gives its one content widget its whole area, and the content's
// changes end here. The content never gets less than its minimum size: on a small screen or
// beside a wide font list the page shows scroll bars instead of cutting captions, and a control
// that takes the keyboard focus is scrolled into view. The frame's size hint is the content's;
// its minimum size is small, so the window fits small screens.
#include <QPointer>
#include <QWidget>

class QScrollBar;

class TPageFrame : public QWidget {
    Q_OBJECT
public:
    explicit TPageFrame(QWidget* parent = nullptr);

    // Replaces the content (the previous one is deleted); the frame owns it.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    QScrollBar* horizontalScrollBar() const { return m_hBar; }
    QScrollBar* verticalScrollBar() const { return m_vBar; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The content takes the visible area, but not less than its minimum size; the scroll bars
    // show what does not fit.
    void fitContent();
    void placeContent();
    void scrollToFocus(QWidget* focus);

    QPointer<QWidget> m_content;
    QScrollBar* m_hBar = nullptr;
    QScrollBar* m_vBar = nullptr;
};
