#pragma once

#include <QWidget>

namespace vormelo::ui {

// Takes a widget out of the view at once and deletes it once control is back in the event loop:
// the widget may be the one whose click or menu action led to the rebuild that replaces it.
inline void retireWidget(QWidget* widget) {
    if (!widget)
        return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

}  // namespace vormelo::ui
