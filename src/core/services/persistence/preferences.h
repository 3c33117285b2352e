#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class QSettings;

namespace qv {

// The device's local key-value preferences. Values are stored with their type;
// a typed read of a value of another type gives nothing.
class Preferences {
public:
    virtual ~Preferences() = default;

    virtual std::optional<QVariant> value(const QString& key) const = 0;
    // True when stored.
    virtual bool setValue(const QString& key, const QVariant& value) = 0;
    virtual bool remove(const QString& key) = 0;
    // Writes what is kept to its store now, for a value that must outlive a
    // program closed at once (kept in memory: nothing to do).
    virtual void flush() {}

    bool contains(const QString& key) const { return value(key).has_value(); }
    std::optional<QString> getString(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<double> getDouble(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    bool setString(const QString& key, const QString& v) { return setValue(key, v); }
    bool setInt(const QString& key, qint64 v) { return setValue(key, v); }
    bool setDouble(const QString& key, double v) { return setValue(key, v); }
    bool setBool(const QString& key, bool v) { return setValue(key, v); }
};

// Backed by a QSettings file in the user's configuration folder, read once
// and kept in memory; changes are written on a thread of their own. Writing
// locks the file and waits for the disk, which under load took hundreds of
// milliseconds: on the event loop that stopped the console.
class SettingsPreferences final : public Preferences {
public:
    // An empty path uses the application's default location.
    explicit SettingsPreferences(const QString& iniPath = {});
    // Waits for the changes still being written.
    ~SettingsPreferences() override;

    std::optional<QVariant> value(const QString& key) const override;
    bool setValue(const QString& key, const QVariant& value) override;
    bool remove(const QString& key) override;
    // Waits until every change made so far is on disk.
    void flush() override;

private:
    class Writer;
    QHash<QString, QString> values_;
    std::unique_ptr<Writer> writer_;
};

// Kept in memory only (tests, and a fallback when the disk store is unusable).
class MemoryPreferences final : public Preferences {
public:
    std::optional<QVariant> value(const QString& key) const override;
    bool setValue(const QString& key, const QVariant& value) override;
    bool remove(const QString& key) override;

private:
    QHash<QString, QVariant> values_;
};

} // namespace qv
