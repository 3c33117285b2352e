#pragma once

// The live feed's list: one painted tile per event, 4 px apart, at most 360 px
// high and scrolling inside. Rows come from LiveFeedModel and are never
// rebuilt; while the pointer is over the list (or the list is scrolled) new
// rows are added above without moving the rows on screen, so a tap lands on
// the row the operator sees under the pointer.

#include "features/admin/admin_event.h"
#include "features/admin/admin_user.h"

#include <QListView>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

namespace qv::admin::events {

class LiveFeedModel;

// Draws an event as the feed's tile: status dot, name, provider, user,
// duration, time and the copy icon.
class EventTileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kGap = 4;      // between tiles
    static constexpr int kCopyBox = 22; // 14 px icon with 4 px around it
    static constexpr int kPadX = 10;
    static constexpr int kPadY = 6;

    EventTileDelegate(QObject* parent = nullptr);
    void setUsers(QList<AdminUser> users) { users_ = std::move(users); }
    void setHoveredRow(int row) { hoveredRow_ = row; }
    void setPressedRow(int row) { pressedRow_ = row; }

    // Height of a tile without the gap below it.
    int tileHeight() const;
    // Where the copy icon's tap target is inside a tile.
    static QRect copyRect(const QRect& tile);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    QFont body_;
    QFont caption_;
    QList<AdminUser> users_;
    int hoveredRow_ = -1;
    int pressedRow_ = -1;
};

class LiveFeedView : public QListView {
    Q_OBJECT
public:
    static constexpr int kMaxHeight = 360;

    LiveFeedView(LiveFeedModel* model, QWidget* parent = nullptr);

    void setUsers(QList<AdminUser> users);
    LiveFeedModel* feedModel() const { return model_; }
    // A row's tile and its copy icon, in viewport coordinates.
    QRect tileRect(int row) const;
    QRect copyRect(int row) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void detailsRequested(const qv::admin::AdminEvent& event);
    void copyRequested(const qv::admin::AdminEvent& event);

protected:
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    enum class Part { none, tile, copy };
    struct Hit {
        int row = -1;
        Part part = Part::none;
    };
    Hit hitAt(const QPoint& pos) const;
    int stride() const;
    bool holdsRowsInPlace() const;
    void afterSync();
    void setHovered(int row);

    LiveFeedModel* model_;
    EventTileDelegate* delegate_;
    bool pointerInside_ = false;
    // Set while the list was at its top when the pointer came in: it goes back
    // to the top (to the newest event) when the pointer leaves.
    bool returnToTop_ = false;
    int pendingShift_ = 0;
    QPersistentModelIndex pressed_;
    Part pressedPart_ = Part::none;
    QPoint pressPos_;
};

} // namespace qv::admin::events
