#pragma once

#include <QAbstractButton>

namespace qv::backgrounds {

// A small round dark button with a white icon; its label is its tooltip.
class CircleIconButton : public QAbstractButton {
    Q_OBJECT
public:
    CircleIconButton(const QString& label, QString iconAsset, int diameter, int iconSize,
                     QWidget* parent = nullptr);
    QSize sizeHint() const override { return {diameter_, diameter_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString iconAsset_;
    int diameter_;
    int iconSize_;
};

} // namespace qv::backgrounds
