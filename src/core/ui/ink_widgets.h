#pragma once

#include "core/ui/ink.h"

#include <QWidget>

namespace qv::ui {

// A box filled with an ink (a band behind a row, a header strip), drawn in
// the look on screen now.
class InkBox : public QWidget {
    Q_OBJECT
public:
    explicit InkBox(Ink fill, QWidget* parent = nullptr);

    void setFill(Ink fill);
    QColor fill() const { return fill_.now(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Ink fill_;
};

// A thin line in an ink (1 px high unless the caller sizes it otherwise).
QWidget* divider(const Ink& color, QWidget* parent = nullptr);

} // namespace qv::ui
