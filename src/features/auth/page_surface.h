#pragma once

#include <QWidget>

namespace qv::auth {

// A page filled with the theme's page background, following theme changes.
class PageSurface : public QWidget {
    Q_OBJECT
public:
    explicit PageSurface(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace qv::auth
