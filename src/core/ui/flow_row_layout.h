#pragma once

#include <QLayout>
#include <QList>

namespace qv::ui {

// A row of widgets that wraps, as words do, when the width cannot hold them
// all at their preferred widths: a panel's title and its actions in a narrow
// column keep the title whole and move the actions to a line of their own.
// The first item may be the lead: it takes the rest of its line (and, with no
// room left even on a line of its own, cuts what it must). Lines after the
// first keep to the right end, where the actions stand on a wide row.
// One widget may float: it takes no part in the wrapping, so that showing or
// hiding it moves nothing else. It stands in the first line with room for it
// left of that line's items (after the lead on the first line), else on a
// line of its own under the others.
class FlowRowLayout : public QLayout {
public:
    explicit FlowRowLayout(QWidget* parent = nullptr);
    ~FlowRowLayout() override;

    // The first item stretches over the rest of its line.
    void setLeadStretches(bool stretches) { leadStretches_ = stretches; }
    void setLineSpacing(int spacing) { lineSpacing_ = spacing; }
    // The number of lines at a width (of the layout's contents), the
    // floating widget's own line not counted.
    int lineCount(int width) const;
    void addFloatingWidget(QWidget* widget);

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    struct Line {
        int first = 0;
        int end = 0; // one past the last item
        int height = 0;
    };
    // Where the floating widget stands: in line `line` at `left` from the
    // contents' left, or (line -1) on a line of its own.
    struct FloatingPlace {
        int line = -1;
        int left = 0;
    };
    QList<Line> lines(int width) const;
    QList<QLayoutItem*> shown() const;
    bool floatingShown() const;
    FloatingPlace floatingPlace(int width, const QList<Line>& all) const;
    int linesHeight(const QList<Line>& all) const;
    // The floating widget's own line: the spacing and its height, or 0.
    int floatingLine(int width, const QList<Line>& all) const;
    int gap() const;

    QList<QLayoutItem*> items_;
    QLayoutItem* floating_ = nullptr;
    bool leadStretches_ = true;
    int lineSpacing_ = 4;
};

} // namespace qv::ui
