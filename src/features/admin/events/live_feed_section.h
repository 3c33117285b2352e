#pragma once

// The collapsible live feed of the events page: a header with the counts and
// the resume button, and the list of the newest events, which follows the
// feed state in place.

#include "features/admin/admin_event.h"
#include "platform/state/providers.h"

#include <QDateTime>
#include <QFrame>
#include <QPointer>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace qv::admin {
struct AdminEventsState;
}

namespace qv::admin::events {

class EventDetailsDialog;
class LiveFeedModel;
class LiveFeedView;

class LiveFeedSection : public QFrame {
    Q_OBJECT
public:
    LiveFeedSection(state::Container& container, bool expanded, std::function<void()> onToggle,
                    QWidget* parent = nullptr);

    // Opens or closes the list in place.
    void setExpanded(bool expanded);
    bool isExpanded() const { return expanded_; }

    QString headerText() const;
    // "Not receiving since 23:12:40: reconnecting…" while the channel is
    // lost, "No answer from the service since …" while the page's fetches get
    // none; empty (and hidden) while it delivers.
    QLabel* connectionNotice() const { return lost_; }
    QPushButton* resumeButton() const { return resume_; }
    QPushButton* headerButton() const { return header_; }
    LiveFeedView* list() const { return view_; }
    // "No events yet" while the feed is empty.
    QLabel* emptyText() const { return empty_; }
    // The open details dialog, if any.
    EventDetailsDialog* detailsDialog() const;

    // A tap on a row: the details in a modal dialog, one at a time.
    void showDetails(const AdminEvent& event);
    // The row's copy icon: the event as JSON on the clipboard, and a message.
    void copyToClipboard(const AdminEvent& event);

private:
    void render(const AdminEventsState& state);
    // The channel lost, or the service not answering the page's fetches: a
    // quiet channel then says nothing, so the rate of 0 is no news.
    void showConnection();
    void showBody();

    state::Container& container_;
    bool expanded_;
    QPushButton* header_;
    QLabel* counts_;
    QLabel* lost_;
    QPushButton* resume_;
    QWidget* body_;
    QLabel* empty_;
    LiveFeedModel* model_;
    LiveFeedView* view_;
    QPointer<EventDetailsDialog> details_;
    std::optional<QDateTime> disconnectedSince_;
    std::optional<QDateTime> unansweredSince_;
};

// Puts the event on the clipboard as JSON and logs it.
void copyEvent(state::Container& container, const AdminEvent& event);

} // namespace qv::admin::events
