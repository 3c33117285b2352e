#pragma once

#include "features/console_panels/deck_row_model.h"

#include <QColor>
#include <QWidget>
#include <functional>

namespace qv::ui {
class IconTapButton;
class StyledLabel;
class Tween;
} // namespace qv::ui

namespace qv::console_panels {

// One deck item: its number, title and subtitle; on the previewed row a
// "Send to Live" and a "Copy to clipboard" button; "Remove from deck" on
// every row. Tap previews, double tap puts it live.
class DeckRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColorMs = 200;
    static inline const QString kPlayIcon =
        QStringLiteral("assets/images/icons/mingcute--play-fill.svg");
    static inline const QString kCopyIcon =
        QStringLiteral("assets/images/icons/mingcute--copy-2-fill.svg");
    static inline const QString kCloseIcon =
        QStringLiteral("assets/images/icons/mingcute--close-line.svg");

    struct Actions {
        std::function<void()> onPreview;
        std::function<void()> onLive;
        std::function<void()> onSendToLive;
        std::function<void()> onCopy;
        std::function<void()> onRemove;
    };

    explicit DeckRow(QWidget* parent = nullptr);

    // Shows the item at index; the colours glide over 200 ms when the
    // previewed mark changes.
    void setRow(int index, const DeckRowModel& model, Actions actions);

    int index() const { return index_; }
    const DeckRowModel& model() const { return model_; }
    QString titleText() const;
    QString subtitleText() const;
    QString numberText() const;
    // Present only on the previewed row.
    QWidget* sendToLiveButton() const { return sendToLive_; }
    ui::IconTapButton* copyButton() const { return copy_; }
    ui::IconTapButton* removeButton() const { return remove_; }
    QColor fillColor() const;
    QColor borderColor() const;

    // What a tap and a double tap do (tests and the tap detector).
    void tap();
    void doubleTap();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fillFor(bool inPreview) const;
    QColor borderFor(bool inPreview) const;

    int index_ = -1;
    DeckRowModel model_;
    Actions actions_;
    ui::StyledLabel* number_;
    ui::StyledLabel* title_;
    ui::StyledLabel* subtitle_;
    QWidget* sendToLive_;
    ui::IconTapButton* copy_;
    ui::IconTapButton* remove_;
    ui::Tween* glide_;
    bool fromPreview_ = false;
    bool shownPreview_ = false;
};

} // namespace qv::console_panels
