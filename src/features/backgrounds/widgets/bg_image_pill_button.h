#pragma once

#include "features/display_settings/display_settings.h"

#include <QColor>
#include <QWidget>
#include <array>
#include <functional>

namespace qv::backgrounds {

// The background mode pill: four small squares that switch the live
// background between transparent, a solid colour and an image or video, and
// toggle the image's fit. Its users derive the inputs from the display
// settings they show and bind the actions.
class BgImagePillButton : public QWidget {
    Q_OBJECT
public:
    enum class Square { transparent, colour, image, fit };
    static constexpr int kSquare = 26;

    struct Inputs {
        display_settings::BgFitMode fitMode = display_settings::BgFitMode::fill;
        display_settings::BackgroundMode mode = display_settings::BackgroundMode::solid;
        QColor colour = Qt::black;
        bool hasImage = false;
        bool operator==(const Inputs&) const = default;
    };
    struct Actions {
        std::function<void()> onSolid{};
        std::function<void()> onPickColour{};
        std::function<void()> onImage{};
        std::function<void()> onChooseImage{};
        std::function<void()> onToggleFit{};
        std::function<void()> onTransparent{};
    };

    // The inputs as the pill reads them from display settings.
    static Inputs inputsFor(const display_settings::DisplaySettings& settings);

    BgImagePillButton(Inputs inputs, Actions actions, QWidget* parent = nullptr);

    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return inputs_; }
    // The square of the active choice, if any.
    std::optional<Square> activeSquare() const;
    bool fitEnabled() const;
    QString tooltip(Square square) const;
    QWidget* square(Square square) const { return squares_[static_cast<int>(square)]; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class PillSquare;
    QColor foreground() const;
    void refresh();

    Inputs inputs_;
    Actions actions_;
    std::array<QWidget*, 4> squares_{};
};

} // namespace qv::backgrounds
