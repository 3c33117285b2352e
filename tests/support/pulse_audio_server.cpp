/*
 * Runs a PulseAudio daemon as a child process and steers it through short pactl runs. Starting it
 * prepares a scratch folder, waits until the daemon answers, and only then points this process's
 * environment at it. Microphones are pipe sources whose FIFOs lie in that folder, so loading one,
 * writing to it and unloading it all go by its name or module index. The shared instance is kept
 * for the life of the application object, because the environment and Qt's audio backend stay
 * bound to one daemon.
 */
#include "support/pulse_audio_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <optional>

#include <csignal>
#include <sys/prctl.h>

namespace qv::test {

namespace {
constexpr int kStartTimeoutMs = 10'000;
constexpr int kPactlTimeoutMs = 5'000;
} // namespace

// Each failure returns before this process's environment is changed, and dropping the half-built
// server stops its daemon and removes its folder.
std::unique_ptr<PulseAudioServer> PulseAudioServer::start(QString* whyNot) {
    const auto fail = [whyNot](const QString& why) {
        if (whyNot)
            *whyNot = why;
        return std::unique_ptr<PulseAudioServer>();
    };
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (daemon.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty())
        return fail(QStringLiteral("pulseaudio or pactl is not installed"));

    std::unique_ptr<PulseAudioServer> server(new PulseAudioServer);
    if (!server->dir_.isValid())
        return fail(QStringLiteral("no scratch folder: ") + server->dir_.errorString());
    const QDir dir(server->dir_.path());
    dir.mkpath(QStringLiteral("home"));
    dir.mkpath(QStringLiteral("run"));
    // XDG_RUNTIME_DIR has to be accessible to its owner alone.
    QFile::setPermissions(dir.filePath(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString socket = dir.filePath(QStringLiteral("native"));
    server->address_ = QStringLiteral("unix:") + socket;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Home, runtime and configuration folders all move into the scratch folder, so the daemon
    // neither reads nor writes the user's own PulseAudio files.
    env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("home/.config")));
    env.remove(QStringLiteral("PULSE_SERVER"));
    // Off the session bus: a daemon there claims the bus's one PulseAudio
    // name, and every other test's daemon on the same bus would refuse to run.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-session-bus")));
    server->daemon_.setProcessEnvironment(env);
    server->daemon_.setProcessChannelMode(QProcess::MergedChannels);
    // A test process that crashes takes its daemon with it.
    server->daemon_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // Staying in the foreground keeps the daemon a direct child, so its state and its termination
    // can be followed through daemon_. The idle time of -1 keeps it up while no client is
    // connected, and -n skips the default startup script, leaving just the two modules loaded
    // here. Anonymous access lets clients in without a matching cookie.
    server->daemon_.start(
        daemon,
        {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
         QStringLiteral("-n"), QStringLiteral("--use-pid-file=no"),
         QStringLiteral("--log-target=stderr"),
         QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + socket,
         QStringLiteral("--load=module-null-sink sink_name=qv_sink")});
    if (!server->daemon_.waitForStarted(kStartTimeoutMs))
        return fail(QStringLiteral("pulseaudio did not start: ") + server->daemon_.errorString());

    // A started process may not be listening on its socket yet, so it is asked until it answers.
    // The deadline is looked at after a failed try, and one try can itself take up to
    // kPactlTimeoutMs, so the wait can run past ten seconds.
    QDeadlineTimer deadline(kStartTimeoutMs);
    while (!server->pactl({QStringLiteral("info")})) {
        if (server->daemon_.state() == QProcess::NotRunning || deadline.hasExpired())
            return fail(QStringLiteral("pulseaudio did not come up: ") +
                        QString::fromLocal8Bit(server->daemon_.readAll()).trimmed());
        QThread::msleep(50);
    }

    // This process's clients (Qt's audio backend) talk to this daemon only and
    // never spawn one of their own.
    const QString clientConf = dir.filePath(QStringLiteral("client.conf"));
    QFile conf(clientConf);
    if (conf.open(QIODevice::WriteOnly))
        conf.write("autospawn = no\n");
    conf.close();
    // These hold for the whole process and are not put back when the server is destroyed.
    qputenv("PULSE_SERVER", server->address_.toLocal8Bit());
    qputenv("PULSE_CLIENTCONFIG", clientConf.toLocal8Bit());
    qputenv("PULSE_COOKIE", dir.filePath(QStringLiteral("home/cookie")).toLocal8Bit());
    return server;
}

PulseAudioServer* PulseAudioServer::shared(QString* whyNot) {
    static std::unique_ptr<PulseAudioServer> server;
    static QString failure;
    static bool tried = false;
    // A failed start is remembered as well: later callers get the same reason at once instead of
    // waiting through another attempt.
    if (!tried) {
        tried = true;
        server = start(&failure);
        // Runs while the application object is being destroyed, ahead of the destruction of
        // statics. The flag stays set, so a call after that gets null and no second daemon.
        if (server)
            qAddPostRoutine([] { server.reset(); });
    }
    if (!server && whyNot)
        *whyNot = failure;
    return server.get();
}

// Asks politely first, then kills after three seconds. Waiting for the end matters because the
// scratch folder, declared before the process, is removed after it.
PulseAudioServer::~PulseAudioServer() {
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        if (!daemon_.waitForFinished(3000))
            daemon_.kill();
        daemon_.waitForFinished(3000);
    }
}

std::optional<QString> PulseAudioServer::pactl(const QStringList& args) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), QDir(dir_.path()).filePath(QStringLiteral("home")));
    process.setProcessEnvironment(env);
    // The address is passed explicitly, since start() calls this before PULSE_SERVER is set.
    process.start(QStringLiteral("pactl"),
                  QStringList{QStringLiteral("--server=") + address_} + args);
    // A timeout, a crash and a non-zero exit code all count as failure; pactl's error output is
    // not passed on.
    if (!process.waitForFinished(kPactlTimeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(1000);
        return std::nullopt;
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

QString PulseAudioServer::fifoPath(const QString& name) const {
    return QDir(dir_.path()).filePath(name + QStringLiteral(".fifo"));
}

int PulseAudioServer::loadPipeSource(const QString& name, const QString& description) {
    // The nested quotes keep a description with spaces together as one property value.
    const auto index = pactl(
        {QStringLiteral("load-module"), QStringLiteral("module-pipe-source"),
         QStringLiteral("source_name=") + name, QStringLiteral("file=") + fifoPath(name),
         QStringLiteral("format=s16le"), QStringLiteral("rate=16000"), QStringLiteral("channels=1"),
         QStringLiteral("source_properties='device.description=\"%1\"'").arg(description)});
    // On success pactl prints the new module's index, so "23" and a line break become 23. Output
    // that is not a number gives -1, just as a failed command does.
    bool ok = false;
    const int value = index ? index->trimmed().toInt(&ok) : -1;
    return ok ? value : -1;
}

bool PulseAudioServer::unloadModule(int index) {
    // Judged by the exit code alone, as an empty output is still a value.
    return pactl({QStringLiteral("unload-module"), QString::number(index)}).has_value();
}

bool PulseAudioServer::writeToPipe(const QString& name, const QByteArray& pcm) {
    QFile fifo(fifoPath(name));
    if (!fifo.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    qint64 written = 0;
    // A write may take only part of the data, so the rest is offered again from where it stopped.
    // When the pipe is full the call blocks until the source has read some of it.
    while (written < pcm.size()) {
        const qint64 n = fifo.write(pcm.constData() + written, pcm.size() - written);
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

int PulseAudioServer::recordingCount() {
    const auto out =
        pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")});
    // Keeps a failed query apart from a server without recordings, whose empty output counts as 0.
    if (!out)
        return -1;
    return int(out->split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
}

void SharedPulseAudioFirst::SetUp() {
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
        // Counts the tests left after filtering, so a run that leaves the suite out starts no
        // daemon. A failure to start is not reported here; shared() keeps the reason for the test
        // that asks next.
        if (suite.name() == suite_ && suite.test_to_run_count() > 0) {
            PulseAudioServer::shared(nullptr);
            return;
        }
    }
}

} // namespace qv::test
