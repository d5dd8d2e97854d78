/*
 * Draws eight dots in a circle and advances their fading by one step every 80 ms while the timer
 * runs, which is only between setActive(true) and setActive(false).
 */
#include "catalogueui/BusyAnimation.h"

#include <QPainter>

TBusyAnimation::TBusyAnimation(QWidget* parent) : QWidget(parent) {
    setFixedSize(20, 20);
    m_timer.setInterval(80);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % 8;
        update();
    });
}

void TBusyAnimation::setActive(bool on) {
    if (on)
        m_timer.start();
    else
        m_timer.stop();
    setVisible(on);
}

void TBusyAnimation::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    const QColor base = palette().color(QPalette::WindowText);
    for (int i = 0; i < 8; ++i) {
        QColor c = base;
        // The dot at m_step is faintest and the one before it full: at step 3, dot 3 gets 0.15 and
        // dot 2 gets (2 - 3 + 8) % 8 = 7, hence 1.0. Adding 8 keeps the remainder from going
        // negative.
        c.setAlphaF(0.15 + 0.85 * ((i - m_step + 8) % 8) / 7.0);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QPointF(6.5, 0), 1.8, 1.8);
        // Turning the painter by 45 degrees lets each dot be drawn at the same coordinates; eight
        // turns close the circle.
        p.rotate(45);
    }
}
