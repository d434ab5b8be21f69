#include "app/SettingsWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace vormelo {

SettingsWindow::SettingsWindow(QWidget* content) : QWidget(nullptr, Qt::Window), content_(content) {
    setWindowTitle(QStringLiteral("Vormelo Settings"));
    setObjectName(QStringLiteral("Vormelo Settings"));
    setMinimumSize(500, 480);
    resize(560, 660);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content_ != nullptr)
        layout->addWidget(content_);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect placed(QPoint(0, 0), size());
        placed.moveCenter(screen->availableGeometry().center());
        move(placed.topLeft());
    }
}

bool SettingsWindow::hasAttachedSheet() const {
    return hasVisibleSheet(*this);
}

void SettingsWindow::closeEvent(QCloseEvent* event) {
    // The close button hides the window; it stays for the next opening.
    event->ignore();
    hide();
}

void SettingsWindow::keyPressEvent(QKeyEvent* event) {
    // What has the focus had the key first: an open list or a sheet keeps its own Escape.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
        !hasAttachedSheet()) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool hasVisibleSheet(const QWidget& window) {
    const auto descendants = window.findChildren<QWidget*>();
    for (const QWidget* widget : descendants) {
        if (widget->isWindow() && widget->isVisible() &&
            widget->windowModality() == Qt::WindowModal)
            return true;
    }
    return false;
}

}  // namespace vormelo
