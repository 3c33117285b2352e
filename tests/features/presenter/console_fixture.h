#pragma once

// A container in which the console's page can be built and driven: memory
// preferences, the service on loopback, no local Bible versions, the fake
// clock; the verses, transcription and session providers are the real ones.

#include "base/json/json.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "core/services/persistence/preferences.h"
#include "core/services/persistence/preferences_provider.h"
#include "features/bibles/bible_version.h"
#include "features/bibles/bible_versions_providers.h"
#include "platform/state/providers.h"
#include "support/fake_service.h"
#include "support/fake_time_source.h"

#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

namespace qv::presenter::test {

class ConsoleFixture : public ::testing::Test {
protected:
    ConsoleFixture() {
        container.overrideWith(apiClientProvider, apiOverride);
        container.overrideWith(preferencesProvider, prefsOverride);
        container.overrideWith(bibles::localBibleVersionsProvider, noLocalVersions);
        container.overrideWith(bibles::mergedBibleVersionsProvider, versionsOverride);
    }

    // The widget's own drawing, children included, into an image; written
    // to $QV_SCREENSHOT_DIR/<name>.png when that is set.
    static QImage render(QWidget& w, const char* name) {
        QImage img(w.size(), QImage::Format_ARGB32);
        img.fill(Qt::black);
        w.render(&img);
        const QByteArray dir = qgetenv("QV_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            img.save(QString::fromUtf8(dir) + "/" + name + ".png");
        return img;
    }

    qv::test::FakeTimeSource time;
    qv::test::FakeService service;
    std::shared_ptr<ApiClient> api = std::make_shared<ApiClient>(service.baseUrl());
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    bibles::BibleVersionList versions{bibles::BibleVersion{1, "King James Version", "KJV", 1611,
                                                           bibles::BibleVersionSource::cloud}};
    state::Provider<std::shared_ptr<ApiClient>> apiOverride{"apiClientProvider",
                                                            [this](state::Ref&) { return api; }};
    state::Provider<std::shared_ptr<Preferences>> prefsOverride{
        "preferencesProvider",
        [this](state::Ref&) -> std::shared_ptr<Preferences> { return prefs; }};
    state::FutureProvider<bibles::BibleVersionList> noLocalVersions{
        "localBibleVersionsProvider",
        [](state::Ref&) -> QCoro::Task<bibles::BibleVersionList> { co_return {}; }};
    state::FutureProvider<bibles::BibleVersionList> versionsOverride{
        "mergedBibleVersionsProvider",
        [this](state::Ref&) -> QCoro::Task<bibles::BibleVersionList> { co_return versions; }};
    state::Container container;
};

} // namespace qv::presenter::test
