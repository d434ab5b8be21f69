#include "ui/UpdateWindows.h"

#include "ui/UpdateNoticeDialog.h"
#include "ui/UpdateOfferDialog.h"

namespace vormelo::ui {

namespace {

void bringForward(QDialog* dialog) {
    // Gone once answered, however it was closed.
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

}  // namespace

UpdateWindows::UpdateWindows(QObject* parent) : QObject(parent) {}

UpdateWindows::~UpdateWindows() {
    // Their answers would reach an updater that may be gone already.
    for (QDialog* dialog : {offer_.data(), notice_.data()}) {
        if (dialog) {
            dialog->disconnect();
            delete dialog;
        }
    }
}

void UpdateWindows::offer(const UpdateOffer& offer, std::function<void(OfferAnswer)> answer) {
    // Never two offers: an older one still open is answered "Later" as it closes.
    if (offer_)
        offer_->close();
    auto* dialog = new UpdateOfferDialog(offer);
    connect(dialog, &UpdateOfferDialog::answered, this,
            [answer](OfferAnswer given) { answer(given); });
    offer_ = dialog;
    bringForward(dialog);
}

void UpdateWindows::notify(const UpdateNotice& notice) {
    delete notice_;
    auto* dialog = new UpdateNoticeDialog(notice);
    notice_ = dialog;
    bringForward(dialog);
}

}  // namespace vormelo::ui
