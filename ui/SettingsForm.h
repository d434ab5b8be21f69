#pragma once

#include <QCheckBox>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QString>
#include <QUrl>
#include <QVBoxLayout>
#include <functional>
#include <optional>

#include "ui/SettingsValues.h"

namespace vormelo::settings_form {

// The building blocks of the settings form in the grouped style: a header above each section,
// the section's rows on a rounded dark group, captions in the secondary colour.

// The system font at `pixels` (the point sizes of the design, drawn as pixels).
QFont font(int pixels, QFont::Weight weight = QFont::Normal);
inline constexpr int bodySize = 13;
inline constexpr int captionSize = 10;

// A section: the header (none when `header` is empty) and the group its rows go into.
struct Section {
    QWidget* widget;
    QVBoxLayout* rows;
};
Section section(const QString& header, const QString& objectName);

// A note in the caption font and secondary colour, wrapping onto as many lines as it needs.
// Shown as plain text, whatever it holds.
QLabel* caption(const QString& text, const QString& objectName = {});

// A plain-text label in the body font.
QLabel* bodyLabel(const QString& text, const QString& objectName = {});

// A row with `title` at the leading edge and `value` (named `valueName`) at the trailing edge.
QWidget* labelledValue(const QString& title, const QString& value, const QString& valueName);

// A slider over `scale` showing `value`, found by its accessible name. The wheel changes it only
// while it has the keyboard focus; otherwise the wheel scrolls the page.
QSlider* slider(const SliderScale& scale, double value, const QString& accessibleName,
                const QString& objectName);

// Makes the value shown in `row` (the label named `valueName`, from labelledValue) follow
// `slider` on every step, a drag's included: the form is rebuilt only after a drag ends, and the
// label must not lag behind what the slider points at meanwhile.
void showSliderValue(QSlider* slider, const SliderScale& scale, QWidget* row,
                     const QString& valueName, const std::function<QString(double)>& describe);

QCheckBox* toggle(const QString& text, bool checked, const QString& objectName);

QPushButton* button(const QString& text, const QString& objectName);

// A borderless button in the link colour that opens `url` in the default browser; disabled when
// there is no address.
QPushButton* link(const QString& text, const std::optional<QUrl>& url, const QString& objectName);

// A button that shows `menu` under itself with QMenu::popup, not exec: no nested event loop
// runs, so an item may rebuild the form that holds the button. The menu becomes the button's
// child.
QPushButton* menuButton(const QString& text, QMenu* menu, const QString& objectName);

}  // namespace vormelo::settings_form
