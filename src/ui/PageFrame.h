#pragma once
// A tab page that keeps the layout changes of its content to itself.
//
// Qt passes every size-hint change of a widget up to the window, and a tab widget answers one by
// laying out and repainting all of itself: a new preview font or a label's new text would
// repaint the whole tab and the list beside it on every change of the selection. The frame has
// no layout of its own: it gives its one content widget its whole area, and the content's
// changes end here. Its size hints are those of the content.
#include <QPointer>
#include <QWidget>

class TPageFrame : public QWidget {
    Q_OBJECT
public:
    explicit TPageFrame(QWidget* parent = nullptr);

    // Replaces the content (the previous one is deleted); the frame owns it.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> m_content;
};
