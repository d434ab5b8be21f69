#pragma once

#include <QDialog>

#include "app/update/UpdatePresenting.h"

namespace vormelo::ui {

// What the updater tells the user, in the board's dark look: that Vormelo is up to date, why a
// check, download or installation failed, or where the verified package is and the command that
// installs it (both in read-only fields, so that they can be copied). Text from the feed or the
// network is shown as plain text.
class UpdateNoticeDialog : public QDialog {
    Q_OBJECT

public:
    explicit UpdateNoticeDialog(const UpdateNotice& notice, QWidget* parent = nullptr);
};

}  // namespace vormelo::ui
