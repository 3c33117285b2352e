/*
 * Gives widget tests a container whose service, sign-in, storage, posters and file picker are
 * replaced by members of the fixture. SetUp puts the replacements in before it shows the window,
 * and a test then registers service answers, adds its screens under that window and drives them
 * with synthetic clicks. The providers capture the fixture or share its objects, so what a test
 * sets on a member reaches the code under test through the container. TearDown removes the screens
 * first and the database fixture last.
 */
#pragma once

// The background library on the service fake, the local media library on a
// scratch folder and database, the image cache in a scratch folder and a
// shown window: what the picker and the media panel need.

#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "core/services/auth/auth_notifier.h"
#include "core/services/persistence/preferences.h"
#include "core/ui/app_notification.h"
#include "core/ui/look.h"
#include "core/ui/theme_host.h"
#include "features/backgrounds/background_library.h"
#include "features/backgrounds/image_cache.h"
#include "features/backgrounds/image_file_picker.h"
#include "features/media/media_library.h"
#include "media_fixture.h"
#include "platform/state/container.h"
#include "support/fake_service.h"
#include "support/test_util.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

namespace qv::media::test {

using qv::test::FakeResponse;
using qv::test::FakeService;
using qv::test::RecordedRequest;

// The count is only what the album claims and is not tied to the images served for it. Without a
// fit the key is absent from the answer, not null.
inline Json collection(const char* id, bool system, const char* fit = nullptr, int count = 0) {
    Json json{{"id", id},
              {"name", std::string("Album ") + id},
              {"is_system", system},
              {"image_count", count}};
    if (fit)
        json["default_fit_mode"] = fit;
    return json;
}

// For "a1" the path ends in /full/a1.png?sig=1 and the file name is a1.png. The host is fixed and
// does not come from the fake service's base URL.
inline Json image(const char* id, const char* collectionId) {
    return Json{{"id", id},
                {"collection_id", collectionId},
                {"url", std::string("http://127.0.0.1:9/full/") + id + ".png?sig=1"},
                {"original_filename", std::string(id) + ".png"},
                {"width", 1920},
                {"height", 1080}};
}

// Signed out from the start: a sign-in check that ended later (the keyring
// answers slowly on a busy machine) would rebuild the display settings, and
// with them the background a test put on the screens.
class SignedOutAuth : public AuthNotifier {
public:
    AuthState build(state::Ref&) override { return AuthState::signedOut(); }
};

class MediaWidgetTest : public MediaDbTest {
protected:
    void SetUp() override {
        MediaDbTest::SetUp();
        // Set before the folder provider can build, since MediaFolder gets nothing but these
        // preferences.
        prefs->setString(MediaFolder::kPreferenceKey, mediaDir());
        auto repo = makeRepository();
        folderOverride = std::make_unique<state::Provider<std::shared_ptr<MediaFolder>>>(
            "mediaFolderProvider",
            [this](state::Ref&) { return std::make_shared<MediaFolder>(prefs); });
        repositoryOverride = std::make_unique<state::Provider<std::shared_ptr<MediaRepository>>>(
            "mediaRepositoryProvider", [repo](state::Ref&) { return repo; });
        // The overrides go in before any screen exists, so no screen can read one of the replaced
        // providers first.
        container.overrideWith(mediaFolderProvider, *folderOverride);
        container.overrideWith(mediaRepositoryProvider, *repositoryOverride);
        container.overrideWith(posterGeneratorProvider, noPosters);
        container.overrideWith(apiClientProvider, apiProvider);
        container.overrideWith(authNotifierProvider, signedOut);
        container.overrideWith(backgrounds::imageCacheProvider, cacheProvider);
        container.overrideWith(backgrounds::imageFilePickerProvider, pickerProvider);
        ui::installLook(true);
        window.resize(1200, 800);
        window.show();
    }
    void TearDown() override {
        window.hide();
        // Direct children only: deleting one also deletes its descendants, which a recursive list
        // would still name.
        for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            delete child;
        // The library's poster pass started by an import runs on after the
        // screens went; let it end before its container does.
        qv::test::waitUntil([] { return false; }, 300);
        // The wait above has a condition that never holds, so it uses its whole limit of 300
        // before the base is taken down.
        MediaDbTest::TearDown();
    }

    // Collections A (user), S (system, "fit") and U (user, "fill").
    void serveLibrary() {
        // No count is passed, so every album reports an image_count of 0, although A serves one
        // image and S two.
        service.on(
            "GET", "/api/v1/image-collections",
            FakeResponse::json(
                {{"collections", Json::array({collection("A", false), collection("S", true, "fit"),
                                              collection("U", false, "fill")})}}));
        service.on("GET", "/api/v1/image-collections/A/images",
                   FakeResponse::json({{"images", Json::array({image("a1", "A")})}}));
        service.on(
            "GET", "/api/v1/image-collections/S/images",
            FakeResponse::json({{"images", Json::array({image("s1", "S"), image("s2", "S")})}}));
        // An empty list is still an answer: U is an album without images, not a failed request.
        service.on("GET", "/api/v1/image-collections/U/images",
                   FakeResponse::json({{"images", Json::array()}}));
    }

    // A left click in the middle of the widget, as the mouse makes it.
    static void click(QWidget* widget, bool twice = false) {
        // Events go straight to this widget without a hit test, so pass the one that handles the
        // click, not a parent of it. Handlers run inside each send, and the widget must live until
        // the last one.
        const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
        const QPointF global = widget->mapToGlobal(at);
        auto send = [&](QEvent::Type type) {
            // On a release the left button is the cause but is no longer held, so the held buttons
            // are empty.
            QMouseEvent event(type, at, global, Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(widget, &event);
        };
        send(QEvent::MouseButtonPress);
        send(QEvent::MouseButtonRelease);
        // Qt sends a double click in place of the second press, so the widget sees a full single
        // click first.
        if (twice) {
            send(QEvent::MouseButtonDblClick);
            send(QEvent::MouseButtonRelease);
        }
    }
    // Searches the whole tree under the window; a toast shown in another top-level window is not
    // found.
    std::vector<QString> toasts() const {
        std::vector<QString> out;
        for (auto* t : window.findChildren<ui::ToastCard*>())
            out.push_back(t->spec().message);
        return out;
    }
    // Several rounds, because handling one event can post the next. It does not wait for timers or
    // answers still to come; use waitUntil for those.
    void settle() {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    void savePng(QWidget* widget, const QString& name) {
        // This name hides the fixture's scratch folder. With the variable unset nothing is drawn
        // or written.
        const QString dir = qEnvironmentVariable("QV_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QImage shot(widget->size(), QImage::Format_ARGB32);
        // A new QImage holds uninitialised pixels, which would show wherever the widget paints
        // nothing.
        shot.fill(Qt::transparent);
        widget->render(&shot);
        shot.save(dir + QLatin1Char('/') + name);
    }

    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    // Made in SetUp, unlike the providers below, because the repository one captures an object
    // that exists only then.
    std::unique_ptr<state::Provider<std::shared_ptr<MediaFolder>>> folderOverride;
    std::unique_ptr<state::Provider<std::shared_ptr<MediaRepository>>> repositoryOverride;
    // The generator answers at once with no poster, so imports here do not depend on making one.
    state::Provider<PosterGenerator> noPosters{
        "posterGeneratorProvider", [](state::Ref&) {
            return PosterGenerator([](QString, QString) -> QCoro::Task<std::optional<QString>> {
                co_return std::nullopt;
            });
        }};
    FakeService service;
    // The token is set on the client directly, as the sign-in state stays signed out.
    state::Provider<std::shared_ptr<ApiClient>> apiProvider{
        "apiClientProvider", [this](state::Ref&) {
            auto api = std::make_shared<ApiClient>(service.baseUrl());
            api->setToken(QStringLiteral("tok-1"));
            return api;
        }};
    state::NotifierProvider<AuthNotifier> signedOut{
        "signedOutAuth", state::Lifetime::KeepAlive,
        [] { return std::make_unique<SignedOutAuth>(); }};
    state::Provider<std::shared_ptr<backgrounds::ImageCache>> cacheProvider{
        "imageCacheProvider", [this](state::Ref&) {
            return std::make_shared<backgrounds::ImageCache>(dir.filePath("cache"));
        }};
    // Read at each call of the picker, so a test can change it between picks. Left empty, the
    // picker returns no file.
    std::optional<QString> pickedFile;
    state::Provider<backgrounds::ImageFilePicker> pickerProvider{
        "imageFilePickerProvider", [this](state::Ref&) {
            return backgrounds::ImageFilePicker(
                [this](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return pickedFile; });
        }};
    // Declared after the providers and before the window: members are destroyed in reverse, so the
    // window goes first, then the container, then the providers it was given.
    state::Container container;
    QWidget window;
};

} // namespace qv::media::test
