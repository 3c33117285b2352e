// Every reader of the service's JSON answers (and of the JSON snapshots kept on
// disk), fed through the client's own reply decoding.

#include "base/json/json.h"
#include "core/services/api/api_client.h"
#include "core/services/auth/user.h"
#include "core/services/realtime/realtime_config.h"
#include "features/admin/admin_event.h"
#include "features/admin/admin_user.h"
#include "features/backgrounds/background_records.h"
#include "features/bibles/bible_verses_repository.h"
#include "features/bibles/bible_version.h"
#include "features/dictionary/dictionary_fetch.h"
#include "features/dictionary/dictionary_search_state.h"
#include "features/presenter/presenter_layout.h"
#include "features/studio/data/studio_date.h"
#include "features/studio/data/studio_records.h"
#include "features/transcription/service_time.h"
#include "features/verses/data/passage_repository.h"
#include "features/verses/data/strongs_repository.h"
#include "features/verses/providers/last_passage_store.h"
#include "fuzz_input.h"

using namespace qv;

namespace {

// Hands the one decoded reply to each reader in turn, whatever its shape. A throw leaves the rest
// of its lambda unrun, so the readers get a lambda each: a reply that is no user is still tried as
// a transcript, a collection or an event list. Where a reader returns a value with methods of its
// own, those are called too, since a half-filled value can fail later than its parsing.
void readAll(const Json& reply) {
    fuzz::expectOnlyErrors([&] { (void)User::fromJson(reply).toJson(); });
    if (const Json* user = jsonObject(reply, "user"))
        fuzz::expectOnlyErrors([&] { (void)User::fromJson(*user).toJson(); });
    fuzz::expectOnlyErrors([&] {
        for (const auto& match : verses::passageMatchesFromReply(reply))
            (void)match.displayRef();
    });
    fuzz::expectOnlyErrors([&] {
        const auto entry = verses::StrongsEntry::fromJson(reply);
        (void)dumpJson(entry.toJson());
    });
    fuzz::expectOnlyErrors([&] { (void)verses::chapterTagsFromReply(reply); });
    fuzz::expectOnlyErrors([&] { (void)bibles::chapterVersesFromReply(reply); });
    fuzz::expectOnlyErrors([&] { (void)bibles::BibleVersion::fromCloudJson(reply); });
    // The guard sits inside the loop, so one malformed element does not keep the later ones from
    // being read.
    if (const Json* list = jsonArray(reply, "data"))
        for (const Json& element : *list)
            fuzz::expectOnlyErrors([&] { (void)bibles::BibleVersion::fromCloudJson(element); });
    fuzz::expectOnlyErrors([&] { (void)parseRealtimeConfig(reply); });
    // Anything but an object is passed over here, so this reader is only ever tried with an
    // object.
    fuzz::expectOnlyErrors([&] {
        if (reply.is_object())
            (void)verses::LastPassage::fromJson(reply);
    });
    fuzz::expectOnlyErrors([&] { (void)studio::StudioTranscript::fromJson(reply); });
    fuzz::expectOnlyErrors([&] {
        const auto generation = studio::StudioGeneration::fromJson(reply);
        (void)generation.itemsGrouped();
    });
    // The source is a parameter of the reading, so the same reply is read once for each of them.
    for (const auto source : dictionary::kDictionarySources)
        fuzz::expectOnlyErrors([&] {
            const auto outcome = dictionary::readServiceAnswer(reply, source);
            (void)dumpJson(outcome.toJson());
        });
    (void)dumpJson(dictionary::DictionarySearchState::fromSnapshot(reply).toJson());
    fuzz::expectOnlyErrors([&] { (void)admin::AdminUser::fromJson(reply); });
    // Never throws, whatever it is given.
    (void)presenter::PresenterLayoutState::tryParse(reply);
    // A preference bundle keeps this layout under "panels", so it is read from there as well as
    // from the reply itself.
    if (const Json* panels = jsonObject(reply, "panels"))
        (void)presenter::PresenterLayoutState::tryParse(*panels);
    fuzz::expectOnlyErrors([&] { (void)admin::SystemInfo::fromJson(reply); });
    fuzz::expectOnlyErrors([&] { (void)admin::AdminEvent::fromJson(reply); });
    fuzz::expectOnlyErrors([&] { (void)admin::parseEventList(reply); });
    fuzz::expectOnlyErrors([&] { (void)admin::AdminEventStat::fromJson(reply); });
    fuzz::expectOnlyErrors([&] { (void)admin::AdminEventTimeseries::fromJson(reply); });
    fuzz::expectOnlyErrors([&] { (void)admin::DetectLatencyData::fromJson(reply); });
    // Joining the three strings makes each of them get built for every image, including images
    // with fields left out.
    fuzz::expectOnlyErrors([&] {
        for (const auto& c : backgrounds::readCollections(reply, "collections"))
            for (const auto& i : c.images)
                (void)(i.name() + i.aspectLabel() + backgrounds::imageTooltip(i));
    });
    fuzz::expectOnlyErrors([&] {
        for (const auto& i : backgrounds::readImages(reply, "images"))
            (void)(i.name() + i.aspectLabel() + backgrounds::imageTooltip(i));
    });
    // The first two parsers run outside a guard, so an exception from either would end the run;
    // only the strict one may answer a bad time with an error.
    if (const auto startedAt = jsonString(reply, "started_at")) {
        (void)studio::parseStudioDate(*startedAt);
        (void)transcription::parseIsoTime(*startedAt);
        fuzz::expectOnlyErrors(
            [&] { (void)transcription::parseIsoTimeStrict(*startedAt, "started_at"); });
    }
}

} // namespace

// Reads the input twice: as raw bytes by the public dictionary's reader, then as a decoded reply
// by everything in readAll. The raw reading comes first because input that does not decode returns
// early.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    // The public dictionary's answer is read from the raw bytes, as they came.
    fuzz::expectOnlyErrors([&] {
        const auto outcome = dictionary::readPublicAnswer(200, bytes);
        (void)dumpJson(outcome.toJson());
    });
    Json reply;
    // Status and content type are fixed, so only the body varies. Just Error is caught: any other
    // exception escapes and counts as a finding.
    try {
        reply = decodeApiReply(200, bytes, "application/json");
    } catch (const Error&) {
        // A refused body is an ordinary outcome, and the readers below need a decoded value.
        return 0;
    }
    // Copying, comparing and printing recurse over the value: the depth limit
    // at the door is what keeps them on the stack.
    const Json copy = reply;
    // A copy that differs from its source traps, which the fuzzer reports as a crash.
    if (copy != reply)
        __builtin_trap();
    (void)dumpJson(copy);
    readAll(reply);
    return 0;
}
