#include "core/settings/app_settings.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(AppSettingsTest, EnvironmentBeatsFileBeatsDefault) {
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    {
        QSettings file(path, QSettings::IniFormat);
        file.setValue("api_base_url", "http://127.0.0.1:8000/");
        file.setValue("google_client_id", "from-file");
    }
    QProcessEnvironment env;
    env.insert("QUORVANTIS_GOOGLE_CLIENT_ID", "from-env");
    const auto s = qv::AppSettings::load(env, path);
    EXPECT_EQ(s.apiBaseUrl, "http://127.0.0.1:8000");
    EXPECT_EQ(s.googleClientId, "from-env");
    EXPECT_EQ(s.productWebsite, qv::AppSettings{}.productWebsite);
}
