#include "core/ui/app_icon.h"

#include <QCache>
#include <QDir>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>

#include "core/ui/ui_resources.h"

namespace qv::ui {

namespace {

constexpr auto kAssetPrefix = "assets/images/icons/";

QString cacheKey(const QString& asset, int px, const std::optional<QColor>& color) {
    return QStringLiteral("%1|%2|%3").arg(asset).arg(px).arg(color ? color->rgba() : 0u, 8, 16) +
           (color ? QStringLiteral("t") : QString());
}

} // namespace

QString iconResourcePath(const QString& iconAsset) {
    if (iconAsset.startsWith(QLatin1String(":/")))
        return iconAsset;
    return QStringLiteral(":/") + iconAsset;
}

QImage renderIcon(const QString& iconAsset, int size, std::optional<QColor> color,
                  qreal devicePixelRatio) {
    ensureUiResources();
    const int px = std::max(1, static_cast<int>(std::lround(size * devicePixelRatio)));
    // Rasterising SVG is the expensive part; toolbars redraw the same few
    // icons all the time.
    static QCache<QString, QImage> cache(400);
    const QString key = cacheKey(iconAsset, px, color);
    if (QImage* hit = cache.object(key))
        return *hit;

    QSvgRenderer renderer(iconResourcePath(iconAsset));
    if (!renderer.isValid())
        return {};
    QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(0, 0, px, px));
        if (color) {
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(image.rect(), *color);
        }
    }
    image.setDevicePixelRatio(devicePixelRatio);
    cache.insert(key, new QImage(image));
    return image;
}

void paintIcon(QPainter& painter, const QRectF& rect, const QString& iconAsset,
               std::optional<QColor> color) {
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage image =
        renderIcon(iconAsset, static_cast<int>(std::ceil(rect.width())), color, dpr);
    if (!image.isNull())
        painter.drawImage(rect, image);
}

QStringList allIconAssets() {
    ensureUiResources();
    QStringList out;
    const QDir dir(QStringLiteral(":/") + QLatin1String(kAssetPrefix));
    for (const QString& name : dir.entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name)) {
        out << QLatin1String(kAssetPrefix) + name;
    }
    return out;
}

AppIcon::AppIcon(QString iconAsset, int size, std::optional<QColor> color, QWidget* parent)
    : QWidget(parent), iconAsset_(std::move(iconAsset)), size_(size), color_(color) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AppIcon::setIconAsset(const QString& iconAsset) {
    iconAsset_ = iconAsset;
    update();
}

void AppIcon::setColor(std::optional<QColor> color) {
    color_ = color;
    update();
}

void AppIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintIcon(p, QRectF(0, 0, size_, size_), iconAsset_, color_);
}

} // namespace qv::ui

#include "moc_app_icon.cpp"
