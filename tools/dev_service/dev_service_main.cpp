// The local development service: the service API with a seeded staff account,
// the realtime server and the sign-in step, on loopback ports.
//   quorvantis_dev_service [--port N] [--realtime-port N] [--speech-port N]
//                          [--env-file PATH] [--speech-script PATH] [--token-file PATH]
//                          [--speech-down-while PATH]
// It prints the environment that points the application at it
// (scripts/dev-run.sh does all of this in one command).
#include "support/dev_admin_data.h"
#include "support/dev_service.h"
#include "support/fake_stt_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTimer>
#include <cstdio>

namespace {

// An option that is not given yields the fallback unchecked. A value that is not a whole number,
// is negative or is above 65535 ends the process with status 2, so callers never see a failure.
quint16 portOption(const QCommandLineParser& args, const QString& name, quint16 fallback) {
    if (!args.isSet(name))
        return fallback;
    bool ok = false;
    const uint port = args.value(name).toUInt(&ok);
    // The range is tested before the value is narrowed: 65537 would otherwise wrap to port 1 in a
    // quint16. 0 passes and asks for any free port.
    if (!ok || port > 65535) {
        std::fprintf(stderr, "--%s takes a port number (0 for any free one)\n", qPrintable(name));
        std::exit(2);
    }
    return quint16(port);
}

// Where the sign-in tokens outlive a restart, unless --token-file says
// otherwise.
QString defaultTokenFile() {
    // An unset variable and an empty one both read as an empty string here, so both lead to
    // .local/state under the home folder.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty())
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/quorvantis-dev-service/tokens");
}

} // namespace

// The steps run in a fixed order: options, listening, tokens, speech script, and last the
// environment, so whoever waits for the printed exports or the env file finds the service already
// set up. Status 2 means a bad port or speech script; status 1 means the ports, the token file or
// the env file failed.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser args;
    args.setApplicationDescription(QStringLiteral("QuorVantis local development service"));
    args.addHelpOption();
    args.addOption({QStringLiteral("port"),
                    QStringLiteral("API and sign-in port (default %1).")
                        .arg(qv::test::DevService::kDefaultPort),
                    QStringLiteral("port")});
    args.addOption({QStringLiteral("realtime-port"),
                    QStringLiteral("Realtime port (default %1).")
                        .arg(qv::test::DevService::kDefaultRealtimePort),
                    QStringLiteral("port")});
    args.addOption({QStringLiteral("speech-port"),
                    QStringLiteral("Speech stand-in port (default %1).")
                        .arg(qv::test::DevService::kDefaultSpeechPort),
                    QStringLiteral("port")});
    args.addOption({QStringLiteral("speech-down-while"),
                    QStringLiteral("Take the speech stand-in down while this file exists: it drops "
                                   "its connections and refuses new ones until the file is gone."),
                    QStringLiteral("path")});
    args.addOption({QStringLiteral("token-file"),
                    QStringLiteral("Keep the sign-in tokens in this file, so that a restarted "
                                   "service still knows a signed-in program (default %1; \"\" "
                                   "keeps them in memory only).")
                        .arg(defaultTokenFile()),
                    QStringLiteral("path")});
    args.addOption({QStringLiteral("env-file"),
                    QStringLiteral("Also write the environment, as shell assignments, to this "
                                   "file once listening."),
                    QStringLiteral("path")});
    args.addOption(
        {QStringLiteral("speech-script"),
         QStringLiteral("Have the speech stand-in say this file instead of its sermon: one line "
                        "each, the time in seconds of audio (\"12.5\" or \"1:05\") and the words "
                        "said, spoken commands included; \"#\" starts a comment."),
         QStringLiteral("path")});
    // Handles --help and unknown options by ending the process itself, so the code below only sees
    // options that parsed.
    args.process(app);

    const quint16 port =
        portOption(args, QStringLiteral("port"), qv::test::DevService::kDefaultPort);
    const quint16 realtimePort = portOption(args, QStringLiteral("realtime-port"),
                                            qv::test::DevService::kDefaultRealtimePort);
    // Fixed, as the other two: a program started against this service keeps
    // the address it was given, also across a restart of the service.
    const quint16 speechPort =
        portOption(args, QStringLiteral("speech-port"), qv::test::DevService::kDefaultSpeechPort);
    qv::test::DevService dev(port, realtimePort, speechPort);
    if (!dev.isListening()) {
        // These are the ports asked for, not the ones bound, so a port left to the system shows as
        // 0 in this message.
        std::fprintf(stderr,
                     "The development service could not listen on 127.0.0.1 ports %u, %u and "
                     "%u: are they taken?\n",
                     unsigned(port), unsigned(realtimePort), unsigned(speechPort));
        return 1;
    }
    // Tested with isSet and not by an empty value, because the two differ: no option means the
    // default file, while an explicit "" stays empty and skips keepTokensIn below.
    const QString tokenFile = args.isSet(QStringLiteral("token-file"))
                                  ? args.value(QStringLiteral("token-file"))
                                  : defaultTokenFile();
    if (!tokenFile.isEmpty() && !dev.keepTokensIn(tokenFile)) {
        std::fprintf(stderr, "Cannot read %s\n", qPrintable(tokenFile));
        return 1;
    }

    // Read and parsed before the event loop starts, so a script that does not parse stops the
    // service at once and not in the middle of a session.
    if (args.isSet(QStringLiteral("speech-script"))) {
        const QString path = args.value(QStringLiteral("speech-script"));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "Cannot read %s\n", qPrintable(path));
            return 2;
        }
        QString why;
        const auto script =
            qv::test::FakeSttServer::parseTimedScript(QString::fromUtf8(file.readAll()), &why);
        if (!script) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(why));
            return 2;
        }
        dev.speech().setTimedScript(*script);
    }

    // The speech stand-in goes away while a file exists (the program then
    // shows its reconnecting state) and comes back when it is removed.
    QTimer speechSwitch;
    if (args.isSet(QStringLiteral("speech-down-while"))) {
        const QString flag = args.value(QStringLiteral("speech-down-while"));
        QObject::connect(
            &speechSwitch, &QTimer::timeout, &dev, [&dev, flag, down = false]() mutable {
                const bool now = QFile::exists(flag);
                // Acts on a change only. Without this, open connections would be aborted again on
                // every tick while the file exists.
                if (now == down)
                    return;
                down = now;
                std::fprintf(stderr, "[dev-service] speech stand-in %s\n", down ? "down" : "back");
                // The mode changes before the connections are dropped, so a client that reconnects
                // at once already meets the refusal.
                dev.speech().setMode(down ? qv::test::FakeSttServer::Mode::RefuseHandshake
                                          : qv::test::FakeSttServer::Mode::Accept);
                if (down)
                    dev.speech().abortAll();
            });
        // The file is polled five times a second. One that is created and removed between two
        // ticks goes unnoticed.
        speechSwitch.start(200);
    }

    // New telemetry on the admin channel, so the console's live feed moves.
    dev.admin().startEventStream();

    // Built once and used twice, so the env file and the printed text hold the same assignments.
    QByteArray exports;
    for (const auto& [name, value] : dev.environment())
        exports += "export " + name.toUtf8() + "='" + value.toUtf8() + "'\n";
    if (args.isSet(QStringLiteral("env-file"))) {
        // QSaveFile writes to a temporary file and puts it in place on commit, so a script waiting
        // for this path never reads half an environment. The checks stop at the first failure, and
        // leaving without a commit keeps an earlier file as it was.
        QSaveFile file(args.value(QStringLiteral("env-file")));
        if (!file.open(QIODevice::WriteOnly) || file.write(exports) != exports.size() ||
            !file.commit()) {
            std::fprintf(stderr, "Cannot write %s\n",
                         qPrintable(args.value(QStringLiteral("env-file"))));
            return 1;
        }
    }
    // The ports are asked of the service and not taken from the options, since an option of 0 does
    // not tell which port was bound.
    std::printf("QuorVantis development service\n"
                "  API and sign-in  %s\n"
                "  realtime         ws://127.0.0.1:%u\n"
                "  speech to text   ws://127.0.0.1:%u\n"
                "  account          %s (staff)\n"
                "Start the application with:\n%s",
                qPrintable(dev.baseUrl()), unsigned(dev.realtimePort()),
                unsigned(dev.speech().port()), dev.user().value("email", std::string()).c_str(),
                exports.constData());
    // Output to a pipe or file is held in a buffer, and exec() does not return while the service
    // runs. Without the flush a script reading this text could wait for it without end.
    std::fflush(stdout);
    return app.exec();
}
