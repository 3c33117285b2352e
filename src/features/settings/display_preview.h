#pragma once

#include "features/display_settings/display_settings.h"

#include <QWidget>

namespace qv::verses {
class AutoFitVerseColumn;
}
namespace qv::ui {
class VirtualCanvas;
}

namespace qv::settings {

inline constexpr auto kPreviewReference = "John 3:16 (KJV)";
inline constexpr auto kPreviewVerse =
    "For God so loved the world, that he gave his only begotten Son, that whosoever believeth in "
    "him should not perish, but have everlasting life.";

// The styles the preview draws with: on a transparent background a style
// without shadow gets a black one of size 8, so the sample stays readable.
display_settings::DisplaySettings previewStyles(display_settings::DisplaySettings s);

// A 16:9 picture of the sample verse drawn with the working copy.
class PreviewPicture : public QWidget {
    Q_OBJECT
public:
    explicit PreviewPicture(QWidget* parent = nullptr);
    void setSettings(const display_settings::DisplaySettings& settings);
    const display_settings::DisplaySettings& settings() const { return settings_; }
    verses::AutoFitVerseColumn* sample() const { return sample_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width * 9 / 16; }
    QSize sizeHint() const override { return {440, 248}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    display_settings::DisplaySettings settings_;
    ui::VirtualCanvas* canvas_;
    verses::AutoFitVerseColumn* sample_;
};

// "Preview" and the picture, centred and at most 440 wide.
class PreviewPane : public QWidget {
    Q_OBJECT
public:
    explicit PreviewPane(bool dark, QWidget* parent = nullptr);
    PreviewPicture* picture() const { return picture_; }

private:
    PreviewPicture* picture_;
};

} // namespace qv::settings
