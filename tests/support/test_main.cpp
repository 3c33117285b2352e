// Shared main of every test binary: a headless application, so widget,
// network and timer code runs exactly as in the program.
#include "core/startup/uncaught_errors.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // The test list is also read at build or discovery time, outside ctest's
    // environment: default to the headless platform here.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Keep the user's real settings, data and runtime folders out of reach.
    QTemporaryDir home;
    // Test mode keeps its files under $HOME/.qttest: with the real home every
    // test process running beside this one would share one database and one
    // settings file.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", QDir(home.path()).filePath("data").toUtf8());
    qputenv("XDG_CACHE_HOME", QDir(home.path()).filePath("cache").toUtf8());
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = QDir(home.path()).filePath("runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    }
    QStandardPaths::setTestModeEnabled(true);

    ::testing::InitGoogleTest(&argc, argv);
    // The program's own application class, whose event dispatch lets no
    // exception through.
    qv::startup::GuardedApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("QuorVantisTests"));
    QCoreApplication::setApplicationName(QStringLiteral("quorvantis-tests"));
    return RUN_ALL_TESTS();
}
