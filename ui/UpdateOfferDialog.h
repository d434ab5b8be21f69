#pragma once

#include <QDialog>

#include "app/update/UpdatePresenting.h"

class QPushButton;

namespace vormelo::ui {

// The offer of a newer release, in the board's dark look: what is new (the release notes as plain
// text, never markup, and a link to the notes page), and "Install", "Later" and
// "Skip this version". Closing the window or Escape counts as "Later". `answered` is emitted
// once.
class UpdateOfferDialog : public QDialog {
    Q_OBJECT

public:
    explicit UpdateOfferDialog(const UpdateOffer& offer, QWidget* parent = nullptr);

    QPushButton* installButton() const { return install_; }
    QPushButton* laterButton() const { return later_; }
    QPushButton* skipButton() const { return skip_; }

signals:
    void answered(vormelo::OfferAnswer answer);

protected:
    void done(int result) override;

private:
    void answer(OfferAnswer answer);

    QPushButton* install_;
    QPushButton* later_;
    QPushButton* skip_;
    bool answered_ = false;
};

}  // namespace vormelo::ui
