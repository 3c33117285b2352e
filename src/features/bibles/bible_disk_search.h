#pragma once

#include "base/errors.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace qv::bibles {

// The file system could not answer (not: the path is absent).
class FileSystemError : public Error {
public:
    using Error::Error;
};

// The outside world the Bible search looks at: drive roots, EasyWorship's fixed
// folders and environment variables. Tests point it at a temporary tree.
class BibleSearchEnvironment {
public:
    virtual ~BibleSearchEnvironment() = default;
    // Roots the whole-disk search may walk, in order; existence is tested by the
    // search itself.
    virtual QStringList driveRoots() const = 0;
    // EasyWorship's Bible folders under the public documents, in order.
    virtual QStringList publicEasyWorshipFolders() const = 0;
    virtual std::optional<QString> environmentVariable(const QString& name) const = 0;
};

// Drive letters C to Z on Windows; elsewhere the home folder and mounted
// removable volumes.
class SystemBibleSearchEnvironment final : public BibleSearchEnvironment {
public:
    QStringList driveRoots() const override;
    QStringList publicEasyWorshipFolders() const override;
    std::optional<QString> environmentVariable(const QString& name) const override;
};

// Whether a path exists; throws FileSystemError "Exists failed" when the file
// system cannot tell (other than "no such file").
bool pathExists(const QString& path);

// The files directly in a folder (not recursive; links to files count), as
// paths. Throws FileSystemError when the folder cannot be listed.
QStringList listFiles(const QString& folder);

// EasyWorship's own Bible folders in the order they are tried; candidates built
// from an absent environment variable are left out.
QStringList easyWorshipBibleFolders(const BibleSearchEnvironment& env);

struct BibleSearchProgress {
    int filesSeen = 0;
    int matches = 0;
};

struct BibleSearchCandidate {
    QString path;
    int count = 0;
};

// Walks every drive for folders that directly hold Bible files (".ewb", and
// archives in EasyWorship's folders or, when they list an ".ewb", in Downloads,
// Desktop or Documents) and ranks them, most files first.
class BibleSourceSearch {
public:
    explicit BibleSourceSearch(std::shared_ptr<const BibleSearchEnvironment> env);

    QCoro::Task<std::vector<BibleSearchCandidate>>
    findEwbCandidates(std::function<void(const BibleSearchProgress&)> onProgress);

    // The drive roots that exist now. Throws FileSystemError.
    QStringList searchRoots() const;

    // Folder names the walk never enters or counts (besides names starting with
    // a full stop).
    static bool isSkippedName(const QString& name);

private:
    struct Walk;
    QCoro::Task<> walk(const QString& root, Walk& state,
                       const std::function<void(const BibleSearchProgress&)>& onProgress);

    std::shared_ptr<const BibleSearchEnvironment> env_;
};

} // namespace qv::bibles
