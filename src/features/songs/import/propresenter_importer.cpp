/*
 * Turns ProPresenter files into songs by looking for RTF texts in their wire format.
 * parseFromDirectory lists the files by extension and hands each to parsePro, which reads it, asks
 * isSongFile whether it looks like a song, and makes a section of every distinct RTF text the
 * walker reports. A file that cannot be read is noted as skipped and the scan goes on. verifyMatch
 * looks at the first bytes alone, without parsing.
 */
#include "features/songs/import/propresenter_importer.h"

#include "base/log/debug_print.h"
#include "base/time/time_source.h"
#include "features/songs/import/import_files.h"
#include "features/songs/import/pp_wire_walker.h"
#include "features/songs/import/rtf_text.h"

#include <QFile>
#include <QSet>
#include <QStringDecoder>

namespace qv::songs {

namespace {

const char* const kSectionWords[] = {"verse",     "chorus", "bridge",    "pre-chorus",
                                     "prechorus", "tag",    "outro",     "intro",
                                     "refrain",   "hook",   "interlude", "ending"};

// Looks only at the first payload of the field, even when a later one has content. The pointer
// leads into the map passed in, so that map has to outlive its use.
const QByteArray* firstNonEmpty(const std::map<int, std::vector<QByteArray>>& fields, int field) {
    const auto it = fields.find(field);
    if (it == fields.end() || it->second.empty() || it->second.front().isEmpty())
        return nullptr;
    return &it->second.front();
}

// The group's name lies two levels down, in field 2 of the message in field 1. It is compared in
// lower case and by containment, so "Chorus 2" is a section.
bool namesASection(const QByteArray& group) {
    const auto groupFields = PpWireWalker::scanTopLevel(group);
    const QByteArray* inner = firstNonEmpty(groupFields, 1);
    if (!inner)
        return false;
    const auto innerFields = PpWireWalker::scanTopLevel(*inner);
    const QByteArray* name = firstNonEmpty(innerFields, 2);
    if (!name)
        return false;
    const QString text = QString::fromUtf8(*name).toLower().trimmed();
    for (const char* word : kSectionWords)
        if (text.contains(QLatin1String(word)))
            return true;
    return false;
}

QString titleOf(const QString& path) {
    QString name = baseName(path);
    // The order of the two does not matter: "Song.pro7" does not end with ".pro", so it passes on
    // to the second.
    for (const char* ext : {".pro", ".pro7"})
        if (name.endsWith(QLatin1String(ext)))
            return name.chopped(qsizetype(qstrlen(ext)));
    return name;
}

} // namespace

bool ProPresenterImporter::hasExt(const QString& path) {
    return path.endsWith(QLatin1String(".pro")) || path.endsWith(QLatin1String(".pro7"));
}

bool ProPresenterImporter::isSongFile(const QByteArray& bytes) {
    const auto fields = PpWireWalker::scanTopLevel(bytes);
    const auto payloads = [&](int field) -> const std::vector<QByteArray>& {
        static const std::vector<QByteArray> none;
        const auto it = fields.find(field);
        return it == fields.end() ? none : it->second;
    };
    // Tested first, because content in field 15 rules a song out whatever the other two fields
    // hold.
    for (const QByteArray& p : payloads(15))
        if (!p.isEmpty())
            return false;
    for (const QByteArray& p : payloads(14)) {
        if (p.isEmpty())
            continue;
        const auto inner = PpWireWalker::scanTopLevel(p);
        if (firstNonEmpty(inner, 1) || firstNonEmpty(inner, 3))
            return true;
    }
    // The last chance, for files whose field 14 settled nothing: one group named like a song
    // section is enough.
    for (const QByteArray& p : payloads(12))
        if (!p.isEmpty() && namesASection(p))
            return true;
    return false;
}

std::optional<ParsedSong> ProPresenterImporter::parsePro(const QString& path) {
    const QByteArray bytes = readFileCapped(path);
    if (!isSongFile(bytes))
        return std::nullopt;
    QStringList texts;
    QSet<QString> seen;
    PpWireWalker walker;
    // Messages that enclose the RTF may be reported as text too; the prefix test drops them, and
    // the walker still reaches the RTF inside.
    walker.onText = [&](int, const QString& text) {
        if (!text.startsWith(QLatin1String("{\\rtf")))
            return;
        const QString plain = stripRtf(text).trimmed();
        // A text that comes again, such as a repeated chorus, is kept once, at its first place.
        if (plain.isEmpty() || seen.contains(plain))
            return;
        seen.insert(plain);
        texts << plain;
    };
    walker.walk(bytes);
    if (texts.isEmpty())
        return std::nullopt;
    ParsedSong parsed;
    parsed.song.title = titleOf(path);
    parsed.song.source = SongSource::propresenter;
    parsed.song.sourcePath = path;
    parsed.song.importedAt = now();
    for (int i = 0; i < texts.size(); ++i)
        parsed.sections.push_back({std::nullopt, i, texts.at(i)});
    return parsed;
}

bool ProPresenterImporter::verifyMatch(const QString& file) const {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(16);
    if (head.isEmpty())
        return false;
    int binary = 0;
    for (char c : head) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes from 0x80 up count as binary here, while the walker's text test takes them as
        // printable.
        if (!(b == '\t' || b == '\n' || b == '\r' || (b >= 0x20 && b <= 0x7E)))
            ++binary;
    }
    // With a full head of 16 bytes the limit is 6.4, so 7 unprintable bytes are needed; a shorter
    // file is measured by its own length.
    return double(binary) >= 0.4 * double(head.size());
}

ScanResult ProPresenterImporter::parseFromDirectory(const QString& folder) const {
    // Outside the try below: a folder that cannot be listed fails the whole scan, while a bad file
    // costs only itself.
    const QStringList files = listFilesRecursive(folder, &hasExt);
    ScanResult result;
    result.scanned = int(files.size());
    result.files = fingerprinted(files);
    for (const QString& file : files) {
        try {
            // A file that is no song, or has no lyrics, gives nothing and is not listed as
            // skipped, yet it stays in scanned and in files.
            if (auto song = parsePro(file))
                result.songs.push_back(std::move(*song));
        } catch (const std::exception& e) {
            debugPrint(QStringLiteral("PP parse failed for %1: %2")
                           .arg(file, QString::fromUtf8(e.what())));
            result.skipped.push_back({file, skipReason(e, QStringLiteral("ProPresenter song"))});
        }
    }
    if (result.songs.empty())
        result.note = kNoSongsFound;
    return result;
}

std::vector<LibraryFile> ProPresenterImporter::libraryFiles(const QString& folder) const {
    // Tested here because listFilesRecursive throws for a missing folder, where this should answer
    // with an empty list.
    if (!isDirectory(folder))
        return {};
    return fingerprinted(listFilesRecursive(folder, &hasExt));
}

int ProPresenterImporter::countFilesAtPath(const QString& folder) const {
    if (!isDirectory(folder))
        return 0;
    return int(listFilesRecursive(folder, &hasExt).size());
}

} // namespace qv::songs
