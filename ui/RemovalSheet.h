#pragma once

#include <QMessageBox>

class QPushButton;

namespace vormelo::ui {

// The question before a project is removed, as a dark sheet of the board's window like the
// project editor: "Remove project?", what becomes of the windows, Cancel (the default, also
// Escape) and "Remove project" in red. It only asks: the board acts on the answer.
class RemovalSheet : public QMessageBox {
    Q_OBJECT

public:
    // `message` is shown as plain text; `parent` is the window the sheet hangs from.
    RemovalSheet(const QString& message, QWidget* parent);

    QPushButton* removeButton() const { return remove_; }
    QPushButton* cancelButton() const { return cancel_; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPushButton* remove_;
    QPushButton* cancel_;
};

}  // namespace vormelo::ui
