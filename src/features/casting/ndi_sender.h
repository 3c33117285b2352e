#pragma once

#include "features/casting/ndi_bindings.h"
#include "platform/state/providers.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace qv::casting {

// One NDI source sending RGBA frames. Throws Error with the text the operator
// reads (what failed, what to do) when the runtime is missing, refuses to
// start or accepts no source name, and for a frame whose size does not match
// its buffer.
class NdiSender {
public:
    static constexpr const char* kBaseName = "QuorVantis Live Verse";

    explicit NdiSender(QStringList candidates = NdiBindings::productionCandidates());
    ~NdiSender();
    NdiSender(const NdiSender&) = delete;
    NdiSender& operator=(const NdiSender&) = delete;

    void start();
    // The runtime's send is synchronous and reads the pixels only while it
    // runs, so the shared frame buffer goes to it as it is.
    void sendFrame(const QByteArray& rgba, int width, int height);
    void stop();
    void dispose();

    bool sending() const { return instance_ != nullptr; }
    const std::optional<QString>& activeName() const { return activeName_; }

    // The six names tried in order ("QuorVantis Live Verse", " (#2)" to
    // " (#5)", then the Unix time in seconds in brackets).
    static QStringList candidateNames(qint64 unixSeconds);
    // What the operator reads when no candidate opened: what is missing,
    // what to do and where it was looked for.
    static QString runtimeMissingText(const QStringList& candidates);

private:
    QStringList candidates_;
    std::shared_ptr<NdiBindings> bindings_;
    void* instance_ = nullptr;
    bool initialized_ = false;
    std::optional<QString> activeName_;
};

// The list of places the runtime is looked for (tests point it at the fake).
extern const state::Provider<QStringList> ndiRuntimeCandidatesProvider;
extern const state::Provider<std::shared_ptr<NdiSender>> ndiSenderProvider;

} // namespace qv::casting
