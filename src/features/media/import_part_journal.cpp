#include "features/media/import_part_journal.h"

#include "base/json/json.h"
#include "base/log/debug_print.h"
#include "features/media/media_probe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <filesystem>

namespace qv::media {

namespace {

// The part files the imports of this run are writing now (UI thread only).
QSet<QString>& partsBeingWritten() {
    static QSet<QString> parts;
    return parts;
}

QString keyOf(const QString& partPath) {
    return QFileInfo(partPath).absoluteFilePath();
}

} // namespace

ImportPartJournal::ImportPartJournal(QString path) : path_(std::move(path)) {}

QString ImportPartJournal::defaultPath() {
    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(support).filePath(QStringLiteral("quorvantis/media-import-parts.json"));
}

QStringList ImportPartJournal::noted() const {
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const auto json = tryParseJson(file.read(4 * 1024 * 1024));
    QStringList parts;
    if (!json || !json->is_object() || !json->contains("parts") || !(*json)["parts"].is_array()) {
        debugPrint(QStringLiteral("ImportPartJournal: unreadable ") + path_);
        return parts;
    }
    for (const Json& part : (*json)["parts"])
        if (part.is_string())
            parts << fromStd(part.get<std::string>());
    return parts;
}

void ImportPartJournal::write(const QStringList& parts) const {
    Json list = Json::array();
    for (const QString& part : parts)
        list.push_back(toStd(part));
    QDir().mkpath(QFileInfo(path_).absolutePath());
    QSaveFile file(path_);
    const QByteArray bytes = dumpJson(Json{{"parts", list}});
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        debugPrint(QStringLiteral("ImportPartJournal: could not write ") + path_);
}

void ImportPartJournal::begin(const QString& partPath) {
    const QString key = keyOf(partPath);
    partsBeingWritten().insert(key);
    QStringList parts = noted();
    if (!parts.contains(key)) {
        parts << key;
        write(parts);
    }
}

void ImportPartJournal::end(const QString& partPath) {
    const QString key = keyOf(partPath);
    partsBeingWritten().remove(key);
    QStringList parts = noted();
    if (parts.removeAll(key) > 0)
        write(parts);
}

QStringList ImportPartJournal::sweep() {
    const QStringList parts = noted();
    if (parts.isEmpty())
        return {};
    QStringList kept;
    QStringList deleted;
    for (const QString& part : parts) {
        if (partsBeingWritten().contains(part)) {
            kept << part;
            continue;
        }
        // Only a plain file under a part name: what the importer writes.
        const std::filesystem::path file(part.toStdString());
        std::error_code ec;
        const auto status = std::filesystem::symlink_status(file, ec);
        if (ec || !std::filesystem::exists(status))
            continue; // gone already: crossed off
        if (!std::filesystem::is_regular_file(status) ||
            !MediaProbe::isPartFile(QFileInfo(part).fileName()))
            continue; // not ours to delete
        if (!std::filesystem::remove(file, ec) || ec) {
            kept << part;
            continue;
        }
        deleted << part;
    }
    if (kept != parts)
        write(kept);
    return deleted;
}

} // namespace qv::media
