/*
 * Turns SVG assets into pictures and draws them as button icons, menu icons or a small widget.
 * Asset drawing runs through paintIcon, which asks renderIcon for an image at the painter's device
 * resolution; renderIcon rasterises, tints and caches it. InkIconEngine and AppIcon keep an Ink
 * rather than a fixed colour and resolve it with now() while drawing, so a change of look needs a
 * repaint but no new icon.
 */
#include "core/ui/app_icon.h"

#include <QCache>
#include <QDir>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>

#include "core/ui/app_colors.h"
#include "core/ui/ui_resources.h"

#include <QAbstractButton>
#include <QIcon>
#include <QIconEngine>

namespace qv::ui {

namespace {

constexpr auto kAssetPrefix = "assets/images/icons/";

// The trailing t keeps an icon tinted with fully transparent black (rgba 0) apart from an untinted
// one, whose colour field is 0 as well.
QString cacheKey(const QString& asset, int px, const std::optional<QColor>& color) {
    return QStringLiteral("%1|%2|%3").arg(asset).arg(px).arg(color ? color->rgba() : 0u, 8, 16) +
           (color ? QStringLiteral("t") : QString());
}

// Draws its glyph in its ink each time it is asked for a picture, so an icon
// on a button or in a menu is in the look on screen when it is drawn.
class InkIconEngine : public QIconEngine {
public:
    InkIconEngine(GlyphPainter glyph, Ink color)
        : glyph_(std::move(glyph)), color_(std::move(color)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        glyph_(*painter, QRectF(rect), colorFor(mode));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
        // A size of 16 by 16 at scale 2 is drawn as 32 by 32 pixels and then marked with ratio 2,
        // so it covers 16 by 16 logical pixels.
        const QSize px = size * scale;
        QImage image(px, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it has to be cleared before anything is drawn
        // over it.
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            glyph_(painter, QRectF(QPointF(0, 0), QSizeF(px)), colorFor(mode));
        }
        image.setDevicePixelRatio(scale);
        return QPixmap::fromImage(image);
    }
    QIconEngine* clone() const override { return new InkIconEngine(glyph_, color_); }
    QString key() const override { return QStringLiteral("qvInkIcon"); }

private:
    QColor colorFor(QIcon::Mode mode) const {
        const QColor c = color_.now();
        return mode == QIcon::Disabled ? AppColors::dimmed(c) : c;
    }

    GlyphPainter glyph_;
    Ink color_;
};

} // namespace

QIcon inkIcon(GlyphPainter glyph, const Ink& color) {
    return QIcon(new InkIconEngine(std::move(glyph), color));
}

QIcon inkIcon(const QString& iconAsset, const Ink& color) {
    // The asset path is captured by value, because the painter function lives on in the icon after
    // this call.
    return inkIcon([iconAsset](QPainter& painter, const QRectF& box,
                               const QColor& c) { paintIcon(painter, box, iconAsset, c); },
                   color);
}

void setInkIcon(QAbstractButton* button, const QString& iconAsset, const Ink& color) {
    button->setIcon(inkIcon(iconAsset, color));
}

QString iconResourcePath(const QString& iconAsset) {
    if (iconAsset.startsWith(QLatin1String(":/")))
        return iconAsset;
    return QStringLiteral(":/") + iconAsset;
}

QImage renderIcon(const QString& iconAsset, int size, std::optional<QColor> color,
                  qreal devicePixelRatio) {
    ensureUiResources();
    // At least 1 px, since an image of size 0 is null and cannot be painted on. Size 18 at ratio
    // 1.25 gives 22.5, rounded to 23.
    const int px = std::max(1, static_cast<int>(std::lround(size * devicePixelRatio)));
    // Rasterising SVG is the expensive part; toolbars redraw the same few
    // icons all the time.
    static QCache<QString, QImage> cache(400);
    const QString key = cacheKey(iconAsset, px, color);
    // The cache owns the image behind hit and may drop it at a later insert, so a copy goes out.
    // QImage shares its pixels between copies, which keeps this cheap.
    if (QImage* hit = cache.object(key))
        return *hit;

    QSvgRenderer renderer(iconResourcePath(iconAsset));
    // A failure is not cached: a missing asset is looked up again at the next call.
    if (!renderer.isValid())
        return {};
    QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is copied into the cache.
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
    // Only the width sets the raster size, rounded up: 17.2 asks for 18. drawImage then fits the
    // square image to rect, so a rect that is not square stretches the icon.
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
        // Listed without the ":/" in front, the form that iconResourcePath and the icon functions
        // take.
        out << QLatin1String(kAssetPrefix) + name;
    }
    return out;
}

AppIcon::AppIcon(QString iconAsset, int size, std::optional<Ink> color, QWidget* parent)
    : QWidget(parent), iconAsset_(std::move(iconAsset)), size_(size), color_(color) {
    setFixedSize(size, size);
    // Mouse events go to what lies beneath, so an icon on a clickable parent does not swallow its
    // clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AppIcon::setIconAsset(const QString& iconAsset) {
    iconAsset_ = iconAsset;
    update();
}

void AppIcon::setColor(std::optional<Ink> color) {
    color_ = color;
    update();
}

void AppIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintIcon(p, QRectF(0, 0, size_, size_), iconAsset_,
              color_ ? std::optional<QColor>(color_->now()) : std::nullopt);
}

} // namespace qv::ui

#include "moc_app_icon.cpp"
