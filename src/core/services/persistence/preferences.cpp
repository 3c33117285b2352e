#include "core/services/persistence/preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace qv {

std::optional<QString> Preferences::getString(const QString& key) const {
    auto v = value(key);
    if (!v || v->typeId() != QMetaType::QString)
        return std::nullopt;
    return v->toString();
}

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

SettingsPreferences::SettingsPreferences(const QString& iniPath)
    : settings_(openSettings(iniPath)) {}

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
        return QStringLiteral("d:") + QString::number(value.toDouble(), 'g', 17);
    default:
        return QStringLiteral("s:") + value.toString();
    }
}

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
    if (!settings_->contains(key))
        return std::nullopt;
    return decode(settings_->value(key).toString());
}

// QSettings writes the file on its own shortly after a change (and when it is
// destroyed); a sync per write would put a disk flush on every verse step.
bool SettingsPreferences::setValue(const QString& key, const QVariant& value) {
    settings_->setValue(key, encode(value));
    return settings_->status() == QSettings::NoError;
}

bool SettingsPreferences::remove(const QString& key) {
    settings_->remove(key);
    return settings_->status() == QSettings::NoError;
}

void SettingsPreferences::flush() {
    settings_->sync();
}

std::optional<QVariant> MemoryPreferences::value(const QString& key) const {
    auto it = values_.constFind(key);
    if (it == values_.constEnd())
        return std::nullopt;
    return *it;
}

bool MemoryPreferences::setValue(const QString& key, const QVariant& value) {
    values_.insert(key, value);
    return true;
}

bool MemoryPreferences::remove(const QString& key) {
    values_.remove(key);
    return true;
}

} // namespace qv
