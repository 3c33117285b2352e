#pragma once

#include <QString>

namespace qv {
namespace state {
template <typename T> class FutureProvider;
}

// "1.4.2+57": the version, "+" and the build number when there is one.
QString installedVersionText(const QString& version, const QString& buildNumber);
// The part before the first "+" ("1.4.2" of "1.4.2+57").
QString versionWithoutBuild(const QString& installedVersion);

// The installed version of this build, as installedVersionText gives it.
extern const state::FutureProvider<QString> appVersionProvider;

} // namespace qv
