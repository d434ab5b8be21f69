#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace vormelo {

// A newer release, as the offer dialog shows it.
struct UpdateOffer {
    QString version;
    QString currentVersion;
    QDateTime published;
    QString notes;
    std::optional<QUrl> notesAddress;
    // Already downloaded and verified: "Install" installs at once.
    bool downloaded = false;
};

enum class OfferAnswer { install, later, skip };

// Something the updater tells the user.
struct UpdateNotice {
    enum class Kind {
        upToDate,       // a manual check found nothing newer
        failed,         // a check, download or installation failed; `text` says why
        installByHand,  // the package is verified but cannot be installed from here
    };
    Kind kind = Kind::failed;
    QString text;
    // installByHand: the verified file and the command that installs it.
    QString path;
    QString command;
};

// Where the updater's windows come from: the offer with its three answers and the notices.
// The driver works against this interface so that tests answer in place of a user.
class UpdatePresenting {
public:
    virtual ~UpdatePresenting() = default;
    // Shows the offer; `answer` is called once, when the user answers (never after the
    // presenter is gone).
    virtual void offer(const UpdateOffer& offer, std::function<void(OfferAnswer)> answer) = 0;
    virtual void notify(const UpdateNotice& notice) = 0;
};

}  // namespace vormelo
