#pragma once

#include "features/studio/data/studio_panel.h"
#include "features/studio/data/studio_records.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace qv::studio {

// The studio's state for this run: nothing of it is stored.
struct StudioState {
    static constexpr int kMinDevoDays = 1;
    static constexpr int kMaxDevoDays = 7;

    // Selected transcript ids, in the order they were selected, each once.
    QStringList selectedSessionIds;
    // quotes stands for the shared quotes and application tab.
    StudioPanel activeTab = StudioPanel::quotes;
    int devoDays = kMaxDevoDays;
    QMap<QString, StudioGeneration> generationsBySignature;
    QSet<QString> inFlight;
    // The failure text of the last failed request, by signature.
    QMap<QString, QString> errors;

    bool operator==(const StudioState&) const = default;

    // "<panel slug>|<ids sorted by UTF-16 code units, joined by ','>".
    static QString signatureFor(StudioPanel panel, const QStringList& ids);
    // The ids sorted by UTF-16 code units.
    static QStringList sortedIds(QStringList ids);

    // Nothing while no transcript is selected.
    std::optional<StudioGeneration> generationFor(StudioPanel panel) const;
    bool isInFlight(StudioPanel panel) const;
    std::optional<QString> errorFor(StudioPanel panel) const;
};

} // namespace qv::studio
