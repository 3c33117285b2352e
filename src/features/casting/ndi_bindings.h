#pragma once

#include "features/casting/ndi_api.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace qv::casting {

// The NDI runtime, opened once per run with all six functions bound.
class NdiBindings {
public:
    // Opens a library (dlopen); null and the reason when it cannot.
    using Opener = std::function<void*(const QString& path, QString& error)>;

    ndi::InitializeFn initialize = nullptr;
    ndi::DestroyFn destroy = nullptr;
    ndi::SendCreateFn sendCreate = nullptr;
    ndi::SendDestroyFn sendDestroy = nullptr;
    ndi::SendVideoFn sendVideoV2 = nullptr;
    ndi::SendVideoFn sendVideoAsyncV2 = nullptr; // bound, never called
    QString path;

    // Where this platform's runtime is looked for, in order.
    static QStringList productionCandidates();
    // Windows: the library search, then the runtime, tools and SDK folders of
    // NDI 5 and 6.
    static QStringList windowsCandidates();
    // Linux: the runtime folders that the NDI variables name, then the
    // library names through the system's library search.
    static QStringList linuxCandidates(const QProcessEnvironment& environment);
    // The runtime's library as this platform names it, for messages.
    static QString runtimeName();

    // The bindings of the first candidate that opens with all six exports;
    // the same bindings for the rest of the run once one did. Null when none
    // does (lastFailure() tells the last reason).
    static std::shared_ptr<NdiBindings> tryLoad(const QStringList& candidates,
                                                const Opener& opener = {});
    static QString lastFailure();
    // Forgets the loaded bindings (tests; the library stays open).
    static void resetForTests();
};

} // namespace qv::casting
