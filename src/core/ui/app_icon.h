#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/ui/ink.h"

class QAbstractButton;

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

// Draws a glyph into a box in a colour.
using GlyphPainter = std::function<void(QPainter& painter, const QRectF& box, const QColor& color)>;

// An icon drawn in its ink whenever it is drawn (on a button, in a menu), so
// it follows the look by itself; dimmed when disabled.
QIcon inkIcon(const QString& iconAsset, const Ink& color);
QIcon inkIcon(GlyphPainter glyph, const Ink& color);

// The button's icon as an ink icon.
void setInkIcon(QAbstractButton* button, const QString& iconAsset, const Ink& color);

class AppIcon : public QWidget {
    Q_OBJECT
public:
    // The colour is an ink: the icon follows the look.
    AppIcon(QString iconAsset, int size, std::optional<Ink> color = {}, QWidget* parent = nullptr);

    void setIconAsset(const QString& iconAsset);
    void setColor(std::optional<Ink> color);
    const QString& iconAsset() const { return iconAsset_; }
    std::optional<Ink> color() const { return color_; }

    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString iconAsset_;
    int size_;
    std::optional<Ink> color_;
};

} // namespace qv::ui
