/*
 * Opens the player library by name and checks what its callers are told. A test gives candidate
 * names, may register a callback tied to a QObject, and calls start(); the result then comes back
 * through wait() and functions(), and through the callback once the event loop turns. The last
 * test goes through the mpv_ calls instead and takes a real core from creation to its end.
 */
#include "platform/video/media_library.h"
#include "platform/video/mpv_api.h"
#include "platform/video/mpv_start.h"
#include "platform/video/safe_mpv.h"
#include "support/test_util.h"

#include <QObject>

#include <gtest/gtest.h>

namespace {

using qv::video::MediaLibrary;

TEST(MediaLibrary, ALibraryThatCannotBeOpenedIsNamedInTheAnswerAndToTheCallback) {
    MediaLibrary library({"libqv-no-such-player.so.9"});
    QObject context;
    // The outer optional says whether the callback came, the inner one holds its error: a
    // successful load is a set outer value around nullopt.
    std::optional<std::optional<QString>> heard;
    library.whenLoaded(&context, [&](std::optional<QString> error) { heard = error; });
    // Nothing opens before it is asked for.
    qv::test::waitUntil([] { return false; }, 50);
    EXPECT_FALSE(library.started());
    EXPECT_FALSE(heard.has_value());

    library.start();
    ASSERT_TRUE(qv::test::waitUntil([&] { return heard.has_value(); }));
    ASSERT_TRUE(heard->has_value());
    EXPECT_TRUE(heard->value().contains("libqv-no-such-player.so.9"))
        << heard->value().toStdString();
    EXPECT_TRUE(library.ended());
    EXPECT_EQ(library.functions(), nullptr);
    EXPECT_EQ(library.wait(), *heard);
}

TEST(MediaLibrary, OpensTheFirstNameThatLoadsAndMakesAPlayerCoreOffTheCallingThread) {
    qv::video::useNumericCLocale();
    MediaLibrary library({"libqv-no-such-player.so.9", "libmpv.so.2"});
    QObject context;
    std::optional<std::optional<QString>> heard;
    library.whenLoaded(&context, [&](std::optional<QString> error) { heard = error; });
    library.start();
    // Asking for the functions waits for the opening under way.
    EXPECT_NE(library.functions(), nullptr);
    EXPECT_EQ(library.wait(), std::nullopt);
    ASSERT_TRUE(qv::test::waitUntil([&] { return heard.has_value(); }));
    EXPECT_EQ(*heard, std::nullopt);

    // Asked after the end, the answer still comes, on the event loop.
    std::optional<std::optional<QString>> late;
    library.whenLoaded(&context, [&](std::optional<QString> error) { late = error; });
    EXPECT_FALSE(late.has_value());
    ASSERT_TRUE(qv::test::waitUntil([&] { return late.has_value(); }));
    EXPECT_EQ(*late, std::nullopt);
}

TEST(MediaLibrary, NoCallbackReachesAContextThatIsGone) {
    MediaLibrary library({"libqv-no-such-player.so.9"});
    bool called = false;
    {
        QObject context;
        library.whenLoaded(&context, [&](std::optional<QString>) { called = true; });
    }
    library.start();
    // The opening has ended before the loop turns for 100 ms, so a callback still queued would
    // have had time to arrive.
    library.wait();
    qv::test::waitUntil([] { return false; }, 100);
    EXPECT_FALSE(called);
}

// The program's calls go through the run's library: the first one waits for
// an opening nobody started and then reaches the real engine.
TEST(MediaLibrary, TheProgramsCallsOpenTheRunsLibraryAndReachTheEngine) {
    // libmpv refuses to create a core unless LC_NUMERIC is "C", so this comes before mpv_create().
    qv::video::useNumericCLocale();
    mpv_handle* core = mpv_create();
    ASSERT_NE(core, nullptr);
    EXPECT_TRUE(qv::video::mediaLibrary().started());
    qv::video::applySafeOptions(core);
    ASSERT_EQ(mpv_set_option_string(core, "vo", "null"), 0);
    ASSERT_EQ(mpv_initialize(core), 0);
    char* version = mpv_get_property_string(core, "mpv-version");
    ASSERT_NE(version, nullptr);
    EXPECT_TRUE(QString::fromUtf8(version).startsWith("mpv")) << version;
    // The string belongs to the caller and is freed after its last use; the text of
    // mpv_error_string() below is static and is not.
    mpv_free(version);
    EXPECT_STREQ(mpv_error_string(MPV_ERROR_PROPERTY_NOT_FOUND), "property not found");
    mpv_terminate_destroy(core);
}

} // namespace
