/*
 * Builds and takes down the surroundings in which songs panel tests run, and fills them with
 * songs. The constructor points process-wide settings and the database factory at scratch
 * versions, then creates a container whose providers hand out the fixture's own objects. The
 * destructor undoes this in an order that lets widgets and providers go before what they use.
 * Songs enter either directly through insert or as files on disk through writeShow, ready for an
 * import.
 */
#include "songs_panel_fixture.h"

#include "app/feature_list.h"
#include "features/songs/songs_db.h"
#include "platform/db/sqlite_factory.h"

#include <QDir>
#include <QFile>

namespace qv::songs_panel::test {

// saved_ takes its copy before any setting changes, so the destructor can restore it.
SongsPanelFixture::SongsPanelFixture() : saved_(appSettings()) {
    app::programFeatures();
    AppSettings settings = saved_;
    settings.apiBaseUrl = service.baseUrl();
    setAppSettings(settings);
    AppErrorHandler::resetForTests();
    service.on("POST", "/api/v1/client-errors", FakeResponse::json(201, {{"ok", true}}));
    service.on("POST", "/api/v1/client-events", FakeResponse::json({{"ok", true}}));
    service.on("PUT", "/api/v1/user/display-settings",
               FakeResponse::json({{"user", {{"id", "u1"}, {"email", "pastor@example.org"}}}}));
    api->setToken(QStringLiteral("tok-1"));
    factory = db::createSqliteFactory();
    db::setDatabaseFactory(factory);
    const QString path = dir.filePath(QStringLiteral("support/songs.db"));
    // The lambda holds its own copy of the path and opens the file when the repository first asks.
    // The database factory is set by then.
    repository =
        std::make_shared<songs::SongsRepository>([path] { return songs::SongsDb::openAt(path); });
    container = std::make_unique<state::Container>();
    container->overrideWith(apiClientProvider, apiOverride);
    container->overrideWith(authNotifierProvider, scriptedAuth);
    container->overrideWith(songs::songsRepositoryProvider, repositoryOverride);
    container->overrideWith(songs::songImportEnvironmentProvider, environmentOverride);
    container->overrideWith(songFolderPickerProvider, pickerOverride);
    // The cast holds only because scriptedAuth was installed above. The notifier starts signed
    // out, and put then moves it to signed in.
    static_cast<ScriptedAuth&>(container->notifier(authNotifierProvider))
        .put(AuthState::signedIn(User::fromJson({{"id", "u1"}, {"email", "pastor@example.org"}})));
}

SongsPanelFixture::~SongsPanelFixture() {
    // Widgets waiting on deleteLater go while the container still lives. The second call clears
    // what the container's end has queued, before the repository and the factory go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    container.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    repository.reset();
    db::setDatabaseFactory(nullptr);
    factory.reset();
    AppErrorHandler::resetForTests();
    setAppSettings(saved_);
}

qint64 SongsPanelFixture::insert(const QString& title, songs::SongSource source,
                                 const std::vector<songs::SongSection>& sections,
                                 const std::optional<QString>& author) {
    songs::Song song;
    song.title = title;
    song.author = author;
    song.source = source;
    // The path is derived from the title, so songs with different titles have different source
    // paths.
    song.sourcePath = QStringLiteral("/library/") + title;
    song.importedAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    return qv::test::run(repository->insertSong(song, sections));
}

void SongsPanelFixture::writeShow(const QString& folder, const QString& title,
                                  const QStringList& slides) {
    // The title also becomes the file name, so it must be valid as one. An existing file of that
    // name is overwritten.
    QDir().mkpath(folder);
    Json slideMap = Json::object();
    Json order = Json::array();
    // Each slide becomes one entry keyed s0, s1 and so on, and its text is split at \n into lines.
    // Slides "a\nb" and "c" give s0 with two lines and s1 with one. The layout lists the ids in
    // the same order, and activeLayout must name that layout.
    for (int i = 0; i < slides.size(); ++i) {
        const std::string id = "s" + std::to_string(i);
        Json lines = Json::array();
        for (const QString& line : slides[i].split(QLatin1Char('\n')))
            lines.push_back({{"text", Json::array({{{"value", line.toStdString()}}})}});
        slideMap[id] = {{"group", "Verse"}, {"items", Json::array({{{"lines", lines}}})}};
        order.push_back({{"id", id}});
    }
    const Json show = Json::array({"id",
                                   {{"name", title.toStdString()},
                                    {"category", "song"},
                                    {"settings", {{"activeLayout", "L"}}},
                                    {"layouts", {{"L", {{"slides", order}}}}},
                                    {"slides", slideMap}}});
    QFile file(folder + QLatin1Char('/') + title + QStringLiteral(".show"));
    // A failed ASSERT leaves just this helper, not the test that called it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(show.dump()));
}

} // namespace qv::songs_panel::test
