#include "ui/AppIcon.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "access/x11/X11DesktopEntries.h"
#include "manager/WindowManager.h"
#include "ui/SymbolIcon.h"
#include "ui/UiColours.h"

namespace vormelo {

namespace {

// Icon names come from desktop entries and window properties of other programs: only plain
// names are looked up, never paths that could leave the icon folders.
bool isPlainIconName(const QString& name) {
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// "gimp.png" is not a valid icon name, but entries use it; the theme wants "gimp".
QString withoutImageSuffix(QString name) {
    for (const auto* suffix : {".png", ".svg", ".xpm"}) {
        if (name.endsWith(QLatin1String(suffix)))
            return name.chopped(4);
    }
    return name;
}

QIcon fileIcon(const QString& path) {
    const QFileInfo file(path);
    if (!file.isFile() || !file.isReadable())
        return {};
    // A file that does not decode (damaged, or not an image) is no icon.
    QIcon icon(path);
    return icon.pixmap(QSize(16, 16), 1.0).isNull() ? QIcon() : icon;
}

// The data directories ($XDG_DATA_HOME, then $XDG_DATA_DIRS), where icons/ and pixmaps/ live.
std::vector<QString> dataDirectories() {
    std::vector<QString> folders;
    for (const auto& applications : x11::DesktopEntryIndex::applicationFolders())
        folders.push_back(QFileInfo(QString::fromStdString(applications)).path());
    return folders;
}

// freedesktop.org icon themes: every theme inherits "hicolor", where applications install their
// icons (icons/hicolor/<size>/apps). Looked up here too because a desktop without a settings
// daemon gives Qt no icon theme at all. All sizes found go into one icon; it picks the best.
QIcon hicolorIcon(const QString& name) {
    QIcon icon;
    for (const auto& data : dataDirectories()) {
        const QDir theme(data + QStringLiteral("/icons/hicolor"));
        for (const auto& size : theme.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            for (const auto* suffix : {".png", ".svg"}) {
                const QString path =
                    theme.filePath(size + QStringLiteral("/apps/") + name + QLatin1String(suffix));
                if (QFileInfo(path).isFile())
                    icon.addFile(path);
            }
        }
        if (!icon.isNull())
            return icon;
    }
    return icon;
}

// freedesktop.org icon themes: icons in no theme are looked for in the pixmaps folders.
QIcon unthemedIcon(const QString& name) {
    QIcon icon = hicolorIcon(name);
    if (!icon.isNull() && !icon.pixmap(QSize(16, 16), 1.0).isNull())
        return icon;
    for (const auto& data : dataDirectories()) {
        for (const auto* suffix : {".png", ".svg", ".xpm"}) {
            icon = fileIcon(data + QStringLiteral("/pixmaps/") + name + QLatin1String(suffix));
            if (!icon.isNull())
                return icon;
        }
    }
    return {};
}

QIcon namedIcon(const QString& name) {
    if (!isPlainIconName(name))
        return {};
    const QString plain = withoutImageSuffix(name);
    QIcon icon = QIcon::fromTheme(plain);
    return icon.isNull() ? unthemedIcon(plain) : icon;
}

QIcon themedIcon(const std::string& bundleID) {
    static x11::DesktopEntryIndex entries;
    if (const auto entry = entries.byId(bundleID); entry && !entry->icon.empty()) {
        const QString icon = QString::fromStdString(entry->icon);
        return QFileInfo(icon).isAbsolute() ? fileIcon(icon) : namedIcon(icon);
    }
    const QString name = QString::fromStdString(bundleID);
    QIcon icon = namedIcon(name);
    return icon.isNull() ? namedIcon(name.toLower()) : icon;
}

// Window icons are kept at this edge at most: rows, previews and the settings list draw them far
// smaller, at twice the size on high-density screens.
constexpr int windowIconEdge = 64;

QIcon iconOf(const ArgbImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() !=
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
        return {};
    // _NET_WM_ICON pixels are 0xAARRGGBB words with straight alpha: QImage's ARGB32, row by row.
    QImage picture(image.width, image.height, QImage::Format_ARGB32);
    if (picture.isNull())
        return {};
    const auto rowBytes = static_cast<std::size_t>(image.width) * sizeof(std::uint32_t);
    for (int y = 0; y < image.height; ++y)
        std::memcpy(picture.scanLine(y),
                    image.pixels.data() +
                        static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width),
                    rowBytes);
    if (picture.width() > windowIconEdge || picture.height() > windowIconEdge)
        picture = picture.scaled(windowIconEdge, windowIconEdge, Qt::KeepAspectRatio,
                                 Qt::SmoothTransformation);
    return QIcon(QPixmap::fromImage(picture));
}

struct IconCache {
    std::mutex mutex;
    std::map<std::string, QIcon> themed;  // desktop entry and icon theme, found or not
    // Window icons, found or not, of applications whose windows were asked.
    std::map<std::string, QIcon> fromWindows;
    WindowIconSource windowIcons;
};

IconCache& iconCache() {
    static IconCache cache;
    return cache;
}

// An icon, and whether it is the final answer for its application (not while none of its
// windows could be asked: it may still get one).
struct FoundIcon {
    QIcon icon;
    bool settled = true;
};

FoundIcon findIcon(const std::string& bundleID) {
    auto& cache = iconCache();
    std::lock_guard lock(cache.mutex);
    auto themed = cache.themed.find(bundleID);
    if (themed == cache.themed.end())
        themed = cache.themed.emplace(bundleID, themedIcon(bundleID)).first;
    if (!themed->second.isNull() || !cache.windowIcons)
        return {themed->second, true};
    if (const auto known = cache.fromWindows.find(bundleID); known != cache.fromWindows.end())
        return {known->second, true};
    const ApplicationWindowIcon answer = cache.windowIcons(bundleID, windowIconEdge);
    if (!answer.windowTracked)
        return {QIcon(), false};
    const QIcon icon = answer.icon ? iconOf(*answer.icon) : QIcon();
    return {cache.fromWindows.emplace(bundleID, icon).first->second, true};
}

// The icon is decoration next to a text: assistive technology is told to pass over it.
class HiddenDecoration : public QAccessibleWidget {
public:
    explicit HiddenDecoration(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Graphic) {}
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
};

QAccessibleInterface* decorationAccessibility(const QString& className, QObject* object) {
    if (className == QLatin1String(AppIcon::staticMetaObject.className()) && object->isWidgetType())
        return new HiddenDecoration(static_cast<QWidget*>(object));
    return nullptr;
}

}  // namespace

QIcon applicationIcon(const std::string& bundleID) {
    return findIcon(bundleID).icon;
}

void setWindowIconSource(WindowIconSource source) {
    auto& cache = iconCache();
    std::lock_guard lock(cache.mutex);
    cache.windowIcons = std::move(source);
}

QPixmap appIconPixmap(const std::string& bundleID, int size) {
    const int edge = std::max(size, 1);
    // Rows and previews draw the same few icons over and over: keep what was drawn.
    const QString key = QStringLiteral("vormelo-app-icon/%1/").arg(edge) +
                        QString::fromUtf8(bundleID.data(), static_cast<qsizetype>(bundleID.size()));
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    const FoundIcon found = findIcon(bundleID);
    if (!found.icon.isNull())
        pixmap = found.icon.pixmap(QSize(edge, edge), 1.0);
    if (pixmap.isNull())
        pixmap = symbolPixmap("app", edge, ui::secondaryText());
    else if (pixmap.size() != QSize(edge, edge))
        pixmap = pixmap.scaled(edge, edge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The generic icon of an application with no window yet is not kept: one may come.
    if (found.settled)
        QPixmapCache::insert(key, pixmap);
    return pixmap;
}

AppIcon::AppIcon(std::string bundleID, double size, QWidget* parent)
    : QWidget(parent),
      bundleID_(std::move(bundleID)),
      edge_(std::isfinite(size) ? std::clamp(static_cast<int>(std::lround(size)), 1, 1024) : 16) {
    static const bool factoryInstalled =
        (QAccessible::installFactory(decorationAccessibility), true);
    (void)factoryInstalled;
    setFixedSize(edge_, edge_);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AppIcon::setBundleID(std::string bundleID) {
    bundleID_ = std::move(bundleID);
    update();
}

QSize AppIcon::sizeHint() const {
    return {edge_, edge_};
}

void AppIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int deviceEdge = static_cast<int>(std::ceil(edge_ * devicePixelRatioF()));
    const QPixmap pixmap = appIconPixmap(bundleID_, deviceEdge);
    const QSizeF drawn = QSizeF(pixmap.size()).scaled(QSizeF(edge_, edge_), Qt::KeepAspectRatio);
    const QRectF target((edge_ - drawn.width()) / 2, (edge_ - drawn.height()) / 2, drawn.width(),
                        drawn.height());
    painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
}

}  // namespace vormelo
