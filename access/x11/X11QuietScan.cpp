/*
 * Keeps one finished scan and gives its result again while the inputs compare equal. Storing a
 * basis links each application to its windows' facts once; answering compares the stored inputs
 * first, then describes each application afresh and gives nothing at the first difference.
 */
#include "access/x11/X11QuietScan.h"

namespace vormelo::x11 {

void X11QuietScan::keep(Basis basis) {
    basis_ = std::move(basis);
    // Pointers into the former basis's facts dangle after the assignment above.
    owned_.clear();
    for (const auto& application : basis_->applications) {
        // One entry per application, even without windows: answer() pairs both lists by index.
        auto& owned = owned_.emplace_back();
        owned.reserve(application.windows.size());
        for (const auto element : application.windows) {
            const auto found = basis_->facts.find(element);
            if (found == basis_->facts.end()) {
                forget();  // not a basis a scan can answer from
                // Leave at once: forget() has destroyed the applications both loops walk.
                return;
            }
            owned.push_back(&found->second);
        }
    }
}

void X11QuietScan::forget() {
    basis_.reset();
    owned_.clear();
}

std::optional<ScanResult> X11QuietScan::answer(const std::vector<std::uint32_t>& clientList,
                                               const WindowManagerFacts& manager,
                                               const std::vector<WindowSnapshot>& known,
                                               bool windowsUnchanged,
                                               const Describe& describe) const {
    if (!basis_ || !windowsUnchanged || basis_->clientList != clientList ||
        basis_->manager != manager || basis_->known != known) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < basis_->applications.size(); ++i) {
        const auto& kept = basis_->applications[i];
        // The launch date starts empty, so a kept date matches only if `describe` sets it again.
        ScanApplication now;
        now.pid = kept.pid;
        now.pseudo = kept.pseudo;
        now.appName = kept.appName;
        now.bundleID = kept.bundleID;
        describe(now, owned_[i]);
        if (now.launchDate != kept.launchDate || now.appName != kept.appName ||
            now.bundleID != kept.bundleID) {
            return std::nullopt;
        }
    }
    return basis_->result;
}

}  // namespace vormelo::x11
