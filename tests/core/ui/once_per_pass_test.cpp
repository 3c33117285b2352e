#include "core/ui/once_per_pass.h"

#include "support/test_util.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

namespace qv::test {
namespace {

TEST(OncePerPassTest, RunsOnceAfterTheHandlerHoweverOftenAsked) {
    QObject owner;
    int runs = 0;
    ui::OncePerPass update(&owner, [&] { ++runs; });
    update.schedule();
    update.schedule();
    update.schedule();
    EXPECT_EQ(runs, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);

    // Asked for, then needed at once: it runs now and not again later.
    update.schedule();
    update.flush();
    EXPECT_EQ(runs, 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 2);

    // Done by other means meanwhile: the waiting run is dropped.
    update.schedule();
    update.done();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 2);
    update.flush();
    EXPECT_EQ(runs, 2);
}

TEST(OncePerPassTest, NothingRunsOnceItsOwnerIsGone) {
    int runs = 0;
    {
        struct Owner : QObject {
            explicit Owner(int& runs) : update(this, [&runs] { ++runs; }) {}
            ui::OncePerPass update;
        } owner(runs);
        owner.update.schedule();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);
}

} // namespace
} // namespace qv::test
