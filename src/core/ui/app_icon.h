#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>
#include <optional>

namespace qv::ui {

// The copy action's icon, the same wherever something can be copied.
inline constexpr char kCopyIcon[] = "assets/images/icons/mingcute--copy-2-fill.svg";
// The clear action's icon.
inline constexpr char kBroomIcon[] = "assets/images/icons/mingcute--broom-line.svg";

// Where an asset path such as "assets/images/icons/mingcute--check-line.svg"
// lives among the compiled-in resources.
QString iconResourcePath(const QString& iconAsset);

// The icon rasterised at size by size logical pixels. With a colour every
// painted pixel takes that colour and keeps its own alpha (source-in), so a
// half-transparent colour combines both alphas. A missing asset gives a
// null image.
QImage renderIcon(const QString& iconAsset, int size, std::optional<QColor> color = {},
                  qreal devicePixelRatio = 1.0);

// Paints the icon into the rectangle.
void paintIcon(QPainter& painter, const QRectF& rect, const QString& iconAsset,
               std::optional<QColor> color = {});

// The asset paths of every icon the program ships.
QStringList allIconAssets();

class AppIcon : public QWidget {
    Q_OBJECT
public:
    AppIcon(QString iconAsset, int size, std::optional<QColor> color = {},
            QWidget* parent = nullptr);

    void setIconAsset(const QString& iconAsset);
    void setColor(std::optional<QColor> color);
    const QString& iconAsset() const { return iconAsset_; }
    std::optional<QColor> color() const { return color_; }

    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString iconAsset_;
    int size_;
    std::optional<QColor> color_;
};

} // namespace qv::ui
