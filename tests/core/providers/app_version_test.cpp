/*
 * Checks how a version and build number are joined and split again, and that the provider gives
 * the text built from the program's own macros.
 */
#include "core/build_info.h"
#include "core/providers/app_version_provider.h"
#include "platform/state/providers.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

namespace {

TEST(AppVersionTest, VersionPlusBuildNumberWhenThereIsOne) {
    EXPECT_EQ(qv::installedVersionText("1.4.2", "57"), "1.4.2+57");
    EXPECT_EQ(qv::installedVersionText("1.4.2", ""), "1.4.2");
    EXPECT_EQ(qv::versionWithoutBuild("1.4.2+57"), "1.4.2");
    EXPECT_EQ(qv::versionWithoutBuild("1.4.2"), "1.4.2");
}

TEST(AppVersionTest, ProviderGivesTheBuildsVersion) {
    qv::state::Container container;
    const QString version = qv::test::run(qv::state::future(container, qv::appVersionProvider));
    // Adjacent literals join at compile time, so both macros must expand to string literals.
    EXPECT_EQ(version, QStringLiteral(QV_VERSION "+" QV_BUILD_NUMBER));
}

} // namespace
