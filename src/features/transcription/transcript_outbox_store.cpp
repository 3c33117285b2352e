/*
 * Keeps the unsent transcript document in one JSON file and hands out the run's store. A load
 * turns every failure into null, so a caller cannot tell a missing file from an unreadable one. A
 * save replaces the whole file or, for null, removes it. Failures are only logged, never thrown.
 */
#include "features/transcription/transcript_outbox_store.h"

#include "base/log/debug_print.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace qv::transcription {

FileTranscriptOutboxStore::FileTranscriptOutboxStore(QString path) : path_(std::move(path)) {}

QString FileTranscriptOutboxStore::defaultPath() {
    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(support).filePath(QStringLiteral("quorvantis/transcript-outbox.json"));
}

Json FileTranscriptOutboxStore::load() {
    QFile file(path_);
    if (!file.exists())
        return nullptr;
    if (!file.open(QIODevice::ReadOnly)) {
        debugPrint(
            QStringLiteral("[transcript-save] cannot read %1: %2").arg(path_, file.errorString()));
        return nullptr;
    }
    // The broken file stays on disk until the next save replaces or removes it.
    std::optional<Json> document = tryParseJson(file.readAll());
    if (!document) {
        debugPrint(
            QStringLiteral("[transcript-save] %1 is no JSON; its lines are lost").arg(path_));
        return nullptr;
    }
    return *document;
}

void FileTranscriptOutboxStore::save(const Json& document) {
    if (document.is_null()) {
        // A file that is already absent counts as removed, so clearing twice logs nothing.
        if (QFile::exists(path_) && !QFile::remove(path_))
            debugPrint(QStringLiteral("[transcript-save] cannot remove %1").arg(path_));
        return;
    }
    const QString folder = QFileInfo(path_).absolutePath();
    QSaveFile file(path_);
    const QByteArray text = dumpJson(document);
    // The order matters: the folder must exist before the file can open. QSaveFile writes beside
    // the target and swaps it in at commit(), so a failure at any step leaves the earlier document
    // intact.
    if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) ||
        file.write(text) != text.size() || !file.commit())
        debugPrint(QStringLiteral("[transcript-save] cannot keep unsent lines in %1: %2")
                       .arg(path_, file.errorString()));
}

const state::Provider<std::shared_ptr<TranscriptOutboxStore>>
    transcriptOutboxStoreProvider("transcriptOutboxStoreProvider", [](state::Ref&) {
        return std::shared_ptr<TranscriptOutboxStore>(
            std::make_shared<FileTranscriptOutboxStore>(FileTranscriptOutboxStore::defaultPath()));
    });

} // namespace qv::transcription
