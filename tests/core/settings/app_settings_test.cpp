/*
 * Checks how AppSettings::load picks each value from the environment it is given, then from an INI
 * file, then from the built-in defaults. The tests build both sources by hand: QSettings writes a
 * file in a temporary directory, and load gets its path with a QProcessEnvironment, so the results
 * do not hang on the machine's own configuration.
 */
#include "core/settings/app_settings.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(AppSettingsTest, EnvironmentBeatsFileBeatsDefault) {
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    {
        // The inner block is needed: QSettings may hold its values back until it is destroyed, so
        // it has to go before load reads the path.
        QSettings file(path, QSettings::IniFormat);
        file.setValue("api_base_url", "http://127.0.0.1:8000/");
        file.setValue("google_client_id", "from-file");
    }
    QProcessEnvironment env;
    env.insert("QUORVANTIS_GOOGLE_CLIENT_ID", "from-env");
    const auto s = qv::AppSettings::load(env, path);
    // The file holds the address with a trailing slash; load is expected to drop it.
    EXPECT_EQ(s.apiBaseUrl, "http://127.0.0.1:8000");
    EXPECT_EQ(s.googleClientId, "from-env");
    EXPECT_EQ(s.productWebsite, qv::AppSettings{}.productWebsite);
}

TEST(AppSettingsTest, TheGoogleAuthorizationEndpointComesFromEnvironmentThenFileThenDefault) {
    const QString real = QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth");
    struct Case {
        const char* name;
        QString env;
        QString file;
        QString expected;
    };
    const Case cases[] = {
        {"neither", {}, {}, real},
        {"file only",
         {},
         "http://127.0.0.1:47800/o/oauth2/v2/auth",
         "http://127.0.0.1:47800/o/oauth2/v2/auth"},
        {"environment beats file", "http://127.0.0.1:9/authorize",
         "http://127.0.0.1:47800/o/oauth2/v2/auth", "http://127.0.0.1:9/authorize"},
        {"environment only",
         "http://localhost:5000/authorize",
         {},
         "http://localhost:5000/authorize"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("config.ini");
        {
            QSettings file(path, QSettings::IniFormat);
            file.setValue("api_base_url", "http://127.0.0.1:8000");
            // An empty string in a Case leaves the key out altogether, so "neither" tests absent
            // keys rather than empty values.
            if (!c.file.isEmpty())
                file.setValue("google_auth_endpoint", c.file);
        }
        QProcessEnvironment env;
        if (!c.env.isEmpty())
            env.insert("QUORVANTIS_GOOGLE_AUTH_ENDPOINT", c.env);
        EXPECT_EQ(qv::AppSettings::load(env, path).googleAuthorizationEndpoint, c.expected);
    }
    EXPECT_EQ(qv::AppSettings{}.googleAuthorizationEndpoint, real);
}

TEST(AppSettingsTest, TheStandInAudioFileComesFromEnvironmentThenFileAndIsOffByDefault) {
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    {
        QSettings file(path, QSettings::IniFormat);
        file.setValue("audio_input_file", "/srv/fixtures/sermon.wav");
    }
    QProcessEnvironment env;
    EXPECT_EQ(qv::AppSettings::load(env, path).audioInputFile, "/srv/fixtures/sermon.wav");
    env.insert("QUORVANTIS_AUDIO_FILE", "/tmp/from-env.wav");
    EXPECT_EQ(qv::AppSettings::load(env, path).audioInputFile, "/tmp/from-env.wav");
    // Nothing creates none.ini, so this also covers a path with no file behind it: the result is
    // the default, an empty string.
    EXPECT_TRUE(qv::AppSettings::load({}, dir.filePath("none.ini")).audioInputFile.isEmpty());
}
