#pragma once

#include <QWidget>

namespace qv::auth {

inline constexpr const char* kProductLogoAsset = "assets/images/logos/quorvantis-logo.svg";

// The product badge: the logo in white on a rounded square of the accent
// colour, optionally with a soft accent shadow below it.
class ProductBadge : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 96;
    static constexpr int kRadius = 24;
    static constexpr int kLogoSize = 56;

    explicit ProductBadge(bool withShadow, QWidget* parent = nullptr);

    bool hasShadow() const { return graphicsEffect() != nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace qv::auth
