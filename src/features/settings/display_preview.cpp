/*
 * Draws a sample verse with the working copy's settings and places it under a heading.
 * PreviewPicture keeps the settings it was last given and, on each paint, passes an adjusted copy
 * with the fixed sample verse to the live renderer. New settings and finished image loads only
 * schedule a repaint, so the fitted verse column can lag behind the settings until the next paint.
 * PreviewPane fixes the picture's size.
 */
#include "features/settings/display_preview.h"

#include "core/ui/checkerboard_background.h"
#include "core/ui/theme_host.h"
#include "features/live_output/display_screen_painter.h"
#include "features/media/image_cache.h"
#include "features/settings/settings_look.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace qv::settings {

using display_settings::BackgroundMode;
using display_settings::DisplaySettings;
using display_settings::TextStyleSettings;

namespace {

constexpr double kCornerRadius = 12;

verses::VerseRefPtr sampleVerse() {
    // Built once on first use; later calls return a pointer to the same verse.
    static const verses::VerseRefPtr verse = [] {
        auto v = std::make_shared<verses::VerseRef>();
        v->book = QStringLiteral("John");
        v->chapter = 3;
        v->verse = 16;
        v->version = QStringLiteral("KJV");
        v->text = QString::fromUtf8(kPreviewVerse);
        return v;
    }();
    return verse;
}

} // namespace

DisplaySettings previewStyles(DisplaySettings s) {
    if (s.bgMode != BackgroundMode::transparent)
        return s;
    for (TextStyleSettings* style : {&s.verse, &s.reference})
        if (style->shadowSize <= 0) {
            style->shadowSize = 8;
            style->shadowColor = 0xFF000000;
        }
    return s;
}

PreviewPicture::PreviewPicture(state::Container& container, QWidget* parent)
    : QWidget(parent), painter_(std::make_unique<live_output::DisplayScreenPainter>(container)) {
    setObjectName(QStringLiteral("previewPicture"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Lets a layout derive the height from the width through heightForWidth(); the flag in the
    // size policy is what makes layouts ask.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    inputs_.verse = sampleVerse();
    // A background image that finished loading shows at once.
    connect(&painter_->images(), &media::ImageCache::settled, this, [this] { update(); });
}

// Defined here because the header only forward-declares DisplayScreenPainter, and unique_ptr needs
// the complete type to delete it.
PreviewPicture::~PreviewPicture() = default;

void PreviewPicture::setSettings(const DisplaySettings& settings) {
    settings_ = settings;
    update();
}

DisplaySettings PreviewPicture::drawnSettings() const {
    // A video background shows as its colour: no poster, no dim layer.
    DisplaySettings drawn = settings_;
    // Only the copy loses its poster, so settings() still returns what was set.
    if (drawn.bgMode == BackgroundMode::video)
        drawn.bgVideoPosterPath.reset();
    return drawn;
}

const verses::AutoFitVerseColumn* PreviewPicture::sample() const {
    return &painter_->verseColumn();
}

void PreviewPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    // The clip has to be set before the checkerboard is drawn, or its square cells would show
    // outside the rounded corners.
    p.setClipPath(shape);
    // The checkerboard goes down first so that the renderer's text lands on top of it.
    if (settings_.bgMode == BackgroundMode::transparent) {
        for (const auto& cell :
             ui::checkerboardCells(size(), 12, ui::CheckerboardBackground::kLightColor,
                                   ui::CheckerboardBackground::kDarkColor))
            p.fillRect(cell.rect, QColor::fromRgba(cell.color));
    }
    painter_->paintBox(p, QRectF(rect()), shape, inputs_, drawnSettings());
}

PreviewPane::PreviewPane(state::Container& container, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("previewPane"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* heading = new QLabel(QStringLiteral("Preview"), this);
    QFont f = heading->font();
    f.setPixelSize(14);
    f.setBold(true);
    heading->setFont(f);
    ui::setLookStyleSheet(
        heading, [] { return QStringLiteral("color: %1;").arg(look::text().now().name()); });
    picture_ = new PreviewPicture(container, this);
    picture_->setMaximumWidth(440);
    column->addWidget(heading, 0, Qt::AlignHCenter);
    column->addWidget(picture_, 0, Qt::AlignHCenter);
    // This sets both minimum and maximum, so the picture stays this size in the pane. The exact
    // 16:9 height is 440 × 9 / 16 = 247.5, taken up to 248 here.
    picture_->setFixedSize(440, 248);
}

} // namespace qv::settings

#include "moc_display_preview.cpp"
