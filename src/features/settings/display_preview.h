#pragma once

#include "features/display_settings/display_settings.h"
#include "features/live_output/display_screen_inputs.h"

#include <QWidget>
#include <memory>

namespace qv::state {
class Container;
}
namespace qv::live_output {
class DisplayScreenPainter;
}
namespace qv::verses {
class AutoFitVerseColumn;
}

namespace qv::settings {

inline constexpr auto kPreviewReference = "John 3:16 (KJV)";
inline constexpr auto kPreviewVerse =
    "For God so loved the world, that he gave his only begotten Son, that whosoever believeth in "
    "him should not perish, but have everlasting life.";

// The styles the preview draws with: on a transparent background a style
// without shadow gets a black one of size 8, so the sample stays readable.
display_settings::DisplaySettings previewStyles(display_settings::DisplaySettings s);

// A 16:9 picture of the sample verse drawn with the working copy by the live
// screen's own renderer, so shadows, underline and background images look
// as they will on the screens. A video background shows as its colour.
class PreviewPicture : public QWidget {
    Q_OBJECT
public:
    explicit PreviewPicture(state::Container& container, QWidget* parent = nullptr);
    ~PreviewPicture() override;
    void setSettings(const display_settings::DisplaySettings& settings);
    const display_settings::DisplaySettings& settings() const { return settings_; }
    // What the renderer is given.
    const live_output::DisplayScreenInputs& inputs() const { return inputs_; }
    display_settings::DisplaySettings drawnSettings() const;
    // The verse column as the renderer last fitted it.
    const verses::AutoFitVerseColumn* sample() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width * 9 / 16; }
    QSize sizeHint() const override { return {440, 248}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    display_settings::DisplaySettings settings_;
    live_output::DisplayScreenInputs inputs_;
    std::unique_ptr<live_output::DisplayScreenPainter> painter_;
};

// "Preview" and the picture, centred and at most 440 wide.
class PreviewPane : public QWidget {
    Q_OBJECT
public:
    PreviewPane(state::Container& container, QWidget* parent = nullptr);
    PreviewPicture* picture() const { return picture_; }

private:
    PreviewPicture* picture_;
};

} // namespace qv::settings
