#include "ui/SettingsForm.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPainter>
#include <QPalette>
#include <QSlider>
#include <QWheelEvent>

#include "ui/UiColours.h"

namespace vormelo::settings_form {

namespace {

void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    QColor dimmed = colour;
    dimmed.setAlphaF(colour.alphaF() * 0.45f);
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
        palette.setColor(QPalette::Active, role, colour);
        palette.setColor(QPalette::Inactive, role, colour);
        // A disabled control must look disabled.
        palette.setColor(QPalette::Disabled, role, dimmed);
    }
    widget->setPalette(palette);
}

QColor linkColour() {
    return QColor(10, 132, 255);
}

// The rounded background of a section's rows. Painted rather than styled: a style sheet would
// give the controls inside the application's palette instead of the form's dark one.
class GroupFrame : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ui::white(0.06));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

}  // namespace

QFont font(int pixels, QFont::Weight weight) {
    QFont f = QApplication::font();
    f.setPixelSize(pixels);
    f.setWeight(weight);
    return f;
}

Section section(const QString& header, const QString& objectName) {
    auto* widget = new QWidget;
    widget->setObjectName(objectName);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    if (!header.isEmpty()) {
        auto* title = new QLabel(singleLine(header));
        title->setObjectName(objectName + QStringLiteral("Header"));
        title->setTextFormat(Qt::PlainText);
        title->setFont(font(bodySize, QFont::DemiBold));
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        title->setMinimumWidth(0);
        setTextColour(title, ui::primaryText());
        title->setContentsMargins(8, 0, 0, 0);
        layout->addWidget(title);
    }
    auto* group = new GroupFrame;
    auto* rows = new QVBoxLayout(group);
    rows->setContentsMargins(12, 10, 12, 10);
    rows->setSpacing(8);
    layout->addWidget(group);
    return {widget, rows};
}

QLabel* caption(const QString& text, const QString& objectName) {
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font(captionSize));
    // As wide as the form, as tall as its lines need there: a new policy would drop the
    // height-for-width that word wrapping turned on, and long notes would be cut off.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    setTextColour(label, ui::secondaryText());
    return label;
}

QLabel* bodyLabel(const QString& text, const QString& objectName) {
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font(bodySize));
    setTextColour(label, ui::primaryText());
    return label;
}

QWidget* labelledValue(const QString& title, const QString& value, const QString& valueName) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bodyLabel(title));
    layout->addStretch(1);
    auto* shown = bodyLabel(value, valueName);
    setTextColour(shown, ui::secondaryText());
    layout->addWidget(shown);
    return row;
}

namespace {

// A slider in a page that scrolls: the wheel changes it only once it has the keyboard focus
// (a click or Tab gives it); otherwise the wheel goes on to the page, which scrolls, so that
// scrolling past a slider never changes a setting.
class PageSlider : public QSlider {
public:
    PageSlider() : QSlider(Qt::Horizontal) { setFocusPolicy(Qt::StrongFocus); }

protected:
    void wheelEvent(QWheelEvent* event) override {
        if (!hasFocus()) {
            event->ignore();
            return;
        }
        QSlider::wheelEvent(event);
    }
};

}  // namespace

QSlider* slider(const SliderScale& scale, double value, const QString& accessibleName,
                const QString& objectName) {
    auto* s = new PageSlider;
    s->setObjectName(objectName);
    s->setAccessibleName(accessibleName);
    s->setRange(scale.minimumPosition(), scale.maximumPosition());
    s->setSingleStep(1);
    s->setPageStep(1);
    s->setValue(scale.position(value));
    // Writes on every step of a drag.
    s->setTracking(true);
    return s;
}

void showSliderValue(QSlider* slider, const SliderScale& scale, QWidget* row,
                     const QString& valueName, const std::function<QString(double)>& describe) {
    auto* shown = row->findChild<QLabel*>(valueName);
    if (shown == nullptr)
        return;
    // The label is the receiver: a rebuilt form drops the connection with the old label.
    QObject::connect(slider, &QSlider::valueChanged, shown, [shown, scale, describe](int position) {
        shown->setText(describe(scale.value(position)));
    });
}

QCheckBox* toggle(const QString& text, bool checked, const QString& objectName) {
    auto* box = new QCheckBox(text);
    box->setObjectName(objectName);
    box->setFont(font(bodySize));
    box->setChecked(checked);
    setTextColour(box, ui::primaryText());
    return box;
}

QPushButton* button(const QString& text, const QString& objectName) {
    auto* b = new QPushButton(text);
    b->setObjectName(objectName);
    b->setFont(font(bodySize));
    return b;
}

QPushButton* link(const QString& text, const std::optional<QUrl>& url, const QString& objectName) {
    auto* b = button(text, objectName);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    // At its natural size, at the leading edge of the section.
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setTextColour(b, url ? linkColour() : ui::secondaryText());
    b->setEnabled(url.has_value());
    if (url) {
        b->setToolTip(url->toString());
        QObject::connect(b, &QPushButton::clicked, b,
                         [address = *url] { QDesktopServices::openUrl(address); });
    }
    return b;
}

QPushButton* menuButton(const QString& text, QMenu* menu, const QString& objectName) {
    auto* b = button(literalTitle(text), objectName);
    menu->setParent(b, menu->windowFlags());
    QObject::connect(b, &QPushButton::clicked, menu,
                     [b, menu] { menu->popup(b->mapToGlobal(QPoint(0, b->height()))); });
    return b;
}

}  // namespace vormelo::settings_form
