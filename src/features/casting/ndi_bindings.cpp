/*
 * Finds the NDI runtime on this computer and binds its exports to function pointers. A platform
 * list gives the paths in order; tryLoad() opens them one by one, binds the exports and keeps the
 * first complete set in a process-wide slot. Later calls get that set back without looking at
 * their list. Each failed attempt overwrites one shared failure text, which a success clears, so
 * lastFailure() has to be read after a null result.
 */
#include "features/casting/ndi_bindings.h"

#include <QDir>
#include <QFile>
#include <dlfcn.h>

namespace qv::casting {

namespace {

std::shared_ptr<NdiBindings>& loaded() {
    // This static holds its own reference, so the bindings outlive the senders that use them.
    static std::shared_ptr<NdiBindings> bindings;
    return bindings;
}

QString& failure() {
    static QString text;
    return text;
}

void* openLibrary(const QString& path, QString& error) {
    // Clears an error left by an earlier call, so the reason read below belongs to this dlopen.
    dlerror();
    // RTLD_NOW resolves the library's symbols here, so an unmet dependency fails this candidate
    // instead of a later call. RTLD_LOCAL keeps its symbols from serving libraries loaded
    // afterwards.
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        error = reason ? QString::fromLocal8Bit(reason) : QStringLiteral("cannot open");
    }
    return handle;
}

// Fn is deduced from the field passed as slot, so the cast takes the field's declared signature;
// dlsym checks no types, and a wrong declaration would still bind.
template <typename Fn> bool bind(void* handle, const char* name, Fn& slot, QString& error) {
    slot = reinterpret_cast<Fn>(dlsym(handle, name));
    if (!slot)
        error = QStringLiteral("missing export ") + QLatin1String(name);
    return slot != nullptr;
}

} // namespace

QStringList NdiBindings::productionCandidates() {
#if defined(Q_OS_WIN)
    return windowsCandidates();
#elif defined(Q_OS_MACOS)
    return {QStringLiteral("libndi.dylib")};
#else
    return linuxCandidates(QProcessEnvironment::systemEnvironment());
#endif
}

QStringList NdiBindings::windowsCandidates() {
    return {
        QStringLiteral("Processing.NDI.Lib.x64.dll"),
        QStringLiteral("C:\\Program Files\\NDI\\NDI 5 Runtime\\v5\\Processing.NDI.Lib.x64.dll"),
        QStringLiteral("C:\\Program Files\\NDI\\NDI 6 Runtime\\v6\\Processing.NDI.Lib.x64.dll"),
        QStringLiteral("C:\\Program Files\\NDI\\NDI 5 Tools\\Bin\\x64\\Processing.NDI.Lib.x64.dll"),
        QStringLiteral("C:\\Program Files\\NDI\\NDI 6 Tools\\Bin\\x64\\Processing.NDI.Lib.x64.dll"),
        QStringLiteral("C:\\Program Files\\NDI\\NDI 5 SDK\\Bin\\x64\\Processing.NDI.Lib.x64.dll"),
        QStringLiteral("C:\\Program Files\\NDI\\NDI 6 SDK\\Bin\\x64\\Processing.NDI.Lib.x64.dll"),
    };
}

QStringList NdiBindings::linuxCandidates(const QProcessEnvironment& environment) {
    // The runtime installers name their folder in a variable of their major
    // version; the library itself carries that version in its file name.
    const std::pair<const char*, const char*> folders[] = {
        {"NDI_RUNTIME_DIR_V6", "libndi.so.6"},
        {"NDI_RUNTIME_DIR_V5", "libndi.so.5"},
    };
    QStringList candidates;
    for (const auto& [variable, library] : folders) {
        // An unset variable reads as empty and adds no path. With V6 set to /opt/ndi and V5 unset,
        // the list is /opt/ndi/libndi.so.6, /opt/ndi/libndi.so, then the three bare names.
        const QString folder = environment.value(QString::fromLatin1(variable));
        if (folder.isEmpty())
            continue;
        const QDir dir(folder);
        candidates << dir.filePath(QString::fromLatin1(library))
                   << dir.filePath(QStringLiteral("libndi.so"));
    }
    candidates << QStringLiteral("libndi.so.6") << QStringLiteral("libndi.so.5")
               << QStringLiteral("libndi.so");
    // Both variables may name one folder, which would list its libndi.so twice; the first place is
    // kept.
    candidates.removeDuplicates();
    return candidates;
}

QString NdiBindings::runtimeName() {
#if defined(Q_OS_WIN)
    return QStringLiteral("Processing.NDI.Lib.x64.dll");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("libndi.dylib");
#else
    return QStringLiteral("libndi.so");
#endif
}

std::shared_ptr<NdiBindings> NdiBindings::tryLoad(const QStringList& candidates,
                                                  const Opener& opener) {
    if (loaded())
        return loaded();
    for (const QString& path : candidates) {
        QString error;
        void* handle = opener ? opener(path, error) : openLibrary(path, error);
        if (!handle) {
            failure() = path + QStringLiteral(" → ") + error;
            continue;
        }
        auto b = std::make_shared<NdiBindings>();
        // The chain stops at the first export not found, so error names that one. The half-bound
        // set is dropped and the next candidate starts with a new one.
        if (!bind(handle, "NDIlib_initialize", b->initialize, error) ||
            !bind(handle, "NDIlib_destroy", b->destroy, error) ||
            !bind(handle, "NDIlib_send_create", b->sendCreate, error) ||
            !bind(handle, "NDIlib_send_destroy", b->sendDestroy, error) ||
            !bind(handle, "NDIlib_send_send_video_v2", b->sendVideoV2, error) ||
            !bind(handle, "NDIlib_send_send_video_async_v2", b->sendVideoAsyncV2, error)) {
            dlclose(handle);
            failure() = path + QStringLiteral(" → ") + error;
            continue;
        }
        b->path = path;
        failure().clear();
        // The handle is not stored, so nothing closes the library after this point and the bound
        // pointers stay valid.
        loaded() = b;
        return b;
    }
    return nullptr;
}

QString NdiBindings::lastFailure() {
    return failure();
}

void NdiBindings::resetForTests() {
    loaded().reset();
    failure().clear();
}

} // namespace qv::casting
