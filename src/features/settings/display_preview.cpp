#include "features/settings/display_preview.h"

#include "core/ui/checkerboard_background.h"
#include "core/ui/virtual_canvas.h"
#include "features/settings/settings_look.h"
#include "features/verses/widgets/auto_fit_verse_column.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace qv::settings {

using display_settings::BackgroundMode;
using display_settings::DisplaySettings;
using display_settings::TextAlign;
using display_settings::TextStyleSettings;
using display_settings::VerseVerticalAlign;

namespace {

ui::TextStyle textStyle(const TextStyleSettings& s) {
    ui::TextStyle style;
    style.family = s.fontFamily;
    style.fontSize = s.size;
    style.fontWeight = int(s.fontWeightValue());
    style.color = QColor::fromRgba(s.color);
    style.italic = s.italic;
    return style;
}

Qt::Alignment alignment(TextAlign align) {
    switch (align) {
    case TextAlign::left:
        return Qt::AlignLeft;
    case TextAlign::right:
        return Qt::AlignRight;
    case TextAlign::justify:
        return Qt::AlignJustify;
    case TextAlign::center:
        break;
    }
    return Qt::AlignHCenter;
}

verses::VerticalAlign vertical(VerseVerticalAlign align) {
    switch (align) {
    case VerseVerticalAlign::top:
        return verses::VerticalAlign::top;
    case VerseVerticalAlign::bottom:
        return verses::VerticalAlign::bottom;
    case VerseVerticalAlign::middle:
        break;
    }
    return verses::VerticalAlign::middle;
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

PreviewPicture::PreviewPicture(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("previewPicture"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    canvas_ = new ui::VirtualCanvas(this);
    sample_ = new verses::AutoFitVerseColumn;
    canvas_->setChild(sample_);
}

void PreviewPicture::setSettings(const DisplaySettings& settings) {
    settings_ = settings;
    const DisplaySettings drawn = previewStyles(settings);
    verses::AutoFitVerseInputs in;
    in.reference = QString::fromUtf8(kPreviewReference);
    in.referenceStyle = textStyle(drawn.reference);
    in.referenceAlign = alignment(drawn.reference.textAlign);
    in.verseText = QString::fromUtf8(kPreviewVerse);
    in.verseStyle = textStyle(drawn.verse);
    in.verseStyle.height = 1.25;
    in.verseAlign = alignment(drawn.verse.textAlign);
    in.minVerseFontSize = 36;
    in.minReferenceFontSize = 32;
    in.gap = 24;
    in.verseVerticalAlign = vertical(drawn.verse.verticalAlign);
    in.referenceVerticalAlign = vertical(drawn.reference.verticalAlign);
    in.showKjvItalics = drawn.showKjvItalics;
    sample_->setInputs(in);
    update();
    canvas_->update();
}

void PreviewPicture::resizeEvent(QResizeEvent*) {
    canvas_->setGeometry(rect());
}

void PreviewPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 12, 12);
    p.setClipPath(clip);
    if (settings_.bgMode == BackgroundMode::transparent) {
        for (const auto& cell :
             ui::checkerboardCells(size(), 12, ui::CheckerboardBackground::kLightColor,
                                   ui::CheckerboardBackground::kDarkColor))
            p.fillRect(cell.rect, QColor::fromRgba(cell.color));
    } else {
        // A video background shows as its colour here; an image is drawn over
        // it once the background image renderer is in place.
        p.fillRect(rect(), QColor::fromRgba(settings_.bgColor));
    }
}

PreviewPane::PreviewPane(bool dark, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("previewPane"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* heading = new QLabel(QStringLiteral("Preview"), this);
    QFont f = heading->font();
    f.setPixelSize(14);
    f.setBold(true);
    heading->setFont(f);
    heading->setStyleSheet(QStringLiteral("color: %1;").arg(look::text(dark).name()));
    picture_ = new PreviewPicture(this);
    picture_->setMaximumWidth(440);
    column->addWidget(heading, 0, Qt::AlignHCenter);
    column->addWidget(picture_, 0, Qt::AlignHCenter);
    picture_->setFixedSize(440, 248);
}

} // namespace qv::settings
