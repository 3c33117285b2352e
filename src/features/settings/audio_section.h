#pragma once

// The Audio section of the settings dialog: which microphone records and which
// engine transcribes. It reports picks to the dialog, which applies them on Save.

#include <QString>
#include <QWidget>
#include <functional>

class QLabel;

namespace qv::state {
class Container;
}
namespace qv::ui {
class QuorvantisDropdown;
}

namespace qv::settings {

class SquareButton;

class AudioSection : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        QString engine;
        std::function<void(const QString&)> onEngineChanged;
        QString micDevice;
        std::function<void(const QString&)> onMicChanged;
    };

    AudioSection(state::Container& container, Inputs inputs, QWidget* parent = nullptr);

    void setEngine(const QString& engine);
    void setMicDevice(const QString& label);

    ui::QuorvantisDropdown* micDropdown() const { return mic_; }
    ui::QuorvantisDropdown* engineDropdown() const { return engine_; }
    SquareButton* rescanButton() const { return rescan_; }
    QLabel* permissionNote() const { return permission_; }

private:
    void showDevices();

    state::Container& container_;
    Inputs inputs_;
    ui::QuorvantisDropdown* mic_;
    ui::QuorvantisDropdown* engine_;
    SquareButton* rescan_;
    QLabel* permission_;
};

} // namespace qv::settings
