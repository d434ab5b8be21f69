/*
 * Shows one UpdateOffer and turns every way of closing the dialog into a single OfferAnswer. The
 * buttons go through answer(), while Escape and the window's close button go through done(); the
 * two share answered_, so whichever comes first emits the signal and the other stays silent. The
 * offer is read only during construction, and what a handler needs later is copied.
 */
#include "ui/UpdateOfferDialog.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/BoardStyle.h"
#include "ui/SheetLook.h"
#include "ui/UiColours.h"

namespace vormelo::ui {

namespace {

// The version and other offer texts may hold characters that look like markup; Qt::PlainText makes
// the label show them literally.
QLabel* plainLabel(const QString& text, const QString& name, const QFont& font,
                   const QColor& colour) {
    auto* label = textLabel(text, font, colour);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

}  // namespace

UpdateOfferDialog::UpdateOfferDialog(const UpdateOffer& offer, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("updateOffer"));
    setWindowTitle(QStringLiteral("Software Update"));
    dressDialog(this);
    setMinimumWidth(420);

    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(20, 18, 20, 16);
    rows->setSpacing(10);
    rows->addWidget(plainLabel(QStringLiteral("Vormelo %1 is available").arg(offer.version),
                               QStringLiteral("offerHeadline"), headlineFont(), primaryText()));
    // Each sentence fills its own %1 before the two are joined, so a "%1" inside a version string
    // cannot swallow the date.
    QString details = QStringLiteral("You have version %1.").arg(offer.currentVersion);
    // Without a valid date the sentence is left out and the line ends after the installed version.
    // The date is written in the long form of the user's locale.
    if (offer.published.isValid()) {
        details += QStringLiteral(" Published on %1.")
                       .arg(QLocale().toString(offer.published.date(), QLocale::LongFormat));
    }
    rows->addWidget(
        plainLabel(details, QStringLiteral("offerDetails"), subheadlineFont(), secondaryText()));

    auto* notes = new QPlainTextEdit(this);
    notes->setObjectName(QStringLiteral("releaseNotes"));
    notes->setReadOnly(true);
    // setPlainText() shows tags in the notes as typed. Empty notes get a sentence of their own, so
    // the box is never blank for that reason.
    notes->setPlainText(offer.notes.isEmpty() ? QStringLiteral("No release notes.") : offer.notes);
    notes->setMinimumHeight(120);
    // The only row with a stretch factor: extra height given to the dialog goes to the notes.
    rows->addWidget(notes, 1);

    if (offer.notesAddress) {
        auto* link = new QPushButton(QStringLiteral("Release notes on the web"), this);
        link->setObjectName(QStringLiteral("releaseNotesLink"));
        link->setFlat(true);
        link->setToolTip(offer.notesAddress->toString());
        // The feed allows only https (or a loopback test server) here.
        const QUrl address = *offer.notesAddress;
        // The address is captured by value because offer is a reference that need not outlive the
        // constructor. Opening the page gives no answer, so the dialog stays open.
        connect(link, &QPushButton::clicked, this,
                [address] { QDesktopServices::openUrl(address); });
        rows->addWidget(link, 0, Qt::AlignLeft);
    }
    rows->addWidget(plainLabel(
        offer.downloaded ? QStringLiteral("The update is downloaded and its signature checked. "
                                          "Installing asks for an administrator's password, then "
                                          "Vormelo restarts.")
                         : QStringLiteral("Installing downloads the update, checks its signature "
                                          "and asks for an administrator's password, then "
                                          "Vormelo restarts."),
        QStringLiteral("offerNote"), captionFont(), secondaryText()));

    skip_ = new QPushButton(QStringLiteral("Skip this version"), this);
    skip_->setObjectName(QStringLiteral("skipVersion"));
    later_ = new QPushButton(QStringLiteral("Later"), this);
    later_->setObjectName(QStringLiteral("later"));
    install_ = new QPushButton(QStringLiteral("Install"), this);
    install_->setObjectName(QStringLiteral("install"));
    // Enter presses Install unless another push button has the focus.
    install_->setDefault(true);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(skip_);
    buttons->addStretch(1);
    buttons->addWidget(later_);
    buttons->addWidget(install_);
    rows->addLayout(buttons);

    connect(install_, &QPushButton::clicked, this, [this] { answer(OfferAnswer::install); });
    connect(later_, &QPushButton::clicked, this, [this] { answer(OfferAnswer::later); });
    connect(skip_, &QPushButton::clicked, this, [this] { answer(OfferAnswer::skip); });
}

// Sets answered_ before emitting, so a slot that closes the dialog in response finds the answer
// already given and does not add a "Later". It then calls the base done() directly. Later and skip
// both end as Rejected, so only the signal tells them apart, not the result code.
void UpdateOfferDialog::answer(OfferAnswer given) {
    if (!answered_) {
        answered_ = true;
        emit answered(given);
    }
    QDialog::done(given == OfferAnswer::install ? QDialog::Accepted : QDialog::Rejected);
}

// QDialog routes reject() through this virtual method, and close() on a visible dialog leads to
// reject(). That is how UpdateWindows::offer() gets "Later" from an older offer just by closing
// it.
void UpdateOfferDialog::done(int result) {
    // Escape and the window's close button come here without an answer: that is "Later".
    if (!answered_) {
        answered_ = true;
        emit answered(OfferAnswer::later);
    }
    QDialog::done(result);
}

}  // namespace vormelo::ui
