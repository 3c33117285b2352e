#pragma once

// The dictionary tab's left column: the search field in its sub-header, then
// the source list ("All" and the four sources) with each one's status. A
// row's tap chooses which cards show; every source is fetched all the same.

#include "features/dictionary/dictionary_source.h"

#include <QWidget>
#include <array>
#include <functional>
#include <optional>

namespace qv::state {
class Container;
}
namespace qv::ui {
class QuorvantisInput;
class StyledLabel;
class Tween;
} // namespace qv::ui

namespace qv::dictionary {

class StatusMark;

class SourceListItem : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFadeMs = 200;

    // No source: the "All" row.
    SourceListItem(std::optional<DictionarySource> source, std::function<void()> onTap,
                   QWidget* parent = nullptr);

    std::optional<DictionarySource> source() const { return source_; }
    void setSelected(bool selected, bool animate = true);
    bool selected() const { return selected_; }
    StatusMark* mark() const { return mark_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<DictionarySource> source_;
    std::function<void()> onTap_;
    ui::StyledLabel* label_;
    StatusMark* mark_;
    ui::Tween* fill_;
    bool selected_ = false;
    bool pressed_ = false;
};

class DictionarySearchColumn : public QWidget {
    Q_OBJECT
public:
    static inline const QString kHint = QStringLiteral("Look up a word…");

    struct Callbacks {
        // The arrow button and Enter.
        std::function<void()> onLookup;
        // Every edit by the operator.
        std::function<void(const QString&)> onEdited;
    };

    DictionarySearchColumn(state::Container& container, Callbacks callbacks,
                           QWidget* parent = nullptr);

    ui::QuorvantisInput* input() const { return input_; }
    QWidget* lookupButton() const { return lookupButton_; }
    // "All" first, then the sources in lookup order.
    const std::array<SourceListItem*, 5>& rows() const { return rows_; }

private:
    void refresh(bool animate = true);

    state::Container& container_;
    ui::QuorvantisInput* input_;
    QWidget* lookupButton_;
    std::array<SourceListItem*, 5> rows_{};
};

} // namespace qv::dictionary
