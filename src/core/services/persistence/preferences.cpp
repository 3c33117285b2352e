/*
 * Keeps preferences as typed values, either in memory alone or in memory with a settings file
 * behind it. The file-backed form loads every key at construction and answers reads from that
 * copy. A change updates the copy first and is then queued for the writer's thread, which saves
 * changes in batches. The copy has no lock, so one thread must make all calls on a
 * SettingsPreferences object; only the queue is shared with the writer.
 */
#include "core/services/persistence/preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace qv {

std::optional<QString> Preferences::getString(const QString& key) const {
    auto v = value(key);
    if (!v || v->typeId() != QMetaType::QString)
        return std::nullopt;
    return v->toString();
}

// Only integer types count: a stored 3.0 or "3" gives nothing rather than being converted.
std::optional<qint64> Preferences::getInt(const QString& key) const {
    auto v = value(key);
    if (!v)
        return std::nullopt;
    switch (v->typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v->toLongLong();
    default:
        return std::nullopt;
    }
}

// Signed integers are accepted too, so a value stored as 2 reads as 2.0.
std::optional<double> Preferences::getDouble(const QString& key) const {
    auto v = value(key);
    if (!v)
        return std::nullopt;
    switch (v->typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return v->toDouble();
    default:
        return std::nullopt;
    }
}

std::optional<bool> Preferences::getBool(const QString& key) const {
    auto v = value(key);
    if (!v || v->typeId() != QMetaType::Bool)
        return std::nullopt;
    return v->toBool();
}

namespace {

std::unique_ptr<QSettings> openSettings(const QString& iniPath) {
    if (!iniPath.isEmpty())
        return std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // The file QSettings() would use, but in the configuration folder of the
    // environment now: QSettings fixes its folders at its first use in the
    // process, so a later profile would read and write the first one's file.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return std::make_unique<QSettings>(
        QDir(folder).filePath(QCoreApplication::organizationName() + u'/' +
                              QCoreApplication::applicationName() + QStringLiteral(".conf")),
        QSettings::IniFormat);
#else
    return std::make_unique<QSettings>();
#endif
}

} // namespace

// The file's own QSettings, used on the writer's thread alone: each batch of
// changes is applied and synced there, the next batch waiting meanwhile.
class SettingsPreferences::Writer {
public:
    Writer(QString fileName, QSettings::Format format)
        : thread_([this, fileName = std::move(fileName), format] { run(fileName, format); }) {}
    // The stop flag is set under the mutex so that the writer cannot miss it between testing its
    // condition and going to sleep. The join then lasts until run() has written what was still
    // queued.
    ~Writer() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    // A value, or none to remove the key.
    void change(const QString& key, std::optional<QString> text) {
        {
            const std::lock_guard lock(mutex_);
            // A later change to the same key replaces the one still waiting: setting "a" and then
            // "b" may write only "b". The counter still rises for both, so waitWritten() counts
            // changes, not keys.
            pending_.insert(key, std::move(text));
            ++changes_;
        }
        changed_.notify_all();
    }
    void waitWritten() {
        std::unique_lock lock(mutex_);
        // The target is fixed at entry, so changes made by others during the wait do not move it.
        // With 5 changes made and 3 synced, it waits for the batch that brings synced_ to at least
        // 5.
        const quint64 upTo = changes_;
        written_.wait(lock, [&] { return synced_ >= upTo; });
    }
    bool healthy() const { return healthy_; }

private:
    void run(const QString& fileName, QSettings::Format format) {
        // Created here because this QSettings object is to be used on this thread alone.
        QSettings settings(fileName, format);
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return stop_ || !pending_.isEmpty(); });
            // Reached with nothing pending only after a stop, so queued changes are written before
            // the thread ends.
            if (pending_.isEmpty())
                return;
            const QHash<QString, std::optional<QString>> batch = std::exchange(pending_, {});
            // Read under the same lock that took the batch, so it counts exactly the changes
            // handed over so far. If a fourth change arrives while three are being written, upTo
            // stays 3 and the next round takes the fourth.
            const quint64 upTo = changes_;
            // The disk work runs unlocked, so change() does not wait for it.
            lock.unlock();
            for (auto it = batch.cbegin(); it != batch.cend(); ++it) {
                if (it.value())
                    settings.setValue(it.key(), *it.value());
                else
                    settings.remove(it.key());
            }
            settings.sync();
            // Set before synced_ moves on, so whoever returns from waitWritten() sees a result at
            // least as new as the batch it waited for. It is atomic because healthy() reads it
            // without the mutex.
            healthy_ = settings.status() == QSettings::NoError;
            lock.lock();
            synced_ = upTo;
            written_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::condition_variable written_;
    QHash<QString, std::optional<QString>> pending_;
    quint64 changes_ = 0;
    quint64 synced_ = 0;
    bool stop_ = false;
    std::atomic<bool> healthy_{true};
    // Declared last so that the mutex, conditions and counters exist before the thread starts
    // using them.
    std::thread thread_;
};

SettingsPreferences::SettingsPreferences(const QString& iniPath) {
    const std::unique_ptr<QSettings> settings = openSettings(iniPath);
    // The tagged text is kept as it is in the file; value() decodes it at each read.
    for (const QString& key : settings->allKeys())
        values_.insert(key, settings->value(key).toString());
    writer_ = std::make_unique<Writer>(settings->fileName(), settings->format());
}

// Defined here, where Writer is a complete type, as the unique_ptr needs to destroy it.
SettingsPreferences::~SettingsPreferences() = default;

// QSettings' INI format loses value types on reload, so each value is stored
// as text with a one-letter type tag.
namespace {
QString encode(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("b:1") : QStringLiteral("b:0");
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QStringLiteral("i:") + QString::number(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        // Seventeen significant digits bring a double back exactly: 0.1 is stored as
        // "d:0.10000000000000001" and reads as the same number.
        return QStringLiteral("d:") + QString::number(value.toDouble(), 'g', 17);
    default:
        return QStringLiteral("s:") + value.toString();
    }
}

// Undoes encode(): "i:42" gives the integer 42. Only the first tag is removed, so the string
// "b:1", stored as "s:b:1", comes back as a string and not as true. Text without a known tag is
// returned whole.
QVariant decode(const QString& text) {
    const QStringView rest = QStringView(text).mid(2);
    if (text.startsWith(QLatin1String("b:")))
        return rest == QLatin1String("1");
    if (text.startsWith(QLatin1String("i:")))
        return rest.toLongLong();
    if (text.startsWith(QLatin1String("d:")))
        return rest.toDouble();
    if (text.startsWith(QLatin1String("s:")))
        return rest.toString();
    return text;
}
} // namespace

std::optional<QVariant> SettingsPreferences::value(const QString& key) const {
    const auto it = values_.constFind(key);
    if (it == values_.constEnd())
        return std::nullopt;
    return decode(*it);
}

// A read right after this sees the new value, though the file may not have it yet. The result
// tells how the last finished batch went, not this change, and is true until a batch has failed.
bool SettingsPreferences::setValue(const QString& key, const QVariant& value) {
    QString text = encode(value);
    values_.insert(key, text);
    writer_->change(key, std::move(text));
    return writer_->healthy();
}

bool SettingsPreferences::remove(const QString& key) {
    values_.remove(key);
    writer_->change(key, std::nullopt);
    return writer_->healthy();
}

void SettingsPreferences::flush() {
    // Blocks the calling thread for as long as the disk takes.
    writer_->waitWritten();
}

std::optional<QVariant> MemoryPreferences::value(const QString& key) const {
    auto it = values_.constFind(key);
    if (it == values_.constEnd())
        return std::nullopt;
    return *it;
}

bool MemoryPreferences::setValue(const QString& key, const QVariant& value) {
    // The variant is kept as given, without the text encoding, so its exact type survives.
    values_.insert(key, value);
    return true;
}

bool MemoryPreferences::remove(const QString& key) {
    values_.remove(key);
    return true;
}

} // namespace qv
