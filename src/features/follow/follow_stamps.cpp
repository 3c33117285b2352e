/*
 * Keeps the change stamps that decide whose live state, look and session clock is the newest, and
 * turns the look's stamps to and from JSON. The provider builds the stamps for the signed-in
 * session and listens to the verses state, the song chunk and the note; a local change in one of
 * them ticks the clock into the live order. Changes made while a remote state is being applied are
 * passed over, so a copied screen does not count as this device's own.
 */
#include "features/follow/follow_stamps.h"

#include "base/errors.h"
#include "core/services/auth/signed_in_session.h"
#include "features/notes/note_display_providers.h"
#include "features/songs/song_chunk_providers.h"
#include "features/verses/verses_controller.h"

#include <QUuid>

namespace qv::follow {

namespace {

// Everything of the verses state a follower shows, compared as one.
struct LiveParts {
    // Compared by address, not content: a verse put live again as a new object differs here even
    // when its text is the same.
    const void* verse;
    const void* word;
    int wordPage;
    const void* strongs;
    int strongsPage;
    verses::LiveBg liveBg;
    std::optional<QString> libraryImage;
    std::optional<QString> video;

    bool operator==(const LiveParts&) const = default;
};

LiveParts livePartsOf(const verses::VersesState& s) {
    return {s.liveVerse.get(), s.liveWord.get(), s.liveWordPage,     s.liveStrongs.get(),
            s.liveStrongsPage, s.liveBg,         s.liveLibraryImage, s.liveVideo};
}

} // namespace

const char* lookPartKey(LookPart part) {
    switch (part) {
    case LookPart::theme:
        return "theme";
    case LookPart::fontScale:
        return "fontScale";
    case LookPart::panels:
        return "panels";
    case LookPart::studio:
        return "studio";
    case LookPart::verses:
        return "verses";
    }
    return "";
}

std::optional<LookStamps> lookStampsOf(const Json& data) {
    auto it = data.is_object() ? data.find(kLookStampsKey) : data.end();
    if (!data.is_object() || it == data.end() || it->is_null())
        return std::nullopt;
    if (!it->is_object())
        throw FormatError(QStringLiteral("follow: \"stamps\" is not an object"));
    // A part the sender left out keeps an empty slot, which the subscriber takes as not newer:
    // with a stamp for the theme alone, the other four parts are held back.
    LookStamps stamps;
    for (LookPart part : kLookParts)
        if (auto at = it->find(lookPartKey(part)); at != it->end())
            stamps[std::size_t(part)] = changeStampFrom(*at);
    return stamps;
}

Json FollowStamps::lookStampsJson() const {
    Json json = Json::object();
    for (LookPart part : kLookParts)
        json[lookPartKey(part)] =
            changeStampToJson(look[std::size_t(part)].ownStamp(clock.device()));
    return json;
}

const state::Provider<std::shared_ptr<FollowStamps>>
    followStampsProvider("followStampsProvider", [](state::Ref& ref) {
        bindToSignedInSession(ref);
        auto stamps =
            std::make_shared<FollowStamps>(QUuid::createUuid().toString(QUuid::WithoutBraces));
        state::Container& c = ref.container();
        // Held weakly, so that the listeners do not keep the stamps alive and a change reported
        // after they are gone does nothing.
        std::weak_ptr<FollowStamps> weak = stamps;
        // Applying another device's live state raises the verses controller's
        // flag, also while it clears this device's own song chunk and note.
        auto changed = [&c, weak](const auto&) {
            if (c.notifier(verses::versesControllerProvider).applyingRemote())
                return;
            if (const auto s = weak.lock())
                s->change(s->live);
        };
        auto same = [](const auto& value) { return value; };
        ref.listen(state::select(verses::versesControllerProvider, &livePartsOf), changed);
        ref.listen(state::select(songs::liveSongChunkProvider, same), changed);
        ref.listen(state::select(notes::liveNoteTextProvider, same), changed);
        return stamps;
    });

} // namespace qv::follow
