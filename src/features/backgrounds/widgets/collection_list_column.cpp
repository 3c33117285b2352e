/*
 * Shows the collections as a scrolling list of rows and runs the prompts that create, rename and
 * delete them. The column only displays the state it is given and reports clicks through its
 * actions. A changed list or active collection rebuilds the rows, while new video counts are
 * written into the rows that exist. collectionActions ties those callbacks to the library's
 * notifier and to the prompt coroutines. Each prompt asks first, then awaits the change, and then
 * reports the outcome if its context widget is still there and visible.
 */
#include "features/backgrounds/widgets/collection_list_column.h"

#include "base/async/spawn.h"
#include "base/errors.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/app_notification.h"
#include "core/ui/app_typography.h"
#include "core/ui/ink.h"
#include "core/ui/look.h"
#include "core/ui/quorvantis_tooltip.h"
#include "core/ui/scaled_text.h"
#include "features/backgrounds/widgets/prompt_dialogs.h"
#include "features/backgrounds/widgets/tap_detector.h"
#include "platform/state/container.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv::backgrounds {

namespace {

ui::Ink textColour() {
    return ui::Ink(Qt::white, Qt::black);
}

ui::Ink mutedColour() {
    return ui::mutedText();
}

// Makes an icon-only button. With no text to show, the tooltip also serves as its accessible name.
QToolButton* iconButton(const QString& tooltip, const char* icon, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    ui::setInkIcon(button, QLatin1String(icon), mutedColour());
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(26, 26);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(tooltip);
    ui::QuorvantisTooltip::attach(button, tooltip);
    return button;
}

// One row of the list. Whether it is active, its name and its image count are fixed at
// construction, so a change in these takes a new row; only the video part of the count can be
// updated in place.
class CollectionRow : public QWidget {
public:
    CollectionRow(const ImageCollection& c, qint64 videos, bool active,
                  const CollectionListColumn::Actions& actions, QWidget* parent)
        : QWidget(parent), active_(active), id_(c.id), images_(c.imageCount) {
        // CollectionListColumn::row() finds the row by this name, so the prefix must be the same
        // in both places.
        setObjectName(QStringLiteral("collectionRow:") + c.id);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(36);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 4, 6, 4);
        row->setSpacing(6);
        auto style = ui::AppTypography::body(
            {.color = active ? ui::accentText(ui::AppColors::sky500) : textColour(),
             .fontSize = 14,
             .fontWeight = active ? 700 : 500});
        auto* name = new ui::StyledLabel(c.name, style, this);
        name->setObjectName(QStringLiteral("collectionName"));
        // The name takes the spare width and is cut short when it is too long, which leaves room
        // for the count and the icons.
        name->setElide(true);
        row->addWidget(name, 1);
        // On the active row's tint the muted grey no longer reads (2.8:1 on
        // the light look): the same grey, darker there.
        const ui::Ink countColour = active ? ui::Ink::of([](bool dark) {
            // Judged against what really lies behind the text: the 18 percent tint laid over the
            // look's base colour. The 18 must match the tint in paintEvent, or the contrast is
            // worked out for the wrong background.
            return ui::readableOn(mutedColour().in(dark),
                                  ui::blendOver(ui::colorAt(ui::AppColors::sky500, 18),
                                                QColor::fromRgba(dark ? ui::AppColors::slate800
                                                                      : ui::AppColors::slate50)));
        })
                                           : mutedColour();
        count_ = new ui::StyledLabel(QString::number(c.imageCount + videos),
                                     ui::AppTypography::caption({.color = countColour}), this);
        count_->setObjectName(QStringLiteral("collectionCount"));
        row->addWidget(count_);
        // A system collection gets a lock in place of the two buttons, so its row offers no way to
        // rename or delete it.
        if (c.isSystem) {
            auto* lock =
                new ui::AppIcon(QStringLiteral("assets/images/icons/mingcute--lock-line.svg"), 14,
                                mutedColour(), this);
            lock->setObjectName(QStringLiteral("collectionLock"));
            ui::QuorvantisTooltip::attach(lock, QStringLiteral("Built-in collection (read-only)"));
            row->addSpacing(4);
            row->addWidget(lock);
            row->addSpacing(6);
        } else {
            auto* rename = iconButton(QStringLiteral("Rename collection"),
                                      "assets/images/icons/mingcute--pencil-fill.svg", this);
            rename->setObjectName(QStringLiteral("collectionRename"));
            auto* remove = iconButton(QStringLiteral("Delete collection"),
                                      "assets/images/icons/mingcute--delete-3-fill.svg", this);
            remove->setObjectName(QStringLiteral("collectionDelete"));
            row->addWidget(rename);
            row->addWidget(remove);
            // The handler holds its own copies of the collection and the callback, so it doesn't
            // depend on the column's list at the time of the click. The prompt gets the collection
            // as it was when the row was built.
            connect(rename, &QToolButton::clicked, this, [c, on = actions.onRename] {
                if (on)
                    on(c);
            });
            connect(remove, &QToolButton::clicked, this, [c, on = actions.onDelete] {
                if (on)
                    on(c);
            });
        }
        TapDetector::attach(this, {.onTap = [id = c.id, on = actions.onSelect] {
                                if (on)
                                    on(id);
                            }});
    }

    const QString& id() const { return id_; }
    // Adds to the image count kept from construction, not to the number on show: 12 images and 3
    // videos give 15, and a later call with 5 gives 17.
    void setVideos(qint64 videos) { count_->setText(QString::number(images_ + videos)); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!active_)
            return;
        QPainter p(this);
        p.fillRect(rect(), ui::colorAt(ui::AppColors::sky500, 18));
    }

private:
    bool active_;
    QString id_;
    qint64 images_;
    ui::StyledLabel* count_ = nullptr;
};

} // namespace

CollectionListColumn::CollectionListColumn(BackgroundLibraryState state, Actions actions,
                                           QWidget* parent)
    : QWidget(parent), state_(std::move(state)), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("collectionListColumn"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(scroll);
    list->setAutoFillBackground(false);
    rows_ = new QVBoxLayout(list);
    rows_->setContentsMargins(0, 4, 0, 4);
    rows_->setSpacing(0);
    // The stretch stays the last item for good and pushes the rows to the top. rebuild() counts on
    // it being there.
    rows_->addStretch(1);
    scroll->setWidget(list);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    column->addWidget(divider);
    auto* create = new QPushButton(QStringLiteral("New collection"), this);
    create->setObjectName(QStringLiteral("newCollection"));
    ui::setInkIcon(create, QStringLiteral("assets/images/icons/mingcute--add-fill.svg"),
                   ui::accentText(ui::AppColors::sky500));
    ui::styleButton(create, ui::ButtonKind::text);
    create->setCursor(Qt::PointingHandCursor);
    connect(create, &QPushButton::clicked, this, [this] {
        if (actions_.onCreate)
            actions_.onCreate();
    });
    column->addWidget(create);
    // No video counts are known yet, so the rows start with their images alone until
    // setVideoCounts is called.
    rebuild();
}

// Compares only the two parts that the rows show. When both are equal the call returns without
// storing the rest, so state_ is not a full copy of the latest library state.
void CollectionListColumn::setLibraryState(const BackgroundLibraryState& state) {
    if (state.collections == state_.collections &&
        state.activeCollectionId == state_.activeCollectionId)
        return;
    state_ = state;
    rebuild();
}

void CollectionListColumn::setVideoCounts(QHash<QString, qint64> counts) {
    if (counts == videoCounts_)
        return;
    videoCounts_ = std::move(counts);
    // The rows stay; only their counts change.
    for (int i = 0; i < rows_->count(); ++i)
        if (auto* row = dynamic_cast<CollectionRow*>(rows_->itemAt(i)->widget()))
            row->setVideos(videoCounts_.value(row->id()));
}

// Gives null when no row has this id.
QWidget* CollectionListColumn::row(const QString& id) const {
    return findChild<QWidget*>(QStringLiteral("collectionRow:") + id);
}

void CollectionListColumn::rebuild() {
    // Takes items from the front until just the stretch is left: with three rows the count goes
    // from 4 to 1.
    while (rows_->count() > 1) {
        QLayoutItem* item = rows_->takeAt(0);
        // A rebuild can come from a click inside one of these rows, so the widget is deleted
        // later, once its handlers have returned. The layout item is not the widget's owner and is
        // deleted separately.
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    int at = 0;
    for (const ImageCollection& c : state_.collections) {
        const bool active = state_.activeCollectionId == c.id;
        // Counting up from 0 keeps the order of the collections and puts each row before the
        // stretch.
        rows_->insertWidget(at++, new CollectionRow(c, videoCounts_.value(c.id), active, actions_,
                                                    rows_->parentWidget()));
    }
}

// The prompts need a window, so their callbacks hold the context weakly and do nothing once it is
// gone. The container is held as a plain pointer and must outlive the returned actions. Selecting
// needs no window and works without the context.
CollectionListColumn::Actions collectionActions(QWidget* context, state::Container& container,
                                                AlbumLocalVideos videos) {
    QPointer<QWidget> guard(context);
    state::Container* c = &container;
    return {.onSelect =
                [c](QString id) {
                    spawn(c->notifier(backgroundLibraryProvider).selectCollection(id),
                          [](std::exception_ptr) {});
                },
            .onCreate =
                [guard, c] {
                    if (guard)
                        spawn(showCreateCollection(guard, *c));
                },
            .onRename =
                [guard, c](ImageCollection collection) {
                    if (guard)
                        spawn(showRenameCollection(guard, *c, std::move(collection)));
                },
            .onDelete =
                [guard, c, videos](ImageCollection collection) {
                    if (guard)
                        spawn(
                            showConfirmDeleteCollection(guard, *c, std::move(collection), videos));
                }};
}

QString deleteCollectionQuestion(const QString& name, qint64 images, qint64 videos) {
    // Without videos the counts are left out, and the image count passed in is not used.
    if (videos <= 0)
        return QStringLiteral("Delete \"%1\"? Every image in it will be removed too.").arg(name);
    // One image and three videos read "1 image, and 3 videos from this computer". A negative image
    // count is shown as 0.
    const QString imageText = images == 1
                                  ? QStringLiteral("1 image")
                                  : QStringLiteral("%1 images").arg(std::max<qint64>(0, images));
    const QString videoText =
        videos == 1 ? QStringLiteral("1 video") : QStringLiteral("%1 videos").arg(videos);
    // The three texts go into a single arg call, which fills them in one pass: a collection name
    // that contains "%2" stays as it is.
    return QStringLiteral("Delete \"%1\"? Every image and video in it will be removed too: %2, "
                          "and %3 from this computer.")
        .arg(name, imageText, videoText);
}

// The context may be destroyed while the prompt is open or the library works, so after the first
// await it is reached only through the guard. The container is held by reference and must live
// until the coroutine ends.
QCoro::Task<> showCreateCollection(QWidget* context, state::Container& container) {
    QPointer<QWidget> guard(context);
    const auto answer =
        co_await showTextPrompt(context, new NewCollectionPrompt(context->window()));
    // A cancelled prompt and a blank name both end without a notice.
    if (!answer || answer->trimmed().isEmpty())
        co_return;
    // Stays empty when creation throws, so the check below covers the failure and has the notice
    // in one place.
    std::optional<ImageCollection> created;
    try {
        created = co_await container.notifier(backgroundLibraryProvider)
                      .createCollection(answer->trimmed());
    } catch (...) {
    }
    if (!created) {
        if (guard && guard->isVisible())
            ui::AppNotification::error(guard, QStringLiteral("Couldn't create collection"));
        co_return;
    }
    // The operator made it to fill it: it opens at once, ready for images. A
    // library that failed meanwhile shows that itself.
    if (!container.read(backgroundLibraryProvider).hasError())
        co_await container.notifier(backgroundLibraryProvider).selectCollection(created->id);
}

// Takes the collection by value: the coroutine goes on after its caller has returned, and a
// reference could be left dangling.
QCoro::Task<> showRenameCollection(QWidget* context, state::Container& container,
                                   ImageCollection collection) {
    QPointer<QWidget> guard(context);
    const auto answer = co_await showTextPrompt(
        context, new RenameCollectionPrompt(collection.name, context->window()));
    if (!answer)
        co_return;
    // Trimmed before the comparison, so adding spaces around the old name counts as no change and
    // sends no request.
    const QString name = answer->trimmed();
    if (name.isEmpty() || name == collection.name)
        co_return;
    try {
        co_await container.notifier(backgroundLibraryProvider)
            .renameCollection(collection.id, name);
    } catch (...) {
        if (guard && guard->isVisible())
            ui::AppNotification::error(guard, QStringLiteral("Rename failed"));
        co_return;
    }
    if (guard && guard->isVisible())
        ui::AppNotification::success(guard, QStringLiteral("Collection renamed"));
}

// Deletes the collection first and its local videos second. If the first step fails, the videos
// are not touched, so a collection that remains keeps them.
QCoro::Task<> showConfirmDeleteCollection(QWidget* context, state::Container& container,
                                          ImageCollection collection, AlbumLocalVideos videos) {
    QPointer<QWidget> guard(context);
    // Counted before the question so that the question can name the number. Without a count
    // callback it is 0, and the question speaks of images only.
    const qint64 videoCount = videos.count ? videos.count(collection.id) : 0;
    const bool yes = co_await showConfirm(
        context, new ConfirmDialog(
                     QStringLiteral("Delete collection?"),
                     deleteCollectionQuestion(collection.name, collection.imageCount, videoCount),
                     QStringLiteral("Delete"), context->window()));
    if (!yes)
        co_return;
    try {
        co_await container.notifier(backgroundLibraryProvider).deleteCollection(collection.id);
    } catch (...) {
        if (guard && guard->isVisible())
            ui::AppNotification::error(guard, QStringLiteral("Delete failed"));
        co_return;
    }
    // Its videos go with it (also those imported since the question).
    qint64 kept = 0;
    QString failure;
    // Runs even if the context has gone meanwhile: the guard is checked only afterwards, since it
    // decides about the notice and not about the clean-up.
    if (videos.remove) {
        try {
            kept = co_await videos.remove(collection.id);
        } catch (...) {
            // Kept as text instead of ending here, because the collection is already deleted and
            // the notice has to say both.
            failure = describeException(std::current_exception());
        }
    }
    if (!guard || !guard->isVisible())
        co_return;
    // From here exactly one notice is shown: a removal that threw comes first, then one that left
    // videos behind, and success last.
    if (!failure.isEmpty()) {
        ui::AppNotification::error(guard, QStringLiteral("\"%1\" was deleted, but its videos "
                                                         "could not be removed from this "
                                                         "computer: %2")
                                              .arg(collection.name, failure));
        co_return;
    }
    if (kept > 0) {
        ui::AppNotification::error(
            guard,
            QStringLiteral("\"%1\" was deleted, but %2 could not be removed from this "
                           "computer. They stay in the media folder, where the Media "
                           "tab's search finds them.")
                .arg(collection.name, kept == 1 ? QStringLiteral("1 of its videos")
                                                : QStringLiteral("%1 of its videos").arg(kept)));
        co_return;
    }
    ui::AppNotification::success(guard, QStringLiteral("Collection deleted"));
}

} // namespace qv::backgrounds

#include "moc_collection_list_column.cpp"
