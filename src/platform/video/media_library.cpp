/*
 * Opens libmpv at run time on a thread of its own and defines the mpv_* functions that forward to
 * it. The first call that needs the library starts the thread; open() publishes the table of
 * function pointers, then tries it by making and destroying one core, and then publishes the end
 * with its error, if any. functions() blocks until the table is settled, wait() until the trial is
 * over. Callbacks given to whenLoaded before the end are kept in a global list that deliver
 * empties on the application's thread.
 */
#include "platform/video/media_library.h"

#include "base/log/startup_trace.h"
#include "platform/video/mpv_api.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <dlfcn.h>
#include <vector>

namespace qv::video {

// The names are the macros of mpv_api.h, so each pointer has the type of
// libmpv's own declaration; dlsym is given the library's name (#name).
#define QV_MPV_FUNCTIONS(X)                                                                        \
    X(mpv_command)                                                                                 \
    X(mpv_command_async)                                                                           \
    X(mpv_create)                                                                                  \
    X(mpv_error_string)                                                                            \
    X(mpv_free)                                                                                    \
    X(mpv_get_property)                                                                            \
    X(mpv_get_property_string)                                                                     \
    X(mpv_initialize)                                                                              \
    X(mpv_observe_property)                                                                        \
    X(mpv_set_option_string)                                                                       \
    X(mpv_set_property)                                                                            \
    X(mpv_set_property_async)                                                                      \
    X(mpv_set_property_string)                                                                     \
    X(mpv_set_wakeup_callback)                                                                     \
    X(mpv_terminate_destroy)                                                                       \
    X(mpv_wait_event)                                                                              \
    X(mpv_render_context_create)                                                                   \
    X(mpv_render_context_free)                                                                     \
    X(mpv_render_context_render)                                                                   \
    X(mpv_render_context_set_update_callback)                                                      \
    X(mpv_render_context_update)

// One pointer for each name in the list above. A new forwarding function needs its name added
// there, which gives it both this member and its lookup in resolve.
struct MpvFunctions {
#define QV_MPV_MEMBER(name) decltype(&::name) name = nullptr;
    QV_MPV_FUNCTIONS(QV_MPV_MEMBER)
#undef QV_MPV_MEMBER
};

namespace {

struct Pending {
    // Turns null when the object is destroyed, which drops the callback.
    QPointer<QObject> context;
    std::function<void(std::optional<QString>)> done;
};

// Callbacks of every library, run on the application's thread.
std::mutex g_pendingMutex;
// Each entry carries its library's address as a key, so one library can take out or erase its own
// entries and leave the others.
std::vector<std::pair<const MediaLibrary*, Pending>> g_pending;

// The library pointer is compared but not dereferenced, so a queued delivery that arrives after
// the library was destroyed finds no entries and does nothing.
void deliver(const MediaLibrary* library, const std::optional<QString>& error) {
    // Moved out under the lock and run after it is released, so a callback may itself call
    // whenLoaded without deadlocking. The order of registration is kept.
    std::vector<Pending> mine;
    {
        std::lock_guard lock(g_pendingMutex);
        for (auto it = g_pending.begin(); it != g_pending.end();) {
            if (it->first == library) {
                mine.push_back(std::move(it->second));
                it = g_pending.erase(it);
            } else {
                ++it;
            }
        }
    }
    // The context is tested right before its own call, because an earlier callback in this loop
    // may have deleted it.
    for (Pending& p : mine)
        if (p.context)
            p.done(error);
}

std::mutex g_loopWaitsMutex;
EngineWaitsOnTheLoop g_loopWaits;

// All or nothing: a single missing function rejects the library, so a table that is handed out has
// no null pointers. The loop goes through the whole list first, so the error names everything that
// is missing.
std::unique_ptr<MpvFunctions> resolve(void* handle, QString& error) {
    auto functions = std::make_unique<MpvFunctions>();
    QStringList missing;
#define QV_MPV_RESOLVE(name)                                                                       \
    functions->name = reinterpret_cast<decltype(functions->name)>(dlsym(handle, #name));           \
    if (!functions->name)                                                                          \
        missing << QStringLiteral(#name);
    QV_MPV_FUNCTIONS(QV_MPV_RESOLVE)
#undef QV_MPV_RESOLVE
    if (missing.isEmpty())
        return functions;
    error = QStringLiteral("the media player library lacks %1").arg(missing.join(u", "));
    return nullptr;
}

} // namespace

MediaLibrary::MediaLibrary(QStringList fileNames) : fileNames_(std::move(fileNames)) {}

// Blocks until open() has finished, since that thread uses the members to its end. The callbacks
// still waiting are then dropped without being called.
MediaLibrary::~MediaLibrary() {
    if (thread_.joinable())
        thread_.join();
    std::lock_guard lock(g_pendingMutex);
    std::erase_if(g_pending, [this](const auto& entry) { return entry.first == this; });
}

// The flag is set under the lock, so concurrent first calls start one thread, and a failed load is
// not tried again.
void MediaLibrary::start() {
    std::lock_guard lock(mutex_);
    if (started_)
        return;
    started_ = true;
    thread_ = std::thread([this] { open(); });
}

bool MediaLibrary::started() {
    std::lock_guard lock(mutex_);
    return started_;
}

// True after a failure as well; wait() tells which it was.
bool MediaLibrary::ended() {
    std::lock_guard lock(mutex_);
    return ended_;
}

// start() comes before the lock because it takes mutex_ itself. Null means the library could not
// be opened or lacked a function. The table is written once, so the pointer stays good as long as
// this object. It is given out before the trial core is made, and also when that trial fails.
const MpvFunctions* MediaLibrary::functions() {
    start();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return resolved_; });
    return functions_.get();
}

// An empty result means the library opened and its trial core could be made.
std::optional<QString> MediaLibrary::wait() {
    start();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return ended_; });
    return error_;
}

// Does not start the load. The callback is queued in either case, so it does not run inside this
// call. Testing ended_ under mutex_ leaves no gap: open() sets it under the same mutex, so a
// callback is either listed before the delivery is posted or sees the end. The mutexes are taken
// in the order mutex_, then g_pendingMutex.
void MediaLibrary::whenLoaded(QObject* context, std::function<void(std::optional<QString>)> done) {
    std::lock_guard lock(mutex_);
    if (ended_) {
        QMetaObject::invokeMethod(
            context, [done = std::move(done), error = error_] { done(error); },
            Qt::QueuedConnection);
        return;
    }
    std::lock_guard pendingLock(g_pendingMutex);
    g_pending.push_back({this, Pending{context, std::move(done)}});
}

void MediaLibrary::open() {
    void* handle = nullptr;
    QString error;
    for (const QString& name : fileNames_) {
        // RTLD_NOW makes unresolved symbols fail here and not at some later call. RTLD_LOCAL keeps
        // the library's symbols out of the global scope, where this program has functions of the
        // same names.
        handle = dlopen(name.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        if (handle)
            break;
        // The first name's answer says best what is missing.
        if (error.isEmpty())
            error = QString::fromLocal8Bit(dlerror());
    }
    // A failed first name leaves its message in error even when the second name opens. That does
    // no harm, as error is read below only when there is no table.
    std::unique_ptr<MpvFunctions> functions = handle ? resolve(handle, error) : nullptr;
    {
        std::lock_guard lock(mutex_);
        functions_ = std::move(functions);
        resolved_ = true;
    }
    // Before the check below: libmpv may call its own functions by name, and
    // those lookups reach the forwarding functions, which must not wait.
    changed_.notify_all();

    // functions_ is read without the lock because this thread is its only writer. The trial calls
    // go through the table and not the forwarding functions, so they are not counted as waits.
    std::optional<QString> failure;
    if (!functions_) {
        failure = error;
    } else if (mpv_handle* core = functions_->mpv_create()) {
        functions_->mpv_terminate_destroy(core);
    } else {
        failure = QStringLiteral("the media player library could not be started");
    }
    startupTrace(failure ? "media player library failed to open" : "media player library opened");
    {
        std::lock_guard lock(mutex_);
        // Set under the same lock as ended_, so whoever sees the end also sees its error.
        error_ = failure;
        // Posted before the end is told, so that whoever waits for the end
        // (the program, before the application goes) knows this thread is
        // done with the application object.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [this, failure] { deliver(this, failure); }, Qt::QueuedConnection);
        ended_ = true;
    }
    changed_.notify_all();
}

namespace {

// Counts calls made on the application's thread, whether or not they really had to wait; calls
// from other threads are ignored. Three mpv_command calls add 3 to calls but a single entry to
// names.
void noteEngineWait(const char* name) {
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
    const std::lock_guard lock(g_loopWaitsMutex);
    ++g_loopWaits.calls;
    const QString call = QString::fromLatin1(name);
    if (!g_loopWaits.names.contains(call))
        g_loopWaits.names.append(call);
}

} // namespace

// Returns a copy taken under the lock, so the caller can read it while counting goes on.
EngineWaitsOnTheLoop engineWaitsOnTheLoop() {
    const std::lock_guard lock(g_loopWaitsMutex);
    return g_loopWaits;
}

// Made on first use, which C++ guarantees happens once even with several threads. Making it does
// not load anything; the names are tried in this order once start() is called.
MediaLibrary& mediaLibrary() {
    static MediaLibrary library({QStringLiteral("libmpv.so.2"), QStringLiteral("libmpv.so")});
    return library;
}

} // namespace qv::video

// The forwarding functions behind mpv_api.h. Without a library, every call
// answers as libmpv does for a core it cannot make or use.
using qv::video::mediaLibrary;
using qv::video::noteEngineWait;

// Shows the pattern of the functions below: the call is noted before functions() is asked, because
// that may block until the load is settled.
mpv_handle* mpv_create(void) {
    noteEngineWait("mpv_create");
    const auto* f = mediaLibrary().functions();
    return f ? f->mpv_create() : nullptr;
}

int mpv_initialize(mpv_handle* ctx) {
    noteEngineWait("mpv_initialize");
    const auto* f = mediaLibrary().functions();
    return f ? f->mpv_initialize(ctx) : MPV_ERROR_UNINITIALIZED;
}

void mpv_terminate_destroy(mpv_handle* ctx) {
    noteEngineWait("mpv_terminate_destroy");
    if (const auto* f = mediaLibrary().functions())
        f->mpv_terminate_destroy(ctx);
}

// The fallback is a string literal, so the caller does not free it, and it is the same for every
// error code.
const char* mpv_error_string(int error) {
    const auto* f = mediaLibrary().functions();
    return f ? f->mpv_error_string(error) : "the media player library could not be loaded";
}

// Without a library there is nothing to free, since mpv_get_property_string then returned null.
void mpv_free(void* data) {
    if (const auto* f = mediaLibrary().functions())
        f->mpv_free(data);
}

int mpv_set_option_string(mpv_handle* ctx, const char* name, const char* data) {
    noteEngineWait("mpv_set_option_string");
    const auto* f = mediaLibrary().functions();
    return f ? f->mpv_set_option_string(ctx, name, data) : MPV_ERROR_UNINITIALIZED;
}

int mpv_command(mpv_handle* ctx, const char** args) {
    noteEngineWait("mpv_command");
    const auto* f = mediaLibrary().functions();
    return f ? f->mpv_command(ctx, args) : MPV_ERROR_UNINITIALIZED;
}

// Without a library the return value is the whole answer: no reply event follows for
// reply_userdata.
int mpv_command_async(mpv_handle* ctx, uint64_t reply_userdata, const char** args) {
    noteEngineWait("mpv_command_async");
    const auto* f = mediaLibrary().functions();
    return f ? f->mpv_command_async(ctx, reply_userdata, args) : MPV_ERROR_UNINITIALIZED;
}

int mpv_set_property_async(mpv_handle* ctx, uint64_t reply_userdata, const char* name,
                           mpv_format format, void* data) {
    noteEngineWait("mpv_set_property_async");
    const auto* f = mediaLibrary().functions();
    return f ? f->mpv_set_property_async(ctx, reply_userdata, name, format, data)
             : MPV_ERROR_UNINITIALIZED;
}

int mpv_set_property(mpv_handle* ctx, const char* name, mpv_format format, void* data) {
    noteEngineWait("mpv_set_property");
    const auto* f = mediaLibrary().functions();
    return f ? f->mpv_set_property(ctx, name, format, data) : MPV_ERROR_UNINITIALIZED;
}

int mpv_set_property_string(mpv_handle* ctx, const char* name, const char* data) {
    noteEngineWait("mpv_set_property_string");
    const auto* f = mediaLibrary().functions();
    return f ? f->mpv_set_property_string(ctx, name, data) : MPV_ERROR_UNINITIALIZED;
}

// When no library is loaded, data is left untouched, so the result must be checked before it is
// read.
int mpv_get_property(mpv_handle* ctx, const char* name, mpv_format format, void* data) {
    noteEngineWait("mpv_get_property");
    const auto* f = mediaLibrary().functions();
    return f ? f->mpv_get_property(ctx, name, format, data) : MPV_ERROR_UNINITIALIZED;
}

// A string that is returned belongs to the caller, who releases it with mpv_free.
char* mpv_get_property_string(mpv_handle* ctx, const char* name) {
    noteEngineWait("mpv_get_property_string");
    const auto* f = mediaLibrary().functions();
    return f ? f->mpv_get_property_string(ctx, name) : nullptr;
}

int mpv_observe_property(mpv_handle* mpv, uint64_t reply_userdata, const char* name,
                         mpv_format format) {
    noteEngineWait("mpv_observe_property");
    const auto* f = mediaLibrary().functions();
    return f ? f->mpv_observe_property(mpv, reply_userdata, name, format) : MPV_ERROR_UNINITIALIZED;
}

// libmpv itself always returns an event, if only MPV_EVENT_NONE; here null is possible too, so a
// loop that drains events must test the pointer before event_id.
mpv_event* mpv_wait_event(mpv_handle* ctx, double timeout) {
    noteEngineWait("mpv_wait_event");
    const auto* f = mediaLibrary().functions();
    return f ? f->mpv_wait_event(ctx, timeout) : nullptr;
}

void mpv_set_wakeup_callback(mpv_handle* ctx, void (*cb)(void* d), void* d) {
    noteEngineWait("mpv_set_wakeup_callback");
    if (const auto* f = mediaLibrary().functions())
        f->mpv_set_wakeup_callback(ctx, cb, d);
}

// Without a library res is not written, so the caller must go by the return code.
int mpv_render_context_create(mpv_render_context** res, mpv_handle* mpv, mpv_render_param* params) {
    noteEngineWait("mpv_render_context_create");
    const auto* f = mediaLibrary().functions();
    return f ? f->mpv_render_context_create(res, mpv, params) : MPV_ERROR_UNINITIALIZED;
}

void mpv_render_context_set_update_callback(mpv_render_context* ctx, mpv_render_update_fn callback,
                                            void* callback_ctx) {
    if (const auto* f = mediaLibrary().functions())
        f->mpv_render_context_set_update_callback(ctx, callback, callback_ctx);
}

// Zero has no update flag set, so a caller testing for MPV_RENDER_UPDATE_FRAME sees no new frame
// to draw.
uint64_t mpv_render_context_update(mpv_render_context* ctx) {
    const auto* f = mediaLibrary().functions();
    return f ? f->mpv_render_context_update(ctx) : 0;
}

int mpv_render_context_render(mpv_render_context* ctx, mpv_render_param* params) {
    noteEngineWait("mpv_render_context_render");
    const auto* f = mediaLibrary().functions();
    return f ? f->mpv_render_context_render(ctx, params) : MPV_ERROR_UNINITIALIZED;
}

void mpv_render_context_free(mpv_render_context* ctx) {
    noteEngineWait("mpv_render_context_free");
    if (const auto* f = mediaLibrary().functions())
        f->mpv_render_context_free(ctx);
}
