#pragma once

// The seven preferences that keep the verse context tab's shape with the
// user, saved in the bundle under "verseContext". Each follows only a change
// of the signed-in account: the record of the same user that answers a save
// changes nothing, and re-reading never asks for a save.

#include "platform/state/providers.h"

#include <optional>

namespace qv {
struct User;
}

namespace qv::verses {

namespace context_prefs {
// The stored value of one "verseContext" member, or none when absent or of
// another type than expected.
std::optional<double> storedNumber(const std::optional<User>& user, const char* key);
std::optional<bool> storedFlag(const std::optional<User>& user, const char* key);
// Differs, or either value is not a number.
bool numberChanged(double a, double b);
} // namespace context_prefs

// Shared behaviour: read from the user, follow account changes, set-and-save.
template <typename T> class ContextPreferenceNotifier : public state::Notifier<T> {
public:
    T build(state::Ref& ref) override;
    // Brings the value into range; a change replaces the state and saves.
    void set(T value);

protected:
    virtual T _read(const std::optional<User>& user) const = 0;
    virtual T normalise(T value) const = 0;
};

class ContextSearchWidthNotifier : public ContextPreferenceNotifier<double> {
public:
    static constexpr double kDefault = 320, kMin = 200, kMax = 700;
    static double read(const std::optional<User>& user);
    static double clampValue(double value);

protected:
    double _read(const std::optional<User>& user) const override { return read(user); }
    double normalise(double value) const override { return clampValue(value); }
};

class ContextRightColSplitNotifier : public ContextPreferenceNotifier<double> {
public:
    static constexpr double kDefault = 0.5, kMin = 0.25, kMax = 0.75;
    static double read(const std::optional<User>& user);
    static double clampValue(double value);

protected:
    double _read(const std::optional<User>& user) const override { return read(user); }
    double normalise(double value) const override { return clampValue(value); }
};

class HighConfWidthNotifier : public ContextPreferenceNotifier<double> {
public:
    static constexpr double kDefault = 320, kCollapsed = 40, kMin = 220, kMax = 800;
    static double read(const std::optional<User>& user);
    // Under 80 is the 40 px rail; anything else (also not a number) 220..800.
    static double _normalise(double value);

protected:
    double _read(const std::optional<User>& user) const override { return read(user); }
    double normalise(double value) const override { return _normalise(value); }
};

class HighConfThresholdNotifier : public ContextPreferenceNotifier<double> {
public:
    static constexpr double kDefault = 0.8, kMin = 0.8, kMax = 1.0;
    static double read(const std::optional<User>& user);
    static double clampValue(double value);

protected:
    double _read(const std::optional<User>& user) const override { return read(user); }
    double normalise(double value) const override { return clampValue(value); }
};

class VersionsColWidthNotifier : public ContextPreferenceNotifier<double> {
public:
    static constexpr double kDefault = 70, kMin = 60, kMax = 200;
    static double read(const std::optional<User>& user);
    static double clampValue(double value);

protected:
    double _read(const std::optional<User>& user) const override { return read(user); }
    double normalise(double value) const override { return clampValue(value); }
};

class ContextSearchExpandedNotifier : public ContextPreferenceNotifier<bool> {
public:
    static constexpr bool kDefault = true;
    static bool read(const std::optional<User>& user);

protected:
    bool _read(const std::optional<User>& user) const override { return read(user); }
    bool normalise(bool value) const override { return value; }
};

class StrongsModeNotifier : public ContextPreferenceNotifier<bool> {
public:
    static constexpr bool kDefault = false;
    static bool read(const std::optional<User>& user);

protected:
    bool _read(const std::optional<User>& user) const override { return read(user); }
    bool normalise(bool value) const override { return value; }
};

extern const state::NotifierProvider<ContextSearchWidthNotifier> contextSearchWidthProvider;
extern const state::NotifierProvider<ContextRightColSplitNotifier> contextRightColSplitProvider;
extern const state::NotifierProvider<HighConfWidthNotifier> highConfWidthProvider;
extern const state::NotifierProvider<HighConfThresholdNotifier> highConfThresholdProvider;
extern const state::NotifierProvider<ContextSearchExpandedNotifier> contextSearchExpandedProvider;
extern const state::NotifierProvider<StrongsModeNotifier> strongsModePersistedProvider;
extern const state::NotifierProvider<VersionsColWidthNotifier> versionsColWidthProvider;
// The notifier behind strongsModePersistedProvider (the Strong's switch sets it).
extern const state::NotifierProvider<StrongsModeNotifier>& strongsModeNotifierProvider;

} // namespace qv::verses
