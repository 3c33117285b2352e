#pragma once

#include <QDialog>

#include <qcoro/qcorotask.h>

namespace qv::settings {

// The settings dialog. Display, audio and microphone settings are not in this
// version yet; the dialog says so.
class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SettingsDialog(QWidget* parent = nullptr);

    static constexpr auto kPendingText =
        "Display, audio and microphone settings are not available in this version yet.";

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Opens the settings dialog over the context's window, modal to it; completes
// when the dialog closes (also when its window goes first).
QCoro::Task<> showSettings(QWidget* context);

} // namespace qv::settings
