#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

#include "app/update/UpdatePresenting.h"

class QDialog;

namespace vormelo::ui {

// The updater's windows: the offer (UpdateOfferDialog) and the notices (UpdateNoticeDialog),
// each a window of its own brought to the front, since the program otherwise lives in the tray.
// At most one of each is open; a newer notice replaces an older one. Windows still open when
// this goes are closed without an answer.
class UpdateWindows : public QObject, public UpdatePresenting {
    Q_OBJECT

public:
    explicit UpdateWindows(QObject* parent = nullptr);
    ~UpdateWindows() override;

    void offer(const UpdateOffer& offer, std::function<void(OfferAnswer)> answer) override;
    void notify(const UpdateNotice& notice) override;

    // The windows now open, for tests.
    QDialog* offerWindow() const { return offer_; }
    QDialog* noticeWindow() const { return notice_; }

private:
    QPointer<QDialog> offer_;
    QPointer<QDialog> notice_;
};

}  // namespace vormelo::ui
