#pragma once

// One line on the service's detection and transcription set-up: which models
// it uses and whether their keys are loaded.

#include <QWidget>

class QLabel;

namespace qv::state {
class Container;
}

namespace qv::admin {

class SystemInfoPill;

class SystemInfoStrip : public QWidget {
    Q_OBJECT
public:
    SystemInfoStrip(state::Container& container, QWidget* parent = nullptr);

    // The caption while loading or failed; empty when the pills show.
    QString caption() const;
    // "Env: … · SSM: …", shown when hovering the pills.
    QString pillsToolTip() const;
    SystemInfoPill* detectionPill() const { return detection_; }
    SystemInfoPill* transcriptionPill() const { return transcription_; }

private:
    QLabel* caption_;
    QWidget* pills_;
    SystemInfoPill* detection_;
    SystemInfoPill* transcription_;
};

// A dot (green when the key is loaded, amber when not), the label and the
// model's name, or "(missing)" in amber.
class SystemInfoPill : public QWidget {
    Q_OBJECT
public:
    SystemInfoPill(QString label, QWidget* parent = nullptr);
    void set(const QString& model, bool keyLoaded);

    QColor dotColor() const;
    QString modelText() const;
    QColor modelColor() const;

private:
    QWidget* dot_;
    QLabel* label_;
    QLabel* model_;
    bool keyLoaded_ = false;
};

} // namespace qv::admin
