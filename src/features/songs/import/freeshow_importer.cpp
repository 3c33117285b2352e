/*
 * Reads songs from ".show" JSON files found below a folder, at most one song per file. The parser
 * takes the show object, turns away other categories, and follows the active layout's slide order,
 * making a section of each slide that has text. Scan, count and change check share one name filter
 * and so look at the same files. A file that fails is logged and listed as skipped with a reason,
 * while one that merely holds no song is passed over quietly.
 */
#include "features/songs/import/freeshow_importer.h"

#include "base/json/json.h"
#include "base/log/debug_print.h"
#include "base/time/time_source.h"
#include "features/songs/import/import_files.h"
#include "features/songs/import/rtf_text.h"

#include <QFile>

namespace qv::songs {

namespace {

// Returns a reference into the parent or to one shared empty object, so lookups can be chained
// without checks. The parent must outlive the result.
const Json& objectOr(const Json& parent, const char* key) {
    static const Json empty = Json::object();
    const auto it = parent.find(key);
    return it != parent.end() && it->is_object() ? *it : empty;
}

// A text, or absent when missing or null; another kind throws.
std::optional<QString> textAt(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    // The exception leaves parseShow, so one value of the wrong kind skips the whole file.
    if (!it->is_string())
        throw FormatError(QStringLiteral("\"%1\" is not a text").arg(QLatin1String(key)));
    return QString::fromStdString(it->get<std::string>());
}

// Blank becomes absent, but other text comes back untrimmed; titleOf trims for itself.
std::optional<QString> nonBlank(const std::optional<QString>& text) {
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text;
}

// A value's text form as the licence number is kept (numbers or texts).
QString textForm(const Json& value) {
    // Strings are taken out directly because dump() would put quotes round them; the number 12345
    // simply becomes "12345".
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    // A nested value is no licence number (and is not written out whole).
    if (value.is_structured())
        throw FormatError(QStringLiteral("\"CCLI\" is not a text or number"));
    return QString::fromStdString(value.dump());
}

std::optional<QString> ccliOf(const Json& meta) {
    // A null licence number is none, not the word "null".
    if (const auto it = meta.find("CCLI"); it != meta.end() && !it->is_null()) {
        const QString text = textForm(*it);
        return text.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(text);
    }
    // Reached with the key present only when its value is null. The lower-case key is thus
    // consulted only if "CCLI" is missing altogether.
    if (meta.contains("CCLI"))
        return std::nullopt;
    if (const auto it = meta.find("ccli"); it != meta.end() && !it->is_null())
        return textForm(*it);
    return std::nullopt;
}

// Uses the layout named in the settings or, if that name is missing or leads nowhere, the first
// one in iteration order. The pointer refers into the show and is null when neither is an object.
const Json* activeLayout(const Json& show) {
    const Json& layouts = objectOr(show, "layouts");
    if (const auto id = textAt(objectOr(show, "settings"), "activeLayout")) {
        const auto it = layouts.find(id->toStdString());
        if (it != layouts.end() && it->is_object())
            return &*it;
    }
    if (!layouts.empty() && layouts.begin()->is_object())
        return &*layouts.begin();
    return nullptr;
}

// Descends from items to lines to runs. Runs are joined as they stand and lines by a line break,
// so the runs "Amazing " and "grace" make the single line "Amazing grace".
QString slideText(const Json& slide) {
    const auto items = slide.find("items");
    if (items == slide.end() || !items->is_array())
        return {};
    QString text;
    for (const Json& item : *items) {
        if (!item.is_object())
            continue;
        // An item without a type counts as text; one with another type is left out.
        if (const auto type = textAt(item, "type"); type && *type != QLatin1String("text"))
            continue;
        const auto lines = item.find("lines");
        if (lines == item.end() || !lines->is_array())
            continue;
        for (const Json& line : *lines) {
            const auto runs = line.is_object() ? line.find("text") : line.end();
            // The object test comes first, since for anything else the iterator is just a
            // placeholder that must not be dereferenced.
            if (!line.is_object() || runs == line.end() || !runs->is_array())
                continue;
            QString joined;
            for (const Json& run : *runs) {
                const auto value = run.is_object() ? run.find("value") : run.end();
                if (run.is_object() && value != run.end() && value->is_string())
                    joined += QString::fromStdString(value->get<std::string>());
            }
            // Trimmed only after joining: a blank at the edge of a run may be what separates two
            // words.
            joined = joined.trimmed();
            if (joined.isEmpty())
                continue;
            if (!text.isEmpty())
                text += u'\n';
            text += joined;
        }
    }
    // Decoding waits until the runs are joined, so an entity split between two runs is still
    // recognised.
    return decodeHtmlEntities(text);
}

// Falls back from the meta title to the show's name and then to the file name, where "Grace.show"
// gives "Grace".
QString titleOf(const Json& show, const Json& meta, const QString& path) {
    if (const auto title = nonBlank(textAt(meta, "title")))
        return title->trimmed();
    if (const auto name = nonBlank(textAt(show, "name")))
        return name->trimmed();
    return baseName(path).remove(QStringLiteral(".show"));
}

} // namespace

std::optional<ParsedSong> FreeShowImporter::parseShow(const QString& path) {
    const QByteArray bytes = readFileCapped(path);
    Json file;
    try {
        file = parseJson(bytes);
    } catch (const FormatError& e) {
        // The prefix tells a file that cannot be parsed from one that parses but holds a value of
        // the wrong kind.
        throw FormatError(QStringLiteral("not JSON: ") + e.message());
    }
    // The show is the second element of a top-level array; any other shape means no song, not an
    // error.
    if (!file.is_array() || file.size() < 2 || !file.at(1).is_object())
        return std::nullopt;
    const Json& show = file.at(1);
    // A missing or blank category is accepted as a song, and the comparison ignores case and outer
    // blanks.
    const auto category = textAt(show, "category");
    if (category && !category->trimmed().isEmpty() &&
        category->trimmed().toLower() != QLatin1String("song"))
        return std::nullopt;
    const Json& meta = objectOr(show, "meta");
    const Json& slides = objectOr(show, "slides");
    const Json* layout = activeLayout(show);
    if (!layout)
        return std::nullopt;
    // The layout decides order and repetition: entries for verse, chorus, verse and the same
    // chorus give four sections, with the chorus text twice. Slides the layout does not mention
    // are not imported.
    const auto order = layout->find("slides");
    if (order == layout->end() || !order->is_array() || order->empty())
        return std::nullopt;

    ParsedSong parsed;
    for (const Json& entry : *order) {
        const auto id = entry.is_object() ? textAt(entry, "id") : std::nullopt;
        const auto slide = id ? slides.find(id->toStdString()) : slides.end();
        if (slide == slides.end() || !slide->is_object())
            continue;
        const QString text = slideText(*slide);
        if (text.isEmpty())
            continue;
        // The position counts the sections kept so far, so unknown ids and slides without text
        // leave no gaps.
        parsed.sections.push_back(
            {nonBlank(textAt(*slide, "group")), int(parsed.sections.size()), text});
    }
    if (parsed.sections.empty())
        return std::nullopt;
    parsed.song.title = titleOf(show, meta, path);
    parsed.song.author = nonBlank(textAt(meta, "author"));
    parsed.song.copyright = nonBlank(textAt(meta, "copyright"));
    parsed.song.ccliNumber = ccliOf(meta);
    parsed.song.source = SongSource::freeshow;
    parsed.song.sourcePath = path;
    parsed.song.importedAt = now();
    return parsed;
}

// Case matters here, so "Grace.SHOW" is not picked up.
bool FreeShowImporter::matchesName(const QString& path) const {
    return path.endsWith(QLatin1String(".show"));
}

bool FreeShowImporter::verifyMatch(const QString& file) const {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // One byte is enough to spot the array that parseShow expects. An empty file, or one that
    // starts with a blank, fails the check.
    const QByteArray first = f.read(1);
    return first == "[";
}

ScanResult FreeShowImporter::parseFromDirectory(const QString& folder) const {
    const QStringList files =
        listFilesRecursive(folder, [this](const QString& p) { return matchesName(p); });
    ScanResult result;
    result.scanned = int(files.size());
    // Covers all the files found, including those that turn out to hold no song or fail to parse.
    result.files = fingerprinted(files);
    for (const QString& file : files) {
        try {
            // No song and no exception means the file counts as scanned but does not appear among
            // the skipped ones.
            if (auto song = parseShow(file))
                result.songs.push_back(std::move(*song));
        } catch (const std::exception& e) {
            debugPrint(QStringLiteral("FreeShow parse failed for %1: %2")
                           .arg(file, QString::fromUtf8(e.what())));
            result.skipped.push_back({file, skipReason(e, QStringLiteral("FreeShow show"))});
        }
    }
    if (result.songs.empty())
        result.note = kNoSongsFound;
    return result;
}

// Builds the list with the same filter and fingerprints as a scan, so the two can be compared; a
// missing folder gives an empty list.
std::vector<LibraryFile> FreeShowImporter::libraryFiles(const QString& folder) const {
    if (!isDirectory(folder))
        return {};
    return fingerprinted(
        listFilesRecursive(folder, [this](const QString& p) { return matchesName(p); }));
}

// Counts by name without opening anything, so shows that are not songs are included.
int FreeShowImporter::countFilesAtPath(const QString& folder) const {
    if (!isDirectory(folder))
        return 0;
    return int(
        listFilesRecursive(folder, [this](const QString& p) { return matchesName(p); }).size());
}

} // namespace qv::songs
