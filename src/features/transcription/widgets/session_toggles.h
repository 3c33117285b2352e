#pragma once

// The small switches of the transcription panels' headers: the microphone
// picker, save-transcript and show-trigger-text.

#include "core/ui/ink.h"
#include "features/transcription/mic_selector.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QMenu;

namespace qv::state {
class Container;
}
namespace qv::ui {
class AppIcon;
class QuorvantisTooltip;
class StyledLabel;
} // namespace qv::ui

namespace qv::transcription {

class SessionPill;

// One entry of the microphone menu.
struct MicMenuEntry {
    QString value; // kDefaultMicLabel or the device's label
    QString label;
    bool checked = false;
    bool operator==(const MicMenuEntry&) const = default;
};

// "Default" first, then one entry per device in the selector's order.
std::vector<MicMenuEntry> micMenuEntries(const MicSelectorState& state);
// What the pill shows: "Default", or the selected device's label.
QString micPillText(const MicSelectorState& state);

// The "Mic" caption and a pill that opens the menu of inputs.
class MicPickerSubHeader : public QWidget {
    Q_OBJECT
public:
    static inline const QString kMicIcon =
        QStringLiteral("assets/images/icons/mingcute--mic-fill.svg");
    static constexpr int kMenuWidth = 260;
    static constexpr int kUnplugToastMs = 4000;

    explicit MicPickerSubHeader(state::Container& container, QWidget* parent = nullptr);

    QString pillText() const;
    std::vector<MicMenuEntry> entries() const;
    // Acts as choosing the menu entry of that value.
    void choose(const QString& value);
    // Builds the menu (shown by a tap on the pill).
    QMenu* buildMenu();
    SessionPill* pill() const { return pill_; }

private:
    void refresh(const MicSelectorState& state);
    void showUnplugMessage(const MicSelectorState& state);

    state::Container& container_;
    SessionPill* pill_;
    ui::StyledLabel* choice_;
    bool unplugShown_ = false;
};

// A round icon switch; the panels' toggles share it.
class IconToggle : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QString onIcon, offIcon;
        ui::Ink onColor, offColor;
        QString onTooltip, offTooltip;
    };

    IconToggle(bool value, std::function<void(bool)> onChanged, Look look,
               QWidget* parent = nullptr);

    bool value() const { return value_; }
    void setValue(bool value);
    ui::AppIcon* icon() const { return icon_; }
    ui::QuorvantisTooltip* tooltipController() const { return tooltip_; }
    // Taps as the operator would: asks for the opposite value.
    void tap();

    QSize sizeHint() const override { return {28, 28}; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void apply();

    bool value_;
    std::function<void(bool)> onChanged_;
    Look look_;
    ui::AppIcon* icon_;
    ui::QuorvantisTooltip* tooltip_;
};

class SaveTranscriptToggle : public IconToggle {
    Q_OBJECT
public:
    static inline const QString kOnTooltip =
        QStringLiteral("Saving transcript for quotes and daily devotionals \u2014 tap to stop");
    static inline const QString kOffTooltip =
        QStringLiteral("Save transcript to generate quotes and daily devotionals");

    SaveTranscriptToggle(bool value, std::function<void(bool)> onChanged,
                         QWidget* parent = nullptr);
};

class PresenterEyeToggle : public IconToggle {
    Q_OBJECT
public:
    PresenterEyeToggle(bool value, std::function<void(bool)> onChanged, QWidget* parent = nullptr);
};

} // namespace qv::transcription
