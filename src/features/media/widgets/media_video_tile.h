#pragma once

#include "features/media/media_item.h"

#include <QImage>
#include <QWidget>
#include <functional>

namespace qv::backgrounds {
class CircleIconButton;
}

namespace qv::media {

// A local video in a grid: its poster (or a play mark) on black, the
// "VIDEO" badge, its name along the bottom and the optional rename and delete
// buttons.
class MediaVideoTile : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onTap{};
        std::function<void()> onDoubleTap{};
        std::function<void()> onDelete{};
        std::function<void()> onRename{};
    };

    MediaVideoTile(MediaItem item, bool selected, QString tooltip, Actions actions,
                   QWidget* parent = nullptr);

    const MediaItem& item() const { return item_; }
    bool selected() const { return selected_; }
    bool hasPoster() const { return !poster_.isNull(); }
    backgrounds::CircleIconButton* renameButton() const { return rename_; }
    backgrounds::CircleIconButton* deleteButton() const { return delete_; }
    const QString& tooltipText() const { return tooltip_; }

    // The grid's tooltip: name, dimensions when known, size, "On this computer".
    static QString libraryTooltip(const MediaItem& item);
    // "512 KB", "1.0 MB", "1.25 GB".
    static QString fileSizeText(qint64 bytes);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    MediaItem item_;
    bool selected_;
    QString tooltip_;
    QImage poster_;
    backgrounds::CircleIconButton* rename_ = nullptr;
    backgrounds::CircleIconButton* delete_ = nullptr;
};

} // namespace qv::media
