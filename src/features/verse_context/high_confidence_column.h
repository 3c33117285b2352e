#pragma once

// The leftmost column of the verse context tab: verified detections at or
// above the operator's threshold (80, 90 or 100 %), or a 40 px rail that
// still counts them.

#include "base/json/json.h"
#include "core/ui/once_per_pass.h"
#include "features/transcription/detection_records.h"
#include "features/verse_context/context_widgets.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace qv::state {
class Container;
}

namespace qv::verses {
class KjvFormattedText;
}

namespace qv::verse_context {

// The detections the column lists, in the transcription state's order.
std::vector<transcription::DetectionRecord>
qualifyingDetections(const transcription::DetectionList& detections, double threshold);
// "90%".
QString thresholdLabel(double threshold);

// Three stops, 0.8 / 0.9 / 1.0, over a green gradient track.
class ThresholdSlider : public QWidget {
    Q_OBJECT
public:
    ThresholdSlider(double value, std::function<void(double)> onChanged, QWidget* parent = nullptr);
    double value() const { return 0.8 + 0.1 * step_; }
    // The stop a press at x chooses.
    double valueAt(double x) const;
    QSize sizeHint() const override { return {80, 24}; }
    QSize minimumSizeHint() const override { return {40, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void choose(double x);
    int step_;
    std::function<void(double)> onChanged_;
};

class HighConfidenceColumn : public QWidget {
    Q_OBJECT
public:
    static inline const QString kEmptyText = QStringLiteral("No detections at this threshold yet.");
    static constexpr int kGlowMs = 1100;

    HighConfidenceColumn(state::Container& container, bool open, double threshold,
                         std::function<void()> onHideShow, std::function<void(double)> onThreshold,
                         QWidget* parent = nullptr);

    // Tap and double tap on a card (the card waits for the double-tap interval).
    void tapDetection(const Json& record, bool toLive);

private:
    // A shown card, what it shows and the parts that take new content.
    struct Card {
        bool filled = false;
        transcription::DetectionRecord record;
        bool showSource = false;
        bool previewed = false;
        bool glowing = false;
        QPointer<TapRow> widget;
        // What the card's taps act on (the card may show another record later).
        std::shared_ptr<Json> tapRecord;
        QLabel* label = nullptr;
        QLabel* pill = nullptr;
        verses::KjvFormattedText* text = nullptr;
        QLabel* source = nullptr;
        QWidget* buttons = nullptr;
    };

    void updateBody();
    void updateBadge(std::size_t count);
    void updateCards(const std::vector<transcription::DetectionRecord>& shown);
    QWidget* buildOpenHeader();
    Card makeCard();
    void fillCard(Card& card, const transcription::DetectionRecord& record, bool showSource,
                  bool previewed, bool glow);
    QWidget* buildButtons(const Json& record);

    state::Container& container_;
    bool open_;
    double threshold_;
    std::function<void()> onHideShow_;
    std::function<void(double)> onThreshold_;
    QVBoxLayout* body_;
    // A detection that fires itself changes the records and then the preview
    // verse in one pass: one update of the body after both.
    ui::OncePerPass bodyUpdate_{this, [this] { updateBody(); }};
    // Made when first needed, then shown or hidden.
    QLabel* badge_ = nullptr;
    QWidget* empty_ = nullptr;
    QWidget* scroll_ = nullptr;
    // The cards' list, in order.
    QVBoxLayout* list_ = nullptr;
    std::vector<Card> cards_;
};

} // namespace qv::verse_context
