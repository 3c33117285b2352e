/*
 * Declares a widget that holds one child together with an overlay, a banner and a tween, and
 * overrides the drag, drop and resize handlers. The callback takes the files of a drop as one
 * vector. Hover state, busy text and the enabled flag live here and can be read through plain
 * getters.
 */
#pragma once

#include "features/backgrounds/dropped_file.h"

#include <QWidget>
#include <functional>
#include <optional>

namespace qv::ui {
// Only a pointer to it is stored, so a declaration is enough; code that calls through the pointer
// must include the full type.
class Tween;
}

namespace qv::backgrounds {

// Wraps an image grid and takes files dragged from the desktop: a pulsing
// highlight while a drag hovers, a banner along the top while busy. Filtering
// by type is the caller's.
class ImageDropZone : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPulseMs = 1100;

    ImageDropZone(QWidget* child, bool enabled,
                  std::function<void(std::vector<DroppedFile>)> onDrop, QString label,
                  std::optional<QString> busyText, QWidget* parent = nullptr);

    void setDropEnabled(bool enabled);
    bool dropEnabled() const { return enabled_; }
    void setBusyText(std::optional<QString> busyText);
    // An absent value and an empty string are two different states here.
    const std::optional<QString>& busyText() const { return busyText_; }
    // Replaces the previous callback outright; the by-value parameter is moved into place.
    void setOnDrop(std::function<void(std::vector<DroppedFile>)> onDrop) {
        onDrop_ = std::move(onDrop);
    }
    bool hovering() const { return hovering_; }
    double pulse() const;
    QWidget* child() const { return child_; }
    QWidget* overlay() const { return overlay_; }
    QWidget* banner() const { return banner_; }

signals:
    void busyTextChanged(const QString& text);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Lets that class read the private state, which has no getter for the label or the tween.
    friend class DropOverlay;
    void setHovering(bool hovering);
    void layoutLayers();

    QWidget* child_;
    bool enabled_;
    std::function<void(std::vector<DroppedFile>)> onDrop_;
    QString label_;
    std::optional<QString> busyText_;
    bool hovering_ = false;
    ui::Tween* pulse_;
    QWidget* overlay_;
    QWidget* banner_;
};

} // namespace qv::backgrounds
