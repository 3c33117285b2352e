#pragma once

// The program with the project's stand-in NDI runtime in place of the real
// one, and a cast window on the second offscreen screen, "projector" 1280x720
// (offscreen_screens.json): the outputs a test watches beside the console.

#include "program_fixture.h"

#include "fake_ndi_runtime.h"
#include "features/casting/casting_notifier.h"
#include "features/casting/ndi_bindings.h"
#include "features/casting/ndi_notifier.h"
#include "features/casting/ndi_sender.h"
#include "platform/cast_host/cast_window.h"
#include "support/test_util.h"

#include <QApplication>
#include <QStringList>
#include <dlfcn.h>

namespace qv::test {

class NdiProgramFixture : public ProgramFixture {
protected:
    NdiProgramFixture() {
        casting::NdiBindings::resetForTests();
        extraSeams = [this](state::Container& c) {
            c.overrideWith(casting::ndiRuntimeCandidatesProvider, candidates_);
        };
    }
    ~NdiProgramFixture() override { casting::NdiBindings::resetForTests(); }

    // What the stand-in runtime was sent (it is one for the whole process).
    static FakeNdiState& ndiRuntime() {
        static void* handle = dlopen(QV_FAKE_NDI_RUNTIME, RTLD_NOW | RTLD_LOCAL);
        return *reinterpret_cast<FakeNdiState* (*)()>(dlsym(handle, "fake_ndi_control"))();
    }

    static cast_host::CastWindow* castWindow(const QString& displayId) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* cw = qobject_cast<cast_host::CastWindow*>(w);
                cw && cw->displayId() == displayId)
                return cw;
        return nullptr;
    }

    // A cast window on the second screen and NDI on (each left as it is when
    // already on); null when either does not come.
    cast_host::CastWindow* castAndBroadcast() {
        auto& casting = container().notifier(casting::castingProvider);
        if (!waitUntil(
                [&] { return container().read(casting::castingProvider).displays.size() == 1; },
                20000))
            return nullptr;
        const casting::DisplayInfo projector =
            container().read(casting::castingProvider).displays[0];
        if (!container().read(casting::castingProvider).activeDisplayIds.contains(projector.id))
            run(casting.toggleDisplay(projector));
        cast_host::CastWindow* window = castWindow(projector.id);
        if (!window)
            return nullptr;
        if (!container().read(casting::ndiNotifierProvider).isActive)
            run(casting.toggleNdi());
        if (!container().read(casting::ndiNotifierProvider).isActive)
            return nullptr;
        return window;
    }

private:
    state::Provider<QStringList> candidates_{
        "standInNdiCandidates",
        [](state::Ref&) { return QStringList{QStringLiteral(QV_FAKE_NDI_RUNTIME)}; }};
};

} // namespace qv::test
