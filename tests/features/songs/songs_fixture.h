/*
 * Declares the base fixture for tests that need a real song database, and a helper that builds a
 * song with a fixed import time.
 */
#pragma once

#include "features/songs/song.h"
#include "features/songs/songs_repository.h"
#include "platform/db/database_factory.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace qv::songs::test {

// A real SQLite factory and a scratch "songs.db"; the repository counts its opens.
class SongsDbTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The subfolders are not created by the fixture.
    QString path() const { return dir.filePath(QStringLiteral("support/quorvantis/songs.db")); }
    qint64 insert(const QString& title, SongSource source, const QStringList& sectionTexts,
                  const QString& sourcePath = {});

    // Declared first and so destroyed last, after the repository and factory that work inside this
    // folder.
    QTemporaryDir dir;
    std::shared_ptr<db::DatabaseFactory> factory;
    int opens = 0;
    std::unique_ptr<SongsRepository> repository;
};

Song makeSong(const QString& title, SongSource source, const QString& sourcePath = {});

} // namespace qv::songs::test
