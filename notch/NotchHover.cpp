/*
 * Stores the hovered project and title, emitting changed() only when a value really differs, which
 * spares needless repaints.
 */
#include "notch/NotchHover.h"

namespace vormelo {

void NotchHover::setProjectID(std::optional<Identifier> id) {
    if (projectID_ == id)
        return;
    projectID_ = std::move(id);
    emit changed();
}

void NotchHover::setTitle(QString title) {
    if (title_ == title)
        return;
    title_ = std::move(title);
    emit changed();
}

}  // namespace vormelo
