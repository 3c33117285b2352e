/*
 * Gives a media test a temporary folder, a SQLite factory installed for the whole process and a
 * repository whose database lies inside that folder. SetUp has to succeed before a database is
 * opened, because openRaw asks the installed factory. TearDown takes the pieces away in reverse
 * order.
 */
#pragma once

#include "features/media/media_db.h"
#include "features/media/media_repository.h"
#include "platform/db/database.h"
#include "platform/db/database_factory.h"
#include "platform/db/sqlite_factory.h"
#include "support/test_util.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qv::media::test {

// A fresh SQLite factory, a scratch folder with media.db and a media folder.
class MediaDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        factory = db::createSqliteFactory();
        db::setDatabaseFactory(factory);
        QDir(dir.path()).mkpath("Media");
    }
    void TearDown() override {
        // Lets go of the database while its factory is still installed.
        repository.reset();
        db::setDatabaseFactory(nullptr);
        factory.reset();
    }

    QString dbPath() const { return dir.filePath("support/quorvantis/media.db"); }
    QString mediaDir() const { return dir.filePath("Media"); }

    std::shared_ptr<MediaRepository> makeRepository() {
        const QString path = dbPath();
        // The opener keeps its own copy of the path, so it does not depend on the fixture.
        repository = std::make_shared<MediaRepository>([path] { return MediaDb::openAt(path); });
        return repository;
    }

    // A database at path with no schema hooks (for writing older or newer files).
    std::shared_ptr<db::Database> openRaw(const QString& path) {
        // SetUp makes only the Media folder, so the database's parent folders are made here.
        QDir().mkpath(QFileInfo(path).absolutePath());
        return qv::test::run(db::databaseFactory().open(path));
    }

    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = QDir(mediaDir()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir dir;
    std::shared_ptr<db::DatabaseFactory> factory;
    std::shared_ptr<MediaRepository> repository;
};

} // namespace qv::media::test
