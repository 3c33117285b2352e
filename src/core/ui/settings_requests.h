#pragma once

// The way to the settings dialog for features that cannot see it (the go-live
// panel's background pill). They ask here; the main shell, which holds the
// dialog's button, answers every request by opening the dialog over the
// asking widget's window. Nothing opens while no shell is up.

#include <QObject>

class QWidget;

namespace qv::ui {

class SettingsRequests : public QObject {
    Q_OBJECT
public:
    // Opens the settings dialog at its Display section; with
    // openBgColorPicker the background colour picker opens over it right
    // after its first frame.
    void openDisplaySettings(QWidget* context, bool openBgColorPicker = false) {
        Q_EMIT displaySettingsRequested(context, openBgColorPicker);
    }

Q_SIGNALS:
    void displaySettingsRequested(QWidget* context, bool openBgColorPicker);
};

} // namespace qv::ui
