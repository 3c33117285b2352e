#include "follow_fixture.h"

#include "core/services/auth/sign_out_screens.h"
#include "features/follow/follow_publisher.h"
#include "features/follow/follow_stamps.h"
#include "features/follow/follow_subscriber.h"
#include "features/notes/note_display_providers.h"
#include "features/songs/song_chunk_providers.h"
#include "features/songs/song_selection.h"
#include "features/songs/songs_panel_layout.h"
#include "features/transcription/session_usage_notifier.h"
#include "features/transcription/transcription_timer.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

using follow::FollowPublisher;
namespace events = follow::events;

class FollowPublisherTest : public FollowFixture {
protected:
    FollowPublisherTest() {
        container.overrideWith(songs::selectedSongDetailProvider, songDetailOverride);
    }
    ~FollowPublisherTest() override { publisher.reset(); }

    // Starts the publisher and waits until the server confirmed its channel.
    void startPublisher() {
        settleStartup();
        publisher = std::make_unique<FollowPublisher>(container);
        spawn(publisher->start());
        ASSERT_TRUE(realtime.waitForSubscriber(kSessionChannel));
        ASSERT_TRUE(waitUntil([&] { return publisher->wired(); }));
        auto client = container.read(realtimeClientProvider).value();
        ASSERT_TRUE(waitUntil([&] { return client->isSubscribed(kSessionChannel); }));
    }
    // Lets loopback frames reach the server.
    void settleFrames() {
        waitUntil([] { return false; }, 150);
    }
    // What a peer received other than a device's requests.
    static QList<RealtimeEvent> told(const QList<RealtimeEvent>& received) {
        QList<RealtimeEvent> out;
        for (const RealtimeEvent& e : received)
            if (e.event != events::kRequestState && e.event != events::kRequestPrefs)
                out << e;
        return out;
    }
    static Json stamped(Json data, qint64 counter, const char* device) {
        data["stamp"] = {{"counter", counter}, {"device", device}};
        return data;
    }

    std::optional<songs::SongWithSections> song;
    state::FutureProvider<std::optional<songs::SongWithSections>> songDetailOverride{
        "testSongDetail",
        [this](state::Ref&) -> QCoro::Task<std::optional<songs::SongWithSections>> {
            co_return song;
        }};
    std::unique_ptr<FollowPublisher> publisher;
};

TEST_F(FollowPublisherTest, TwoChangesThirtyMillisecondsApartGiveOneEventWithTheLaterState) {
    startPublisher();
    setLiveVerse("John", 3, 16, "For God so loved the world");
    time.advance(30);
    setLiveVerse("John", 3, 17, "For God sent not his Son");
    time.advance(69);
    settleFrames();
    EXPECT_TRUE(sent(events::kLiveState).empty());
    time.advance(1);
    ASSERT_TRUE(realtime.waitForFrames(events::kLiveState, 1));
    settleFrames();
    const auto states = sent(events::kLiveState);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0]["verse"], Json({{"book", "John"},
                                        {"chapter", 3},
                                        {"verse", 17},
                                        {"text", "For God sent not his Son"},
                                        {"version", "KJV"}}));
    EXPECT_EQ(realtime.frames(events::kLiveState)[0].channel(), kSessionChannel);
}

TEST_F(FollowPublisherTest, WithNothingLiveOnlyTheAlwaysPresentKeysGoInTheirOrder) {
    startPublisher();
    verses().setLiveBg(verses::LiveBg::black);
    time.advance(100);
    ASSERT_TRUE(realtime.waitForFrames(events::kLiveState, 1));
    const Json state = sent(events::kLiveState)[0];
    std::vector<std::string> keys;
    for (const auto& [key, value] : state.items())
        keys.push_back(key);
    // The change stamp goes last, after the keys every device reads.
    EXPECT_EQ(keys, (std::vector<std::string>{"verse", "word", "wordPage", "strongs", "strongsPage",
                                              "liveBg", "stamp"}));
    EXPECT_TRUE(state["verse"].is_null());
    EXPECT_TRUE(state["word"].is_null());
    EXPECT_TRUE(state["strongs"].is_null());
    EXPECT_EQ(state["wordPage"], 0);
    EXPECT_EQ(state["strongsPage"], 0);
    EXPECT_EQ(state["liveBg"], "black");
    EXPECT_TRUE(realtime.frames(events::kLiveState)[0].text.startsWith(
        R"({"event":"client-live-state","channel":"private-user.7.session","data":{"verse":null,)"));
}

TEST_F(FollowPublisherTest, ALibraryImageNoteAndSongChunkAreCarriedWhenLive) {
    song = songs::SongWithSections{
        {{std::nullopt, 0, "one\ntwo\nthree"}, {std::nullopt, 1, "four\nfive\nsix\nseven"}},
        songs::Song{.id = 9, .title = "Amazing Grace"}};
    startPublisher();
    container.read(songs::selectedSongDetailProvider);
    ASSERT_TRUE(
        waitUntil([&] { return container.read(songs::selectedSongDetailProvider).hasValue(); }));

    verses().sendLibraryImageToLive(QStringLiteral("https://cdn.example.org/a.jpg"));
    time.advance(100);
    verses().sendLibraryImageToLive(QStringLiteral("https://cdn.example.org/b.jpg"));
    time.advance(100);
    ASSERT_TRUE(realtime.waitForFrames(events::kLiveState, 2));
    EXPECT_EQ(sent(events::kLiveState)[1]["liveLibraryImage"], "https://cdn.example.org/b.jpg");

    // Ordinal 2 with two lines a chunk: the first chunk of the second section.
    container.notifier(songs::liveSongChunkProvider).set(songs::SongChunkRef{9, 2});
    time.advance(100);
    ASSERT_TRUE(realtime.waitForFrames(events::kLiveState, 3));
    Json state = sent(events::kLiveState)[2];
    EXPECT_EQ(state["song"],
              Json({{"text", "four\nfive"}, {"title", "Amazing Grace"}, {"alignment", "middle"}}));
    EXPECT_FALSE(state.contains("note"));

    // A new cut re-cuts the same ordinal.
    container.notifier(songs::songsPanelLayoutProvider).setChunkLines(3);
    time.advance(100);
    ASSERT_TRUE(realtime.waitForFrames(events::kLiveState, 4));
    EXPECT_EQ(sent(events::kLiveState)[3]["song"]["text"], "seven");

    // A chunk of another song than the one selected has no song part.
    container.notifier(songs::liveSongChunkProvider).set(songs::SongChunkRef{10, 0});
    container.notifier(notes::liveNoteTextProvider)
        .set(notes::NoteDisplay{QStringLiteral("Welcome"),
                                Json::array({{{"insert", "Welcome\n"}}})});
    time.advance(100);
    ASSERT_TRUE(realtime.waitForFrames(events::kLiveState, 5));
    state = sent(events::kLiveState)[4];
    EXPECT_FALSE(state.contains("song"));
    EXPECT_EQ(state["note"]["plainText"], "Welcome");
    EXPECT_EQ(state["note"]["verticalAlign"], "middle");
}

// The broom hides a live picture on the followers and live shows it again:
// the image stays live under the broom (followers draw nothing under
// "clear"), so the event after it still carries the picture.
TEST_F(FollowPublisherTest, ALivePictureHiddenByTheBroomComesBackWithLive) {
    startPublisher();
    const std::string picture = "https://cdn.example.org/a.jpg";
    verses().sendLibraryImageToLive(QString::fromStdString(picture));
    time.advance(100);
    ASSERT_TRUE(realtime.waitForFrames(events::kLiveState, 1));
    verses().setLiveBg(verses::LiveBg::clear);
    time.advance(100);
    ASSERT_TRUE(realtime.waitForFrames(events::kLiveState, 2));
    verses().setLiveBg(verses::LiveBg::live);
    time.advance(100);
    ASSERT_TRUE(realtime.waitForFrames(events::kLiveState, 3));
    const auto states = sent(events::kLiveState);
    EXPECT_EQ(states[1]["liveBg"], "clear");
    EXPECT_EQ(states[2]["liveBg"], "live");
    EXPECT_EQ(states[2].value("liveLibraryImage", Json()), picture)
        << "the followers lost the picture";
}

TEST_F(FollowPublisherTest, NewTranscriptLinesAndTheNewestDetectionGoOutOnTheirOwn) {
    startPublisher();
    auto& tx = controller();
    transcription::TranscriptionState next = tx.state();
    next.transcriptLines = {"grace", "and peace", "to you"};
    tx.setState(next);
    next.transcriptLines = {"grace", "and peace"};
    tx.setState(next);
    next.detections = {Json{{"book", "John"}, {"chapter", 3}}, Json{{"book", "Acts"}}};
    tx.setState(next);
    // Merged into an existing record: the list does not grow.
    next.detections[0] = Json{{"book", "John"}, {"chapter", 3}, {"confidence", 0.9}};
    tx.setState(next);
    // Received from the followed device: not published back.
    tx.receiveRemoteTranscriptLine(QStringLiteral("from elsewhere"));
    tx.receiveRemoteDetection(Json{{"book", "Romans"}});

    ASSERT_TRUE(realtime.waitForFrames(events::kTranscriptLine, 3));
    ASSERT_TRUE(realtime.waitForFrames(events::kDetection, 1));
    settleFrames();
    std::vector<Json> lines = sent(events::kTranscriptLine);
    EXPECT_EQ(lines, (std::vector<Json>{
                         {{"line", "grace"}}, {{"line", "and peace"}}, {{"line", "to you"}}}));
    EXPECT_EQ(sent(events::kDetection),
              (std::vector<Json>{{{"detection", {{"book", "John"}, {"chapter", 3}}}}}));
}

TEST_F(FollowPublisherTest, ARequestForStateIsAnsweredAtOnceAndThePendingEmitStillGoesOut) {
    startPublisher();
    auto peer = peerClient();
    auto received = joinAsPeer(*peer);
    setLiveVerse("John", 3, 16, "For God so loved the world");
    ASSERT_TRUE(publisher->pending());

    peer->emitEvent(kSessionChannel, events::kRequestState, Json::object());
    ASSERT_TRUE(waitUntil([&] { return received->size() == 2; }));
    EXPECT_EQ((*received)[0].event, events::kLiveState);
    EXPECT_EQ((*received)[0].data["verse"]["verse"], 16);
    EXPECT_EQ((*received)[1].event, events::kSessionTimer);
    EXPECT_TRUE((*received)[1].data["startedAt"].is_null());

    time.advance(100);
    ASSERT_TRUE(waitUntil([&] { return received->size() == 3; }));
    EXPECT_EQ((*received)[2].event, events::kLiveState);
}

// A device that follows another one shows a copy, maybe an old one: it leaves
// a joining device's request for the state to the presenting device. Once it
// follows no more, it answers again.
// A console that starts while another one presents hears that one's answer
// to its request for state and leaves the followers with it; one that hears
// nothing presents what it shows, nothing live included.
TEST_F(FollowPublisherTest, AStartingConsolePresentsOnlyWhenNoOtherOneAnswers) {
    auto presenter = peerClient();
    auto received = joinAsPeer(*presenter);
    auto answering = std::make_unique<QObject>();
    auto stream = presenter->subscribe(kSessionChannel);
    stream->listen(answering.get(), [&](const RealtimeEvent& e) {
        if (e.event == events::kRequestState)
            presenter->emitEvent(kSessionChannel, events::kLiveState,
                                 stamped(Json{{"verse", nullptr},
                                              {"word", nullptr},
                                              {"wordPage", 0},
                                              {"strongs", nullptr},
                                              {"strongsPage", 0},
                                              {"liveBg", "live"},
                                              {"liveLibraryImage", "https://example.org/a.png"}},
                                         1, "presenter"));
    });
    startPublisher();
    ASSERT_TRUE(realtime.waitForFrames(events::kLiveState, 1)) << "the presenter's answer";
    ASSERT_TRUE(delivered({container.read(realtimeClientProvider).value().get()}));
    time.advance(FollowPublisher::kPresenterAnswerMs);
    settleFrames();
    for (const RealtimeEvent& e : *received)
        EXPECT_NE(e.event, events::kLiveState) << "the starting console took over";

    // Without an answer it presents, once.
    answering.reset();
    publisher.reset();
    container.invalidate(follow::followStampsProvider);
    received->clear();
    publisher = std::make_unique<FollowPublisher>(container);
    spawn(publisher->start());
    ASSERT_TRUE(waitUntil([&] { return publisher->wired(); }));
    ASSERT_TRUE(waitUntil([&] {
        return std::count_if(received->begin(), received->end(), [](const RealtimeEvent& e) {
                   return e.event == events::kRequestState;
               }) == 1;
    }));
    time.advance(FollowPublisher::kPresenterAnswerMs - 1);
    settleFrames();
    EXPECT_TRUE(told(*received).isEmpty());
    time.advance(1);
    ASSERT_TRUE(waitUntil([&] { return told(*received).size() == 1; }));
    EXPECT_EQ(told(*received)[0].event, events::kLiveState);
    EXPECT_TRUE(told(*received)[0].data["verse"].is_null());
    EXPECT_GT(told(*received)[0].data["stamp"]["counter"].get<qint64>(), 1);
    time.advance(FollowPublisher::kPresenterAnswerMs);
    settleFrames();
    EXPECT_EQ(told(*received).size(), 1u);
}

TEST_F(FollowPublisherTest, AFollowingDeviceLeavesRequestsForStateToThePresenter) {
    startPublisher();
    setLiveVerse("John", 3, 16, "For God so loved the world");
    time.advance(100);
    ASSERT_TRUE(realtime.waitForFrames(events::kLiveState, 1));
    container.read(follow::followSubscriberProvider);
    ASSERT_TRUE(realtime.waitForFrames(events::kRequestState, 1));
    auto peer = peerClient();
    auto received = joinAsPeer(*peer);
    peer->emitEvent(kSessionChannel, events::kRequestState, Json::object());
    settleFrames();
    waitUntil([] { return false; }, 200);
    for (const RealtimeEvent& e : *received)
        EXPECT_NE(e.event, events::kLiveState) << "a follower answered";

    container.invalidate(follow::followSubscriberProvider);
    peer->emitEvent(kSessionChannel, events::kRequestState, Json::object());
    ASSERT_TRUE(waitUntil([&] {
        return std::any_of(received->begin(), received->end(),
                           [](const RealtimeEvent& e) { return e.event == events::kLiveState; });
    }));
}

// What went live while the presenting device's connection was away never
// reached the followers: once the channel is confirmed again it is sent.
TEST_F(FollowPublisherTest, AfterItsConnectionComesBackThePresenterPublishesAgain) {
    startPublisher();
    auto peer = peerClient();
    auto received = joinAsPeer(*peer);
    auto client = container.read(realtimeClientProvider).value();
    realtime.drop(client->socketId().value_or(QString()), FakeRealtimeServer::DropMode::Abort);
    ASSERT_TRUE(waitUntil([&] { return !client->isSubscribed(kSessionChannel); }));
    setLiveVerse("John", 3, 17, "Not to condemn the world");
    time.advance(100);
    settleFrames();
    EXPECT_TRUE(received->isEmpty()) << "sent while away, and lost";

    time.advance(ReverbClient::reconnectDelayMs(1));
    ASSERT_TRUE(waitUntil([&] { return told(*received).size() == 2; }));
    EXPECT_EQ(told(*received)[0].event, events::kLiveState);
    EXPECT_EQ(told(*received)[0].data["verse"]["verse"], 17);
    EXPECT_EQ(told(*received)[1].event, events::kSessionTimer);
}

// A console left open beside the presenter's, with nothing or an old verse
// live, must not answer a joining follower after the presenter: it answers
// only once its operator changed what is live. A state applied from another
// device is not such a change.
TEST_F(FollowPublisherTest, AnIdleConsoleAnswersARequestForStateOnlyAfterALocalChange) {
    startPublisher();
    auto peer = peerClient();
    auto received = joinAsPeer(*peer);
    auto liveStates = [&] {
        return std::count_if(received->begin(), received->end(),
                             [](const RealtimeEvent& e) { return e.event == events::kLiveState; });
    };
    auto ask = [&] {
        peer->emitEvent(kSessionChannel, events::kRequestState, Json::object());
        ASSERT_TRUE(realtime.waitForFrames(events::kRequestState, 1));
        settleFrames();
        realtime.clearFrames();
    };

    ask();
    EXPECT_TRUE(received->isEmpty()) << "an idle console answered";

    verses().applyRemoteLiveState(
        {.liveVerse = std::make_shared<const verses::VerseRef>(
             verses::VerseRef{"John", 3, 16, std::nullopt, "For God", std::nullopt})});
    ask();
    EXPECT_TRUE(received->isEmpty()) << "answered with a state applied from elsewhere";

    // The operator clears the screen: a change of its own, news to others.
    verses().clearLive();
    time.advance(100);
    ASSERT_TRUE(waitUntil([&] { return liveStates() == 1; }));
    ask();
    ASSERT_TRUE(waitUntil([&] { return liveStates() == 2; }));
    for (const RealtimeEvent& e : *received)
        if (e.event == events::kLiveState)
            EXPECT_TRUE(e.data["verse"].is_null()) << "the cleared screen";
}

// An idle console whose connection comes back has nothing to tell the
// followers: sending its empty screen again would blank theirs.
TEST_F(FollowPublisherTest, AnIdleConsoleSendsNothingWhenItsConnectionComesBack) {
    startPublisher();
    auto peer = peerClient();
    auto received = joinAsPeer(*peer);
    auto client = container.read(realtimeClientProvider).value();
    const QString before = client->socketId().value_or(QString());
    realtime.drop(before, FakeRealtimeServer::DropMode::Abort);
    ASSERT_TRUE(waitUntil([&] { return !client->isSubscribed(kSessionChannel); }));
    time.advance(ReverbClient::reconnectDelayMs(1));
    ASSERT_TRUE(waitUntil([&] { return client->isSubscribed(kSessionChannel); }));
    ASSERT_NE(client->socketId().value_or(QString()), before);
    time.advance(100);
    settleFrames();
    EXPECT_TRUE(told(*received).isEmpty()) << "an idle console published again";
}

// Signing out blanks what the followers show, at once and before the session
// ends: the presenter's cleared, black screen goes out without the usual
// pause.
TEST_F(FollowPublisherTest, ASignOutBlanksTheFollowersOfThePresenterAtOnce) {
    startPublisher();
    auto peer = peerClient();
    auto received = joinAsPeer(*peer);
    auto liveStates = [&] {
        std::vector<Json> out;
        for (const RealtimeEvent& e : *received)
            if (e.event == events::kLiveState)
                out.push_back(e.data);
        return out;
    };
    setLiveVerse("John", 3, 16, "For God so loved the world");
    time.advance(100);
    ASSERT_TRUE(waitUntil([&] { return liveStates().size() == 1; }));
    setLiveVerse("John", 3, 17, "For God sent not his Son");
    ASSERT_TRUE(publisher->pending());
    run(container.read(signOutScreensProvider)->run());
    ASSERT_TRUE(waitUntil([&] { return liveStates().size() == 2; }))
        << "the blank screen waited for the pause";
    EXPECT_TRUE(liveStates()[1]["verse"].is_null());
    EXPECT_EQ(liveStates()[1]["liveBg"], "black");
    time.advance(100);
    settleFrames();
    EXPECT_EQ(liveStates().size(), 2u) << "sent twice";
}

// A console that does not present blanks its own outputs at a sign-out but
// sends nothing: the presenter's screen stays on the followers.
TEST_F(FollowPublisherTest, ASignOutOfAConsoleThatDoesNotPresentLeavesTheFollowersAlone) {
    startPublisher();
    auto peer = peerClient();
    auto received = joinAsPeer(*peer);
    verses().applyRemoteLiveState(
        {.liveVerse = std::make_shared<const verses::VerseRef>(
             verses::VerseRef{"John", 3, 16, std::nullopt, "For God", std::nullopt})});
    run(container.read(signOutScreensProvider)->run());
    EXPECT_FALSE(verses().state().liveVerse);
    EXPECT_EQ(verses().state().liveBg, verses::LiveBg::black);
    time.advance(100);
    settleFrames();
    for (const RealtimeEvent& e : *received)
        EXPECT_NE(e.event, events::kLiveState) << "the followers were blanked";
}

TEST_F(FollowPublisherTest, TheSessionClockIsToldOnChangesButNotWhenReceived) {
    startPublisher();
    run(container.notifier(transcription::transcriptionTimerProvider).start());
    ASSERT_TRUE(realtime.waitForFrames(events::kSessionTimer, 1));
    const QString startedAt = fromStd(sent(events::kSessionTimer)[0]["startedAt"]);
    EXPECT_EQ(QDateTime::fromString(startedAt, Qt::ISODateWithMs),
              *container.read(transcription::transcriptionTimerProvider));
    EXPECT_EQ(startedAt.size(), 23) << startedAt.toStdString();
    const Json started = sent(events::kSessionTimer)[0]["stamp"];
    realtime.clearFrames();

    container.notifier(transcription::transcriptionTimerProvider)
        .setRemoteStart(QDateTime::currentDateTime());
    run(container.notifier(transcription::transcriptionTimerProvider).stop());
    ASSERT_TRUE(realtime.waitForFrames(events::kSessionTimer, 1));
    settleFrames();
    ASSERT_EQ(sent(events::kSessionTimer).size(), 1u);
    EXPECT_TRUE(sent(events::kSessionTimer)[0]["startedAt"].is_null());
    // Each change of the session clock here is a new change.
    EXPECT_GT(sent(events::kSessionTimer)[0]["stamp"]["counter"].get<qint64>(),
              started["counter"].get<qint64>());
}

// Every device of the account hears a take-over. Only one that runs a session
// ends it and tells its operator; a console left idle has nothing to end.
TEST_F(FollowPublisherTest, AKickEndsTheLocalSessionOnlyWhereOneRuns) {
    for (const bool listening : {true, false}) {
        SCOPED_TRACE(listening ? "transcribing" : "idle");
        if (listening) {
            startListening();
        }
        if (!publisher)
            startPublisher();
        auto peer = peerClient();
        joinAsPeer(*peer);
        const auto endsBefore = ends().size();
        peer->emitEvent(kSessionChannel, events::kSessionKicked, Json::object());
        if (listening) {
            ASSERT_TRUE(waitUntil([&] {
                return container.read(transcription::sessionUsageProvider).sessionEndedElsewhere;
            }));
            EXPECT_FALSE(txState().isListening);
            ASSERT_TRUE(waitUntil([&] { return ends().size() == endsBefore + 1; }));
            EXPECT_EQ(ends().back().json(), Json({{"reason", "kicked"}}));
            container.notifier(transcription::sessionUsageProvider).acknowledgeKick();
        } else {
            ASSERT_TRUE(realtime.waitForFrames(events::kSessionKicked, 2));
            waitUntil([] { return false; }, 300);
            EXPECT_FALSE(container.read(transcription::sessionUsageProvider).sessionEndedElsewhere);
        }
    }
}

// Two consoles have both sent something live. Once this one sees a newer
// live state from the other, it is no longer the one followers should show:
// it answers no request and sends nothing again after its connection comes
// back, until its operator changes what is live again. An older one from
// elsewhere changes nothing.
TEST_F(FollowPublisherTest, ANewerLiveStateFromAnotherConsoleEndsPresentingHere) {
    startPublisher();
    auto peer = peerClient();
    auto received = joinAsPeer(*peer);
    setLiveVerse("Romans", 8, 28, "And we know");
    time.advance(100);
    ASSERT_TRUE(realtime.waitForFrames(events::kLiveState, 1));
    const Json own = sent(events::kLiveState)[0]["stamp"];
    ASSERT_TRUE(own.is_object()) << "the state carries its stamp";
    const qint64 counter = own["counter"].get<qint64>();
    auto liveStatesTold = [&] {
        qsizetype n = 0;
        for (const RealtimeEvent& e : told(*received))
            n += e.event == events::kLiveState;
        return n;
    };
    ASSERT_TRUE(waitUntil([&] { return liveStatesTold() == 1; }));
    // The answers to a request: one that is expected is waited for, then a
    // while for any more.
    auto askAndCount = [&](qsizetype expected) {
        realtime.clearFrames();
        received->clear();
        peer->emitEvent(kSessionChannel, events::kRequestState, Json::object());
        if (expected > 0)
            waitUntil([&] { return liveStatesTold() >= expected; });
        settleFrames();
        waitUntil([] { return false; }, 150);
        return liveStatesTold();
    };
    ASSERT_EQ(askAndCount(1), 1) << "presenting";

    const Json other = Json{{"verse", nullptr},   {"word", nullptr},  {"wordPage", 0},
                            {"strongs", nullptr}, {"strongsPage", 0}, {"liveBg", "live"}};
    peer->emitEvent(kSessionChannel, events::kLiveState, stamped(other, counter - 5, "zz"));
    EXPECT_EQ(askAndCount(1), 1) << "an older state changes nothing";
    peer->emitEvent(kSessionChannel, events::kLiveState, stamped(other, counter + 1, "aa"));
    EXPECT_EQ(askAndCount(0), 0) << "a console that is not the newest answered";

    auto client = container.read(realtimeClientProvider).value();
    realtime.drop(client->socketId().value_or(QString()), FakeRealtimeServer::DropMode::Abort);
    ASSERT_TRUE(waitUntil([&] { return !client->isSubscribed(kSessionChannel); }));
    received->clear();
    time.advance(ReverbClient::reconnectDelayMs(1));
    ASSERT_TRUE(waitUntil([&] { return client->isSubscribed(kSessionChannel); }));
    settleFrames();
    EXPECT_EQ(liveStatesTold(), 0) << "its old verse sent again after its reconnect";

    setLiveVerse("John", 3, 16, "For God so loved the world");
    time.advance(100);
    ASSERT_TRUE(waitUntil([&] { return liveStatesTold() == 1; }));
    EXPECT_GT(told(*received).back().data["stamp"]["counter"].get<qint64>(), counter + 1);
    EXPECT_EQ(askAndCount(1), 1) << "its operator's change makes it present again";
}

// A console's clock may be behind the others'. It asks what the others hold
// as it joins the channel, and a change it makes afterwards orders after
// theirs.
TEST_F(FollowPublisherTest, AConsoleAsksAsItJoinsAndOrdersItsChangesAfterWhatItHeard) {
    settleStartup();
    auto peer = peerClient();
    auto received = joinAsPeer(*peer);
    publisher = std::make_unique<FollowPublisher>(container);
    spawn(publisher->start());
    ASSERT_TRUE(waitUntil([&] { return received->size() == 2; }));
    EXPECT_EQ((*received)[0].event, events::kRequestState);
    EXPECT_EQ((*received)[1].event, events::kRequestPrefs);

    const qint64 ahead = time.nowMs() + 600'000;
    const Json other = Json{{"verse", nullptr},   {"word", nullptr},  {"wordPage", 0},
                            {"strongs", nullptr}, {"strongsPage", 0}, {"liveBg", "live"}};
    peer->emitEvent(kSessionChannel, events::kLiveState, stamped(other, ahead, "b"));
    peer->emitEvent(kSessionChannel, events::kSessionTimer,
                    stamped({{"startedAt", nullptr}}, ahead + 1, "b"));
    realtime.waitForFrames(events::kSessionTimer, 1);
    settleFrames();
    setLiveVerse("John", 3, 16, "For God so loved the world");
    run(container.notifier(transcription::transcriptionTimerProvider).start());
    time.advance(100);
    ASSERT_TRUE(realtime.waitForFrames(events::kLiveState, 2));
    ASSERT_TRUE(realtime.waitForFrames(events::kSessionTimer, 2));
    const Json state = sent(events::kLiveState).back();
    EXPECT_GT(state["stamp"]["counter"].get<qint64>(), ahead);
    EXPECT_EQ(state["verse"]["verse"], 16);
    EXPECT_GT(sent(events::kSessionTimer).back()["stamp"]["counter"].get<qint64>(), ahead + 1);
}

TEST_F(FollowPublisherTest, ALiveStateAppliedFromElsewhereIsNotPublishedBack) {
    startPublisher();
    ASSERT_FALSE(publisher->pending());
    verses().applyRemoteLiveState(
        {.liveVerse = std::make_shared<const verses::VerseRef>(
             verses::VerseRef{"John", 3, 16, std::nullopt, "For God", std::nullopt}),
         .liveBg = verses::LiveBg::white});
    EXPECT_FALSE(publisher->pending());
    // The console empties the live chunk again when a verse goes live: that
    // changes nothing and is not news either.
    container.notifier(songs::liveSongChunkProvider).set(std::nullopt);
    container.notifier(notes::liveNoteTextProvider).set(std::nullopt);
    EXPECT_FALSE(publisher->pending());

    // Unless it cleared this device's own live note: then the change is news.
    container.notifier(notes::liveNoteTextProvider).set(notes::NoteDisplay{QStringLiteral("x")});
    time.advance(100);
    ASSERT_TRUE(realtime.waitForFrames(events::kLiveState, 1));
    realtime.clearFrames();
    verses().applyRemoteLiveState({.liveBg = verses::LiveBg::black});
    EXPECT_TRUE(publisher->pending());
    time.advance(100);
    ASSERT_TRUE(realtime.waitForFrames(events::kLiveState, 1));
    EXPECT_FALSE(sent(events::kLiveState)[0].contains("note"));
}

TEST_F(FollowPublisherTest, DisposedWhileWaitingForTheClientItSubscribesAndSendsNothing) {
    settleStartup();
    service.on("GET", "/api/v1/config/realtime",
               FakeResponse::json(realtime.realtimeConfig()).delay(300));
    publisher = std::make_unique<FollowPublisher>(container);
    spawn(publisher->start());
    publisher->dispose();
    ASSERT_TRUE(waitUntil([&] { return !container.read(realtimeClientProvider).isLoading(); }));
    setLiveVerse("John", 3, 16, "For God so loved the world");
    time.advance(200);
    settleFrames();
    EXPECT_TRUE(realtime.subscribers(kSessionChannel).isEmpty());
    EXPECT_TRUE(realtime.frames().isEmpty());
}

TEST_F(FollowPublisherTest, WithoutASignedInUserItStaysInert) {
    settleStartup();
    auth().setState(AuthState::signedOut());
    publisher = std::make_unique<FollowPublisher>(container);
    run(publisher->start());
    EXPECT_FALSE(publisher->channel().has_value());
    EXPECT_FALSE(publisher->wired());
}

} // namespace
} // namespace qv::test
