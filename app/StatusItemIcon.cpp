#include "app/StatusItemIcon.h"

#include "ui/SymbolIcon.h"

namespace vormelo {

QIcon statusItemIcon() {
    const QColor fill(255, 255, 255);
    const QColor outline(28, 28, 30, 235);
    QIcon icon;
    // XEmbed trays draw 16-24 pixels; StatusNotifierItem hosts pick from every size given.
    for (const int size : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(outlinedSymbolPixmap("rectangle.split.2x2", size, fill, outline, 1.5));
    return icon;
}

}  // namespace vormelo
