#pragma once

// The loaded chapter verse by verse: live rows tinted, the first carrying
// Present / Deck / Copy; tap, Shift+tap ranges, arrows, Enter and Tab.

#include "core/ui/once_per_pass.h"

#include <QString>
#include <QWidget>
#include <optional>
#include <tuple>
#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class QVariantAnimation;

namespace qv::state {
class Container;
}
namespace qv::verses {
struct VersesState;
class TappableVerseText;
} // namespace qv::verses

namespace qv::verse_context {

class TapRow;

class ContextVerseList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kScrollMs = 220;
    static constexpr double kSelectedAt = 0.06;
    static inline const QString kEmptyText =
        QStringLiteral("Pick a book and chapter to load verses.");

    ContextVerseList(state::Container& container, QWidget* parent = nullptr);

    std::optional<int> anchor() const { return anchor_; }
    QWidget* focusNode() const { return focus_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // The shown row of a verse, or null. Brings the rows up to date first.
    TapRow* rowOf(int verse);

    // shift: a Shift key was held at the tap.
    void _onRowTap(int verse, bool shift = false);
    void _onRowDoubleTap(int verse);
    bool _onKeyEvent(QKeyEvent* event);
    void _extendShiftRange(int step);
    // Brings an off-screen row to 6 % from the top; a fully visible one stays.
    void _scrollToSelected(int verse, bool animate);
    // Where the last scroll went (the scroll bar's target value), for tests.
    std::optional<int> lastScrollTarget() const { return lastScrollTarget_; }

    // Which rows there are, as the verses state decides them.
    using ChapterKey =
        std::tuple<bool, std::optional<QString>, std::optional<QString>, std::optional<int>,
                   std::optional<QString>, const void*, qsizetype>;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateRows();
    void showMessage(const verses::VersesState& s);
    void _markLive(const verses::VersesState& s);
    void addRow();
    void fillRow(std::size_t index, const verses::VersesState& s, double scale);
    QWidget* buildLiveButtons(const verses::VersesState& s, const QString& text, int verse);
    static bool _shiftHeld();

    state::Container& container_;
    QWidget* focus_;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    // Each row made so far with the parts that take new content. Rows past
    // shownRows_ are hidden and wait for a longer chapter.
    struct RowParts {
        TapRow* row = nullptr;
        QWidget* divider = nullptr;
        QLabel* number = nullptr;
        verses::TappableVerseText* text = nullptr;
        QVBoxLayout* textColumn = nullptr;
        int verse = 0;
        QString verseText;
        QWidget* buttons = nullptr;
    };
    std::vector<RowParts> rowParts_;
    std::size_t shownRows_ = 0;
    std::optional<ChapterKey> shownChapter_;
    double shownScale_ = 0;
    std::optional<std::pair<QString, int>> shownPassage_;
    // A live change to another chapter stages the verse, then loads the
    // chapter: one update of the rows after both.
    ui::OncePerPass rowsUpdate_{this, [this] { updateRows(); }};
    QWidget* message_ = nullptr;
    QVariantAnimation* scrollAnimation_;
    std::optional<int> anchor_;
    std::optional<QSize> lastSize_;
    std::optional<int> lastScrollTarget_;
};

} // namespace qv::verse_context
