/*
 * Watches the casting state for a new video error, then on a later turn of the event loop shows a
 * notice worded for the outputs in use and clears the error.
 */
#include "features/casting/casting_video_error.h"

#include "core/ui/app_notification.h"
#include "features/casting/casting_notifier.h"
#include "features/casting/ndi_notifier.h"
#include "platform/state/providers.h"

#include <QPointer>
#include <QTimer>

namespace qv::casting {

// Two questions pick the text: is the file missing, and where does the live screen go? A missing
// file with ndiOnly gives kNdiMissingMessage; other errors with none fall back to kMessage.
QString CastingVideoError::noticeFor(const QString& error, Outputs outputs) {
    const bool missing = error == QLatin1String(CastingNotifier::kFileMissing);
    switch (outputs) {
    case Outputs::projector:
        break;
    case Outputs::ndiOnly:
        return QString::fromLatin1(missing ? kNdiMissingMessage : kNdiMessage);
    case Outputs::none:
        // Only a missing file fails with no output on.
        if (missing)
            return QString::fromLatin1(kNoOutputMissingMessage);
        break;
    }
    return QString::fromLatin1(missing ? kMissingMessage : kMessage);
}

CastingVideoError::CastingVideoError(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("castingVideoError"));
    setFixedSize(0, 0);
    container_.listenWhile(
        this, castingProvider, [this](const CastingState& previous, const CastingState& next) {
            if (!next.videoError || previous.videoError == next.videoError)
                return;
            // Not inside the notifier's own state change.
            QPointer<CastingVideoError> self(this);
            QTimer::singleShot(0, this, [self] {
                if (!self)
                    return;
                // Read again, since the error may have been cleared or replaced while this call
                // waited its turn.
                const auto error = self->container_.read(castingProvider).videoError;
                if (!error || !self->window()->isVisible())
                    return;
                // An active display outranks NDI: with both on, the notice speaks of the
                // projector.
                Outputs outputs = Outputs::none;
                if (!self->container_.read(castingProvider).activeDisplayIds.isEmpty())
                    outputs = Outputs::projector;
                else if (self->container_.read(ndiNotifierProvider).isActive)
                    outputs = Outputs::ndiOnly;
                ui::AppNotification::error(self, noticeFor(*error, outputs));
                // Clearing also lets the same error be noticed next time, as the listener skips
                // equal values.
                self->container_.notifier(castingProvider).clearVideoError();
            });
        });
}

} // namespace qv::casting

#include "moc_casting_video_error.cpp"
