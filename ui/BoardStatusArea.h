#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace vormelo {

class WindowManager;

namespace ui {

class WrappingText;

// A 5 x 5 dot: green when window access works, orange when it does not.
class StatusDot : public QWidget {
    Q_OBJECT

public:
    explicit StatusDot(QWidget* parent = nullptr);
    void setColour(const QColor& colour);
    QColor colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_;
};

// The foot of the board: the manager's last message with a dismiss button (only while there is
// one) and a one-line summary of the window count, the permission and the pause state.
class BoardStatusArea : public QWidget {
    Q_OBJECT

public:
    explicit BoardStatusArea(WindowManager& manager, QWidget* parent = nullptr);

    void refresh();

    QWidget* messageRow() const { return messageRow_; }
    WrappingText* messageText() const { return message_; }
    QToolButton* dismissButton() const { return dismiss_; }
    StatusDot* dot() const { return dot_; }
    QLabel* summary() const { return summary_; }
    QLabel* shortcutHint() const { return shortcuts_; }
    QToolButton* refreshButton() const { return refresh_; }

private:
    WindowManager& manager_;
    QWidget* messageRow_;
    WrappingText* message_;
    QToolButton* dismiss_;
    StatusDot* dot_;
    QLabel* summary_;
    QLabel* shortcuts_;
    QToolButton* refresh_;
};

}  // namespace ui
}  // namespace vormelo
