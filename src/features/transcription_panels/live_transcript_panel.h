#pragma once

// The card above the detections: the sermon transcript as it arrives (final
// lines, then the interim text), kept scrolled to the newest words unless the
// operator is reading back, with the session controls in its header.

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;

namespace qv {
class Timer;
}
namespace qv::state {
class Container;
}
namespace qv::ui {
class FlashIconAction;
class StyledLabel;
class Tween;
} // namespace qv::ui
namespace qv::transcription {
class MicPickerSubHeader;
class SaveTranscriptToggle;
class SessionControlButton;
class SessionReconnectingNote;
} // namespace qv::transcription

namespace qv::transcription_panels {

class TranscriptView;

// Each final line with its "[time] " prefix when its arrival time is known.
QString formatTranscriptForCopy(const QStringList& lines, const QList<QDateTime>& times,
                                const std::optional<QDateTime>& sessionStart);

class LiveTranscriptPanel : public QWidget {
    Q_OBJECT
public:
    using Navigate = std::function<void(const QString& location)>;

    static inline const QString kListeningText = QStringLiteral("Listening...");
    static inline const QString kIdleText = QStringLiteral("Tap Start to begin streaming.");
    static inline const QString kCopiedText = QStringLiteral("Transcript copied to clipboard");
    static constexpr int kCopiedToastMs = 2000;
    static constexpr int kAutoScrollMs = 200;
    static constexpr int kResumeGlideMs = 300;
    static constexpr int kResumeAfterMs = 10'000;

    // `embedded`: the flag the console passes (false there); nothing here
    // depends on it yet. `navigate` opens a location (the follow display,
    // from the session button).
    LiveTranscriptPanel(state::Container& container, bool embedded, Navigate navigate,
                        QWidget* parent = nullptr);
    ~LiveTranscriptPanel() override;

    bool embedded() const { return embedded_; }
    bool userScrolling() const { return userScrolling_; }
    bool autoScrolling() const;
    // What is on screen now (for tests and the screenshot tool).
    QStringList shownLines() const;
    QString shownInterim() const;
    QString placeholder() const;
    TranscriptView* scrollArea() const { return scroll_; }
    transcription::SessionControlButton* sessionButton() const { return session_; }
    transcription::SaveTranscriptToggle* saveToggle() const { return save_; }
    transcription::MicPickerSubHeader* micPicker() const { return mic_; }
    transcription::SessionReconnectingNote* reconnectingNote() const { return reconnecting_; }
    ui::FlashIconAction* copyAction() const { return copy_; }
    ui::FlashIconAction* clearAction() const { return clear_; }

    void copyTranscript();
    // The operator moved the list (a wheel turn, the scroll bar, a key).
    void onUserScroll();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildTrailing(Navigate navigate);
    QWidget* buildBody();
    void sync();
    void updateCopyAction(bool enabled);
    void scheduleAutoScroll();
    void animateToEnd(int ms);
    void resume();

    state::Container& container_;
    bool embedded_;
    bool userScrolling_ = false;
    std::unique_ptr<Timer> resumeTimer_;
    ui::Tween* glide_;
    int glideFrom_ = 0;
    transcription::SessionControlButton* session_ = nullptr;
    transcription::SaveTranscriptToggle* save_ = nullptr;
    transcription::MicPickerSubHeader* mic_ = nullptr;
    transcription::SessionReconnectingNote* reconnecting_ = nullptr;
    ui::FlashIconAction* copy_ = nullptr;
    ui::FlashIconAction* clear_ = nullptr;
    QWidget* trailing_ = nullptr;
    QLabel* placeholder_ = nullptr;
    TranscriptView* scroll_ = nullptr;
};

} // namespace qv::transcription_panels
