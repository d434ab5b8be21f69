#pragma once

#include <QIcon>
#include <QPixmap>
#include <QWidget>
#include <functional>
#include <string>

namespace vormelo {

struct ApplicationWindowIcon;

// An application's icon by bundle identifier (on this desktop the desktop-entry id, else the
// WM_CLASS class name), size × size, or the generic "app" symbol in the secondary colour when the
// application has none. Decoration next to a text: assistive technology passes over it.
class AppIcon : public QWidget {
    Q_OBJECT

public:
    AppIcon(std::string bundleID, double size, QWidget* parent = nullptr);

    const std::string& bundleID() const { return bundleID_; }
    void setBundleID(std::string bundleID);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string bundleID_;
    int edge_;
};

// The icon drawn at `size` × `size` device-independent pixels, scaled to fill (aspect kept).
QPixmap appIconPixmap(const std::string& bundleID, int size);

// The application's own icon, or a null icon when none is found: the desktop entry's Icon, an
// absolute file path or an icon name (looked up in the current icon theme, then in hicolor, then
// in the pixmaps folders); for an id with no entry, an icon named like the id (as given, then in
// lower case: WM_CLASS "XTerm" has the icon "xterm"); else the icon one of the application's
// windows publishes (the window icon source). Looked up once per bundle identifier in this
// process, as the board rebuilds its rows often; only while no window of the application is
// known is the window icon asked for again.
QIcon applicationIcon(const std::string& bundleID);

// Where the icons of applications without a desktop-entry or theme icon come from: the program
// passes the window manager's applicationWindowIcon. Without a source such applications get the
// generic icon. Set it before the first icon is drawn; main thread only.
using WindowIconSource =
    std::function<ApplicationWindowIcon(const std::string& bundleID, int size)>;
void setWindowIconSource(WindowIconSource source);

}  // namespace vormelo
