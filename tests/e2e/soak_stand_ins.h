#pragma once

// The soak's service stand-ins (the development service, its realtime server
// and the speech stand-in) in a child process (tests/e2e/stand_ins), so that
// what the soak measures of the program (resident memory, CPU, event loop) is
// the program's own. The speech stand-in replays the timed script given here;
// each final result it sends is reported with its time on the steady clock.

#include "base/json/json.h"
#include "support/fake_stt_server.h"

#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QTemporaryFile>
#include <functional>
#include <map>

namespace qv::test {

// Milliseconds on the steady clock, the same in every process of the machine.
double steadyMs();

class SoakStandIns {
public:
    // Starts the stand-ins with this script; check ready(). With
    // `reportWords` each interim result is reported too (onWords).
    explicit SoakStandIns(const QList<FakeSttServer::TimedLine>& script, bool reportWords = false);
    ~SoakStandIns();

    bool ready() const { return ready_; }
    // What points the program at the stand-ins (ProgramFixture::useService).
    const QList<QPair<QString, QString>>& environment() const { return environment_; }
    // Each final result of the script as it went out: its line, at (steadyMs()).
    std::function<void(int line, double atMs)> onFinal;
    // Each interim result of the script as it went out: its line, how many of
    // the line's words it holds, at (steadyMs()).
    std::function<void(int line, int words, double atMs)> onWords;

    // Asks the stand-ins (see the host's questions) and waits for the answer;
    // null when none came.
    Json ask(Json question, int timeoutMs = 10000);

private:
    void readOutput();

    QTemporaryFile scriptFile_;
    QProcess process_;
    QByteArray pending_;
    bool ready_ = false;
    QList<QPair<QString, QString>> environment_;
    int nextQuestion_ = 0;
    std::map<int, Json> answers_;
};

} // namespace qv::test
