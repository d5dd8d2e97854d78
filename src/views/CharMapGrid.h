#pragma once
// The grid of the character map: 17 by 17 square cells (row 0 and column 0 are headers) with grid
// lines, its own keyboard navigation among the data cells, and the cells drawn by its owner.
// Only moves by the user (mouse, the grid's own keys) report userMoved; setCurrentCell from code
// never does, so the owner's click processing runs exactly where it should.
#include <QWidget>

#include <functional>

class QPainter;

class TCharMapGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCells = 17;

    // cellSize: edge of a cell in pixels, without the grid line.
    explicit TCharMapGrid(int cellSize, QWidget* parent = nullptr);

    int cellSize() const { return m_cellSize; }
    // A larger or smaller cell (the tab's size decides); the grid's size follows its hint.
    void setCellSize(int cellSize);
    // The current data cell, 1...16 each.
    int Col() const { return m_col; }
    int Row() const { return m_row; }
    // Moves the current cell from code (clamped to 1...16); repaints, reports no user move.
    void setCurrentCell(int col, int row);

    // Where a cell is drawn; the cell under a point (false outside the cells).
    QRect cellRect(int col, int row) const;
    bool cellAt(const QPoint& pos, int& col, int& row) const;

    // Draws one cell (header cells too): painter, column, row, the cell's rectangle, whether it
    // is the current cell.
    using DrawCell = std::function<void(QPainter&, int, int, const QRect&, bool)>;
    void setDrawCell(DrawCell draw) { m_draw = std::move(draw); }
    // Sees every key first; true consumes it (the grid's own navigation then does nothing).
    using KeyDown = std::function<bool(int key, Qt::KeyboardModifiers modifiers)>;
    void setKeyDown(KeyDown keyDown) { m_keyDown = std::move(keyDown); }

    QSize sizeHint() const override;

Q_SIGNALS:
    // The user moved the current cell (or clicked a data cell, also the current one).
    void userMoved();
    // Double click on a data cell.
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int pitch() const { return m_cellSize + 1; }
    // A press on this cell came within the double-click interval before timestamp.
    bool isRecentPress(int col, int row, quint64 timestamp) const;

    int m_cellSize;
    int m_col = 1;
    int m_row = 1;
    quint64 m_pressTime = 0; // time stamp of the last press, for telling a double click
    int m_pressCol = 0, m_pressRow = 0;
    DrawCell m_draw;
    KeyDown m_keyDown;
};
