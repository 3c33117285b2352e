#pragma once

// The settings dialog: the look of the live screen, the transcription engine
// and microphone, and the list of keyboard shortcuts. It edits a working copy;
// only Save applies it.

#include "core/ui/modal_layer.h"
#include "features/display_settings/display_settings.h"
#include "platform/state/providers.h"

#include <functional>
#include <optional>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QPushButton;
class QLabel;

namespace qv::state {
class Container;
}

namespace qv::media {
struct PickedBackground;
}

namespace qv::settings {

// Opens the background image library over the context; the pick, or none.
using BackgroundPicker = std::function<QCoro::Task<std::optional<media::PickedBackground>>(
    QWidget* context, state::Container& container)>;
// The library's picker dialog (tests put a scripted one in its place).
extern const state::Provider<BackgroundPicker> backgroundPickerProvider;

class AudioSection;
class DisplayPanel;
using ui::ModalLayer;
class SidebarEntry;

struct SidebarItem {
    QString icon;
    QString label;
};
// Display, Audio, Shortcuts.
const std::vector<SidebarItem>& sidebarItems();

inline constexpr auto kStatusClean = "No changes";
inline constexpr auto kStatusDirty = "Editing — unsaved changes";
inline constexpr auto kStatusSaving = "Saving…";
inline constexpr auto kSaved = "Settings saved";
inline constexpr auto kSaveFailed = "Couldn't save settings — please try again";
inline constexpr auto kConfirmTitle = "Change while recording?";
inline constexpr auto kConfirmText =
    "These audio changes will stop and restart your transcription so the new choice takes "
    "effect immediately. Your session continues — only the audio pipeline reconnects.";

class SettingsModal : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 900;
    static constexpr int kMaxHeight = 680;
    static constexpr int kEdge = 24;

    SettingsModal(state::Container& container, bool autoOpenBgColorPicker,
                  QWidget* parent = nullptr);

    int section() const { return section_; }
    void setSection(int index);
    const display_settings::DisplaySettings& saved() const { return saved_; }
    const display_settings::DisplaySettings& draft() const { return draft_; }
    const QString& draftEngine() const { return draftEngine_; }
    const QString& draftMicLabel() const { return draftMicLabel_; }
    bool isAudioDirty() const;
    bool isDirty() const;
    bool isSaving() const { return saving_; }
    // False once the dialog was closed (it is deleted a moment later).
    bool isMounted() const { return !closed_; }

    void patch(display_settings::DisplaySettings settings);
    void setDraftEngine(const QString& engine);
    void setDraftMicLabel(const QString& label);
    ModalLayer* openBgColorPicker();
    // Opens the background image library; a pick goes into the working copy.
    QCoro::Task<> openBackgroundLibrary();
    void onReset();
    QCoro::Task<> onSave();
    // Asks before an audio change restarts a running transcription.
    QCoro::Task<bool> confirmMidRecordingChange();
    void closeDialog();

    QWidget* sectionWidget() const { return sectionWidget_; }
    DisplayPanel* displayPanel() const;
    AudioSection* audioSection() const;
    QWidget* sidebarEntry(int index) const;
    QPushButton* saveButton() const { return save_; }
    QPushButton* resetButton() const { return reset_; }
    QPushButton* cancelButton() const { return cancel_; }
    QWidget* closeButton() const { return close_; }
    QLabel* statusLabel() const { return status_; }

    // Called by the layer that holds the dialog when it closes.
    void markClosed() { closed_ = true; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildBody();
    QWidget* buildFooter();
    void showSection();
    void refreshFooter();

    state::Container& container_;
    int section_ = 0;
    display_settings::DisplaySettings saved_;
    display_settings::DisplaySettings draft_;
    QString savedEngine_;
    QString draftEngine_;
    QString savedMicLabel_;
    QString draftMicLabel_;
    bool saving_ = false;
    bool closed_ = false;

    QWidget* sectionHost_ = nullptr;
    QWidget* sectionWidget_ = nullptr;
    std::vector<SidebarEntry*> sidebar_;
    QLabel* status_ = nullptr;
    QPushButton* reset_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* save_ = nullptr;
    QWidget* saveRing_ = nullptr;
    QWidget* close_ = nullptr;
};

// Shows the dialog over the context's window; a press outside it closes it.
// Completes when the dialog closes. With autoOpenBgColorPicker the background
// colour picker opens over it right after its first frame.
QCoro::Task<> showSettings(state::Container& container, QWidget* context,
                           bool autoOpenBgColorPicker = false);
// The dialog now showing over the window, if any.
SettingsModal* openSettingsModal(QWidget* window);

} // namespace qv::settings
