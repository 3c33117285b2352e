#pragma once

#include <QWidget>

namespace qv::ui {

class QuorvantisDropdown;
class QuorvantisTooltip;

// Developer page that shows every shared component in the active theme,
// including open states (toasts, the dropdown list, a tooltip), so that a
// screenshot shows the whole look at once.
class ComponentGallery : public QWidget {
    Q_OBJECT
public:
    explicit ComponentGallery(QWidget* parent = nullptr);

    // Opens the dropdown list and the tooltip; call once the page is shown
    // and laid out.
    void openPopups();

    QuorvantisDropdown* dropdown() const { return dropdown_; }

private:
    QuorvantisDropdown* dropdown_ = nullptr;
    QuorvantisTooltip* tooltip_ = nullptr;
    QWidget* toastArea_ = nullptr;
};

} // namespace qv::ui
