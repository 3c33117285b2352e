#include <QDir>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

// Test programs run side by side under ctest -j: each keeps its settings and
// databases in a scratch home of its own, never the account's real one.
TEST(TestMain, SettingsAndDataLieInThisProcesssOwnScratchHome) {
    const QString realHome = QString::fromLocal8Bit(getpwuid(getuid())->pw_dir);
    const QString home = QDir::homePath();
    EXPECT_NE(QDir(home).canonicalPath(), QDir(realHome).canonicalPath());
    for (const auto location : {QStandardPaths::AppDataLocation, QStandardPaths::ConfigLocation,
                                QStandardPaths::GenericDataLocation}) {
        const QString path = QStandardPaths::writableLocation(location);
        EXPECT_TRUE(path.startsWith(home + QLatin1Char('/'))) << path.toStdString();
    }
}
