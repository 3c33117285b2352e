/*
 * Loads the settings from environment variables and an INI file through one table, and keeps the
 * copy the whole process uses. For each key a non-empty environment value wins, then the file's
 * value; otherwise the member keeps its AppSettings default. appSettings() loads on first use,
 * unless setAppSettings() has already supplied a copy.
 */
#include "core/settings/app_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <optional>

namespace qv {

namespace {
// Ties an environment variable and an INI key to the member they fill; the member pointer lets one
// loop in load() handle all settings.
struct Key {
    const char* env;
    const char* file;
    QString AppSettings::*member;
};

// A setting without a row here is not loaded. One that must lose its trailing slashes also needs a
// line at the end of load().
const Key kKeys[] = {
    {"QUORVANTIS_API_BASE_URL", "api_base_url", &AppSettings::apiBaseUrl},
    {"QUORVANTIS_WEBSITE", "product_website", &AppSettings::productWebsite},
    {"QUORVANTIS_GOOGLE_CLIENT_ID", "google_client_id", &AppSettings::googleClientId},
    {"QUORVANTIS_GOOGLE_AUTH_ENDPOINT", "google_auth_endpoint",
     &AppSettings::googleAuthorizationEndpoint},
    {"QUORVANTIS_DICTIONARY_HOST", "dictionary_host", &AppSettings::dictionaryHost},
    {"QUORVANTIS_AUDIO_FILE", "audio_input_file", &AppSettings::audioInputFile},
    {"QUORVANTIS_STT_URL", "speech_to_text_url", &AppSettings::speechToTextUrl},
};

QString defaultConfigPath() {
    // applicationDirPath() needs an application object, so before one exists just the user's
    // configuration is looked up.
    if (QCoreApplication::instance()) {
        const QString beside =
            QDir(QCoreApplication::applicationDirPath()).filePath("quorvantis.ini");
        // The file beside the program wins outright: the two files are not merged.
        if (QFileInfo::exists(beside))
            return beside;
    }
    const QString user =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
            .filePath(QStringLiteral("QuorVantis/config.ini"));
    // An empty path tells load() to go on without a file.
    return QFileInfo::exists(user) ? user : QString();
}

QString stripTrailingSlash(QString url) {
    // Removes repeated slashes too: "host//" becomes "host", and "/" becomes empty.
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

std::optional<AppSettings>& current() {
    static std::optional<AppSettings> settings;
    return settings;
}
} // namespace

AppSettings AppSettings::load(const QProcessEnvironment& env, const QString& configPath) {
    AppSettings settings;
    const QString path = configPath.isEmpty() ? defaultConfigPath() : configPath;
    std::optional<QSettings> file;
    // A given configPath that does not exist is skipped without trying the default places.
    if (!path.isEmpty() && QFileInfo::exists(path))
        file.emplace(path, QSettings::IniFormat);
    for (const Key& key : kKeys) {
        const QString fromEnv = env.value(QString::fromLatin1(key.env));
        // An empty variable counts as unset, so it cannot blank out a value from the file. An
        // empty entry in the file, however, does replace the default.
        if (!fromEnv.isEmpty())
            settings.*key.member = fromEnv;
        else if (file && file->contains(QString::fromLatin1(key.file)))
            settings.*key.member = file->value(QString::fromLatin1(key.file)).toString();
    }
    // Runs after the loop so that it covers values from either source and the defaults alike.
    settings.apiBaseUrl = stripTrailingSlash(settings.apiBaseUrl);
    settings.productWebsite = stripTrailingSlash(settings.productWebsite);
    settings.dictionaryHost = stripTrailingSlash(settings.dictionaryHost);
    settings.speechToTextUrl = stripTrailingSlash(settings.speechToTextUrl);
    return settings;
}

const AppSettings& appSettings() {
    if (!current())
        current() = AppSettings::load();
    // The reference points into the static copy, so a later setAppSettings() changes what earlier
    // callers see through it.
    return *current();
}

void setAppSettings(const AppSettings& settings) {
    current() = settings;
}

} // namespace qv
