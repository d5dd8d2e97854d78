/*
 * A thin strip that turns a left-button drag into vertical steps for the callback. Each press sets
 * the starting height, and each move reports only the distance since the last report.
 */
#include "catalogueui/SetsPaneGrip.h"

#include <QMouseEvent>
#include <QPainter>

#include <utility>

TSetsPaneGrip::TSetsPaneGrip(QWidget* parent, std::function<void(int)> onDrag)
    : QWidget(parent), m_onDrag(std::move(onDrag)) {
    setObjectName(QStringLiteral("gripSets"));
    setFixedHeight(6);
    setCursor(Qt::SizeVerCursor);
    setToolTip(QStringLiteral("Ziehen ändert die Höhe der Sammlungen"));
}

void TSetsPaneGrip::mousePressEvent(QMouseEvent* e) {
    m_lastY = e->globalPosition().y();
}

void TSetsPaneGrip::mouseMoveEvent(QMouseEvent* e) {
    if (!(e->buttons() & Qt::LeftButton))
        return;
    const int dy = int(e->globalPosition().y() - m_lastY);
    if (dy != 0) {
        // Advance by the whole pixels reported: from 100.0 to 102.7 dy is 2 and m_lastY becomes
        // 102.0, so the remaining 0.7 counts in the next move.
        m_lastY += dy;
        m_onDrag(dy);
    }
}

void TSetsPaneGrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::Mid));
    const int y = height() / 2;
    p.drawLine(width() / 2 - 12, y, width() / 2 + 12, y);
}
