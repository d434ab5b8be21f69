#pragma once

#include <QWidget>

namespace vormelo {

// Hosts a view whose first click acts even while Vormelo is not the active application. X11
// delivers a click to the window under the pointer whether or not it has the focus, so the host
// only has to make sure that it is never swallowed for activation: it never takes the focus on
// a click and does not activate its window when shown.
class FirstMouseHostingView : public QWidget {
    Q_OBJECT

public:
    // `content` fills the host and resizes with it; the host takes ownership.
    explicit FirstMouseHostingView(QWidget* content, QWidget* parent = nullptr);
    QWidget* content() const { return content_; }

    // Answers true: the click that brings the host's window forward acts too.
    bool acceptsFirstMouse() const { return true; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* content_;
};

}  // namespace vormelo
