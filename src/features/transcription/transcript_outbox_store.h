#pragma once

// Where the transcript lines that are still to reach the service are kept on
// this computer, so a program that is closed, killed or loses its connection
// sends them later. One document, replaced whole on every change.

#include "base/json/json.h"
#include "platform/state/providers.h"

#include <QString>
#include <memory>

namespace qv::transcription {

class TranscriptOutboxStore {
public:
    virtual ~TranscriptOutboxStore() = default;
    // The kept document; null when there is none or it cannot be read.
    virtual Json load() = 0;
    // Replaces the document; null removes it. Failures are the store's: the
    // lines stay in memory for this run.
    virtual void save(const Json& document) = 0;
};

// A file, replaced atomically.
class FileTranscriptOutboxStore final : public TranscriptOutboxStore {
public:
    explicit FileTranscriptOutboxStore(QString path);

    // "quorvantis/transcript-outbox.json" in the application's data folder of
    // the profile the process runs in now.
    static QString defaultPath();

    Json load() override;
    void save(const Json& document) override;
    const QString& path() const { return path_; }

private:
    QString path_;
};

// Kept in memory only (tests).
class MemoryTranscriptOutboxStore final : public TranscriptOutboxStore {
public:
    Json load() override { return document_; }
    void save(const Json& document) override { document_ = document; }

private:
    Json document_;
};

// The run's store: the file of the default path.
extern const state::Provider<std::shared_ptr<TranscriptOutboxStore>> transcriptOutboxStoreProvider;

} // namespace qv::transcription
