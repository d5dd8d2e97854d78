/*
 * Holds one content widget and scrolls it when the frame is smaller than the content needs.
 * fitContent is the centre: it decides which bars are needed, sizes the content and sets the
 * ranges, and it runs on new content, on a resize and when the content's layout outgrows its size.
 * The bar values are the only scroll position; any change of them moves the content through
 * placeContent, so focus and wheel handling only have to act on the bars.
 */
#include "ui/PageFrame.h"

#include <QApplication>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

TPageFrame::TPageFrame(QWidget* parent) : QWidget(parent) {
    m_hBar = new QScrollBar(Qt::Horizontal, this);
    m_vBar = new QScrollBar(Qt::Vertical, this);
    for (QScrollBar* bar : {m_hBar, m_vBar}) {
        bar->hide();
        connect(bar, &QScrollBar::valueChanged, this, [this] { placeContent(); });
    }
    m_hBar->setObjectName(QStringLiteral("hbPage"));
    m_vBar->setObjectName(QStringLiteral("vbPage"));
    // The signal covers the whole application, so scrollToFocus has to sort out widgets outside
    // the content.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { scrollToFocus(now); });
}

void TPageFrame::setContent(QWidget* content) {
    // Without this test, setting the same widget again would delete it and then use it. The frame
    // owns its content and deletes the old one when another is set.
    if (content == m_content)
        return;
    delete m_content.data();
    m_content = content;
    if (!content)
        return;
    content->setParent(this);
    content->installEventFilter(this);
    fitContent();
    // setParent hides the content, so in a frame that is already shown it has to be shown here.
    if (!isHidden())
        content->show();
}

QSize TPageFrame::sizeHint() const {
    return m_content ? m_content->sizeHint() : QWidget::sizeHint();
}

QSize TPageFrame::minimumSizeHint() const {
    // Deliberately independent of the content, so a layout can make the frame smaller than the
    // content and the bars come into use.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return {4 * bar, 4 * bar};
}

void TPageFrame::fitContent() {
    if (!m_content) {
        m_hBar->hide();
        m_vBar->hide();
        return;
    }
    const QSize need = m_content->minimumSizeHint().expandedTo(m_content->minimumSize());
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // A scroll bar in one direction takes room from the other.
    bool wide = need.width() > width();
    // For a need of 500x400, a frame of 510x390 and bars of 16, the width fits at first, the
    // height does not, and the vertical bar then leaves 494, so both bars appear. The view is
    // 494x374 and the ranges are 6 and 26. One recheck is enough, as width can only turn from
    // fitting to not fitting.
    const bool tall = need.height() > height() - (wide ? bar : 0);
    wide = need.width() > width() - (tall ? bar : 0);
    const QSize view(width() - (tall ? bar : 0), height() - (wide ? bar : 0));
    const QSize size = view.expandedTo(need);
    m_hBar->setVisible(wide);
    m_vBar->setVisible(tall);
    m_hBar->setGeometry(0, height() - bar, view.width(), bar);
    m_vBar->setGeometry(width() - bar, 0, bar, view.height());
    m_hBar->setRange(0, wide ? size.width() - view.width() : 0);
    m_vBar->setRange(0, tall ? size.height() - view.height() : 0);
    m_hBar->setPageStep(view.width());
    m_vBar->setPageStep(view.height());
    m_hBar->setSingleStep(20);
    m_vBar->setSingleStep(20);
    // Content set after the bars were created lies above them, so they are raised again.
    m_hBar->raise();
    m_vBar->raise();
    if (m_content->size() != size)
        m_content->resize(size);
    // Needed even if no bar value changed, because then no signal has placed the content.
    placeContent();
}

void TPageFrame::placeContent() {
    if (m_content)
        m_content->move(-m_hBar->value(), -m_vBar->value());
}

void TPageFrame::scrollToFocus(QWidget* focus) {
    if (!focus || !m_content || !m_content->isAncestorOf(focus) ||
        !(m_hBar->isVisible() || m_vBar->isVisible()))
        return;
    // The focus widget's place in the content, brought into the visible part.
    const QRect r(focus->mapTo(m_content.data(), QPoint(0, 0)), focus->size());
    const int viewW = m_vBar->isVisible() ? m_vBar->x() : width();
    const int viewH = m_hBar->isVisible() ? m_hBar->y() : height();
    auto bring = [](QScrollBar* bar, int start, int length, int view) {
        if (start < bar->value())
            bar->setValue(start);
        else if (start + length > bar->value() + view)
            bar->setValue(std::min(start, start + length - view));
    };
    // In a view of 374 scrolled to 0, a control at 380 with height 20 scrolls to 26, just enough
    // to show it. One longer than the view is aligned at its start instead.
    bring(m_hBar, r.x(), r.width(), viewW);
    bring(m_vBar, r.y(), r.height(), viewH);
}

void TPageFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitContent();
}

void TPageFrame::wheelEvent(QWheelEvent* event) {
    // What the content's controls did not take scrolls the page.
    QScrollBar* bar = m_vBar->isVisible() ? m_vBar : (m_hBar->isVisible() ? m_hBar : nullptr);
    if (!bar) {
        // With no bar visible the event is left for the parent widget.
        event->ignore();
        return;
    }
    QCoreApplication::sendEvent(bar, event);
}

bool TPageFrame::eventFilter(QObject* watched, QEvent* event) {
    // A caption that grew may need more room than the content has now.
    if (watched == m_content && event->type() == QEvent::LayoutRequest &&
        (m_content->minimumSizeHint().width() > m_content->width() ||
         m_content->minimumSizeHint().height() > m_content->height()))
        QMetaObject::invokeMethod(
            this, [this] { fitContent(); }, Qt::QueuedConnection);
    // The event still reaches the content. The refit above is queued, so it runs after the content
    // has handled its layout request.
    return QWidget::eventFilter(watched, event);
}
