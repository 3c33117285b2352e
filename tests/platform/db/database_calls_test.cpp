/*
 * Exercises the calls made on an open database: binding and reading values, inserting under
 * conflict rules, the types of errors and full-text search. The fixture opens calls.db without
 * options, so a test creates the tables it needs and relies on starting without leftovers of the
 * same name. The calls are asynchronous; run() waits for one to finish before the next begins, so
 * each test body reads as a plain sequence. A failed call shows up as an exception thrown out of
 * run().
 */
#include "db_test_support.h"

#include "base/errors.h"
#include "platform/db/database_exception.h"
#include "support/test_util.h"

#include <cmath>
#include <limits>
#include <sqlite3.h>

using namespace qv::db;
using qv::db::test::DatabaseTest;
using qv::test::run;

namespace {

class DatabaseCallsTest : public DatabaseTest {
protected:
    // The base set-up comes first because databaseFactory() throws StateError while no factory is
    // set.
    void SetUp() override {
        DatabaseTest::SetUp();
        db = run(databaseFactory().open(file("calls.db")));
    }
    std::shared_ptr<Database> db;
};

struct RoundTrip {
    // Doubles as the GoogleTest parameter name, so it must be unique in the list and hold just
    // letters, digits and underscores.
    const char* name;
    Value value;
    // The storage class as typeof() spells it, in lower case.
    const char* sqlType;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RoundTrip.
void PrintTo(const RoundTrip& r, std::ostream* os) {
    *os << r.name;
}

class BoundArgTest : public DatabaseCallsTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(BoundArgTest, RoundTripsWithItsType) {
    const RoundTrip& c = GetParam();
    // A column without a declared type keeps every value as it was bound.
    run(db->execute(QStringLiteral("CREATE TABLE v (x)")));
    run(db->execute(QStringLiteral("INSERT INTO v (x) VALUES (?)"), params(c.value)));
    // The value is bound a second time for the comparison. IS is used because NULL = NULL yields
    // NULL, while NULL IS NULL yields 1, so the null case can share the expectation below.
    const Rows rows = run(db->rawQuery(
        QStringLiteral("SELECT x, typeof(x) AS t, x IS ? AS same FROM v"), params(c.value)));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value(QStringLiteral("x")), c.value);
    EXPECT_EQ(rows[0].text(QStringLiteral("t")), QLatin1String(c.sqlType));
    EXPECT_EQ(rows[0].integer(QStringLiteral("same")), 1) << "bound again, it compares equal";
}

// The integer limits show that no bits are lost on the way. The text with a NUL has three
// characters and would come back as "a" if its length were taken up to the first zero. The binary
// blob states its length of 4 for the same reason: it starts with a zero byte.
INSTANTIATE_TEST_SUITE_P(
    Values, BoundArgTest,
    ::testing::Values(
        RoundTrip{"null", std::monostate{}, "null"}, RoundTrip{"zero", qint64(0), "integer"},
        RoundTrip{"int64_max", std::numeric_limits<qint64>::max(), "integer"},
        RoundTrip{"int64_min", std::numeric_limits<qint64>::min(), "integer"},
        RoundTrip{"real", 3.25, "real"}, RoundTrip{"tiny_real", 1e-300, "real"},
        RoundTrip{"empty_text", QString(""), "text"},
        RoundTrip{"unicode_text", QStringLiteral(u"Ἐν ἀρχῇ ἦν ὁ λόγος \u795E \U0001F54A"), "text"},
        RoundTrip{"text_with_nul", QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")),
                  "text"},
        RoundTrip{"text_that_looks_like_sql", QStringLiteral("x'); DROP TABLE v; --"), "text"},
        RoundTrip{"empty_blob", QByteArray(""), "blob"},
        RoundTrip{"binary_blob", QByteArray("\x00\xff\x01\x80", 4), "blob"}),
    [](const auto& info) { return std::string(info.param.name); });

// The first row comes from bound arguments and the second from literals; UNION ALL takes the
// column names from the first SELECT.
TEST_F(DatabaseCallsTest, RowsCarryColumnNamesAndTypedAccessors) {
    const Rows rows = run(
        db->rawQuery(QStringLiteral("SELECT ? AS n, ? AS r, ? AS s, ? AS b, NULL AS z UNION ALL "
                                    "SELECT 2, 2, 'two', x'02', NULL"),
                     params(1, 1.5, QStringLiteral("one"), QByteArray("\x01", 1))));
    ASSERT_EQ(rows.size(), 2u);
    const Row& row = rows[0];
    EXPECT_EQ(row.columns(), QStringList({"n", "r", "s", "b", "z"}));
    // Addresses are compared here, so two equal but separate lists would fail.
    EXPECT_EQ(&rows[0].columns(), &rows[1].columns()) << "one shared list of names";
    EXPECT_EQ(row.integer(QStringLiteral("n")), 1);
    EXPECT_EQ(row.real(QStringLiteral("r")), 1.5);
    EXPECT_EQ(row.real(QStringLiteral("n")), 1.0) << "an INTEGER reads as REAL";
    EXPECT_EQ(row.text(QStringLiteral("s")), QStringLiteral("one"));
    EXPECT_EQ(row.blob(QStringLiteral("b")), QByteArray("\x01", 1));
    EXPECT_TRUE(row.isNull(QStringLiteral("z")));
    EXPECT_FALSE(row.isNull(QStringLiteral("n")));
    EXPECT_TRUE(row.contains(QStringLiteral("s")));
    EXPECT_FALSE(row.contains(QStringLiteral("missing")));
    // An unknown column is an ArgumentError, a known column of the wrong type a FormatError.
    // Conversion goes one way: the integer 1 reads as 1.0 above, but the real 1.5 is refused as an
    // integer instead of being cut to 1.
    EXPECT_THROW(row.value(QStringLiteral("missing")), qv::ArgumentError);
    EXPECT_THROW(row.text(QStringLiteral("n")), qv::FormatError);
    EXPECT_THROW(row.integer(QStringLiteral("z")), qv::FormatError);
    EXPECT_THROW(row.integer(QStringLiteral("r")), qv::FormatError);
    EXPECT_THROW(row.blob(QStringLiteral("s")), qv::FormatError);
    EXPECT_TRUE(run(db->rawQuery(QStringLiteral("SELECT 1 WHERE 0"))).empty());
}

TEST_F(DatabaseCallsTest, InsertQuotesIdentifiersAndAppliesTheConflictRule) {
    // Names that only work quoted: a keyword, a blank and a double quote.
    run(db->execute(QStringLiteral(
        R"(CREATE TABLE "odd ""table" (id INTEGER PRIMARY KEY, "select" TEXT UNIQUE, n INTEGER))")));
    // The plain name with one double quote. The SQL text above doubles it by hand, whereas
    // insert() has to do that itself.
    const QString table = QStringLiteral("odd \"table");
    // Returns the result of insert(): the new row id, or 0 when the row was skipped.
    auto insert = [&](QString key, qint64 n, ConflictAlgorithm conflict) {
        Columns values{{QStringLiteral("select"), key}, {QStringLiteral("n"), n}};
        return run(db->insert(table, values, conflict));
    };

    EXPECT_EQ(insert(QStringLiteral("a"), 1, ConflictAlgorithm::None), 1);
    EXPECT_EQ(insert(QStringLiteral("b"), 2, ConflictAlgorithm::None), 2);
    EXPECT_EQ(insert(QStringLiteral("a"), 3, ConflictAlgorithm::Ignore), 0) << "skipped";
    // REPLACE removes the row with id 1 and adds a new one. The key is not reused: the new id is
    // one above the largest, 2 + 1 = 3.
    EXPECT_EQ(insert(QStringLiteral("a"), 4, ConflictAlgorithm::Replace), 3) << "replaced";
    try {
        insert(QStringLiteral("b"), 5, ConflictAlgorithm::None);
        ADD_FAILURE() << "a duplicate was inserted";
    } catch (const DatabaseException& e) {
        // The extended code carries the primary code in its low byte, so both describe the same
        // failure at different detail.
        EXPECT_EQ(e.code(), SQLITE_CONSTRAINT);
        EXPECT_EQ(e.extendedCode(), SQLITE_CONSTRAINT_UNIQUE);
        EXPECT_TRUE(e.sqliteMessage().contains(QStringLiteral("UNIQUE")));
    }
    const Rows rows = run(
        db->rawQuery(QStringLiteral(R"(SELECT id, "select", n FROM "odd ""table" ORDER BY id)")));
    // Five calls leave two rows: "b" with id 2, untouched by the refused duplicate, and "a" with
    // id 3 and n = 4.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text(QStringLiteral("select")), QStringLiteral("b"));
    EXPECT_EQ(rows[1].integer(QStringLiteral("id")), 3);
    EXPECT_EQ(rows[1].integer(QStringLiteral("n")), 4);

    // Without columns the statement needs DEFAULT VALUES, since SQLite does not accept an empty
    // column list. The builder is called directly here, so no table "t" has to exist.
    EXPECT_EQ(insertStatement(QStringLiteral("t"), {}, ConflictAlgorithm::Fail).sql,
              QStringLiteral(R"(INSERT OR FAIL INTO "t" DEFAULT VALUES)"));
    EXPECT_THROW(insertStatement(QString(), {}), qv::ArgumentError);
}

TEST_F(DatabaseCallsTest, FailuresAreTyped) {
    struct Case {
        const char* name;
        QString sql;
        Args args;
    };
    // The argument count must match exactly; SQLite itself would read an unbound placeholder as
    // NULL. SQLite also compiles one statement at a time and hands back the rest, so a second
    // statement would go unnoticed without a check.
    const std::vector<Case> argumentErrors = {
        {"too few arguments", QStringLiteral("SELECT ?, ?"), params(1)},
        {"too many arguments", QStringLiteral("SELECT ?"), params(1, 2)},
        {"two statements", QStringLiteral("SELECT 1; SELECT 2"), {}},
        {"no statement", QStringLiteral("  -- nothing"), {}},
    };
    for (const Case& c : argumentErrors)
        EXPECT_THROW(run(db->execute(c.sql, c.args)), qv::ArgumentError) << c.name;

    // A trailing semicolon or comment is not a second statement.
    EXPECT_NO_THROW(run(db->execute(QStringLiteral("SELECT 1; -- done"))));

    try {
        run(db->rawQuery(QStringLiteral("SELECT * FROM missing_table")));
        ADD_FAILURE() << "no error";
    } catch (const DatabaseException& e) {
        EXPECT_EQ(e.code(), SQLITE_ERROR);
        EXPECT_TRUE(e.sqliteMessage().contains(QStringLiteral("missing_table")));
        EXPECT_EQ(e.sql(), QStringLiteral("SELECT * FROM missing_table"));
    }
    // The database stays usable after a failed statement.
    EXPECT_EQ(run(db->rawQuery(QStringLiteral("SELECT 7 AS n"))).at(0).integer(QStringLiteral("n")),
              7);
}

// Needs an SQLite built with FTS5. The unicode61 tokenizer splits and folds the words, then porter
// reduces them to stems, both for the stored text and for the search term.
TEST_F(DatabaseCallsTest, FullTextSearchWithFts5) {
    run(db->execute(QStringLiteral(
        "CREATE VIRTUAL TABLE verses USING fts5(ref, content, tokenize='porter unicode61')")));
    // The inserts below are not waited for one by one; commit() is the single step that is
    // awaited.
    auto batch = db->batch();
    batch.insert(QStringLiteral("verses"),
                 {{QStringLiteral("ref"), QStringLiteral("John 3:16")},
                  {QStringLiteral("content"), QStringLiteral("For God so loved the world")}});
    batch.insert(QStringLiteral("verses"),
                 {{QStringLiteral("ref"), QStringLiteral("1 John 4:8")},
                  {QStringLiteral("content"), QStringLiteral("God is love, love love")}});
    // Filler, so that the ranking has something to weigh against.
    for (int i = 0; i < 20; ++i)
        batch.insert(QStringLiteral("verses"),
                     {{QStringLiteral("ref"), QStringLiteral("Filler %1").arg(i)},
                      {QStringLiteral("content"), QStringLiteral("And the waters were gathered")}});
    run(batch.commit());

    // bm25() gives better matches lower numbers, so ascending order puts the best first. "God is
    // love, love love" has three hits in five words, the other verse one hit in six.
    const Rows rows = run(db->rawQuery(
        QStringLiteral("SELECT ref FROM verses WHERE verses MATCH ? ORDER BY bm25(verses)"),
        params(QStringLiteral("loving"))));
    ASSERT_EQ(rows.size(), 2u) << "the porter stemmer joins loved, love and loving";
    EXPECT_EQ(rows[0].text(QStringLiteral("ref")), QStringLiteral("1 John 4:8"));
    EXPECT_EQ(rows[1].text(QStringLiteral("ref")), QStringLiteral("John 3:16"));
}

} // namespace
