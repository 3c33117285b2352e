#pragma once

// A Strong's entry as a 1920 x 1080 slide cut into pages of two columns; the
// same view serves the card, the preview and live panels and the projector.
// It keeps no page of its own: the page is an input.

#include "features/verses/models/live_state.h"
#include "features/verses/widgets/entry_canvas.h"

#include <QColor>
#include <vector>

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
    // The requested page; any value, clamped when drawn.

    const StrongsEntry& entry() const { return entry_; }

    // What the view draws now, in design pixels.
    EntryCanvasModel canvasModel() const;
    EntryCanvasLook canvasLook() const;
    // Draws the slide at 1920 x 1080 design pixels.
    void paintCanvas(QPainter& painter) const override;

    PagerArea pagerArea() const override;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void invalidatePages() override;
    const std::vector<pagination::EntryPage>& pages() const;

    StrongsEntry entry_;
    SelectedStrongsTag tag_;
    // Pagination of the current entry and font, dropped whenever either
    // changes (a paint and a click of the same state need not measure twice).
    mutable std::optional<std::vector<pagination::EntryPage>> pages_;
};

} // namespace qv::verses
