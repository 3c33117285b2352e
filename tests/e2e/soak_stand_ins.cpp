#include "soak_stand_ins.h"

#include "support/test_util.h"

#include <chrono>
#include <gtest/gtest.h>

namespace qv::test {

double steadyMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

SoakStandIns::SoakStandIns(const QList<FakeSttServer::TimedLine>& script, bool reportWords) {
    if (!scriptFile_.open()) {
        ADD_FAILURE() << "cannot write the speech script";
        return;
    }
    QByteArray text;
    // One row per script line, seconds first: 12.5 and "Amen" become "12.500 Amen".
    for (const FakeSttServer::TimedLine& line : script)
        text += QByteArray::number(line.atSeconds, 'f', 3) + ' ' + line.text.toUtf8() + '\n';
    scriptFile_.write(text);
    // The child opens the file by name, so the buffered rows must reach it before the start.
    scriptFile_.flush();
    // The stand-ins' request log goes where the program's own log goes.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { readOutput(); });
    QStringList arguments{scriptFile_.fileName()};
    if (reportWords)
        arguments << QStringLiteral("--words");
    process_.start(QStringLiteral(QV_SOAK_STAND_INS), arguments);
    // Stops early if the child exits, rather than sitting out the 20 seconds.
    if (!waitUntil([this] { return ready_ || process_.state() == QProcess::NotRunning; }, 20000) ||
        !ready_)
        ADD_FAILURE() << "the service stand-ins did not start: "
                      << process_.errorString().toStdString();
}

SoakStandIns::~SoakStandIns() {
    // Without this, output arriving during the waits below could still call onFinal or onWords
    // while the object is being destroyed.
    QObject::disconnect(&process_, nullptr, nullptr, nullptr);
    if (process_.state() == QProcess::NotRunning)
        return;
    // Closing their input ends the stand-ins.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

void SoakStandIns::readOutput() {
    pending_ += process_.readAllStandardOutput();
    // A read may end mid-line; the unfinished rest stays in pending_ until its newline comes.
    for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
        // With exceptions off, a line that is not JSON gives a discarded value, which the object
        // check skips.
        const Json message = Json::parse(pending_.left(end).toStdString(), nullptr, false);
        pending_.remove(0, end + 1);
        if (!message.is_object())
            continue;
        const std::string event = message.value("event", std::string());
        if (event == "final") {
            if (onFinal)
                onFinal(message.value("line", -1), double(message.value("ns", qint64(0))) / 1e6);
        } else if (event == "words") {
            if (onWords)
                onWords(message.value("line", -1), message.value("words", 0),
                        double(message.value("ns", qint64(0))) / 1e6);
        } else if (event == "answer") {
            answers_[message.value("id", -1)] = message;
        } else if (event == "ready") {
            for (const Json& pair : message.value("environment", Json::array()))
                environment_.append({QString::fromStdString(pair.at(0).get<std::string>()),
                                     QString::fromStdString(pair.at(1).get<std::string>())});
            ready_ = true;
        }
    }
}

Json SoakStandIns::ask(Json question, int timeoutMs) {
    // A fresh id per question keeps a late answer from being taken for a later question's.
    const int id = ++nextQuestion_;
    question["id"] = id;
    process_.write(QByteArray::fromStdString(question.dump()) + '\n');
    if (!waitUntil([&] { return answers_.contains(id); }, timeoutMs))
        return Json();
    Json answer = std::move(answers_[id]);
    answers_.erase(id);
    return answer;
}

} // namespace qv::test
