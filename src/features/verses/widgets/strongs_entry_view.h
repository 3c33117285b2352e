#pragma once

// A Strong's entry as a 1920 x 1080 slide cut into pages of two columns; the
// same view serves the preview and live panels and the projector. The
// console's card shows the same pages in a compact form: one column at
// reading size, as tall as the page needs (a slide scaled into a column of the
// console drew its text at 5 to 8 px). It keeps no page of its own: the page
// is an input.

#include "features/verses/models/live_state.h"
#include "features/verses/widgets/entry_canvas.h"

#include <QColor>
#include <memory>
#include <vector>

class QTextLayout;

namespace qv::verses {

// The lines of the entry in reading order: the definition section (whose
// label stands in the header, not as a heading), the lexicon, KJV usage.
std::vector<pagination::StreamItem> strongsEntryStream(const StrongsEntry& entry);

// In reading order, as a word's slides: an item taller than a column is cut
// with `cut` (none: it takes a column of its own).
std::vector<pagination::EntryPage> paginateStrongsEntry(const StrongsEntry& entry,
                                                        const pagination::LineMeasurer& measure,
                                                        const pagination::LineCutter& cut = {});

inline constexpr const char* kStrongsDefinitionSection = "Strong's Definition";
inline constexpr const char* kKjvUsageSection = "KJV Usage";

class StrongsEntryView : public PagedEntryWidget {
    Q_OBJECT
public:
    explicit StrongsEntryView(QWidget* parent = nullptr);

    // Pages of the entry measured with the default font of a place (the
    // application's when null); callers clamp their page with it.
    static int pageCount(const StrongsEntry& entry, const QWidget* context);
    static int pageCount(const StrongsEntry& entry, const QFont& placeFont);

    void setEntry(const StrongsEntry& entry);
    void setTag(const SelectedStrongsTag& tag);
    // The card's form (see above); the slide otherwise.
    void setCompact(bool compact);
    bool compact() const { return compact_; }

    const StrongsEntry& entry() const { return entry_; }

    // What the view draws now, in design pixels.
    EntryCanvasModel canvasModel() const;
    EntryCanvasLook canvasLook() const;
    // Draws the slide at 1920 x 1080 design pixels.
    void paintCanvas(QPainter& painter) const override;

    // The compact form at a width: the header row (section and indicator, or
    // the pager), then the title and the page's lines, each wrapped.
    struct CompactBlock {
        std::shared_ptr<QTextLayout> layout; // laid out, coloured by its formats
        QPointF at;
        QRectF box;
    };
    struct CompactLayout {
        QRectF section;
        QRectF indicator; // the plain indicator; empty with a pager
        PagerRects pager;
        bool hasPager = false;
        std::vector<CompactBlock> blocks;
        double height = 0;
    };
    CompactLayout compactLayout(double width) const;

    PagerArea pagerArea() const override;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void invalidatePages() override;
    const std::vector<pagination::EntryPage>& pages() const;

    void paintCompact(QPainter& painter) const;

    StrongsEntry entry_;
    SelectedStrongsTag tag_;
    bool compact_ = false;
    // Pagination of the current entry and font, dropped whenever either
    // changes (a paint and a click of the same state need not measure twice).
    mutable std::optional<std::vector<pagination::EntryPage>> pages_;
};

} // namespace qv::verses
