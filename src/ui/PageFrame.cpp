#include "ui/PageFrame.h"

#include <QResizeEvent>

TPageFrame::TPageFrame(QWidget* parent) : QWidget(parent) {}

void TPageFrame::setContent(QWidget* content) {
    if (content == m_content)
        return;
    delete m_content.data();
    m_content = content;
    if (!content)
        return;
    content->setParent(this);
    content->setGeometry(rect());
    if (!isHidden())
        content->show();
}

QSize TPageFrame::sizeHint() const {
    return m_content ? m_content->sizeHint() : QWidget::sizeHint();
}

QSize TPageFrame::minimumSizeHint() const {
    return m_content ? m_content->minimumSizeHint() : QWidget::minimumSizeHint();
}

void TPageFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_content)
        m_content->setGeometry(rect());
}
