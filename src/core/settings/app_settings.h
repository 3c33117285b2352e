#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace qv {

// Build and deployment settings. None of them is a secret. Each comes from, in
// order of precedence: an environment variable, the configuration file, the
// built-in default.
struct AppSettings {
    // Service API base URL: scheme and host, no trailing slash.
    QString apiBaseUrl = QStringLiteral("https://api.quorvantis.app");
    // Product web site (hosts the update feed).
    QString productWebsite = QStringLiteral("https://quorvantis.app");
    // Google OAuth client identifier of the desktop client.
    QString googleClientId;
    // Where the browser is sent to choose the Google account (a local
    // identity provider during development).
    QString googleAuthorizationEndpoint =
        QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth");
    // Host of the public dictionary web API.
    QString dictionaryHost = QStringLiteral("https://api.dictionaryapi.dev");
    // A WAV or raw 16 kHz mono PCM file that stands in for the microphone
    // (development runs without one); empty: the real microphones.
    QString audioInputFile;
    // Live speech-to-text endpoint (secure websocket scheme and host); the
    // stream's path and query are added to it.
    QString speechToTextUrl = QStringLiteral("wss://api.deepgram.com");

    // Reads the settings. configPath empty: "quorvantis.ini" beside the
    // executable, else "config.ini" in the user's QuorVantis configuration
    // folder, when present.
    static AppSettings
    load(const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
         const QString& configPath = {});
};

// The settings of this run (loaded once on first use).
const AppSettings& appSettings();
// Replaces the settings of this run (start-up and tests).
void setAppSettings(const AppSettings& settings);

} // namespace qv
