#include "core/ui/paint_util.h"

#include <QCache>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <cmath>
#include <vector>

namespace qv::ui {

namespace {

// Three box blurs approximate a Gaussian; applied to the alpha only, since
// the shadow has one colour.
void boxBlurAlpha(QImage& img, int r) {
    if (r < 1)
        return;
    const int w = img.width(), h = img.height();
    std::vector<int> line(size_t(std::max(w, h)));
    auto pass = [&](bool horizontal) {
        const int outer = horizontal ? h : w;
        const int inner = horizontal ? w : h;
        for (int o = 0; o < outer; ++o) {
            auto at = [&](int i) -> uchar& {
                const int x = horizontal ? i : o, y = horizontal ? o : i;
                return img.scanLine(y)[x * 4 + 3];
            };
            for (int i = 0; i < inner; ++i)
                line[size_t(i)] = at(i);
            int sum = 0;
            for (int i = -r; i <= r; ++i)
                sum += (i >= 0 && i < inner) ? line[size_t(i)] : 0;
            for (int i = 0; i < inner; ++i) {
                at(i) = uchar(sum / (2 * r + 1));
                const int out = i - r, in = i + r + 1;
                sum -= (out >= 0) ? line[size_t(out)] : 0;
                sum += (in < inner) ? line[size_t(in)] : 0;
            }
        }
    };
    for (int k = 0; k < 3; ++k) {
        pass(true);
        pass(false);
    }
}

} // namespace

void blurAlpha(QImage& image, int radius) {
    boxBlurAlpha(image, radius);
}

void paintShadow(QPainter& painter, const QRectF& box, double radius, const QColor& color,
                 QPointF offset, double blur) {
    if (color.alpha() == 0 || box.isEmpty())
        return;
    const int pad = int(std::ceil(blur)) + 2;
    const QSize size(int(std::ceil(box.width())) + 2 * pad, int(std::ceil(box.height())) + 2 * pad);
    const QString key =
        QStringLiteral("%1x%2r%3b%4").arg(size.width()).arg(size.height()).arg(radius).arg(blur);
    static QCache<QString, QImage> cache(64);
    QImage* mask = cache.object(key);
    if (!mask) {
        QImage img(size, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            p.drawRoundedRect(QRectF(pad, pad, box.width(), box.height()), radius, radius);
        }
        // A blur radius of b reads as a Gaussian of sigma about b / 2.
        boxBlurAlpha(img, std::max(1, int(std::lround(blur / 2.0 * 0.8))));
        mask = new QImage(img);
        cache.insert(key, mask);
    }
    QImage tinted = mask->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&tinted);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(tinted.rect(), color);
    }
    painter.drawImage(box.topLeft() + offset - QPointF(pad, pad), tinted);
}

namespace {

struct Laid {
    std::unique_ptr<QTextLayout> layout;
    QSizeF size;
};

Laid layoutText(const QString& text, const TextStyle& style, double maxWidth, double scale) {
    Laid out;
    const QFont font = style.font(scale);
    out.layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    out.layout->setTextOption(option);
    const QFontMetricsF fm(font);
    const double lineHeight =
        style.height ? style.height.value() * style.fontSize * scale : fm.height();
    double y = 0, widest = 0;
    out.layout->beginLayout();
    for (;;) {
        QTextLine line = out.layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(maxWidth);
        // Centre the glyphs in the line box as the line height asks.
        line.setPosition(QPointF(0, y + (lineHeight - fm.height()) / 2.0));
        widest = std::max(widest, line.naturalTextWidth());
        y += lineHeight;
    }
    out.layout->endLayout();
    out.size = QSizeF(widest, y);
    return out;
}

} // namespace

QSizeF measurePlainText(const QString& text, const TextStyle& style, double maxWidth,
                        double textScale) {
    return layoutText(text, style, maxWidth, textScale).size;
}

void drawPlainText(QPainter& painter, const QString& text, const TextStyle& style,
                   const QColor& color, const QRectF& rect, double textScale) {
    Laid laid = layoutText(text, style, rect.width(), textScale);
    painter.save();
    painter.setPen(color);
    laid.layout->draw(&painter, rect.topLeft());
    painter.restore();
}

void drawElidedLine(QPainter& painter, const QString& text, const TextStyle& style,
                    const QColor& color, const QRectF& rect, double textScale,
                    Qt::Alignment horizontal) {
    const QFont font = style.font(textScale);
    const QFontMetricsF fm(font);
    const QString shown = fm.elidedText(text, Qt::ElideRight, rect.width());
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, int(horizontal | Qt::AlignVCenter | Qt::TextSingleLine), shown);
    painter.restore();
}

} // namespace qv::ui
