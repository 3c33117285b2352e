#pragma once

// The Display section of the settings dialog: which text style is edited,
// its typeface and alignment, the decoration row, the KJV italics switch and
// a preview of the working copy.

#include "core/ui/modal_layer.h"
#include "features/settings/decoration_controls.h"
#include "features/settings/display_choices.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace qv::state {
class Container;
}

namespace qv::settings {

using ui::ModalLayer;

class PreviewPane;

// The size picker's button: the nearest preset's name; a tap opens the list.
class SizePicker : public QWidget {
    Q_OBJECT
public:
    SizePicker(double size, std::function<void(double)> onPick, QWidget* parent = nullptr);
    QString presetName() const { return name_; }
    // Opens the menu, or closes it when open.
    void toggle();
    ModalLayer* menu() const { return menu_; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    double size_;
    QString name_;
    std::function<void(double)> onPick_;
    QPointer<ModalLayer> menu_;
};

class DisplayPanel : public QWidget {
    Q_OBJECT
public:
    // The container serves the preview's renderer (pictures, fonts).
    DisplayPanel(state::Container& container, DraftAccess draft,
                 std::function<void()> openBgColorPicker, std::function<void()> openLibrary,
                 QWidget* parent = nullptr);

    // Shows the working copy (after every change).
    void refresh();
    StyleTarget target() const { return target_; }
    void setTarget(StyleTarget target);
    PreviewPane* preview() const { return preview_; }
    QWidget* rows() const { return rows_; }

private:
    void buildRows();
    QWidget* typefaceRow(const display_settings::TextStyleSettings& style);
    QWidget* alignmentRow(const display_settings::TextStyleSettings& style);
    void writeStyle(std::function<void(display_settings::TextStyleSettings&)> change);

    DraftAccess draft_;
    std::function<void()> openBgColorPicker_;
    std::function<void()> openLibrary_;
    StyleTarget target_ = StyleTarget::verse;
    QScrollArea* scroll_;
    QVBoxLayout* column_;
    QWidget* rows_ = nullptr;
    PreviewPane* preview_;
};

} // namespace qv::settings
