// The follow events another device of the account sends: the live state read
// before anything of it is applied, its song part, the session clock and the
// change stamps of the state and of the parts of the look.

#include "base/json/json.h"
#include "features/display_settings/live_song.h"
#include "features/follow/change_stamp.h"
#include "features/follow/follow_stamps.h"
#include "features/follow/follow_wire.h"
#include "fuzz_input.h"

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto json = tryParseJson(fuzz::bytesOf(data, size));
    if (!json)
        return 0;
    fuzz::expectOnlyErrors([&] {
        const follow::ReceivedLiveState live = follow::readLiveState(*json);
        follow::LiveStateSnapshot again{.verse = live.verse,
                                        .word = live.word,
                                        .wordPage = live.wordPage,
                                        .strongs = live.strongs,
                                        .strongsPage = live.strongsPage,
                                        .liveBg = live.liveBg,
                                        .libraryImage = live.libraryImage};
        (void)follow::liveStateToJson(again);
    });
    fuzz::expectOnlyErrors([&] { (void)display_settings::LiveSong::fromJson(*json); });
    fuzz::expectOnlyErrors([&] {
        if (const auto stamp = follow::changeStampOf(*json))
            (void)follow::changeStampToJson(*stamp);
    });
    fuzz::expectOnlyErrors([&] { (void)follow::lookStampsOf(*json); });
    if (json->is_object())
        if (auto it = json->find("startedAt"); it != json->end())
            (void)follow::startedAtFromJson(*it);
    return 0;
}
