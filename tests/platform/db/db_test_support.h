#pragma once

#include "platform/db/database_factory.h"

#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>

namespace qv::db::test {

// The id of the calling thread, as SQL function current_thread_id() reports it.
qint64 threadTag();

// Makes every new SQLite connection of this process know two functions:
// current_thread_id(), and block_worker(), which returns only once
// releaseWorker() was called (blockedWorkers() counts the calls waiting).
void installTestFunctions();
void releaseWorker();
int blockedWorkers();

// How many of this process's file descriptors point at path.
int openHandles(const QString& path);

// A fresh factory installed as the process-wide one, and a scratch folder.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    QString file(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    std::shared_ptr<DatabaseFactory> factory;
};

} // namespace qv::db::test
