/*
 * Draws one image tile and fills it from a shared cache. The constructor wires taps, the optional
 * buttons, the tooltip and the fade, then starts the load. A cached image shows at once; otherwise
 * a coroutine stores the image later and starts the fade, whose value changes cause repaints.
 * Painting works from the stored image, the fade value and the selected flag, with an icon
 * standing in while there is no image.
 */
#include "features/backgrounds/widgets/image_thumbnail_tile.h"

#include "base/async/spawn.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/quorvantis_tooltip.h"
#include "core/ui/tween.h"
#include "features/backgrounds/image_cache.h"
#include "features/backgrounds/widgets/circle_icon_button.h"
#include "features/backgrounds/widgets/tap_detector.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace qv::backgrounds {

namespace {

constexpr int kButton = 22;
const char* kPicIcon = "assets/images/icons/mingcute--pic-line.svg";

} // namespace

ImageThumbnailTile::ImageThumbnailTile(BackgroundImage image, bool selected,
                                       std::shared_ptr<ImageCache> cache, Actions actions,
                                       QWidget* parent)
    : QWidget(parent), image_(std::move(image)), selected_(selected), cache_(std::move(cache)),
      fade_(new ui::Tween(this)) {
    setObjectName(QStringLiteral("imageTile"));
    setCursor(Qt::PointingHandCursor);
    setMinimumSize(64, 36);
    TapDetector::attach(this, {.onTap = actions.onTap, .onDoubleTap = actions.onDoubleTap});
    // A button exists only when its action does; the pointer stays null otherwise, and
    // placeButtons() relies on that.
    if (actions.onRename) {
        rename_ = new CircleIconButton(
            QStringLiteral("Rename image"),
            QStringLiteral("assets/images/icons/mingcute--pencil-fill.svg"), kButton, 12, this);
        connect(rename_, &QAbstractButton::clicked, this, actions.onRename);
    }
    if (actions.onDelete) {
        delete_ = new CircleIconButton(
            QStringLiteral("Delete image"),
            QStringLiteral("assets/images/icons/mingcute--close-fill.svg"), kButton, 12, this);
        connect(delete_, &QAbstractButton::clicked, this, actions.onDelete);
    }
    ui::QuorvantisTooltip::attach(this, tooltipText());
    // Connected before startLoad(), which may move the tween. qOverload<> picks the update() that
    // takes no arguments.
    connect(fade_, &ui::Tween::valueChanged, this, qOverload<>(&QWidget::update));
    startLoad();
}

QString ImageThumbnailTile::tooltipText() const {
    return imageTooltip(image_);
}

void ImageThumbnailTile::setSelected(bool selected) {
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
}

void ImageThumbnailTile::startLoad() {
    // With no address or no cache the tile keeps its icon, and loadFailed() stays false because
    // nothing was tried.
    if (!image_.thumbnailUrl || image_.thumbnailUrl->isEmpty() || !cache_)
        return;
    const QString key = ImageCache::thumbnailKey(image_.id);
    // An image already in the cache skips the fade, so tiles built again do not flicker.
    if (auto ready = cache_->cached(key)) {
        thumbnail_ = *ready;
        fade_->setProgress(1);
        return;
    }
    // The load can outlast the tile: the QPointer turns null when the tile is destroyed, while the
    // shared pointer keeps the cache alive through the wait.
    QPointer<ImageThumbnailTile> self(this);
    auto cache = cache_;
    // The lambda captures nothing on purpose: parameters are copied into the coroutine's frame,
    // whereas captures would die with the closure when startLoad() returns.
    auto load = [](QPointer<ImageThumbnailTile> self, std::shared_ptr<ImageCache> cache,
                   QString key, QString url) -> QCoro::Task<> {
        try {
            QImage image = co_await cache->load(key, url);
            // The tile may have gone during the wait, so this check must come before any member is
            // touched.
            if (!self)
                co_return;
            self->thumbnail_ = image;
            self->fade_->forward(kFadeMs);
        } catch (...) {
            // A failed load is kept inside the coroutine; the tile only records it and goes on
            // showing the icon.
            if (self) {
                self->failed_ = true;
                self->update();
            }
        }
    };
    spawn(load(self, cache, key, *image_.thumbnailUrl));
}

void ImageThumbnailTile::resizeEvent(QResizeEvent*) {
    placeButtons();
}

void ImageThumbnailTile::placeButtons() {
    if (delete_)
        delete_->move(width() - 4 - kButton, 4);
    // At a width of 200, delete sits at 174 and rename at 148, which leaves 4 pixels between them;
    // without delete, rename moves to 174.
    if (rename_)
        rename_->move(width() - (delete_ ? 30 : 4) - kButton, 4);
}

void ImageThumbnailTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, 8, 8);
    p.setClipPath(shape);
    p.fillRect(box, QColor::fromRgb(ui::AppColors::slate800));
    if (!thumbnail_.isNull()) {
        // Fits the whole image inside the tile: a square thumbnail in a 160 by 90 tile becomes 90
        // by 90, with 35 pixels of background on either side.
        QSizeF size = QSizeF(thumbnail_.size()).scaled(box.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(0, 0), size);
        target.moveCenter(box.center());
        p.setOpacity(fade_->value());
        p.drawImage(target, thumbnail_);
        // Without this reset the chip and the selection mark would fade along with the image.
        p.setOpacity(1);
    } else {
        const QRectF icon(box.center().x() - 14, box.center().y() - 14, 28, 28);
        ui::paintIcon(p, icon, QLatin1String(kPicIcon), QColor::fromRgb(ui::AppColors::slate400));
    }
    // The aspect chip.
    QFont font = p.font();
    font.setPixelSize(10);
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    const QString label = image_.aspectLabel();
    const int textWidth = QFontMetrics(font).horizontalAdvance(label);
    // The chip grows with its text, 5 pixels to spare on each side.
    const QRectF chip(6, box.height() - 6 - 16, textWidth + 10, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 140));
    p.drawRoundedRect(chip, 6, 6);
    p.setPen(Qt::white);
    p.drawText(chip, Qt::AlignCenter, label);
    if (selected_) {
        p.setClipping(false);
        const QRectF check(box.width() - 6 - 18, box.height() - 6 - 18, 18, 18);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(check.adjusted(2, 2, -2, -2));
        ui::paintIcon(p, check, QStringLiteral("assets/images/icons/mingcute--check-fill.svg"),
                      QColor::fromRgb(ui::AppColors::sky500));
        // A stroke is centred on its path, so insetting by half of its 3 pixels keeps all of it
        // within the tile.
        QPen border(QColor::fromRgb(ui::AppColors::sky500), 3);
        p.setPen(border);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(1.5, 1.5, -1.5, -1.5), 8, 8);
    }
}

} // namespace qv::backgrounds

#include "moc_image_thumbnail_tile.cpp"
