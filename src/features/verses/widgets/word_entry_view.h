#pragma once

// A dictionary word in two layouts: the 1920 x 1080 slide of two measured
// columns (preview, live, projector) and a compact panel paged by five
// definitions (the presenter's dictionary card). The page is an input.

#include "features/verses/models/live_state.h"
#include "features/verses/widgets/entry_canvas.h"

#include <QColor>
#include <vector>

namespace qv::state {
class Container;
}

namespace qv::verses {

// The slide's lines: per meaning its numbered definitions and quoted
// examples under the part of speech, each whole as one item, then the pooled
// synonyms and antonyms.
std::vector<pagination::StreamItem> wordEntryStream(const WordEntry& entry);
// In reading order; an item taller than a column is cut with `cut` (none:
// it takes a column of its own).
std::vector<pagination::EntryPage> paginateWordCanvas(const WordEntry& entry,
                                                      const pagination::LineMeasurer& measure,
                                                      const pagination::LineCutter& cut = {});

// Section headings: the reference colour 0.18 lighter (HSL), clamped.
QColor lightenedHeadingColor(const QColor& reference);

// One text of the compact layout, placed in widget pixels.
struct CompactText {
    QRectF rect;
    QString text;
    QFont font;
    QColor color;
    bool elide = false;
};

class WordEntryView : public PagedEntryWidget {
    Q_OBJECT
public:
    // With a container the reference colour follows the display settings;
    // without one it is the settings' factory colour.
    explicit WordEntryView(state::Container* container, QWidget* parent = nullptr);

    // The slides the screens draw, measured with the context's default font
    // (the program's without one). The compact card has the same pages.
    static int pageCount(const WordEntry& entry, const QWidget* context = nullptr);
    static int canvasPageCount(const WordEntry& entry, const QFont& placeFont);

    void setEntry(const WordEntry& entry);
    void setCompact(bool compact);

    const WordEntry& entry() const { return entry_; }
    bool compact() const { return compact_; }
    // The header is drawn in the live screen's reference colour and the
    // headings in that colour lightened. On a panel (set here) the light look
    // darkens both until they read on its pale fills.
    void setOnPanel(bool onPanel);
    QColor referenceColor() const;
    QColor headingColor() const;

    // The page shown after clamping, and the count of the layout in force.
    int shownPage() const;
    int currentPageCount() const;

    EntryCanvasModel canvasModel() const;
    EntryCanvasLook canvasLook() const;
    void paintCanvas(QPainter& painter) const override;

    // The compact layout at a width: its texts and total height.
    struct CompactLayout {
        std::vector<CompactText> texts;
        PagerRects pager; // empty without a pager
        bool hasPager = false;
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
    const std::vector<pagination::EntryPage>& canvasPages() const;

    WordEntry entry_;
    bool compact_ = false;
    bool onPanel_ = false;
    QColor referenceColor_;
    mutable std::optional<std::vector<pagination::EntryPage>> canvasPages_;
};

} // namespace qv::verses
