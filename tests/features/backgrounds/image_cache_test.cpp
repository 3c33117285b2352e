#include "features/backgrounds/image_cache.h"
#include "support/fake_service.h"
#include "support/task_probe.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qv::backgrounds {
namespace {

using test::FakeResponse;
using test::FakeService;

// A download still on its way when the cache goes ends with the cache, as a
// failed one: its network goes with the cache, and a call left waiting on a
// reply that is gone would never end (nor free its frame).
TEST(ImageCache, ADownloadOnItsWayEndsWithTheCache) {
    FakeService service;
    service.on("GET", "/slow.png", FakeResponse::json({}).hang());
    QTemporaryDir folder;
    auto cache = std::make_unique<ImageCache>(folder.path());
    const auto probe = test::launch(cache->load("slow", service.baseUrl() + "/slow.png"));
    ASSERT_TRUE(service.waitForRequests(1));
    ASSERT_FALSE(probe->done);

    cache.reset();
    ASSERT_TRUE(probe->done);
    EXPECT_THROW(probe->get(), NetworkError);
}

} // namespace
} // namespace qv::backgrounds
