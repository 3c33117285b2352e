/*
 * Tests the background library's repository against a fake service, from both sides: what it makes
 * of the replies and what it puts on the wire. A test registers answers by method and path, runs a
 * repository call to its end with run(), and then checks the result or the recorded requests.
 * Replies of the wrong shape must end in FormatError and error statuses in ApiException.
 */
#include "backgrounds_fixture.h"
#include "base/errors.h"
#include "core/services/api/api_exception.h"
#include "features/backgrounds/background_library_repository.h"

#include <gtest/gtest.h>

namespace qv::backgrounds::test {
namespace {

using qv::test::run;

class BackgroundRepositoryTest : public testing::Test, public BackgroundsFixture {};

TEST_F(BackgroundRepositoryTest, ListsCollectionsAndTheirImages) {
    service.on("GET", "/api/v1/image-collections",
               FakeResponse::json({{"collections", Json::array({collectionJson("a"),
                                                                collectionJson("s", true)})}}));
    service.on("GET", "/api/v1/image-collections/a/images",
               FakeResponse::json(imagesReply({"i1", "i2"}, "a")));
    auto repo = repository();
    const auto collections = run(repo.listCollections());
    ASSERT_EQ(collections.size(), 2u);
    EXPECT_EQ(collections[1].id, "s");
    EXPECT_TRUE(collections[1].isSystem);
    const auto images = run(repo.listImages("a"));
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[1].id, "i2");
}

TEST_F(BackgroundRepositoryTest, WrongShapesFailTheWholeCall) {
    auto repo = repository();
    service.on("GET", "/api/v1/image-collections", FakeResponse::json({{"collections", nullptr}}));
    // A null list counts as an empty one, while the object in the next reply is an error.
    // Registering the same route again replaces its answer.
    EXPECT_TRUE(run(repo.listCollections()).empty());
    service.on("GET", "/api/v1/image-collections",
               FakeResponse::json({{"collections", Json::object()}}));
    EXPECT_THROW(run(repo.listCollections()), FormatError);
    // The first image is complete and the second has only an id. One bad entry fails the call, so
    // the caller never gets a shortened list.
    service.on(
        "GET", "/api/v1/image-collections/a/images",
        FakeResponse::json({{"images", Json::array({imageJson("i1", "a"), Json{{"id", "i2"}}})}}));
    EXPECT_THROW(run(repo.listImages("a")), FormatError);
    service.on("POST", "/api/v1/image-collections", FakeResponse::json({{"ok", true}}));
    EXPECT_THROW(run(repo.createCollection("x")), FormatError);
    service.on("DELETE", "/api/v1/background-images/i1",
               FakeResponse::json(404, {{"message", "Not found."}}));
    // Caught by hand because the status and the message are checked, not just the type.
    try {
        run(repo.deleteImage("i1"));
        FAIL() << "no failure";
    } catch (const ApiException& e) {
        EXPECT_EQ(e.statusCode(), 404);
        EXPECT_EQ(e.message(), "Not found.");
    }
}

TEST_F(BackgroundRepositoryTest, SendsNamesAndEscapesIds) {
    auto repo = repository();
    service.on("POST", "/api/v1/image-collections",
               FakeResponse::json(201, {{"collection", collectionJson("n")}}));
    // The wildcards answer for whatever form the id takes in the path; the exact form is checked
    // on the recorded targets below.
    service.on("PATCH", "/api/v1/image-collections/*",
               FakeResponse::json({{"collection", collectionJson("a/b")}}));
    service.on("DELETE", "/api/v1/image-collections/*", FakeResponse::json({{"ok", true}}));
    service.on("PATCH", "/api/v1/media/items/*",
               FakeResponse::json({{"image", imageJson("i 1", "a")}}));
    EXPECT_EQ(run(repo.createCollection("Easter")).id, "n");
    EXPECT_EQ(run(repo.renameCollection("a/b", "Lent")).id, "a/b");
    run(repo.deleteCollection("a?b"));
    EXPECT_EQ(run(repo.renameImage("i 1", "Cross")).id, "i 1");

    // The requests come in the order of the calls above. An escaped slash keeps "a/b" a single
    // path segment, and an escaped question mark keeps "a?b" from starting a query.
    const auto all = service.requests();
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all[0].json(), (Json{{"name", "Easter"}}));
    EXPECT_EQ(all[1].target, "/api/v1/image-collections/a%2Fb");
    EXPECT_EQ(all[1].json(), (Json{{"name", "Lent"}}));
    EXPECT_EQ(all[2].method, "DELETE");
    EXPECT_EQ(all[2].target, "/api/v1/image-collections/a%3Fb");
    EXPECT_EQ(all[3].target, "/api/v1/media/items/i%201");
    // Images are renamed through "display_name", collections through "name".
    EXPECT_EQ(all[3].json(), (Json{{"display_name", "Cross"}}));
}

TEST_F(BackgroundRepositoryTest, UploadsOneExactFilePart) {
    service.on("POST", "/api/v1/image-collections/c1/images",
               FakeResponse::json(201, {{"image", imageJson("new", "c1")}}));
    auto repo = repository();
    // The length is given because the data holds a zero byte, where a plain C string would end.
    // The part must carry all 11 bytes.
    const QByteArray bytes("\x89PNG\r\n\x1a\n\0\1\2", 11);
    EXPECT_EQ(run(repo.uploadImage(bytes, "c1", "A.PNG")).id, "new");
    const auto posts = service.requests("POST", "/api/v1/image-collections/c1/images");
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].header("Authorization"), QByteArray("Bearer tok-1"));
    EXPECT_EQ(posts[0].header("Accept"), QByteArray("application/json"));
    const auto parts = qv::test::parseMultipart(posts[0]);
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(parts[0].name, "image");
    // The file name keeps its upper case, and the content type isn't derived from its ending.
    EXPECT_EQ(parts[0].fileName, QByteArray("A.PNG"));
    EXPECT_EQ(parts[0].contentType, "application/octet-stream");
    EXPECT_EQ(parts[0].data, bytes);
}

TEST_F(BackgroundRepositoryTest, SearchEncodesTheQuery) {
    service.on("GET", "/api/v1/background-images/search",
               FakeResponse::json(imagesReply({"i1"}, "a")));
    auto repo = repository();
    EXPECT_EQ(run(repo.searchImages("sun rise & sky")).size(), 1u);
    const auto gets = service.requests("GET", "/api/v1/background-images/search");
    ASSERT_EQ(gets.size(), 1);
    // In the query a space becomes "+", unlike the "%20" in a path. The "&" must be escaped, or
    // the search text would end there and a second parameter begin.
    EXPECT_EQ(gets[0].target, "/api/v1/background-images/search?q=sun+rise+%26+sky");
}

} // namespace
} // namespace qv::backgrounds::test
