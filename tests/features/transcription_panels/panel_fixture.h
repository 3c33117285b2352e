/*
 * Gives panel tests a real controller, a host window and simulated time. A test changes the state
 * through script(), which goes through the controller's setState() so listeners react as usual,
 * and then calls settle() to let the results reach the widgets. Copied text lands in the shared
 * in-memory clipboard and toasts are looked up under the window.
 */
#pragma once

#include "core/ui/app_notification.h"
#include "features/transcription/controller_fixture.h"
#include "features/transcription/service_time.h"
#include "support/memory_clipboard.h"

#include <QApplication>

namespace qv::test {

// A signed-in operator's real controller whose state a test scripts directly,
// a window for the panel and its toasts, and a clipboard in memory.
class PanelFixture : public ControllerFixture {
protected:
    PanelFixture() {
        // The override comes before startup settles, so nothing started there can pick up another
        // clipboard first.
        container.overrideWith(clipboardProvider, testClipboard);
        settleStartup();
        window.resize(600, 700);
    }

    void script(const std::function<void(transcription::TranscriptionState&)>& change) {
        // Edits a copy and sets it once, so several changes in one call reach listeners together.
        transcription::TranscriptionState s = txState();
        change(s);
        controller().setState(s);
    }
    // Lets deferred redraws, zero-delay timers and animation frames run.
    void settle(int ms = 0) {
        time.advance(0);
        QApplication::processEvents();
        // Time moves in frames of at most 16 ms with events handled after each, so animations see
        // their intermediate steps. settle(100) makes six steps of 16 and a last one of 4.
        for (int left = ms; left > 0; left -= 16) {
            time.advance(std::min(left, 16));
            QApplication::processEvents();
        }
    }
    QList<ui::ToastCard*> toasts() { return window.findChildren<ui::ToastCard*>(); }

    static Json detection(const char* book, int chapter, int verse, double confidence,
                          bool verified) {
        return {{"book", book},
                {"chapter", chapter},
                {"verse_start", verse},
                {"verse_end", verse},
                {"confidence", confidence},
                {"verified", verified},
                {"version", "KJV"},
                {"text", "Jesus wept."},
                {"source", "local"},
                {"source_text", "jesus wept"}};
    }
    static std::string isoAgo(qint64 ms) {
        return toStd(transcription::isoUtcText(qv::now().addMSecs(-ms)));
    }

    std::shared_ptr<MemoryClipboard> clipboard = std::make_shared<MemoryClipboard>();
    state::Provider<std::shared_ptr<Clipboard>> testClipboard{
        "testClipboard", [this](state::Ref&) -> std::shared_ptr<Clipboard> { return clipboard; }};
    // Declared last, so it is destroyed first and takes its child widgets along while the
    // clipboard and its provider still exist.
    QWidget window;
};

} // namespace qv::test
