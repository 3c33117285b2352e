#pragma once

#include "core/ui/ink.h"

// The body of the presenter's Strong's column: the entry of the word tapped
// last, in a card that stages it in preview (tap) or live (double tap) and,
// while it is the previewed entry, pages with the preview.

#include "features/verses/models/live_state.h"
#include "platform/state/container.h"

#include <QColor>
#include <QWidget>
#include <functional>

namespace qv {
class Timer;
}
namespace qv::ui {
class Tween;
}

namespace qv::verses {

class StrongsEntryView;
class StrongsCardWrapper;

struct StrongsCardColors {
    ui::Ink message; // placeholder, error and not-found text
    ui::Ink text;
    ui::Ink muted;
    ui::Ink fill;
    ui::Ink selectedFill;
    ui::Ink border;
    ui::Ink selectedBorder;

    static StrongsCardColors forLook();
};

class StrongsCard : public QWidget {
    Q_OBJECT
public:
    static inline const QString kPlaceholder =
        QStringLiteral("Tap a word in the verse to see its Strong's entry — Hebrew/Greek "
                       "original, transliteration, and meaning.");

    enum class Body { placeholder, loading, error, notFound, entry };

    StrongsCard(state::Container& container, QWidget* parent = nullptr);
    ~StrongsCard() override;

    // The text copied by the card's copy button.
    static QString clipboardText(const StrongsEntry& entry, const SelectedStrongsTag& tag);

    Body body() const { return body_; }
    // The text of the placeholder, error or not-found body.
    QString message() const;
    int ownPage() const { return page_; }
    // Present while the entry is shown.
    StrongsCardWrapper* wrapper() const;

private:
    void onTagChanged(const SelectedStrongsTagPtr& previous, const SelectedStrongsTagPtr& next);
    void watchEntry();
    void rebuild();
    void setOwnPage(int page);
    void showBody(Body body, QWidget* widget);

    state::Container& container_;
    int page_ = 0;
    SelectedStrongsTagPtr tag_;
    state::Subscription entrySubscription_;
    Body body_ = Body::placeholder;
    QWidget* bodyWidget_ = nullptr;
    QString message_;
};

// The card around an entry: selection look, taps, the entry view and, while
// selected, the action buttons.
class StrongsCardWrapper : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFadeMs = 200;

    StrongsCardWrapper(state::Container& container, QWidget* parent = nullptr);

    void setContent(const StrongsEntry& entry, const SelectedStrongsTag& tag, int ownPage,
                    std::function<void(int)> setOwnPage);

    bool isSelected() const { return selected_; }
    int shownPage() const { return shownPage_; }
    StrongsEntryView* view() const { return view_; }
    QWidget* actionRow() const { return actionRow_; }
    QColor currentFill() const;
    QColor currentBorder() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void refresh();
    void tap();
    void doubleTap();
    void buildActionRow();
    void rebuildButtons();

    state::Container& container_;
    StrongsCardColors colors_;
    StrongsEntry entry_;
    SelectedStrongsTag tag_;
    int ownPage_ = 0;
    std::function<void(int)> setOwnPage_;
    bool selected_ = false;
    int shownPage_ = 0;
    StrongsEntryView* view_;
    QWidget* actionRow_;
    ui::Tween* fade_;
    // A single tap waits out the double-tap interval.
    Timer* pendingTap_;
    bool pressed_ = false;
};

} // namespace qv::verses
