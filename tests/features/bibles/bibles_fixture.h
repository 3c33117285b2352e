#pragma once

#include "platform/db/database_factory.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>

struct sqlite3;

namespace qv::bibles::test {

// A plain SQLite connection of the test's own, for writing fixture files at
// older versions and reading back what the application left.
class RawDb {
public:
    explicit RawDb(const QString& path);
    ~RawDb();
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    void exec(const QString& sql, const QVariantList& args = {});
    // First column of the first row (null QVariant when there is no row).
    QVariant scalar(const QString& sql, const QVariantList& args = {});
    // All rows, each as its columns' values.
    QList<QVariantList> rows(const QString& sql, const QVariantList& args = {});

private:
    sqlite3* db_ = nullptr;
};

// The schema of "bible_versions" and "bible_verses" as every release wrote it.
void createBibleSchema(RawDb& db);
// Inserts a version row and gives its id.
qint64 addVersion(RawDb& db, const QString& abbreviation, const QString& source = "easyworship");
void addVerse(RawDb& db, qint64 versionId, const QString& book, int chapter, int verse,
              const QString& content);
QString verseText(RawDb& db, qint64 versionId, const QString& book, int chapter, int verse);

// Collects the "[bibles]" log lines printed while it lives.
class BiblesLog {
public:
    BiblesLog();
    ~BiblesLog();
    QStringList lines() const;
};

// A fresh SQLite factory installed as the process-wide one, and a scratch folder.
class BiblesDbTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    QString file(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    std::shared_ptr<db::DatabaseFactory> factory;
};

} // namespace qv::bibles::test
