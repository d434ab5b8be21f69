/*
 * Keeps the content widget exactly as large as its host, once at construction and again after each
 * resize, while refusing focus and activation.
 */
#include "notch/FirstMouseHostingView.h"

#include <QResizeEvent>

namespace vormelo {

FirstMouseHostingView::FirstMouseHostingView(QWidget* content, QWidget* parent)
    : QWidget(parent), content_(content) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    content_->setParent(this);
    content_->setGeometry(rect());
}

void FirstMouseHostingView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    content_->setGeometry(rect());
}

}  // namespace vormelo
