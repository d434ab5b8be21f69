#pragma once

#include <QObject>
#include <QString>
#include <optional>

#include "core/Identifier.h"

namespace vormelo {

// What the drag-to-project panel shows as hovered: the project whose tile is under the pointer
// and the title of the dragged window. The panel repaints on `changed`.
class NotchHover : public QObject {
    Q_OBJECT

public:
    const std::optional<Identifier>& projectID() const { return projectID_; }
    const QString& title() const { return title_; }
    void setProjectID(std::optional<Identifier> id);
    void setTitle(QString title);

signals:
    void changed();

private:
    std::optional<Identifier> projectID_;
    QString title_ = QStringLiteral("Window");
};

}  // namespace vormelo
