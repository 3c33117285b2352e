#include "db_test_support.h"

#include "platform/db/run_wide_open.h"
#include "support/test_util.h"

using namespace qv::db;
using qv::db::test::DatabaseTest;
using qv::test::run;

namespace {

// Counts the openings it makes of one file.
RunWideOpen::Opener countingOpener(const QString& path, int& opens) {
    return [path, &opens]() -> QCoro::Task<RunWideOpen::DatabasePtr> {
        ++opens;
        co_return co_await databaseFactory().open(path);
    };
}

// One opening serves the run; another profile's file in the same process, or
// a database closed meanwhile, is opened anew instead of handing out the old one.
TEST_F(DatabaseTest, TheRunWideOpeningFollowsThePathAndAClose) {
    RunWideOpen open;
    int opens = 0;
    const QString first = file("first/bibles.db");
    const QString second = file("second/bibles.db");
    const auto a = run(open.get(first, countingOpener(first, opens)));
    EXPECT_EQ(run(open.get(first, countingOpener(first, opens))), a);
    EXPECT_EQ(opens, 1);

    const auto b = run(open.get(second, countingOpener(second, opens)));
    EXPECT_EQ(opens, 2);
    EXPECT_NE(b, a);
    EXPECT_TRUE(b->isOpen());

    run(b->close());
    const auto c = run(open.get(second, countingOpener(second, opens)));
    EXPECT_EQ(opens, 3);
    EXPECT_TRUE(c->isOpen());
    EXPECT_EQ(run(open.get(second, countingOpener(second, opens))), c);
    EXPECT_EQ(opens, 3);
}

} // namespace
