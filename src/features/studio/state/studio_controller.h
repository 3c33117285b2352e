#pragma once

// Which transcripts are selected, the active tab, the devotional length, and
// every generation received in this run, by panel and selection; all of it
// belongs to the signed-in user and starts afresh when the user changes.

#include "features/studio/data/studio_records.h"
#include "features/studio/state/studio_state.h"
#include "platform/state/providers.h"

#include <QList>
#include <memory>

#include <qcoro/qcorotask.h>

namespace qv::studio {

class StudioController : public state::Notifier<StudioState> {
public:
    StudioController() = default;
    ~StudioController() override;

    StudioState build(state::Ref& ref) override;

    // Removes id from the selection when present, else appends it.
    void toggleSession(const QString& id);
    void setActiveTab(StudioPanel panel);
    // Clamped to 1..7.
    void setDevoDays(int days);

    std::optional<StudioGeneration> generationFor(StudioPanel panel) const {
        return state().generationFor(panel);
    }
    bool isInFlight(StudioPanel panel) const { return state().isInFlight(panel); }
    std::optional<QString> errorFor(StudioPanel panel) const { return state().errorFor(panel); }

    // Asks the service for the panel's generation for the current selection:
    // once per signature at a time, never again once complete. The answer or
    // the failure text is filed under the signature of the selection that
    // asked. Never throws.
    QCoro::Task<> generate(StudioPanel panel);

private:
    void _finish(const QString& signature, std::optional<StudioGeneration> generation,
                 const QString& error);

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

extern const state::NotifierProvider<StudioController> studioControllerProvider;

// The saved transcripts; loads when first watched and again after invalidate.
extern const state::FutureProvider<QList<StudioTranscript>> studioTranscriptsProvider;

} // namespace qv::studio
