/*
 * Declares a grid tile that owns its copy of the image record and shares the cache with others.
 * What the tile offers depends on the actions given at construction, and after that only the
 * selection can be changed from outside. The loading state is read through hasThumbnail() and
 * loadFailed().
 */
#pragma once

#include "features/backgrounds/background_records.h"

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>

namespace qv::ui {
class Tween;
}

namespace qv::backgrounds {

class CircleIconButton;
class ImageCache;

// One library image in a grid: its thumbnail (cached under "bg-thumb-" and
// the image's id), letterboxed and faded in, its aspect chip, and the
// optional rename and delete buttons.
class ImageThumbnailTile : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFadeMs = 120;

    // An empty onDelete or onRename means that the tile gets no such button.
    struct Actions {
        std::function<void()> onTap{};
        std::function<void()> onDoubleTap{};
        std::function<void()> onDelete{};
        std::function<void()> onRename{};
    };

    ImageThumbnailTile(BackgroundImage image, bool selected, std::shared_ptr<ImageCache> cache,
                       Actions actions, QWidget* parent = nullptr);

    const BackgroundImage& image() const { return image_; }
    bool selected() const { return selected_; }
    void setSelected(bool selected);
    // True as soon as the image is stored, even while it is still fading in.
    bool hasThumbnail() const { return !thumbnail_.isNull(); }
    // Set only when a load threw; while one is pending, both this and hasThumbnail() are false.
    bool loadFailed() const { return failed_; }
    CircleIconButton* renameButton() const { return rename_; }
    CircleIconButton* deleteButton() const { return delete_; }
    QString tooltipText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void startLoad();
    void placeButtons();

    BackgroundImage image_;
    bool selected_;
    std::shared_ptr<ImageCache> cache_;
    QImage thumbnail_;
    bool failed_ = false;
    ui::Tween* fade_;
    CircleIconButton* rename_ = nullptr;
    CircleIconButton* delete_ = nullptr;
};

} // namespace qv::backgrounds
