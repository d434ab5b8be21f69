#pragma once

#include <QWidget>

namespace vormelo {

// The settings window: an ordinary top-level window around the settings view. Closing it only
// hides it, so the next opening shows the same window with its state.
class SettingsWindow : public QWidget {
    Q_OBJECT

public:
    // Takes ownership of `content`, which fills the window.
    explicit SettingsWindow(QWidget* content);

    QWidget* content() const { return content_; }
    // A window-modal dialog of this window (a sheet) is showing.
    bool hasAttachedSheet() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Escape closes (hides) the window, as in other desktop programs' settings windows.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* content_;
};

// A window-modal dialog among `window`'s descendants is showing.
bool hasVisibleSheet(const QWidget& window);

}  // namespace vormelo
