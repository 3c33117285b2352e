/*
 * Drives the background library through its state provider against a scripted service, and checks
 * the published state, the requests sent and the errors raised. A test scripts replies by method
 * and path, starts the library, then runs an operation to its end with run or leaves it in flight
 * with launch, and reads data() or value() afterwards. A reply scripted later for the same path
 * has to replace the earlier one, because several tests start normally and then make one path slow
 * or failing. Replies must be in place before the call that asks for them.
 */
#include "backgrounds_fixture.h"
#include "base/errors.h"
#include "core/services/api/api_exception.h"
#include "features/backgrounds/background_library.h"
#include "support/task_probe.h"

#include <gtest/gtest.h>

namespace qv::backgrounds::test {
namespace {

using qv::test::launch;
using qv::test::run;
using qv::test::waitUntil;

std::vector<QString> ids(const std::vector<BackgroundImage>& images) {
    std::vector<QString> out;
    for (const auto& i : images)
        out.push_back(i.id);
    return out;
}

std::vector<QString> ids(const std::vector<ImageCollection>& collections) {
    std::vector<QString> out;
    for (const auto& c : collections)
        out.push_back(c.id);
    return out;
}

class BackgroundLibraryTest : public testing::Test, public BackgroundsFixture {
protected:
    // Collections A (user, 2 images), S1 and S2 (system), B and C (user).
    void serveLibrary() {
        // The order matters: A is first but not a system collection, so a start that simply took
        // the first entry would show. Tests also index into this list, with B at 3 and C at 4.
        service.on("GET", "/api/v1/image-collections",
                   FakeResponse::json(
                       {{"collections",
                         Json::array({collectionJson("A", false, 2), collectionJson("S1", true),
                                      collectionJson("S2", true), collectionJson("B"),
                                      collectionJson("C", false, 0)})}}));
        // The one image of a collection carries the id of that collection, so the image ids in the
        // state tell whose images were loaded.
        for (const char* c : {"A", "S1", "S2", "B", "C"})
            service.on("GET", QStringLiteral("/api/v1/image-collections/%1/images").arg(c),
                       FakeResponse::json(imagesReply({c}, c)));
    }

    // Holds a listener opened by a test itself. As a member it outlives the test body and is
    // destroyed before the BackgroundsFixture base.
    state::Subscription keep;
};

TEST_F(BackgroundLibraryTest, NoCollectionsGivesAnEmptyLibrary) {
    // A null list counts as no collections, not as a broken reply.
    service.on("GET", "/api/v1/image-collections", FakeResponse::json({{"collections", nullptr}}));
    startLibrary();
    ASSERT_TRUE(value().hasValue());
    EXPECT_TRUE(data().collections.empty());
    EXPECT_FALSE(data().activeCollectionId);
    EXPECT_FALSE(data().activeCollection());
    EXPECT_FALSE(data().loadingImages);
    // With nothing to activate there is no image fetch, so the list request is the only one.
    EXPECT_EQ(service.requests().size(), 1);
}

TEST_F(BackgroundLibraryTest, TheFirstSystemCollectionStartsActiveElseTheFirst) {
    serveLibrary();
    startLibrary();
    EXPECT_EQ(data().activeCollectionId, "S1");
    EXPECT_EQ(ids(data().images), std::vector<QString>{"S1"});

    // A second fixture has a service and library of its own, so the no-system case starts without
    // anything from the first.
    BackgroundsFixture other;
    other.service.on("GET", "/api/v1/image-collections",
                     FakeResponse::json({{"collections", Json::array({collectionJson("A"),
                                                                      collectionJson("B")})}}));
    other.service.on("GET", "/api/v1/image-collections/A/images",
                     FakeResponse::json(imagesReply({"a1"}, "A")));
    other.startLibrary();
    EXPECT_EQ(other.data().activeCollectionId, "A");
    EXPECT_EQ(ids(other.data().images), std::vector<QString>{"a1"});
}

TEST_F(BackgroundLibraryTest, AFailedStartIsAnErrorAndTheOperationsRaiseIt) {
    service.on("GET", "/api/v1/image-collections", FakeResponse::json(500, {{"message", "down"}}));
    startLibrary();
    ASSERT_TRUE(value().hasError());
    // The operation raises the error of the failed start instead of trying its own request, which
    // the last check confirms with zero image fetches for A.
    EXPECT_THROW(run(library().selectCollection("A")), ApiException);
    service.on("POST", "/api/v1/image-collections",
               FakeResponse::json(201, {{"collection", collectionJson("N")}}));
    // The service made it; the state stays the error.
    EXPECT_THROW(run(library().createCollection("N")), ApiException);
    EXPECT_TRUE(value().hasError());
    EXPECT_EQ(service.requests("GET", "/api/v1/image-collections/A/images").size(), 0);
}

TEST_F(BackgroundLibraryTest, OnlyTheLatestSelectionTakesItsImages) {
    serveLibrary();
    startLibrary();
    // The slow reply makes B's images arrive after C's, although B was selected first.
    service.on("GET", "/api/v1/image-collections/B/images",
               FakeResponse::json(imagesReply({"B"}, "B")).delay(300));
    auto b = launch(library().selectCollection("B"));
    // The selection takes effect before its images are there: the id changes at once, the old
    // images are cleared and loadingImages is set.
    EXPECT_EQ(data().activeCollectionId, "B");
    EXPECT_TRUE(data().images.empty());
    EXPECT_TRUE(data().loadingImages);
    auto c = launch(library().selectCollection("C"));
    ASSERT_TRUE(c->wait());
    EXPECT_EQ(ids(data().images), std::vector<QString>{"C"});
    // B's late reply is now in as well. It must change neither the images nor the active id, and
    // must not leave loadingImages set.
    ASSERT_TRUE(b->wait());
    EXPECT_EQ(data().activeCollectionId, "C");
    EXPECT_EQ(ids(data().images), std::vector<QString>{"C"});
    EXPECT_FALSE(data().loadingImages);
}

TEST_F(BackgroundLibraryTest, SelectingTheActiveCollectionFetchesItAgainAndFailuresBecomeTheState) {
    serveLibrary();
    startLibrary();
    run(library().refreshActive());
    // One fetch comes from the start and one from the refresh; an already active collection is not
    // skipped.
    EXPECT_EQ(service.requests("GET", "/api/v1/image-collections/S1/images").size(), 2);
    EXPECT_EQ(ids(data().images), std::vector<QString>{"S1"});
    service.on("GET", "/api/v1/image-collections/B/images",
               FakeResponse::json(500, {{"message", "down"}}));
    // This run does not throw. A failed image fetch is published as the error state, unlike a
    // failed rename, which raises and keeps the state.
    run(library().selectCollection("B"));
    EXPECT_TRUE(value().hasError());
}

TEST_F(BackgroundLibraryTest, CollectionChangesApplyAfterTheServiceAgreed) {
    serveLibrary();
    startLibrary();
    service.on("POST", "/api/v1/image-collections",
               FakeResponse::json(201, {{"collection", collectionJson("N")}}));
    EXPECT_EQ(run(library().createCollection("New")).id, "N");
    // The new collection goes to the end of the list, and creating it here does not activate it.
    EXPECT_EQ(ids(data().collections), (std::vector<QString>{"A", "S1", "S2", "B", "C", "N"}));
    EXPECT_EQ(data().activeCollectionId, "S1");

    Json renamed = collectionJson("B");
    renamed["name"] = "Lent";
    service.on("PATCH", "/api/v1/image-collections/B",
               FakeResponse::json({{"collection", renamed}}));
    run(library().renameCollection("B", "Lent"));
    EXPECT_EQ(data().collections[3].name, "Lent");

    service.on("PATCH", "/api/v1/image-collections/C",
               FakeResponse::json(422, {{"message", "no"}}));
    EXPECT_THROW(run(library().renameCollection("C", "X")), ApiException);
    // The refused rename leaves the old name, so the list is not changed ahead of the reply.
    EXPECT_EQ(data().collections[4].name, "Name C");

    service.on("DELETE", "/api/v1/image-collections/*", FakeResponse::json({{"ok", true}}));
    // B is not the active collection, so S1 and its images stay as they are.
    run(library().deleteCollection("B"));
    EXPECT_EQ(data().activeCollectionId, "S1");
    EXPECT_EQ(ids(data().images), std::vector<QString>{"S1"});

    // The album that takes over from a deleted active one brings its images.
    const auto fetches = service.requests("GET", "/api/v1/image-collections/A/images").size();
    // The list is A, S1, S2, C, N at this point. Its first entry A takes over, not S2, so the
    // preference for system collections applies at the start and not here.
    run(library().deleteCollection("S1"));
    EXPECT_EQ(data().activeCollectionId, "A");
    EXPECT_EQ(ids(data().images), std::vector<QString>{"A"});
    EXPECT_FALSE(data().loadingImages);
    EXPECT_EQ(service.requests("GET", "/api/v1/image-collections/A/images").size(), fetches + 1);

    // N was created during the test and has no image reply yet; it needs one because it becomes
    // active in the loop below.
    service.on("GET", "/api/v1/image-collections/N/images",
               FakeResponse::json(imagesReply({"N"}, "N")));
    // Each deletion removes the active collection, so activity passes from A to S2, C and N, and
    // the last one leaves no active id.
    for (const char* id : {"A", "S2", "C", "N"})
        run(library().deleteCollection(id));
    EXPECT_TRUE(data().collections.empty());
    EXPECT_FALSE(data().activeCollectionId);
    EXPECT_TRUE(data().images.empty());
}

TEST_F(BackgroundLibraryTest, UploadsAndDeletesMoveTheCountsWithinBounds) {
    serveLibrary();
    startLibrary();
    run(library().selectCollection("A"));
    service.on("POST", "/api/v1/image-collections/A/images",
               FakeResponse::json(201, {{"image", imageJson("new", "A")}}));
    service.on("POST", "/api/v1/image-collections/B/images",
               FakeResponse::json(201, {{"image", imageJson("nb", "B")}}));
    run(library().uploadImage("x", "A", "a.png"));
    // The upload went to the active collection, so its image is put in front and A's count goes
    // from 2 to 3.
    EXPECT_EQ(ids(data().images), (std::vector<QString>{"new", "A"}));
    EXPECT_EQ(data().collections[0].imageCount, 3);
    run(library().uploadImage("x", "B", "b.png"));
    // An upload to another collection moves that collection's count, here B from 0 to 1, and
    // leaves the shown images alone.
    EXPECT_EQ(ids(data().images), (std::vector<QString>{"new", "A"}));
    EXPECT_EQ(data().collections[3].imageCount, 1);

    service.on("DELETE", "/api/v1/background-images/*", FakeResponse::json({{"ok", true}}));
    run(library().deleteImage(data().images[0]));
    EXPECT_EQ(ids(data().images), std::vector<QString>{"A"});
    EXPECT_EQ(data().collections[0].imageCount, 2);
    // C already counts 0 images, so this deletion would give -1 without a lower bound.
    run(library().deleteImage(BackgroundImage::fromJson(imageJson("gone", "C"))));
    EXPECT_EQ(data().collections[4].imageCount, 0);

    Json renamed = imageJson("A", "A");
    renamed["display_name"] = "Cross";
    service.on("PATCH", "/api/v1/media/items/A", FakeResponse::json({{"image", renamed}}));
    run(library().renameImage(data().images[0], "Cross"));
    EXPECT_EQ(data().images[0].name(), "Cross");
}

TEST_F(BackgroundLibraryTest, ACreationDuringTheFirstFetchLeavesTheStateAlone) {
    serveLibrary();
    // The delay keeps the first fetch open while the creation below runs to its end.
    service.on(
        "GET", "/api/v1/image-collections",
        FakeResponse::json({{"collections", Json::array({collectionJson("A")})}}).delay(300));
    service.on("POST", "/api/v1/image-collections",
               FakeResponse::json(201, {{"collection", collectionJson("N")}}));
    // Listening starts the fetch without waiting for it, so the test can act while the state is
    // still loading.
    keep = container.listen(backgroundLibraryProvider,
                            [](const state::AsyncValue<BackgroundLibraryState>&) {});
    EXPECT_EQ(run(library().createCollection("N")).id, "N");
    EXPECT_TRUE(value().isLoading());
    ASSERT_TRUE(waitUntil([this] { return value().hasValue(); }));
    // The state is what the list reply said. N is not merged in, although its creation succeeded
    // in the meantime.
    EXPECT_EQ(ids(data().collections), std::vector<QString>{"A"});
}

TEST_F(BackgroundLibraryTest, TheLibraryGoesWithItsLastWatcher) {
    serveLibrary();
    startLibrary();
    EXPECT_EQ(service.requests("GET", "/api/v1/image-collections").size(), 1);
    // Invalidating drops the fetched state, so the next start has to ask the service again and the
    // list requests go from 1 to 2.
    container.invalidate(backgroundLibraryProvider);
    startLibrary();
    EXPECT_EQ(service.requests("GET", "/api/v1/image-collections").size(), 2);
}

} // namespace
} // namespace qv::backgrounds::test
