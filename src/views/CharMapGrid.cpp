#include "views/CharMapGrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

TCharMapGrid::TCharMapGrid(int cellSize, QWidget* parent)
    : QWidget(parent), m_cellSize(std::max(1, cellSize)) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TCharMapGrid::setCellSize(int cellSize) {
    cellSize = std::max(1, cellSize);
    if (cellSize == m_cellSize)
        return;
    m_cellSize = cellSize;
    updateGeometry();
    update();
}

QSize TCharMapGrid::sizeHint() const {
    const int side = 2 + kCells * pitch() + 1;
    return {side, side};
}

QRect TCharMapGrid::cellRect(int col, int row) const {
    // A one-pixel frame, then the cells, each followed by its grid line.
    return {1 + col * pitch(), 1 + row * pitch(), m_cellSize, m_cellSize};
}

bool TCharMapGrid::cellAt(const QPoint& pos, int& col, int& row) const {
    if (pos.x() < 1 || pos.y() < 1)
        return false;
    col = (pos.x() - 1) / pitch();
    row = (pos.y() - 1) / pitch();
    return col < kCells && row < kCells;
}

void TCharMapGrid::setCurrentCell(int col, int row) {
    col = std::clamp(col, 1, kCells - 1);
    row = std::clamp(row, 1, kCells - 1);
    if (col == m_col && row == m_row)
        return;
    m_col = col;
    m_row = row;
    // Whole grid: glyphs may reach into the neighbouring cells.
    update();
}

void TCharMapGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor line = palette().color(QPalette::Mid);
    painter.fillRect(rect(), line);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (!m_draw)
        return;
    // Row by row, so a glyph that reaches beyond its cell is covered by the next cell only
    // where that one draws.
    for (int row = 0; row < kCells; ++row)
        for (int col = 0; col < kCells; ++col) {
            painter.save();
            m_draw(painter, col, row, cellRect(col, row), col == m_col && row == m_row);
            painter.restore();
        }
}

bool TCharMapGrid::isRecentPress(int col, int row, quint64 timestamp) const {
    return m_pressTime != 0 && col == m_pressCol && row == m_pressRow &&
           timestamp - m_pressTime < quint64(QApplication::doubleClickInterval());
}

void TCharMapGrid::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    int col = 0, row = 0;
    if (!cellAt(event->position().toPoint(), col, row) || col < 1 || row < 1)
        return;
    // The second press of a double click is the double click, not another click.
    const bool second = isRecentPress(col, row, event->timestamp());
    m_pressTime = event->timestamp();
    m_pressCol = col;
    m_pressRow = row;
    setCurrentCell(col, row);
    if (!second)
        Q_EMIT userMoved();
}

void TCharMapGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    int col = 0, row = 0;
    if (event->button() != Qt::LeftButton || !cellAt(event->position().toPoint(), col, row) ||
        col < 1 || row < 1)
        return;
    // Without a press on this cell just before (a platform that sends the double click in
    // place of the second press), the double click is that press too.
    const bool pressed = isRecentPress(col, row, event->timestamp());
    if (!pressed)
        mousePressEvent(event);
    Q_EMIT doubleClicked();
}

void TCharMapGrid::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (m_keyDown && m_keyDown(key, mods)) {
        event->accept();
        return;
    }
    const bool ctrl = mods & Qt::ControlModifier;
    int col = m_col, row = m_row;
    switch (key) {
    case Qt::Key_Left:
        --col;
        break;
    case Qt::Key_Right:
        ++col;
        break;
    case Qt::Key_Up:
        --row;
        break;
    case Qt::Key_Down:
        ++row;
        break;
    case Qt::Key_Home:
        col = 1;
        if (ctrl)
            row = 1;
        break;
    case Qt::Key_End:
        col = kCells - 1;
        if (ctrl)
            row = kCells - 1;
        break;
    case Qt::Key_PageUp:
        row = 1;
        break;
    case Qt::Key_PageDown:
        row = kCells - 1;
        break;
    default:
        return QWidget::keyPressEvent(event);
    }
    event->accept();
    col = std::clamp(col, 1, kCells - 1);
    row = std::clamp(row, 1, kCells - 1);
    if (col == m_col && row == m_row)
        return;
    setCurrentCell(col, row);
    Q_EMIT userMoved();
}
