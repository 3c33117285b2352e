#pragma once

#include <QFont>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QScrollArea;

namespace qv::ui {

// One entry: a value (absent when the QVariant is invalid) and what the
// entry shows.
struct DropdownItem {
    QVariant value;
    QString label;
    std::optional<QFont> font{}; // e.g. a font list showing each family in itself
};

inline constexpr double kDropdownRowHeight = 40;
inline constexpr double kDropdownMaxListHeight = 320;

// min(entries x 40, 320).
double dropdownListHeight(int entryCount);
// The first entry whose value equals the given one, or -1.
int dropdownIndexOf(const std::vector<DropdownItem>& items, const QVariant& value);
// Where the list starts scrolled: the selected row in the middle of the
// visible rows, clamped to the list.
double dropdownInitialScroll(int entryCount, int selectedIndex);

class DropdownPopover;

// A select button with its own popover list.
class QuorvantisDropdown : public QWidget {
    Q_OBJECT
public:
    using SelectedItemBuilder = std::function<std::vector<QString>()>;

    QuorvantisDropdown(std::vector<DropdownItem> items, QVariant value,
                       std::function<void(const QVariant&)> onChanged, QWidget* parent = nullptr);
    ~QuorvantisDropdown() override;

    void setValue(const QVariant& value);
    QVariant value() const { return value_; }
    void setItems(std::vector<DropdownItem> items);
    const std::vector<DropdownItem>& items() const { return items_; }
    void setSelectedItemBuilder(SelectedItemBuilder builder);

    // What the button shows; empty when the builder finds nothing.
    QString selectedDisplay() const;
    std::optional<QFont> selectedFont() const;

    bool isPopoverShowing() const { return popover_ != nullptr; }
    DropdownPopover* popover() const { return popover_; }
    void toggle();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void select(const QVariant& value);
    void hidePopover();

    std::vector<DropdownItem> items_;
    QVariant value_;
    std::function<void(const QVariant&)> onChanged_;
    SelectedItemBuilder selectedItemBuilder_;
    QPointer<DropdownPopover> popover_;
    bool pressed_ = false;
};

// The list, shown on a full-window layer that closes it on a tap outside.
class DropdownPopover : public QWidget {
    Q_OBJECT
public:
    DropdownPopover(QWidget* button, const std::vector<DropdownItem>& items,
                    const QVariant& selected, std::function<void(const QVariant&)> onSelect,
                    std::function<void()> onClose);

    QRect listGeometry() const;
    int scrollOffset() const;
    QScrollArea* scrollArea() const { return scroll_; }
    // Taps the row at index (as a user would).
    void tapRow(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRect placeList() const;
    void relayout();

    QPointer<QWidget> button_;
    std::vector<DropdownItem> items_;
    int selectedIndex_;
    std::function<void(const QVariant&)> onSelect_;
    std::function<void()> onClose_;
    QScrollArea* scroll_;
    QRect list_;
};

} // namespace qv::ui
