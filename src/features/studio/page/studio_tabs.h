#pragma once

// The bodies of the generation pane's tabs. Each listens to the studio
// controller and builds its content anew only when what it shows changes, so
// a card's copied flag and a skeleton's pulse survive unrelated changes.

#include "features/studio/data/studio_panel.h"
#include "features/studio/state/studio_state.h"

#include <QWidget>
#include <optional>

class QVBoxLayout;
class QScrollArea;

namespace qv::state {
class Container;
}
namespace qv::ui {
class ColumnSplitGrip;
}

namespace qv::studio {

// The quotes column's width: f × (W − 8) kept within 220 and W − 8 − 220.
double quotesColumnWidth(double width, double fraction);

class StudioTabBody : public QWidget {
    Q_OBJECT
public:
    StudioTabBody(state::Container& container, QWidget* parent = nullptr);
    // Called by subclasses' constructors: listens and draws the first state.
    void start();
    // Draws again when what the body shows at its present width changed.
    void refresh();

protected:
    virtual QString viewKey(const StudioState& state) const = 0;
    virtual QWidget* build(const StudioState& state) = 0;
    // The order of checks for one panel; content() when the generation is complete.
    struct Prompts {
        QString emptyTitle;
        QString emptyMessage;
        QList<int> skeleton;
        QString notYetTitle;
        QString notYetMessage;
        QString generateLabel;
        bool largeButton = true;
    };
    QWidget* checked(const StudioState& state, StudioPanel panel, const Prompts& prompts,
                     const std::function<QWidget*(const StudioGeneration&)>& content);
    static QString panelKey(const StudioState& state, StudioPanel panel);
    void generate(StudioPanel panel);

    void resizeEvent(QResizeEvent* event) override;

    state::Container& container_;

private:
    void redraw(const StudioState& state);

    QVBoxLayout* layout_;
    QWidget* current_ = nullptr;
    QString key_;
    bool first_ = true;
};

// A vertically scrolling column of the widget.
QScrollArea* scrolling(QWidget* content);

class SummaryTab : public StudioTabBody {
    Q_OBJECT
public:
    SummaryTab(state::Container& container, QWidget* parent = nullptr);

protected:
    QString viewKey(const StudioState& state) const override;
    QWidget* build(const StudioState& state) override;
};

class BibleStudyTab : public StudioTabBody {
    Q_OBJECT
public:
    BibleStudyTab(state::Container& container, QWidget* parent = nullptr);

protected:
    QString viewKey(const StudioState& state) const override;
    QWidget* build(const StudioState& state) override;
};

class DevotionalsTab : public StudioTabBody {
    Q_OBJECT
public:
    // Day cards are 400 wide, 12 apart, or as wide as the room under 440.
    static constexpr int kDayCardWidth = 400;
    static constexpr int kDayCardGap = 12;
    static constexpr int kFullWidthBelow = 440;

    DevotionalsTab(state::Container& container, QWidget* parent = nullptr);

protected:
    QString viewKey(const StudioState& state) const override;
    QWidget* build(const StudioState& state) override;

private:
    // The width the day cards have beside the scroll bar.
    int cardRoom() const;
    int cardsPerRow() const;
};

class QuotesApplicationTab : public StudioTabBody {
    Q_OBJECT
public:
    QuotesApplicationTab(state::Container& container, QWidget* parent = nullptr);
    // The quotes column while side by side; null when stacked.
    QWidget* quotesColumn() const { return quotesColumn_; }
    ui::ColumnSplitGrip* grip() const { return grip_; }

protected:
    QString viewKey(const StudioState& state) const override;
    QWidget* build(const StudioState& state) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* column(const StudioState& state, StudioPanel panel);
    void placeColumns();
    double fraction() const;

    std::optional<double> dragFraction_;
    QWidget* quotesColumn_ = nullptr;
    QWidget* applicationColumn_ = nullptr;
    ui::ColumnSplitGrip* grip_ = nullptr;
    bool wide_ = false;
};

} // namespace qv::studio
