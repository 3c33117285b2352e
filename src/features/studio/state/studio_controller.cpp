/*
 * Keeps the selection, tab and day count, and runs generation requests whose results are filed by
 * signature. A change copies state(), edits the copy and hands it to setState(). generate() marks
 * the signature as in flight, awaits the repository, then lets _finish() clear the mark and store
 * either the generation or the error text. Both providers bind to the signed-in session; the
 * transcripts provider loads its list apart from the controller.
 */
#include "features/studio/state/studio_controller.h"

#include "base/errors.h"
#include "core/services/auth/signed_in_session.h"
#include "features/studio/data/studio_repository.h"

#include <algorithm>

namespace qv::studio {

// A suspended generate() holds a copy of this shared flag, so it can learn of the destruction
// without touching the object.
StudioController::~StudioController() {
    *alive_ = false;
}

StudioState StudioController::build(state::Ref& ref) {
    // Another account must not see, nor export, what this one generated.
    bindToSignedInSession(ref);
    return StudioState{};
}

void StudioController::toggleSession(const QString& id) {
    StudioState next = state();
    // Selecting again appends at the end: from a,b, toggling a twice gives b,a.
    if (next.selectedSessionIds.contains(id))
        next.selectedSessionIds.removeAll(id);
    else
        next.selectedSessionIds.append(id);
    setState(std::move(next));
}

void StudioController::setActiveTab(StudioPanel panel) {
    if (panel == state().activeTab)
        return;
    StudioState next = state();
    next.activeTab = panel;
    setState(std::move(next));
}

void StudioController::setDevoDays(int days) {
    // 0 becomes 1 and 12 becomes 7; when 7 is already set, 12 changes nothing.
    const int clamped = std::clamp(days, StudioState::kMinDevoDays, StudioState::kMaxDevoDays);
    if (clamped == state().devoDays)
        return;
    StudioState next = state();
    next.devoDays = clamped;
    setState(std::move(next));
}

QCoro::Task<> StudioController::generate(StudioPanel panel) {
    const QStringList ids = state().selectedSessionIds;
    if (ids.isEmpty())
        co_return;
    const QString signature = StudioState::signatureFor(panel, ids);
    // No suspension lies between this check and the insert into inFlight, so a second call for the
    // same signature stops here.
    if (state().inFlight.contains(signature))
        co_return;
    auto stored = state().generationsBySignature.constFind(signature);
    if (stored != state().generationsBySignature.constEnd() && stored->isComplete())
        co_return;
    std::optional<Json> params;
    if (panel == StudioPanel::devotional) {
        params = Json::object();
        (*params)["days"] = state().devoDays;
    }
    StudioState started = state();
    started.inFlight.insert(signature);
    started.errors.remove(signature);
    setState(std::move(started));

    const std::shared_ptr<bool> alive = alive_;
    std::optional<StudioGeneration> generation;
    QString error;
    // Reading the provider is inside the try too, so its failure also reaches _finish() and clears
    // the in-flight mark.
    try {
        const std::shared_ptr<StudioRepository> repository = ref().read(studioRepositoryProvider);
        generation = co_await repository->generate(panel, params, ids);
    } catch (...) {
        error = describeException(std::current_exception());
    }
    // The order matters: mounted() belongs to this object, so it may be called only once the flag
    // shows that the object still exists.
    if (*alive && mounted())
        _finish(signature, std::move(generation), error);
}

void StudioController::_finish(const QString& signature, std::optional<StudioGeneration> generation,
                               const QString& error) {
    // Applied to the state current now: other requests may have ended meanwhile.
    StudioState next = state();
    next.inFlight.remove(signature);
    // An incomplete generation stored earlier stays when a retry fails. A success removes no
    // error, as generate() did that at the start.
    if (generation)
        next.generationsBySignature.insert(signature, std::move(*generation));
    else
        next.errors.insert(signature, error);
    setState(std::move(next));
}

const state::NotifierProvider<StudioController>
    studioControllerProvider("studioControllerProvider");

const state::FutureProvider<QList<StudioTranscript>> studioTranscriptsProvider(
    "studioTranscriptsProvider",
    [](state::Ref& ref) -> QCoro::Task<QList<StudioTranscript>> {
        // Rebuilt at a sign-out while the studio is still open: a signed-out
        // program asks for no one's transcripts.
        if (bindToSignedInSession(ref).endedBySignOut())
            co_return QList<StudioTranscript>{};
        // The local pointer keeps the repository alive across the await.
        const std::shared_ptr<StudioRepository> repository = ref.read(studioRepositoryProvider);
        co_return co_await repository->listTranscripts();
    },
    state::Lifetime::AutoDispose);

} // namespace qv::studio
