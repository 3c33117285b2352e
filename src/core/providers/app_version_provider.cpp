/*
 * Joins and splits version texts, and provides this build's own text from two strings fixed at
 * compile time.
 */
#include "core/providers/app_version_provider.h"

#include "core/build_info.h"
#include "platform/state/providers.h"

namespace qv {

QString installedVersionText(const QString& version, const QString& buildNumber) {
    if (buildNumber.isEmpty())
        return version;
    return version + QLatin1Char('+') + buildNumber;
}

QString versionWithoutBuild(const QString& installedVersion) {
    // A text without "+" comes back whole, so both forms that installedVersionText gives are
    // accepted.
    return installedVersion.section(QLatin1Char('+'), 0, 0);
}

const state::FutureProvider<QString> appVersionProvider(
    "appVersionProvider", [](state::Ref&) -> QCoro::Task<QString> {
        co_return installedVersionText(QStringLiteral(QV_VERSION), QStringLiteral(QV_BUILD_NUMBER));
    });

} // namespace qv
