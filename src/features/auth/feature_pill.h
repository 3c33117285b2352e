#pragma once

#include "core/ui/ink.h"

#include <QColor>
#include <QString>
#include <QWidget>

namespace qv::auth {

// One feature named on the sign-in page: a 14 px icon tinted in the colour,
// 6 px, and the label in 12 px medium weight in the same colour.
class FeaturePill : public QWidget {
    Q_OBJECT
public:
    static constexpr int kIconSize = 14;
    static constexpr int kGap = 6;

    FeaturePill(QString iconAsset, QString label, ui::Ink color, QWidget* parent = nullptr);

    const QString& iconAsset() const { return iconAsset_; }
    const QString& label() const { return label_; }
    // The colour in the look on screen now.
    QColor color() const { return color_.now(); }
    void setColor(const ui::Ink& color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFont labelFont() const;

    QString iconAsset_;
    QString label_;
    ui::Ink color_;
};

} // namespace qv::auth
