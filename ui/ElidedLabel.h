#pragma once

#include <QLabel>

namespace vormelo {

// A one-line plain-text label that elides its end when it is too narrow, so that a long title
// never widens or wraps the row it is in. The paragraph direction follows the text (a Hebrew
// title reads right to left); the text is drawn at the left edge, like the other texts of the
// row. text() is the whole text; accessibility reads the whole text too.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

    // What is drawn at the current width.
    QString shownText() const;
    Qt::LayoutDirection textDirection() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace vormelo
