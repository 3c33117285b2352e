/*
 * Shows one local video as a tile and builds the texts that describe it. The constructor reads the
 * poster once, hooks up the taps and makes a button only for a callback that was given, so rename_
 * and delete_ can stay null. After that resizeEvent places the buttons that exist, and paintEvent
 * draws from the stored members without touching the disk for the poster.
 */
#include "features/media/widgets/media_video_tile.h"

#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/paint_util.h"
#include "core/ui/quorvantis_tooltip.h"
#include "features/backgrounds/widgets/circle_icon_button.h"
#include "features/backgrounds/widgets/tap_detector.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

namespace qv::media {

namespace {

// Side of a round button; resizeEvent subtracts it to get from a right edge to a left one.
constexpr int kButton = 22;
const char* kPlay = "assets/images/icons/mingcute--play-circle-fill.svg";

// Gives a null image for an absent, empty or unreadable path, which paintEvent answers with the
// bare play mark. It runs in the constructor, so the decoding holds up whoever builds the tile.
QImage readPoster(const std::optional<QString>& path) {
    if (!path || path->isEmpty() || !QFileInfo(*path).isFile())
        return {};
    QImageReader reader(*path);
    // Posters are small frames; a huge file here is not one.
    if (reader.size().isValid() &&
        reader.size().width() * qint64(reader.size().height()) > qint64(8192) * 8192)
        return {};
    // Set before read() so the full-size frame is not what the tile keeps: 1920×1080 comes out as
    // 480×270.
    reader.setScaledSize(reader.size().scaled(480, 480, Qt::KeepAspectRatio));
    return reader.read();
}

} // namespace

// Units step by 1024, and each limit belongs to the larger unit: 1048576 bytes is "1.0 MB", while
// one byte less still rounds to "1024 KB". Below half a kilobyte the text is "0 KB".
QString MediaVideoTile::fileSizeText(qint64 bytes) {
    if (bytes < 1048576)
        return QStringLiteral("%1 KB").arg(bytes / 1024.0, 0, 'f', 0);
    if (bytes < 1073741824)
        return QStringLiteral("%1 MB").arg(bytes / 1048576.0, 0, 'f', 1);
    return QStringLiteral("%1 GB").arg(bytes / 1073741824.0, 0, 'f', 2);
}

QString MediaVideoTile::libraryTooltip(const MediaItem& item) {
    QStringList lines{item.displayName};
    // Needs both numbers; with only one known the line is left out.
    if (item.width && item.height)
        lines << QStringLiteral("%1 × %2").arg(*item.width).arg(*item.height);
    lines << fileSizeText(item.sizeBytes) << QStringLiteral("On this computer");
    return lines.join(QLatin1Char('\n'));
}

// The poster path is taken from item_, since the parameter has been moved from by then; item_ must
// stay declared before poster_.
MediaVideoTile::MediaVideoTile(MediaItem item, bool selected, QString tooltip, Actions actions,
                               QWidget* parent)
    : QWidget(parent), item_(std::move(item)), selected_(selected), tooltip_(std::move(tooltip)),
      poster_(readPoster(item_.posterPath)) {
    setObjectName(QStringLiteral("videoTile"));
    setCursor(Qt::PointingHandCursor);
    backgrounds::TapDetector::attach(this,
                                     {.onTap = actions.onTap, .onDoubleTap = actions.onDoubleTap});
    if (actions.onRename) {
        rename_ = new backgrounds::CircleIconButton(
            QStringLiteral("Rename"),
            QStringLiteral("assets/images/icons/mingcute--pencil-fill.svg"), kButton, 14, this);
        connect(rename_, &QAbstractButton::clicked, this, actions.onRename);
    }
    if (actions.onDelete) {
        delete_ = new backgrounds::CircleIconButton(
            QStringLiteral("Delete"),
            QStringLiteral("assets/images/icons/mingcute--close-fill.svg"), kButton, 14, this);
        connect(delete_, &QAbstractButton::clicked, this, actions.onDelete);
    }
    ui::QuorvantisTooltip::attach(this, tooltip_);
}

// At width 160 delete_ starts at 134 and rename_ at 106, which leaves 6 pixels between them.
// Without delete_, rename_ takes the corner place at 134.
void MediaVideoTile::resizeEvent(QResizeEvent*) {
    if (delete_)
        delete_->move(width() - 4 - kButton, 4);
    if (rename_)
        rename_->move(width() - (delete_ ? 32 : 4) - kButton, 4);
}

void MediaVideoTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, 8, 8);
    // Rounds the corners of all that follows, poster included, until the clip is lifted for the
    // selection ring.
    p.setClipPath(shape);
    p.fillRect(box, Qt::black);
    const QPointF c = box.center();
    if (poster_.isNull()) {
        ui::paintIcon(p, QRectF(c - QPointF(15, 15), QSizeF(30, 30)), QLatin1String(kPlay),
                      QColor(255, 255, 255, 178));
    } else {
        // Fits the whole poster without cropping: 480×270 in a 160×160 tile becomes 160×90, with
        // the black fill showing above and below.
        QRectF target(QPointF(), QSizeF(poster_.size()).scaled(box.size(), Qt::KeepAspectRatio));
        target.moveCenter(c);
        p.drawImage(target, poster_);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 89));
        p.drawEllipse(c, 17, 17);
        ui::paintIcon(p, QRectF(c - QPointF(11, 11), QSizeF(22, 22)), QLatin1String(kPlay),
                      QColor(Qt::white));
    }
    QFont font = p.font();
    font.setPixelSize(9);
    font.setWeight(QFont::Bold);
    p.setFont(font);
    // Measured with the 9 pixel bold font set just above, plus 6 pixels of padding at each side.
    const QRectF badge(6, 6, QFontMetrics(font).horizontalAdvance(QStringLiteral("VIDEO")) + 12,
                       15);
    p.setPen(Qt::NoPen);
    p.setBrush(ui::colorAt(ui::AppColors::sky500, 85));
    p.drawRoundedRect(badge, 6, 6);
    p.setPen(Qt::white);
    p.drawText(badge, Qt::AlignCenter, QStringLiteral("VIDEO"));

    font.setPixelSize(11);
    font.setWeight(QFont::Normal);
    p.setFont(font);
    const QFontMetrics metrics(font);
    const QRectF chip(6, box.height() - 6 - 19, box.width() - 12, 19);
    // Elided to the same inset rectangle the name is drawn in; the two insets must change
    // together.
    const QString name = ui::elideForBox(p, metrics, item_.displayName, chip.adjusted(6, 0, -6, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 153));
    p.drawRoundedRect(chip, 6, 6);
    p.setPen(Qt::white);
    p.drawText(chip.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, name);
    // Drawn last to lie over poster and chip. The 3 pixel pen runs 1.5 pixels inside the edge, so
    // the ring covers exactly the outer 3 pixels.
    if (selected_) {
        p.setClipping(false);
        p.setPen(QPen(QColor::fromRgb(ui::AppColors::sky500), 3));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(1.5, 1.5, -1.5, -1.5), 8, 8);
    }
}

} // namespace qv::media

#include "moc_media_video_tile.cpp"
