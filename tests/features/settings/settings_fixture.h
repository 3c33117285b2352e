/*
 * Adds what the settings dialog needs to the transcription controller fixture: a shown window,
 * fake microphones, and service handlers that send a saved value back inside the user object.
 * open() starts the dialog and leaves its probe in `shown`, click() and choose() play the user,
 * and toastMessages(), bundlePuts() and live() read the outcome. Construction order matters: the
 * theme host is touched before the other base is built, and the microphone list is loaded before a
 * dialog can open.
 */
#pragma once

#include "../transcription/controller_fixture.h"
#include "app/feature_list.h"
#include "core/ui/app_notification.h"
#include "core/ui/quorvantis_dropdown.h"
#include "core/ui/theme_host.h"
#include "features/display_settings/display_settings_notifier.h"
#include "features/media/background_picker.h"
#include "features/settings/audio_section.h"
#include "features/settings/audio_settings.h"
#include "core/ui/modal_layer.h"
#include "features/settings/settings_dialog.h"
#include "features/transcription/mic_selector.h"
#include "support/task_probe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>

namespace qv::settings {

// The program's one ThemeHost keeps the clock it was first made with.
struct ThemeHostFirst {
    // Being the first base class, this runs before ControllerFixture is constructed. The host thus
    // cannot be made for the first time under a fake clock that ends with one test.
    ThemeHostFirst() { ui::ThemeHost::instance(); }
};

// A signed-in operator with two microphones, a service that keeps what a
// save sends, and a window to show the dialog over.
class SettingsFixture : private ThemeHostFirst, public test::ControllerFixture {
protected:
    SettingsFixture() {
        app::programFeatures();
        useFakeAudio = true;
        audioSystem.setDevices({{QStringLiteral("a"), QStringLiteral("USB Mic")},
                                {QStringLiteral("b"), QStringLiteral("Desk Mic")}});
        // Returns the settings just sent as part of the user, so code that adopts the user from
        // the reply sees the saved values and not the canned ones.
        service.on("PUT", "/api/v1/user/display-settings", [](const test::RecordedRequest& r) {
            Json user = test::userJson();
            user["display_settings"] = r.json();
            return test::FakeResponse::json(200, {{"user", user}});
        });
        service.on("PUT", AudioSettingsWriter::kPath, [](const test::RecordedRequest& r) {
            Json user = test::userJson();
            user["transcription_engine"] = r.json().value("engine", std::string());
            return test::FakeResponse::json(200, {{"user", user}});
        });
        // The override is in place before a dialog can ask for the picker. As a member it is fully
        // built by the time this body runs.
        container.overrideWith(backgroundPickerProvider, pickerOverride);
        window.resize(1200, 800);
        window.show();
        // The microphone list is read once before the dialog opens.
        test::run(container.notifier(transcription::micSelectorProvider).refresh());
    }

    // The task stays pending while the dialog is open, so it is launched and kept in `shown`
    // instead of being run to its end. Each call replaces the earlier probe.
    SettingsModal* open(bool autoOpenBgColorPicker = false) {
        shown = test::launch(showSettings(container, &window, autoOpenBgColorPicker));
        QApplication::processEvents();
        return openSettingsModal(&window);
    }
    static void click(QWidget* w, QPointF at = QPointF(-1, -1)) {
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            b->click();
            return;
        }
        // A negative x stands for the centre: a 40 by 20 widget is pressed at (20, 10). Buttons
        // return earlier and ignore the position.
        const QPointF p = at.x() < 0 ? QRectF(w->rect()).center() : at;
        QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        // Qt reports the buttons held after the event, so a left release names the left button but
        // lists none as down.
        QMouseEvent release(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &release);
    }
    // Takes the first match that is visible within its window, so a hidden widget with the same
    // name is passed over; null when there is none.
    template <typename T = QWidget> T* named(QWidget* root, const QString& accessibleName) {
        for (T* w : root->findChildren<T*>())
            if (w->accessibleName() == accessibleName && w->isVisibleTo(root->window()))
                return w;
        return nullptr;
    }
    // toggle() must find the list closed, since it would otherwise shut it. Rows count from 0.
    static void choose(ui::QuorvantisDropdown* box, int row) {
        box->toggle();
        box->popover()->tapRow(row);
    }
    QStringList toastMessages() {
        QStringList messages;
        for (auto* t : window.findChildren<ui::ToastCard*>())
            messages << t->spec().message;
        return messages;
    }
    QList<test::RecordedRequest> bundlePuts() const {
        return service.requests("PUT", QStringLiteral("/api/v1/user/display-settings"));
    }
    const display_settings::DisplaySettings& live() {
        return container.read(display_settings::displaySettingsNotifierProvider);
    }

    static QCoro::Task<std::optional<media::PickedBackground>>
    answer(std::optional<media::PickedBackground> pick) {
        co_return pick;
    }

    QWidget window;
    std::shared_ptr<test::TaskProbe<void>> shown;
    // The background library as the test scripts it: what it hands back.
    std::optional<media::PickedBackground> nextPick;
    int pickerCalls = 0;
    state::Provider<BackgroundPicker> pickerOverride{
        "testBackgroundPicker", [this](state::Ref&) -> BackgroundPicker {
            // nextPick is read when the picker is called, not when the provider is built, so a
            // test can set it after opening the dialog. answer() takes it by value, and the
            // coroutine keeps its own copy.
            return [this](QWidget*, state::Container&) {
                ++pickerCalls;
                return answer(nextPick);
            };
        }};
};

} // namespace qv::settings
