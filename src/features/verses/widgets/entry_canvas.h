#pragma once

#include "core/ui/ink.h"

// The 1920 x 1080 slide that Strong's entries and dictionary words are shown
// on: header row, title line and two columns of measured lines; and the
// widget base that scales it, runs its inline pager and hands other clicks on
// to its parent.

#include "features/verses/widgets/entry_pagination.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QPainter;

namespace qv::verses {

struct EntryTextShadow {
    QColor color;
    QPointF offset;
    double blurRadius = 0;
    bool operator==(const EntryTextShadow&) const = default;
};

struct EntryCanvasLook {
    QColor text;        // title, values, prose
    QColor muted;       // labels, italic lines, indicator, rule
    QColor heading;     // section headings
    QColor headerColor; // the header label
    int headerWeight = 600;
    std::vector<EntryTextShadow> shadows;
};

struct CanvasTitleRun {
    QString text;
    int weight = 700;
    QColor color;
};

// What one page of the slide shows.
struct EntryCanvasModel {
    QString header;
    std::vector<CanvasTitleRun> title;
    std::vector<pagination::StreamItem> left; // as drawn
    std::vector<pagination::StreamItem> right;
    int page = 0; // the page shown (already clamped)
    int pageCount = 1;
    bool pager = false; // the inline pager instead of the plain indicator
    int chevronSize = 46;

    QString indicator() const;
    bool canGoBack() const { return page > 0; }
    bool canGoForward() const { return page < pageCount - 1; }
};

// "Page 2 / 3".
QString pageIndicatorText(int page, int count);

// Places of the slide's parts in design pixels.
struct EntryCanvasGeometry {
    QRectF headerLabel;
    QRectF indicator; // the plain indicator or the whole pager
    QRectF previousButton;
    QRectF pagerLabel;
    QRectF nextButton;
    QRectF title;
    QRectF leftColumn;
    QRectF rule;
    QRectF rightColumn;
};
EntryCanvasGeometry entryCanvasGeometry(const EntryCanvasModel& model, const QFont& placeFont);

// The place's default font as Inter at a size, weight and slant.
QFont interFont(const QFont& placeFont, double pixelSize, int weight, bool italic = false);

enum class PagerButton { none, previous, next };

// The pager laid out right-aligned at `right`, vertically centred in a row:
// previous button (the chevron with 2 px around it), 2 px, label, 2 px, next.
struct PagerRects {
    QRectF previous;
    QRectF label;
    QRectF next;
    QRectF whole;
};
PagerRects pagerRects(double right, double rowTop, double rowHeight, double labelWidth,
                      int chevronSize);
void paintInlinePager(QPainter& painter, const PagerRects& rects, const QString& label,
                      const QFont& font, const QColor& muted, bool previousEnabled,
                      bool nextEnabled, PagerButton hovered,
                      const std::vector<EntryTextShadow>& shadows);

void paintEntryCanvas(QPainter& painter, const EntryCanvasModel& model, const EntryCanvasLook& look,
                      const QFont& placeFont, PagerButton hovered = PagerButton::none);

// Draws text (through `draw`) with every shadow under it. `draw` is called
// with a colour that replaces all text colours for a shadow, or an invalid
// colour for the text itself.
void paintWithShadows(QPainter& painter, const QRectF& bounds,
                      const std::vector<EntryTextShadow>& shadows,
                      const std::function<void(QPainter&, const QColor& tint)>& draw);

// The tooltips of the pager buttons.
inline constexpr const char* kPreviousPageTip = "Previous page";
inline constexpr const char* kNextPageTip = "Next page";

// Base of the entry views: the page and colours they draw with, the slide's
// scaling, an optional page callback, the pager's hover, clicks and tooltips.
// Clicks elsewhere are left to the parent (the card).
class PagedEntryWidget : public QWidget {
    Q_OBJECT
public:
    using PageChanged = std::function<void(int)>;

    explicit PagedEntryWidget(QWidget* parent = nullptr);

    void setOnPageChanged(PageChanged onPageChanged);
    bool hasPageCallback() const { return bool(onPageChanged_); }

    void setPage(int page);
    // Inks: a card in the console follows the look; the live screen gives
    // fixed colours.
    void setTextColor(const ui::Ink& color);
    void setMutedColor(const ui::Ink& color);
    void setShadows(std::vector<EntryTextShadow> shadows);
    int requestedPage() const { return page_; }

    // Draws the slide at 1920 x 1080 design pixels.
    virtual void paintCanvas(QPainter& painter) const = 0;

    // The pager's buttons in widget coordinates (empty without a pager).
    struct PagerArea {
        QRectF previous;
        QRectF next;
        bool previousEnabled = false;
        bool nextEnabled = false;
        int page = 0;
    };
    virtual PagerArea pagerArea() const = 0;
    PagerButton buttonAt(const QPointF& pos) const;

protected:
    PagerButton hovered() const { return hovered_; }
    // Pages measured for the current entry and font are stale.
    virtual void invalidatePages() = 0;
    // The slide scaled as one picture into the widget, anchored top left.
    double canvasScale() const;
    void paintScaledCanvas(QPainter& painter) const;
    PagerArea canvasPagerArea(const EntryCanvasModel& model) const;
    void changeEvent(QEvent* event) override;

    // The text colours in the look on screen now.
    QColor textColor() const { return textColor_.now(); }
    QColor mutedColor() const { return mutedColor_.now(); }

    int page_ = 0;
    ui::Ink textColor_ = Qt::white;
    ui::Ink mutedColor_ = Qt::gray;
    std::vector<EntryTextShadow> shadows_;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovered(PagerButton button);

    PageChanged onPageChanged_;
    PagerButton hovered_ = PagerButton::none;
    PagerButton pressed_ = PagerButton::none;
};

} // namespace qv::verses
