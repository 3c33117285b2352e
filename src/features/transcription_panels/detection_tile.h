#pragma once

#include "base/json/json.h"
#include "features/transcription_panels/detection_texts.h"

#include <QWidget>
#include <functional>
#include <memory>

class QVBoxLayout;

namespace qv {
class Timer;
}
namespace qv::state {
class Container;
}
namespace qv::ui {
class StyledLabel;
}

namespace qv::transcription_panels {

class TintedPill;

// One visible detection: reference and confidence, the verse, optionally the
// words that triggered it, and the verse buttons while it is in preview. A
// tap previews it once the double-tap interval has passed; a double tap puts
// it live without a preview first.
class DetectionTile : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGlowMs = 1100;
    static constexpr QRgb kGlowColor = 0xFFFFC107;

    struct Options {
        bool showSourceText = false;
        bool inPreview = false;
        // Staging the detection: false for preview, true for live.
        std::function<void(const Json& record, bool goLive)> onStage{};
    };

    DetectionTile(state::Container& container, transcription::DetectionRecord record,
                  Options options, QWidget* parent = nullptr);
    ~DetectionTile() override;

    const transcription::DetectionRecord& record() const { return record_; }
    const DetectionFields& fields() const { return fields_; }
    bool glowing() const { return glowing_; }
    bool hasActions() const { return actions_ != nullptr; }
    QWidget* actions() const { return actions_; }
    bool singleTapPending() const;
    QString percentText() const;
    QString triggerText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void buildHeader(QVBoxLayout* column);
    void buildActions(QVBoxLayout* column);
    void scheduleGlowEnd();

    state::Container& container_;
    transcription::DetectionRecord record_;
    DetectionFields fields_;
    Options options_;
    bool glowing_ = false;
    bool pressed_ = false;
    QWidget* actions_ = nullptr;
    TintedPill* percent_ = nullptr;
    TintedPill* trigger_ = nullptr;
    std::unique_ptr<Timer> singleTap_;
    std::unique_ptr<Timer> glowEnd_;
};

} // namespace qv::transcription_panels
