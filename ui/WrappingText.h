#pragma once

#include <QString>
#include <QTextOption>
#include <QWidget>

namespace vormelo::ui {

// Plain text on as many lines as it needs. Unlike a word-wrapping QLabel it also breaks inside a
// word that is wider than the space, so a long unbroken text never widens the layout; paragraphs
// run in the widget's own direction whatever script the text starts with.
class WrappingText : public QWidget {
    Q_OBJECT

public:
    explicit WrappingText(QString text, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(QString text);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTextOption option() const;
    // The height of the text laid out `width` wide; draws it when `painter` is given.
    qreal layOut(qreal width, class QPainter* painter) const;

    QString text_;
};

}  // namespace vormelo::ui
