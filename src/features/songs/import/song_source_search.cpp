/*
 * Locates a source's library folder in two ways: by building its default path from environment
 * variables, and by walking whole drives for files the importer accepts. Variables, drive roots
 * and the clock come from SongImportEnvironment, while folders are looked up on the real file
 * system. The walk credits each accepted file to the folder that holds it, and findCandidates
 * ranks those folders by their counts. One Walk serves all roots of a search, so its totals keep
 * growing from drive to drive.
 */
#include "features/songs/import/song_source_search.h"

#include "base/log/debug_print.h"
#include "features/songs/import/import_files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QStandardPaths>
#include <QStorageInfo>
#include <algorithm>
#include <filesystem>

namespace qv::songs {

namespace fs = std::filesystem;

namespace {

// HOME wins over USERPROFILE whenever it is set. With neither set the result is an empty string,
// so callers here test both variables before they build a path on it.
QString home(const SongImportEnvironment& env) {
    if (auto h = env.variable(QStringLiteral("HOME")))
        return *h;
    return env.variable(QStringLiteral("USERPROFILE")).value_or(QString());
}

// The path form of the platform the program runs on.
QString joined(const QString& folder, const QString& tail) {
#ifdef Q_OS_WIN
    return folder + QLatin1Char('\\') + QString(tail).replace(QLatin1Char('/'), QLatin1Char('\\'));
#else
    return folder + QLatin1Char('/') + tail;
#endif
}

// The order is a preference: defaultPathFor takes the first folder that exists and falls back to
// the front one. The list must therefore never be empty.
QStringList easyWorshipFolders(const SongImportEnvironment& env, const QString& homeFolder) {
    static const char* const kData = "Default/v6.1/Databases/Data";
#ifdef Q_OS_WIN
    QStringList folders{
        "C:\\Users\\Public\\Documents\\Softouch\\Easyworship\\Default\\v6.1\\Databases\\Data",
        "C:\\Users\\Public\\Documents\\Softouch\\EasyWorship 8\\Default\\v6.1\\Databases\\Data",
    };
    if (const auto programData = env.variable(QStringLiteral("PROGRAMDATA"))) {
        for (const char* program :
             {"Softouch/Easyworship.v8", "Softouch/EasyWorship 8", "Softouch/Easyworship"})
            folders << joined(*programData, QString::fromLatin1(program) + '/' + kData);
    }
    folders << joined(homeFolder, QStringLiteral("AppData/Roaming/Softouch/Easyworship/") + kData);
    return folders;
#else
    // A library copied from a Windows machine keeps the same tree under the
    // user's documents or configuration folder.
    QStringList folders;
    const QString documents =
        env.documentsFolder().value_or(joined(homeFolder, QStringLiteral("Documents")));
    for (const char* program : {"Softouch/Easyworship", "Softouch/EasyWorship 8"})
        folders << joined(documents, QString::fromLatin1(program) + '/' + kData);
    QString config = env.variable(QStringLiteral("XDG_CONFIG_HOME")).value_or(QString());
    // The XDG rules call for absolute paths, so a relative value is treated like an unset one and
    // ~/.config is used.
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = joined(homeFolder, QStringLiteral(".config"));
    folders << joined(config, QStringLiteral("Softouch/Easyworship/") + kData);
    return folders;
#endif
}

// The state of one search. It holds references to the arguments of findCandidates and must not
// outlive that call.
struct Walk {
    const SongImporter& importer;
    const SongImportEnvironment& env;
    const std::function<void(const SearchProgress&)>& progress;
    QHash<QString, int> counts;
    QStringList order; // folders in the order they were first counted
    int filesSeen = 0;
    int matches = 0;
    qint64 lastReportMs = 0;
    bool reported = false;

    // The first call reports at once, whatever the clock reads; later ones wait for the interval.
    // Were that 100 ms, a report at 40 would silence calls up to 139, and one at 140 would go
    // through.
    void maybeReport() {
        const qint64 now = env.nowMs();
        if (reported && now - lastReportMs < SongSourceSearch::kReportIntervalMs)
            return;
        reported = true;
        lastReportMs = now;
        if (progress)
            progress({filesSeen, matches});
    }

    void count(const QString& file) {
        // Cuts the file name and the separator before it: "/lib/a.pro" loses 5 + 1 characters and
        // leaves "/lib". This needs baseName to keep the extension.
        const QString folder = QString(file).chopped(baseName(file).size() + 1);
        if (!counts.contains(folder))
            order << folder;
        ++counts[folder];
        ++matches;
    }

    // Goes depth first. The error code is local to each call, so a folder that cannot be listed
    // ends only its own loop and the parent goes on with its next entry.
    void walk(const fs::path& folder) {
        std::error_code ec;
        fs::directory_iterator it(folder, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            const QString path = QFile::decodeName(QByteArray::fromStdString(it->path().native()));
            // Applies to files as well as folders, before filesSeen counts them. The root itself
            // is not tested, only what lies below it.
            if (SongSourceSearch::isSkippedName(baseName(path)))
                continue;
            std::error_code typeError;
            // symlink_status looks at the link itself, where status would follow it. Following
            // links could send the recursion round in a loop or count the same file under two
            // folders.
            const fs::file_status status = it->symlink_status(typeError);
            if (typeError || fs::is_symlink(status))
                continue;
            if (fs::is_directory(status)) {
                walk(it->path());
            } else if (fs::is_regular_file(status)) {
                ++filesSeen;
                if (importer.matchesName(path) && importer.verifyMatch(path))
                    count(path);
                // Comes after count() so that the report includes this file's match.
                maybeReport();
            }
        }
        if (ec)
            debugPrint(QStringLiteral("SongSourceSearch: walk failed at %1: %2")
                           .arg(QFile::decodeName(QByteArray::fromStdString(folder.native())),
                                QString::fromLocal8Bit(ec.message())));
    }
};

} // namespace

std::optional<QString> SongImportEnvironment::documentsFolder() const {
    // Without either home variable the answer is none, even if XDG_DOCUMENTS_DIR is set.
    if (!variable(QStringLiteral("HOME")) && !variable(QStringLiteral("USERPROFILE")))
        return std::nullopt;
#ifndef Q_OS_WIN
    if (auto documents = variable(QStringLiteral("XDG_DOCUMENTS_DIR"));
        documents && QDir::isAbsolutePath(*documents))
        return documents;
#endif
    return joined(home(*this), QStringLiteral("Documents"));
}

std::optional<QString> SystemSongImportEnvironment::documentsFolder() const {
#ifndef Q_OS_WIN
    // Asks Qt first, since the desktop's settings may place the documents somewhere other than
    // ~/Documents. An empty answer falls through to the environment variables.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty())
        return documents;
#endif
    return SongImportEnvironment::documentsFolder();
}

std::optional<QString> SystemSongImportEnvironment::variable(const QString& name) const {
    const QByteArray key = name.toUtf8();
    // Keeps an unset variable (none) apart from one set to nothing (an empty string), a difference
    // that home() and value_or rely on.
    if (!qEnvironmentVariableIsSet(key.constData()))
        return std::nullopt;
    return qEnvironmentVariable(key.constData());
}

QStringList SystemSongImportEnvironment::driveRoots() const {
    QStringList roots;
#ifdef Q_OS_WIN
    // Letters are listed without checking for a drive; findCandidates drops those that are not
    // directories.
    for (char letter = 'C'; letter <= 'Z'; ++letter)
        roots << QStringLiteral("%1:\\").arg(QChar(letter));
#else
    // No drive letters here: the home folder and the volumes mounted for the user.
    roots << QDir::homePath();
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        if (root.startsWith(QLatin1String("/media/")) || root.startsWith(QLatin1String("/mnt/")) ||
            root.startsWith(QLatin1String("/run/media/")))
            roots << root;
    }
#endif
    return roots;
}

qint64 SystemSongImportEnvironment::nowMs() const {
    // Starts with the first call in the process, so only differences between two readings mean
    // anything.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// The path returned need not exist; defaultPathExists adds that check. None means a manual source
// or no home variable.
std::optional<QString> SongSourcePaths::defaultPathFor(SongSource source,
                                                       const SongImportEnvironment& env) {
    if (!env.variable(QStringLiteral("HOME")) && !env.variable(QStringLiteral("USERPROFILE")))
        return std::nullopt;
    const QString homeFolder = home(env);
    switch (source) {
    case SongSource::propresenter:
        return joined(env.documentsFolder().value_or(joined(homeFolder, "Documents")),
                      QStringLiteral("ProPresenter/Libraries"));
    case SongSource::freeshow:
        return joined(env.documentsFolder().value_or(joined(homeFolder, "Documents")),
                      QStringLiteral("FreeShow"));
    case SongSource::easyworship: {
        const QStringList folders = easyWorshipFolders(env, homeFolder);
        for (const QString& folder : folders)
            if (isDirectory(folder))
                return folder;
        // No folder exists, so the preferred one is still named as the default.
        return folders.front();
    }
    case SongSource::manual:
        break;
    }
    return std::nullopt;
}

bool SongSourcePaths::defaultPathExists(SongSource source, const SongImportEnvironment& env) {
    const auto path = defaultPathFor(source, env);
    return path && isDirectory(*path);
}

// Names are compared whole and case-sensitively: "build" is skipped, "Build" and "build2" are not.
// Anything starting with a dot is skipped too.
bool SongSourceSearch::isSkippedName(const QString& name) {
    static const QSet<QString> skipped = {
        "node_modules",
        "target",
        "build",
        "dist",
        "Caches",
        "Cache",
        "CachedData",
        "Containers",
        "Group Containers",
        "Logs",
        "Metadata",
        "WebKit",
        "HTTPStorages",
        "Saved Application State",
        "CoreData",
        "Mail",
        "Messages",
        "Safari",
        "Suggestions",
        "Windows",
        "WinSxS",
        "WindowsApps",
        "$Recycle.Bin",
        "$WinREAgent",
        "System Volume Information",
        "Recovery",
        "PerfLogs",
        "Packages",
        "INetCache",
        "Temp",
    };
    return name.startsWith(u'.') || skipped.contains(name);
}

std::vector<SourceSearchCandidate>
SongSourceSearch::findCandidates(const SongImporter& importer, const SongImportEnvironment& env,
                                 const std::function<void(const SearchProgress&)>& progress) {
    Walk state{importer, env, progress};
    QSet<QString> seen;
    for (const QString& root : env.driveRoots()) {
        // A root listed twice would be walked twice and double the counts of its folders.
        if (seen.contains(root) || !isDirectory(root))
            continue;
        seen.insert(root);
        state.walk(fs::path(QFile::encodeName(root).toStdString()));
    }
    // Bypasses the interval, so the final totals arrive even when the last report was held back or
    // no file was seen.
    if (progress)
        progress({state.filesSeen, state.matches});
    std::vector<SourceSearchCandidate> candidates;
    for (const QString& folder : state.order)
        candidates.push_back({folder, state.counts.value(folder)});
    // Equal counts keep the order in which the walk met them, which a QHash could not supply: A 3,
    // B 5, C 3 becomes B, A, C.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.count > b.count; });
    return candidates;
}

} // namespace qv::songs
