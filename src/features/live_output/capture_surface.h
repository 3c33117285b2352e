#pragma once

// The live screen drawn off screen at 1920 by 1080 for the cast windows and
// the NDI output. The main shell keeps one outside the visible area whenever
// a branch other than the follow display is shown. It watches single fields
// of the live state, so changes that do not reach the live screen (preview,
// deck, the chapter browsed) neither rebuild nor recapture it; every rebuild
// asks the render capture service for a capture after the next frame, a
// change of what is live without waiting out the capture just taken.

#include "features/display_settings/display_settings.h"
#include "features/live_output/display_screen_inputs.h"
#include "features/live_output/display_screen_painter.h"
#include "features/live_output/render_capture_service.h"

#include <QWidget>
#include <array>
#include <memory>
#include <optional>

namespace qv {
class SignOutScreens;
}

namespace qv::state {
class Container;
}

namespace qv::live_output {

class CaptureSurface : public QWidget, public CaptureTarget {
    Q_OBJECT
public:
    static constexpr const char* kSurfaceId = RenderCaptureService::kSurfaceId;
    static constexpr QSize kLogicalSize{1920, 1080};

    explicit CaptureSurface(state::Container& container, QWidget* parent = nullptr);
    ~CaptureSurface() override;

    QString surfaceId() const { return QString::fromLatin1(kSurfaceId); }
    const DisplayScreenInputs& inputs() const { return inputs_; }
    // How often the surface was built (tests).
    int buildCount() const { return builds_; }
    // How many frames were drawn over the kept backdrop (tests).
    int straightFrames() const { return straightFrames_; }
    // What the last capture drew with (tests read the fitted verse).
    const DisplayScreenPainter& painter() const { return painter_; }
    // The kept backdrop, premultiplied and straight (tests).
    const QImage& backdropImage() const { return backdrop_.premultiplied; }
    const QByteArray& straightBackdrop() const { return backdrop_.straight; }

    QSize logicalSize() const override { return kLogicalSize; }
    void renderInto(QPainter& painter) override;
    quint64 contentVersion() const override { return version_; }
    bool picturesPending() const override;
    // An opaque screen starts each frame from a kept copy of its backdrop,
    // puts back only what the last frame in that buffer drew over it, and
    // reads back only the rim, where straight and premultiplied pixels differ.
    bool renderStraight(StraightFrame& frame) override;

private:
    // What the backdrop holds inside its rounded corners.
    struct InnerPixels {
        bool opaqueOrClear = true;      // no translucent pixel
        bool opaque = true;             // every pixel opaque
        std::optional<quint32> uniform; // all one R, G, B, A word
    };
    struct Backdrop {
        bool drawn = false;
        QRect inside;
        InnerPixels inner;
        BackdropKey key;
        quint64 images = 0; // the image cache's settlings it was drawn after
        quint64 generation = 0;
        QImage premultiplied;
        QByteArray straight;
    };
    // What one of the service's buffers holds beyond the straight backdrop.
    struct Slot {
        bool known = false;
        quint64 backdrop = 0;
        QRect content;
    };

    void build(RenderCaptureService::Change change);
    const Backdrop& currentBackdrop();
    static InnerPixels innerPixels(const QImage& image, const QRect& inside);

    state::Container& container_;
    std::shared_ptr<RenderCaptureService> service_;
    DisplayScreenInputs inputs_;
    display_settings::DisplaySettings settings_;
    DisplayScreenPainter painter_;
    quint64 version_ = 0;
    int builds_ = 0;
    int straightFrames_ = 0;
    quint64 imagesSettled_ = 0;
    Backdrop backdrop_;
    std::array<Slot, 2> slots_;
    std::shared_ptr<SignOutScreens> signOutScreens_;
    int signOutKey_ = 0;
};

} // namespace qv::live_output
