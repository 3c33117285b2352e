/*
 * Builds the signature that keys generations, requests in flight and errors, and looks them up for
 * the current selection. The three queries share signatureFor(), and an empty selection ends each
 * of them before any lookup.
 */
#include "features/studio/state/studio_state.h"

#include <algorithm>

namespace qv::studio {

QStringList StudioState::sortedIds(QStringList ids) {
    // Plain code unit order, free of locale: B (66) comes before a (97), and a prefix before the
    // longer id.
    std::sort(ids.begin(), ids.end(), [](const QString& a, const QString& b) {
        return std::lexicographical_compare(a.utf16(), a.utf16() + a.size(), b.utf16(),
                                            b.utf16() + b.size());
    });
    return ids;
}

QString StudioState::signatureFor(StudioPanel panel, const QStringList& ids) {
    // Selections b,a and a,b both end in |a,b, so the order of picking does not matter.
    return panelSlug(panel) + QLatin1Char('|') + sortedIds(ids).join(QLatin1Char(','));
}

std::optional<StudioGeneration> StudioState::generationFor(StudioPanel panel) const {
    if (selectedSessionIds.isEmpty())
        return std::nullopt;
    auto it = generationsBySignature.constFind(signatureFor(panel, selectedSessionIds));
    if (it == generationsBySignature.constEnd())
        return std::nullopt;
    return *it;
}

bool StudioState::isInFlight(StudioPanel panel) const {
    return !selectedSessionIds.isEmpty() &&
           inFlight.contains(signatureFor(panel, selectedSessionIds));
}

std::optional<QString> StudioState::errorFor(StudioPanel panel) const {
    if (selectedSessionIds.isEmpty())
        return std::nullopt;
    auto it = errors.constFind(signatureFor(panel, selectedSessionIds));
    if (it == errors.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace qv::studio
