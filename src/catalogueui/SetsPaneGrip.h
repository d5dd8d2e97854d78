#pragma once
// The grip "gripSets" below the "Sammlungen" pane: dragging it reports the vertical distance,
// the panel changes the pane's height by it.
#include <QWidget>

#include <functional>

class TSetsPaneGrip : public QWidget {
public:
    TSetsPaneGrip(QWidget* parent, std::function<void(int)> onDrag);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent*) override;

private:
    std::function<void(int)> m_onDrag;
    qreal m_lastY = 0;
};
