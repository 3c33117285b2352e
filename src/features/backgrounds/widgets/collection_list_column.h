#pragma once

#include "features/backgrounds/background_library.h"

#include <QHash>
#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace qv::state {
class Container;
}

namespace qv::backgrounds {

// The list of collections at the left of the picker and the media panel: a
// row per collection (the active one marked), then "New collection".
class CollectionListColumn : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(QString)> onSelect{};
        std::function<void()> onCreate{};
        std::function<void(ImageCollection)> onRename{};
        std::function<void(ImageCollection)> onDelete{};
    };

    CollectionListColumn(BackgroundLibraryState state, Actions actions, QWidget* parent = nullptr);
    void setLibraryState(const BackgroundLibraryState& state);
    // Per collection id, the videos of this computer that its grid shows: its
    // count is its images and these together.
    void setVideoCounts(QHash<QString, qint64> counts);
    // The row of a collection (object name "collectionRow:<id>").
    QWidget* row(const QString& id) const;

private:
    void rebuild();

    BackgroundLibraryState state_;
    QHash<QString, qint64> videoCounts_;
    Actions actions_;
    QVBoxLayout* rows_;
};

// What an album holds on this computer besides its images on the service
// (the media library's videos): counted in the delete question and deleted
// with the album, so none is left without its album.
struct AlbumLocalVideos {
    std::function<qint64(const QString& albumId)> count{};
    // Deletes them; gives how many could not be deleted.
    std::function<QCoro::Task<qint64>(QString albumId)> remove{};
};

// The three prompts behind the column's buttons. None raises a failure: they
// end in the notices of the context's window (while the context is shown).
QCoro::Task<> showCreateCollection(QWidget* context, state::Container& container);
QCoro::Task<> showRenameCollection(QWidget* context, state::Container& container,
                                   ImageCollection collection);
QCoro::Task<> showConfirmDeleteCollection(QWidget* context, state::Container& container,
                                          ImageCollection collection, AlbumLocalVideos videos = {});

// The column's actions for a widget that shows it: a tap activates the
// collection (a failed load shows in the library's state), the buttons open
// the prompts above over the widget's window.
CollectionListColumn::Actions collectionActions(QWidget* context, state::Container& container,
                                                AlbumLocalVideos videos = {});

// The question of the delete prompt; with videos of this computer in the
// album it counts its images and those videos.
QString deleteCollectionQuestion(const QString& name, qint64 images = 0, qint64 videos = 0);

} // namespace qv::backgrounds
