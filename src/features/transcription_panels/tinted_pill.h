#pragma once

#include "core/ui/scaled_text.h"

#include <QColor>

namespace qv::transcription_panels {

// A plain-text label on a rounded fill: the count badge, the confidence of a
// tile, the box of trigger words.
class TintedPill : public ui::StyledLabel {
    Q_OBJECT
public:
    // radius < 0: fully rounded ends.
    TintedPill(const QString& text, ui::TextStyle style, ui::Ink fill, double radius = -1,
               QWidget* parent = nullptr);

    QColor fill() const { return fill_.now(); }
    void setFill(ui::Ink fill);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ui::Ink fill_;
    double radius_;
};

} // namespace qv::transcription_panels
