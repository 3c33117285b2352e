/*
 * Keeps the signed-in user's engine as observable state and sends changes to the server after a
 * short pause. A change runs from setEngine to update, which sets the state first and then
 * restarts the writer's timer. When the timer fires, _flush reads the state of that moment, puts
 * it to kPath and hands the user record in the answer to the auth notifier.
 * AudioSettingsNotifier::build watches that notifier, so the replaced record comes back as the
 * current engine.
 */
#include "features/settings/audio_settings.h"

#include "base/async/spawn.h"
#include "base/log/debug_print.h"
#include "base/time/time_source.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "core/services/auth/auth_notifier.h"

namespace qv::settings {

namespace {

QString describe(std::exception_ptr error) {
    try {
        // An exception_ptr gives no access to its text, so it is thrown again and caught by type.
        // The pointer must not be null.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

const std::vector<EngineOption>& offeredEngines() {
    static const std::vector<EngineOption> engines{
        {kDefaultEngine, QStringLiteral("Cloud transcription 1 — 80%+ accuracy")}};
    return engines;
}

bool isOfferedEngine(const QString& id) {
    for (const EngineOption& option : offeredEngines())
        if (option.id == id)
            return true;
    return false;
}

Json AudioSettings::toJson() const {
    return Json{{"engine", engine.toStdString()}};
}

AudioSettings AudioSettingsNotifier::build(state::Ref& ref) {
    const AuthState& auth = ref.watch(authNotifierProvider);
    if (!auth.user)
        return AudioSettings{};
    return AudioSettings{auth.user->transcriptionEngine};
}

void AudioSettingsNotifier::setEngine(const QString& engine) {
    update(state().copyWith(engine));
}

void AudioSettingsNotifier::update(AudioSettings settings) {
    setState(std::move(settings));
    ref().notifier(audioSettingsWriterProvider).schedule();
}

QCoro::Task<> AudioSettingsNotifier::flushNow() {
    co_await ref().notifier(audioSettingsWriterProvider).flushNow();
}

AudioSettingsWriter::AudioSettingsWriter() = default;

AudioSettingsWriter::~AudioSettingsWriter() {
    *alive_ = false;
}

AudioSettingsWriterState AudioSettingsWriter::build(state::Ref& ref) {
    // Disposal cancels a waiting save; whoever needs it sent awaits flushNow first.
    ref.onDispose([this] {
        *alive_ = false;
        if (timer_)
            timer_->stop();
    });
    return {};
}

void AudioSettingsWriter::schedule() {
    if (!timer_) {
        timer_ = std::make_unique<Timer>();
        timer_->setSingleShot(true);
        QObject::connect(timer_.get(), &Timer::timeout, timer_.get(), [this] {
            spawn(_flush(), [](std::exception_ptr error) {
                debugPrint(QStringLiteral("Audio settings save failed: ") + describe(error));
            });
        });
    }
    // Starting a running timer begins the wait anew: changes at 0 and 300 ms lead to one request
    // at 800 ms.
    timer_->start(kDelayMs);
}

QCoro::Task<> AudioSettingsWriter::flushNow() {
    if (timer_)
        timer_->stop();
    co_await _flush();
}

QCoro::Task<> AudioSettingsWriter::_flush() {
    // This copy lives in the coroutine frame, so the flag can still be read after the await when
    // the writer itself is gone.
    std::shared_ptr<bool> alive = alive_;
    const AudioSettings settings = ref().read(audioSettingsNotifierProvider);
    std::shared_ptr<ApiClient> api = ref().read(apiClientProvider);
    const QString path = QString::fromLatin1(kPath);
    const Json body = settings.toJson();
    Json answer = co_await api->put(path, body);
    // From here on ref() is used again, which needs a living writer.
    if (!*alive)
        co_return;
    auto user = answer.find("user");
    // An answer without a user object still counts as a successful save; the auth state just stays
    // unchanged.
    if (user == answer.end() || !user->is_object())
        co_return;
    try {
        ref().notifier(authNotifierProvider).replaceUser(User::fromJson(*user));
    } catch (const std::exception&) {
        // A record that cannot be read leaves the signed-in user as it is.
    }
}

const state::NotifierProvider<AudioSettingsNotifier>
    audioSettingsNotifierProvider("audioSettingsNotifierProvider");
const state::NotifierProvider<AudioSettingsWriter>
    audioSettingsWriterProvider("audioSettingsWriterProvider");

} // namespace qv::settings
