#pragma once
// Busy animation "Ani": a ring of dots turning while a scan runs.
#include <QTimer>
#include <QWidget>

class TBusyAnimation : public QWidget {
public:
    explicit TBusyAnimation(QWidget* parent);
    // Starts (and shows) or stops (and hides) the animation.
    void setActive(bool on);
    bool active() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer m_timer;
    int m_step = 0;
};
