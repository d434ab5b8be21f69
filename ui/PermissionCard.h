#pragma once

#include <QFrame>

class QPushButton;

namespace vormelo {

class WindowManager;

// Why Vormelo cannot reach the windows yet, with the three ways forward. The card has no condition
// of its own: its hosts (the board, the settings) show it while the manager is not trusted, and it
// vanishes when a refresh finds window access.
class PermissionCard : public QFrame {
    Q_OBJECT

public:
    explicit PermissionCard(WindowManager& manager, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPushButton* smallButton(const QString& text, const char* objectName, const QString& help);

    WindowManager& manager_;
};

}  // namespace vormelo
