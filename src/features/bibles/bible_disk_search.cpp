/*
 * Searches the disks for folders that directly hold Bible files and ranks them by how many they
 * hold. findEwbCandidates() walks the existing roots one after another and passes the same Walk
 * state to each, so counts, progress and the folders already visited carry over between roots. The
 * walk runs as a coroutine on the caller's side of the event loop and hands control back at short
 * intervals. What it needs to know about the machine comes through BibleSearchEnvironment, while
 * the path helpers turn std::filesystem errors into FileSystemError.
 */
#include "features/bibles/bible_disk_search.h"

#include "base/log/debug_print.h"
#include "base/time/time_source.h"
#include "features/bibles/bible_archives.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QStorageInfo>
#include <algorithm>
#include <coroutine>
#include <filesystem>

namespace qv::bibles {

namespace fs = std::filesystem;

namespace {

// Windows paths are wide strings, and going through a narrow one could lose characters outside the
// system code page. Elsewhere paths are bytes in the file name encoding. fromFs() is the exact
// counterpart, and the two must change together.
fs::path toFs(const QString& path) {
#ifdef Q_OS_WIN
    return fs::path(path.toStdWString());
#else
    return fs::path(QFile::encodeName(path).toStdString());
#endif
}

QString fromFs(const fs::path& path) {
#ifdef Q_OS_WIN
    return QString::fromStdWString(path.native());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

QString describe(const std::error_code& ec) {
    return QString::fromLocal8Bit(ec.message());
}

// Lets queued events (repaints, input) run between folders of a long walk.
struct YieldToEventLoop {
    bool await_ready() const noexcept { return false; }
    // Resuming is posted as a queued call to the application object, so the code after co_await
    // runs on that object's thread, behind the events already waiting. It needs a living
    // QCoreApplication and a running event loop; without them the walk stays suspended.
    void await_suspend(std::coroutine_handle<> h) const {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};

constexpr qint64 kReportIntervalMs = 200;
// Tested between directory entries only, so a single slow step, such as peeking into a ZIP, can
// hold the event loop for longer.
constexpr qint64 kYieldEveryMs = 15;

} // namespace

bool pathExists(const QString& path) {
    std::error_code ec;
    // status() follows links, so a link whose target is gone counts as absent.
    const fs::file_status status = fs::status(toFs(path), ec);
    if (ec) {
        // The second code covers a path that runs through a plain file, such as "/a/file.txt/x":
        // nothing can exist there, so it is an answer and not a failure.
        if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory)
            return false;
        throw FileSystemError(
            QStringLiteral("Exists failed, path = '%1' (%2)").arg(path, describe(ec)));
    }
    return fs::exists(status);
}

QStringList listFiles(const QString& folder) {
    std::error_code ec;
    fs::directory_iterator it(toFs(folder), ec);
    // Captures ec by reference, so the message describes the error at the moment of the call.
    const auto fail = [&] {
        throw FileSystemError(
            QStringLiteral("Directory listing failed, path = '%1' (%2)").arg(folder, describe(ec)));
    };
    if (ec)
        fail();
    QStringList files;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            fail();
        // Kept apart from ec so that one entry whose type cannot be read is left out without
        // failing the whole listing.
        std::error_code typeError;
        if (it->is_regular_file(typeError))
            files << fromFs(it->path());
    }
    // A failing increment() turns the iterator into the end iterator, so the loop stops just as it
    // does after the last file. Only this check tells a broken listing from a complete one.
    if (ec)
        fail();
    return files;
}

QStringList SystemBibleSearchEnvironment::driveRoots() const {
    QStringList roots;
#ifdef Q_OS_WIN
    // Lists every letter, whether or not there is such a drive; searchRoots() drops the missing
    // ones.
    for (char letter = 'C'; letter <= 'Z'; ++letter)
        roots << QStringLiteral("%1:\\").arg(QChar(letter));
#else
    roots << QDir::homePath();
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        // The closing slash in each prefix means that only volumes mounted below these folders
        // match, not the folders themselves.
        if (root.startsWith(QLatin1String("/media/")) || root.startsWith(QLatin1String("/mnt/")) ||
            root.startsWith(QLatin1String("/run/media/")))
            roots << root;
    }
#endif
    return roots;
}

QStringList SystemBibleSearchEnvironment::publicEasyWorshipFolders() const {
    return {
        QStringLiteral("C:\\Users\\Public\\Documents\\Softouch\\Easyworship\\Plugins\\Bibles"),
        QStringLiteral("C:\\Users\\Public\\Documents\\Softouch\\EasyWorship 8\\Plugins\\Bibles")};
}

std::optional<QString>
SystemBibleSearchEnvironment::environmentVariable(const QString& name) const {
    const QByteArray key = name.toUtf8();
    // Tested separately because qEnvironmentVariable() returns an empty string both for an unset
    // variable and for an empty one.
    if (!qEnvironmentVariableIsSet(key.constData()))
        return std::nullopt;
    return qEnvironmentVariable(key.constData());
}

QStringList easyWorshipBibleFolders(const BibleSearchEnvironment& env) {
    QStringList folders = env.publicEasyWorshipFolders();
    const auto under = [&](const char* variable, std::initializer_list<const char*> suffixes) {
        const auto base = env.environmentVariable(QString::fromLatin1(variable));
        // An empty variable is treated like an absent one; otherwise the suffix alone would become
        // a path starting at the root, "/Softouch/...".
        if (!base || base->isEmpty())
            return;
        // With PROGRAMDATA set to "C:\ProgramData" the first suffix gives
        // "C:\ProgramData\Softouch\Easyworship\Plugins\Bibles" on Windows. Whether the folder
        // exists is not tested here.
        for (const char* suffix : suffixes)
            folders << QDir::toNativeSeparators(*base + QString::fromLatin1(suffix));
    };
    under("PROGRAMDATA",
          {"/Softouch/Easyworship/Plugins/Bibles", "/Softouch/EasyWorship 8/Plugins/Bibles",
           "/Softouch/Easyworship.v8/Plugins/Bibles"});
    under("USERPROFILE", {"/AppData/Roaming/Softouch/Easyworship/Plugins/Bibles",
                          "/AppData/Roaming/Softouch/EasyWorship 8/Plugins/Bibles"});
    return folders;
}

bool BibleSourceSearch::isSkippedName(const QString& name) {
    static const QSet<QString> skipped = {
        QStringLiteral("node_modules"),
        QStringLiteral("target"),
        QStringLiteral("build"),
        QStringLiteral("dist"),
        QStringLiteral("Caches"),
        QStringLiteral("Cache"),
        QStringLiteral("CachedData"),
        QStringLiteral("Containers"),
        QStringLiteral("Group Containers"),
        QStringLiteral("Logs"),
        QStringLiteral("Metadata"),
        QStringLiteral("WebKit"),
        QStringLiteral("HTTPStorages"),
        QStringLiteral("Saved Application State"),
        QStringLiteral("CoreData"),
        QStringLiteral("Mail"),
        QStringLiteral("Messages"),
        QStringLiteral("Safari"),
        QStringLiteral("Suggestions"),
        QStringLiteral("Windows"),
        QStringLiteral("WinSxS"),
        QStringLiteral("WindowsApps"),
        QStringLiteral("$Recycle.Bin"),
        QStringLiteral("$WinREAgent"),
        QStringLiteral("System Volume Information"),
        QStringLiteral("Recovery"),
        QStringLiteral("PerfLogs"),
        QStringLiteral("Packages"),
        QStringLiteral("INetCache"),
        QStringLiteral("Temp"),
    };
    // The whole name must match, including case: "Temp" is skipped, "temp" and "Templates" are
    // not. The walk asks this before it knows the entry's type, so files with such names are
    // passed over too.
    return name.startsWith(u'.') || skipped.contains(name);
}

BibleSourceSearch::BibleSourceSearch(std::shared_ptr<const BibleSearchEnvironment> env)
    : env_(std::move(env)) {}

QStringList BibleSourceSearch::searchRoots() const {
    QStringList roots;
    for (const QString& root : env_->driveRoots()) {
        if (pathExists(root))
            roots << root;
    }
    return roots;
}

struct BibleSourceSearch::Walk {
    QHash<QString, int> counts;
    // A QHash has no order of its own; this list supplies the one that decides between folders
    // with equal counts.
    QStringList order; // folders in the order they were first counted
    int filesSeen = 0;
    int matches = 0;
    // Empty until the first report, which therefore goes out with the first file seen.
    std::optional<qint64> lastReportMs;
    // Real paths of the folders entered, so that links and junctions that point
    // back up the tree cannot make the walk go round forever.
    QSet<QString> visited;
    QElapsedTimer sinceYield;

    BibleSearchProgress progress() const { return {filesSeen, matches}; }
};

QCoro::Task<std::vector<BibleSearchCandidate>>
BibleSourceSearch::findEwbCandidates(std::function<void(const BibleSearchProgress&)> onProgress) {
    // Lives in this coroutine's frame, so the reference given to walk() stays valid while either
    // of them is suspended.
    Walk state;
    state.sinceYield.start();
    for (const QString& root : searchRoots()) {
        // The roots were all listed before the first walk began, and a removable drive may have
        // gone while an earlier root was being walked.
        if (pathExists(root))
            co_await walk(root, state, onProgress);
    }
    // Not subject to the report interval, so the caller receives the final totals, even when no
    // file was found.
    if (onProgress)
        onProgress(state.progress());

    std::vector<BibleSearchCandidate> candidates;
    for (const QString& folder : state.order)
        candidates.push_back({folder, state.counts.value(folder)});
    // Stable, so folders with equal counts keep the order in which they were found: counts 2, 5, 2
    // become 5, first 2, second 2.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.count > b.count; });
    co_return candidates;
}

QCoro::Task<>
BibleSourceSearch::walk(const QString& root, Walk& state,
                        const std::function<void(const BibleSearchProgress&)>& onProgress) {
    struct Frame {
        fs::path folder;
        fs::directory_iterator it;
    };
    // An explicit stack in place of recursion: each frame remembers how far its folder has been
    // read, so the walk goes depth first and can suspend at any depth within one coroutine.
    std::vector<Frame> stack;

    const auto enter = [&](const fs::path& folder) {
        std::error_code ec;
        const fs::path real = fs::canonical(folder, ec);
        // If the real path cannot be resolved, the tidied spelling of the path serves as the key.
        // It is stored before the folder is opened, so an unreadable folder is tried only once
        // under that key.
        const QString key = fromFs(ec ? folder.lexically_normal() : real);
        if (state.visited.contains(key))
            return;
        state.visited.insert(key);
        fs::directory_iterator it(folder, ec);
        if (ec) {
            debugPrint(QStringLiteral("BibleSourceSearch: walk failed at %1: %2")
                           .arg(fromFs(folder), describe(ec)));
            return;
        }
        // Keeps the path as it was reached, not the resolved one, so candidates found through a
        // link are reported under the link's path.
        stack.push_back({folder, std::move(it)});
    };

    const auto maybeReport = [&] {
        const qint64 now = nowMs();
        // With an interval of 200 ms, a report at 1000 holds back further ones until 1200.
        if (state.lastReportMs && now - *state.lastReportMs < kReportIntervalMs)
            return;
        state.lastReportMs = now;
        if (onProgress)
            onProgress(state.progress());
    };

    // The root goes in without a name test, so the skip list applies only to what lies below it. A
    // root already visited from an earlier one leaves the stack empty and ends the walk at once.
    enter(toFs(root));
    while (!stack.empty()) {
        if (state.sinceYield.elapsed() >= kYieldEveryMs) {
            co_await YieldToEventLoop{};
            state.sinceYield.restart();
        }
        // enter() below may grow the vector and move its frames, so this reference must not be
        // used after that call.
        Frame& top = stack.back();
        if (top.it == fs::directory_iterator()) {
            stack.pop_back();
            continue;
        }
        // Copied, because advancing the iterator replaces the entry it refers to. Advancing at
        // once lets every continue below move on, and the frame already stands at its next entry
        // when a subfolder is finished.
        const fs::directory_entry entry = *top.it;
        std::error_code ec;
        top.it.increment(ec);
        if (ec) {
            // The rest of this folder is lost; the walk goes on in its parent.
            debugPrint(QStringLiteral("BibleSourceSearch: walk failed at %1: %2")
                           .arg(fromFs(top.folder), describe(ec)));
            top.it = fs::directory_iterator();
        }

        const QString name = fromFs(entry.path().filename());
        if (isSkippedName(name))
            continue;
        // Follows links, so linked folders are entered as well; the visited set stops the loops
        // this could cause. If the type cannot be read, both type tests are false and the entry is
        // ignored.
        if (entry.is_directory(ec)) {
            enter(entry.path());
            continue;
        }
        if (!entry.is_regular_file(ec))
            continue;

        ++state.filesSeen;
        const QString path = fromFs(entry.path());
        const QString lower = path.toLower();
        const QString parent = fromFs(entry.path().parent_path());
        bool bible = lower.endsWith(QLatin1String(".ewb"));
        // Opening archives is slow, so where a ZIP lies decides how it is judged. Below a folder
        // such as "D:\Softouch\packs" it counts unopened; directly in "D:\Downloads" it counts
        // only if it lists an ".ewb"; in "D:\Downloads\old" it is ignored.
        if (!bible && lower.endsWith(QLatin1String(".zip"))) {
            const QString lowerParent = parent.toLower();
            const QString parentName = basenameOf(lowerParent);
            if (lowerParent.contains(QLatin1String("easyworship")) ||
                lowerParent.contains(QLatin1String("softouch")))
                bible = true;
            else if (parentName == QLatin1String("downloads") ||
                     parentName == QLatin1String("desktop") ||
                     parentName == QLatin1String("documents"))
                bible = zipListsEwb(path);
        }
        if (bible) {
            // Must come before the increment, which creates the key and would make every folder
            // look already known.
            if (!state.counts.contains(parent))
                state.order << parent;
            ++state.counts[parent];
            ++state.matches;
        }
        maybeReport();
    }
}

} // namespace qv::bibles
