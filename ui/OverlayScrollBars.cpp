#include "ui/OverlayScrollBars.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>

namespace vormelo::ui {

namespace {

constexpr int extent = 8;

// Fusion draws transient bars (thin, fading in on use), and a scroll area lays a transient bar
// over its viewport when the style says the bar overlaps it.
class OverlayScrollBarStyle : public QProxyStyle {
public:
    OverlayScrollBarStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* answer) const override {
        if (hint == SH_ScrollBar_Transient)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        switch (metric) {
            case PM_ScrollBarExtent:
                return extent;
            case PM_ScrollView_ScrollBarOverlap:
                return extent;
            default:
                return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
};

QStyle* overlayStyle() {
    // One style for every bar, living as long as the application.
    static QPointer<QStyle> style;
    if (!style) {
        style = new OverlayScrollBarStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

}  // namespace

void useOverlayScrollBars(QAbstractScrollArea& area) {
    QStyle* style = overlayStyle();
    area.horizontalScrollBar()->setStyle(style);
    area.verticalScrollBar()->setStyle(style);
    // A bar of this style is only shown while its content can scroll; a policy that asks for it
    // always would keep room for it in vain.
    if (area.horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (area.verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

int overlayScrollBarExtent() {
    return extent;
}

}  // namespace vormelo::ui
