/*
 * Builds the row of controls for text colour, shadow and background, and defines the edits they
 * make to the working copy. Each edit takes the settings by value and returns a changed copy, or
 * nothing when image mode has no image to show. The callbacks run these edits through DraftAccess,
 * which reads the working copy at the moment of the click, so changes made since the row was built
 * are kept. The settings passed to the constructor supply only the starting values of the widgets.
 */
#include "features/settings/decoration_controls.h"

#include "features/backgrounds/widgets/bg_image_pill_button.h"
#include "features/settings/decoration_buttons.h"
#include "features/settings/settings_look.h"

#include <QHBoxLayout>
#include <cmath>

namespace qv::settings {

using display_settings::BackgroundMode;
using display_settings::BgFitMode;
using display_settings::TextStyleSettings;

namespace {

constexpr auto kFontIcon = "assets/images/icons/mingcute--font-line.svg";
constexpr auto kPaintIcon = "assets/images/icons/mingcute--paint-line.svg";

// An address that is set but empty counts as no image, just like one that is not set.
bool hasImage(const DisplaySettings& s) {
    return s.bgImageUrl && !s.bgImageUrl->isEmpty();
}

} // namespace

DisplaySettings withTransparentBackground(DisplaySettings s) {
    s.bgMode = BackgroundMode::transparent;
    return s;
}

DisplaySettings withSolidBackground(DisplaySettings s) {
    s.bgMode = BackgroundMode::solid;
    return s;
}

// Also switches to solid mode, so picking a colour during image, video or transparent mode
// replaces that background in one step.
DisplaySettings withSolidColor(DisplaySettings s, std::uint32_t color) {
    s.bgMode = BackgroundMode::solid;
    s.bgColor = color;
    return s;
}

DisplaySettings withToggledFit(DisplaySettings s) {
    // Only fill turns to fit; every other value turns to fill.
    s.bgFitMode = s.bgFitMode == BgFitMode::fill ? BgFitMode::fit : BgFitMode::fill;
    return s;
}

std::optional<DisplaySettings> withImageBackground(DisplaySettings s) {
    if (!hasImage(s))
        return std::nullopt;
    s.bgMode = BackgroundMode::image;
    return s;
}

QString shadowTooltip(double size) {
    if (size <= 0)
        return QStringLiteral("Shadow — off");
    // llround takes halves away from zero, so 2.5 reads "3px". Only the text is rounded.
    return QStringLiteral("Shadow — %1px").arg(std::llround(size));
}

// The closures hold their own copies of draft, so they do not depend on the caller's reference. An
// empty openBgColorPicker or openLibrary is passed on as an empty action, so onPickColor and
// onChooseImage can be empty too.
BackgroundPillActions pillActions(const DraftAccess& draft, std::function<void()> openBgColorPicker,
                                  std::function<void()> openLibrary) {
    BackgroundPillActions a;
    a.onTransparent = [draft] { draft.apply(withTransparentBackground); };
    a.onSolid = [draft] { draft.apply(withSolidBackground); };
    a.onPickColor = std::move(openBgColorPicker);
    a.onToggleFit = [draft] { draft.apply(withToggledFit); };
    // With an image address the mode changes and the library stays shut. Without one the draft is
    // left as it is and the library opens, provided a callback was given.
    a.onImage = [draft, openLibrary] {
        if (std::optional<DisplaySettings> next = withImageBackground(draft.current()))
            draft.change(*next);
        else if (openLibrary)
            openLibrary();
    };
    a.onChooseImage = openLibrary;
    return a;
}

DecorationControls::DecorationControls(StyleTarget target, const DisplaySettings& settings,
                                       DraftAccess draft, std::function<void()> openBgColorPicker,
                                       std::function<void()> openLibrary, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("decorationControls"));
    // This reference points into the caller's settings, so it only feeds starting values below.
    // The callbacks look the style up again in the copy they receive.
    const TextStyleSettings& style = editedStyle(settings, target);
    // Changes one part of the edited style and keeps the rest: a verse colour pick copies s.verse,
    // sets its color and puts it back, leaving s.reference alone. The target is captured by value,
    // so this row keeps writing to the style it was built for.
    auto writeStyle = [draft, target](std::function<void(TextStyleSettings&)> change) {
        draft.apply([target, change](DisplaySettings s) {
            TextStyleSettings next = editedStyle(s, target);
            change(next);
            return withEditedStyle(s, target, next);
        });
    };
    textColor_ =
        new ColorSwatchButton(QLatin1String(kFontIcon),
                              target == StyleTarget::verse ? QStringLiteral("Verse text colour")
                                                           : QStringLiteral("Reference colour"),
                              style.color, [writeStyle](std::uint32_t c) {
                                  writeStyle([c](TextStyleSettings& s) { s.color = c; });
                              });
    shadow_ = new ShadowButton(
        style.shadowColor, style.shadowSize,
        [writeStyle](std::uint32_t c) {
            writeStyle([c](TextStyleSettings& s) { s.shadowColor = c; });
        },
        [writeStyle](double size) {
            writeStyle([size](TextStyleSettings& s) { s.shadowSize = size; });
        });
    bgColor_ = new ColorSwatchButton(
        QLatin1String(kPaintIcon), QStringLiteral("Background colour"), settings.bgColor,
        [draft](std::uint32_t c) {
            draft.apply([c](DisplaySettings s) { return withSolidColor(std::move(s), c); });
        });
    // The pill below gets copies of these same callbacks, so running one through actions() does
    // what the pill's own callback does.
    actions_ = pillActions(draft, std::move(openBgColorPicker), std::move(openLibrary));
    backgrounds::BgImagePillButton::Actions pill;
    pill.onSolid = actions_.onSolid;
    pill.onPickColour = actions_.onPickColor;
    pill.onImage = actions_.onImage;
    pill.onChooseImage = actions_.onChooseImage;
    pill.onToggleFit = actions_.onToggleFit;
    pill.onTransparent = actions_.onTransparent;
    pill_ = new backgrounds::BgImagePillButton(backgrounds::BgImagePillButton::inputsFor(settings),
                                               pill);
    pill_->setObjectName(QStringLiteral("backgroundPill"));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    // The spacing is zero because the gaps differ: 8, 12 and 8. Adding the widgets to the layout
    // also gives them this row as parent, which owns them from then on.
    line->setSpacing(0);
    line->addWidget(textColor_);
    line->addSpacing(8);
    line->addWidget(shadow_);
    line->addSpacing(12);
    line->addWidget(bgColor_);
    line->addSpacing(8);
    line->addWidget(pill_);
    line->addStretch(1);
}

} // namespace qv::settings

#include "moc_decoration_controls.cpp"
