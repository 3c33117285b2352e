// The service stand-ins of the soak (tests/e2e/soak_stand_ins.h) in a process
// of their own, so that the program's memory and event loop are its own: the
// development service, its realtime server and the speech stand-in on loopback
// ports, the speech stand-in replaying a timed script without keeping audio.
//
//   quorvantis_soak_stand_ins <timed script file> [--words]
//
// One JSON object a line on standard output: first {"event":"ready",
// "environment":[[name, value], ...]}, then {"event":"final","line":i,"ns":t}
// right after each scripted final result went out (t on the steady clock,
// which every process of the machine shares), with --words also
// {"event":"words","line":i,"words":k,"ns":t} after each interim result (its
// first k words), and an answer per question.
// Questions come a line each on standard input:
//   {"ask":"live","id":n,"channel":c}   open speech connections, subscribers of c
//   {"ask":"counts","id":n}             transcript batches and lines stored
//   {"ask":"note","id":n,"note":id}     a note's content as stored
//   {"ask":"records","id":n,"note":id}  what the service stored, in full
// The process ends when standard input closes.

#include "base/json/json.h"
#include "support/dev_notes_data.h"
#include "support/dev_service.h"
#include "support/fake_realtime_server.h"
#include "support/fake_service.h"
#include "support/fake_stt_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QWebSocket>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

using qv::Json;
using qv::test::DevService;
using qv::test::RecordedRequest;

void say(const Json& message) {
    const std::string line = message.dump() + '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

qint64 steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::vector<Json> storedChunks(DevService& dev, int* batches) {
    std::vector<Json> chunks;
    *batches = 0;
    for (const RecordedRequest& r : dev.service().requests()) {
        if (r.method != "POST" || !r.path().endsWith("/transcript-batch"))
            continue;
        ++*batches;
        for (const Json& c : r.json().value("chunks", Json::array()))
            chunks.push_back(c);
    }
    return chunks;
}

Json answer(DevService& dev, const Json& question) {
    const std::string ask = question.value("ask", std::string());
    Json out{{"event", "answer"}, {"id", question.value("id", 0)}};
    if (ask == "live") {
        int open = 0;
        for (const auto& c : dev.speech().connections())
            if (c->socket)
                ++open;
        out["speechConnections"] = open;
        out["subscribers"] =
            dev.realtime()
                .subscribers(QString::fromStdString(question.value("channel", std::string())))
                .size();
    } else if (ask == "counts") {
        int batches = 0;
        out["chunks"] = storedChunks(dev, &batches).size();
        out["batches"] = batches;
    } else if (ask == "note") {
        const QString note = QString::fromStdString(question.value("note", std::string()));
        out["noteContent"] = dev.notes().note(note).value("content", Json()).dump();
    } else if (ask == "records") {
        int batches = 0;
        out["chunks"] = storedChunks(dev, &batches);
        out["batches"] = batches;
        int metrics = 0;
        for (const RecordedRequest& r : dev.service().requests())
            if (r.method == "POST" && r.path().endsWith("/detect-metrics-batch"))
                metrics += int(r.json().value("metrics", Json::array()).size());
        out["metrics"] = metrics;
        out["detectCalls"] = dev.service().requests("POST", "/api/v1/detect-gemini").size();
        const QString note = QString::fromStdString(question.value("note", std::string()));
        out["noteSaves"] = dev.service().requests("PUT", "/api/v1/notes/" + note).size();
        out["noteContent"] = dev.notes().note(note).value("content", Json()).dump();
    } else {
        out["error"] = "unknown question";
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool words = argc == 3 && std::strcmp(argv[2], "--words") == 0;
    if (argc != 2 && !words) {
        std::fprintf(stderr, "usage: quorvantis_soak_stand_ins <timed script file> [--words]\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    QString why;
    const auto script =
        qv::test::FakeSttServer::parseTimedScript(QString::fromUtf8(file.readAll()), &why);
    if (!script) {
        std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(why));
        return 2;
    }

    DevService dev(0, 0);
    if (!dev.isListening()) {
        std::fprintf(stderr, "the stand-ins could not listen on loopback\n");
        return 1;
    }
    dev.speech().setTimedScript(*script);
    // A long run's audio is counted, not kept.
    dev.speech().setKeepAudio(false);
    dev.speech().onScriptedFinal = [](int line) {
        say({{"event", "final"}, {"line", line}, {"ns", steadyNs()}});
    };
    if (words)
        dev.speech().onScriptedWords = [](int line, int count) {
            say({{"event", "words"}, {"line", line}, {"words", count}, {"ns", steadyNs()}});
        };

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, qsizetype(n));
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            const Json question = Json::parse(line.toStdString(), nullptr, false);
            say(question.is_object() ? answer(dev, question)
                                     : Json{{"event", "answer"}, {"error", "not JSON"}});
        }
    });

    Json environment = Json::array();
    for (const auto& [name, value] : dev.environment())
        environment.push_back({name.toStdString(), value.toStdString()});
    say({{"event", "ready"}, {"environment", environment}});
    return app.exec();
}
